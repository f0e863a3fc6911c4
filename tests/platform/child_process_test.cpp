/*
 * Starts real processes, mostly a scripted fake program, and checks how they are set up, how their
 * output and end come back, and that none of them outlives its run. A test writes a scenario
 * first, then spawns the child and hands it to run_child(), which returns how it ended. The fake
 * logs its starts and events, and the tests read pids, groups and arguments from that log. Where
 * timing or a poll failure matters, process seams replace the clock, the poll or the length of a
 * second.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "fakes/fake_ytdlp.h"
#include "support/temp.h"

namespace vorna {
namespace {

using fakes::FakeTools;

// The order of the members matters: tools and program are built from tmp, and the directory is
// destroyed after the tools that use it.
struct ChildProcessTest : ::testing::Test {
    test::TempDir tmp;
    FakeTools tools{tmp / "tools"};
    std::filesystem::path program = tmp / "tools" / "deno";

    // Spawns the fake, feeds it if asked and waits for its end. When the start fails, the
    // expectation has already reported it and an empty ChildRun comes back, so the caller's checks
    // still run.
    ChildRun run(const std::vector<std::string>& args, RunLimits limits = {}, ChildInput input = ChildInput::None,
                 const std::string& feed = "") {
        auto child = spawn_process(program, args, input);
        EXPECT_TRUE(child) << child.error();
        if (!child)
            return {};
        if (input == ChildInput::Pipe) {
            EXPECT_TRUE(child->write_input(feed));
            // Closing the pipe gives the child its end of input; a child that reads to the end
            // would otherwise wait forever.
            child->close_input();
        }
        // The child is moved into run_child(), which owns it from here on.
        return run_child(std::move(*child), limits);
    }
};

TEST_F(ChildProcessTest, ExitCodeOutputAndErrorComeBack) {
    tools.scenario(R"({"default": {"stdout": "out bytes", "stderr": "ERROR: bad\n", "exit": 3}})");
    ChildRun r = run({"--", "x"});
    EXPECT_EQ(r.end, ChildRun::End::Exited);
    EXPECT_EQ(r.exit_code, 3u);
    EXPECT_EQ(r.output, "out bytes");
    EXPECT_EQ(r.error, "ERROR: bad\n");

    // The new scenario replaces the first one. With nothing set, the fake exits with 0 and prints
    // nothing.
    tools.scenario(R"({"default": {}})");
    r = run({"x"});
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.output, "");
}

TEST_F(ChildProcessTest, ChildGetsOnlyItsThreeDescriptorsItsOwnGroupAndItsArgumentsAsBytes) {
    // A descriptor of ours without close-on-exec must not reach the child.
    int leak = ::open("/dev/null", O_RDONLY);
    // Below 3 the descriptor would pass for one of the child's standard three, and the check of
    // "fds" could not tell a leak.
    ASSERT_GE(leak, 3);
    // Shell syntax, quotes and a byte that is not valid UTF-8 in one argument. JSON text cannot
    // hold that byte, so the log gives the argument in hex.
    std::string odd = "caf\xc3\xa9 \xff; $(rm -rf x) `y` \"z\" *";
    ChildRun r = run({"--", odd});
    ::close(leak);
    ASSERT_EQ(r.end, ChildRun::End::Exited);
    auto starts = tools.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["fds"], nlohmann::json::parse("[0,1,2]"));
    // A group id equal to its own pid means the child leads a new group, which can be killed
    // without hitting the test process.
    EXPECT_EQ(starts[0]["pgid"], starts[0]["pid"]);
    EXPECT_NE(starts[0]["pgid"].get<int>(), ::getpgrp());
    // One argument, its raw bytes unchanged (no shell saw them).
    EXPECT_EQ(starts[0]["argv"], nlohmann::json::parse(
                                     R"(["--", "hex:636166c3a920ff3b202428726d202d72662078292060796020227a22202a"])"));
}

TEST_F(ChildProcessTest, ChildStartsWithDefaultSignalMaskAndDispositions) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    // Blocked signals and ignored ones both survive exec, so SIGUSR1 is blocked and SIGPIPE
    // ignored before the spawn. The old mask comes back right after it.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    ignore_sigpipe();
    // /proc/self is grep itself here, so the lines it prints describe the spawned child.
    auto child = spawn_process("/bin/grep", {"^Sig[BI]", "/proc/self/status"}, ChildInput::None);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(child) << child.error();
    ChildRun r = run_child(std::move(*child), {});
    auto mask = [&](const std::string& name) {
        size_t at = r.output.find(name + ":\t");
        EXPECT_NE(at, std::string::npos) << r.output;
        // The value is 16 hex digits after the name, the colon and the tab, hence the + 2. A
        // missing line gives all ones, which fails the checks below.
        return at == std::string::npos ? ~0ull : std::stoull(r.output.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    // Signal n is bit n - 1 of the mask: SIGPIPE, 13, is 0x1000.
    auto bit = [](int sig) { return 1ull << (sig - 1); };
    EXPECT_EQ(mask("SigBlk"), 0u);
    EXPECT_EQ(mask("SigIgn") & (bit(SIGPIPE) | bit(SIGUSR1) | bit(SIGINT)), 0u);
}

TEST_F(ChildProcessTest, MissingOrNonExecutableProgramsFailToStart) {
    auto missing = spawn_process(tmp / "nothing-here", {}, ChildInput::None);
    ASSERT_FALSE(missing);
    // A failed exec comes back as the error of spawn_process() itself, with the system's reason,
    // not later as an exit code.
    EXPECT_EQ(missing.error(),
              "Couldn't start " + (tmp / "nothing-here").string() + " (No such file or directory (os error 2))");

    test::write_file(tmp / "plain", "#!/bin/sh\n");
    // With no execute bit at all even root cannot run the file, so the error does not depend on
    // the user.
    std::filesystem::permissions(tmp / "plain", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto plain = spawn_process(tmp / "plain", {}, ChildInput::None);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), "Couldn't start " + (tmp / "plain").string() + " (Permission denied (os error 13))");

    // PATH is never searched.
    auto bare = spawn_process("grep", {}, ChildInput::None);
    EXPECT_FALSE(bare);
}

TEST_F(ChildProcessTest, HungChildAndItsGrandchildAreGoneAtTheLimit) {
    tools.scenario(R"({"default": {"grandchild": true, "hang": true}})");
    // The limit counts from the hang, once the grandchild is there: a busy machine may take longer
    // than the limit to start Python.
    ProcessSeams seams;
    seams.now = tools.clock_held_until("hang");
    ScopedProcessSeams scoped(seams);
    ChildRun r = run({"x"}, RunLimits{std::chrono::milliseconds(1500)});
    EXPECT_EQ(r.end, ChildRun::End::TimedOut);
    auto starts = tools.starts();
    auto grandchildren = tools.events("grandchild");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(grandchildren.size(), 1u);
    // The grandchild stays in the group led by the child, which is how one kill of the group
    // reaches both.
    EXPECT_EQ(grandchildren[0]["pgid"], starts[0]["pid"]);
    // No waiting here: the child must already be reaped when run_child() returns.
    EXPECT_FALSE(fakes::process_alive(starts[0]["pid"].get<int>()));
    // The grandchild was killed with its group; its parent is gone, so init reaps it soon.
    int gpid = grandchildren[0]["pid"].get<int>();
    // Waits up to 3000 x 10 ms = 30 s, and stops as soon as the process is gone.
    for (int i = 0; i < 3000 && fakes::process_alive(gpid); ++i)
        ::usleep(10000);
    EXPECT_FALSE(fakes::process_alive(gpid));
}

TEST_F(ChildProcessTest, LargeOutputArrivesWholeWhileErrorKeepsItsLastMebibyte) {
    // Both streams are far larger than a pipe holds. They must be drained side by side, or the
    // child would block on one while the parent waits on the other.
    tools.scenario(R"({"default": {"flood_stdout": 50000000, "flood_stderr": 10000000, "stderr": "first"}})");
    ChildRun r = run({"x"});
    ASSERT_EQ(r.end, ChildRun::End::Exited);
    EXPECT_EQ(r.output.size(), 50000000u);
    EXPECT_EQ(r.error.size(), child_error_keep);
    // The oldest error bytes are the ones dropped, so the word written ahead of the flood is gone.
    EXPECT_EQ(r.error.find("first"), std::string::npos);
}

TEST_F(ChildProcessTest, OutputPastTheCapStopsTheChild) {
    tools.scenario(R"({"default": {"flood_stdout": 5000000, "hang": true}})");
    RunLimits limits;
    // The cap is 1048576 bytes against 5000000 written. As the fake then hangs, the run can only
    // end because it was stopped.
    limits.output_cap = 1 << 20;
    ChildRun r = run({"x"}, limits);
    EXPECT_EQ(r.end, ChildRun::End::TooLarge);
    // Output cut at the cap is dropped, not returned in part.
    EXPECT_TRUE(r.output.empty());
    EXPECT_FALSE(fakes::process_alive(tools.starts().at(0)["pid"].get<int>()));
}

TEST_F(ChildProcessTest, FailedPollKillsAndReapsTheChild) {
    tools.scenario(R"({"default": {"hang": true}})");
    ProcessSeams seams;
    // Each poll fails at once, so run_child() cannot learn the child's state and has to end it
    // without that.
    seams.poll = [](ChildProcess&) -> Result<std::optional<uint32_t>> { return fail("No child processes (os error 10)"); };
    ScopedProcessSeams scoped(seams);
    ChildRun r = run({"x"});
    EXPECT_EQ(r.end, ChildRun::End::PollFailed);
    EXPECT_EQ(r.poll_error, "No child processes (os error 10)");
    auto starts = tools.starts();
    // The child may be killed before it logs its start, so the list can be empty; only logged
    // starts are checked.
    for (auto& start : starts)
        EXPECT_FALSE(fakes::process_alive(start["pid"].get<int>()));
}

TEST_F(ChildProcessTest, PipedInputReachesTheChild) {
    tools.scenario(R"({"default": {"stdout": "ok"}})");
    ChildRun r = run({"-a", "-"}, {}, ChildInput::Pipe, "https://a/1\nhttps://a/2\n");
    EXPECT_EQ(r.exit_code, 0u);
    // The fake prints its output once for each of the two addresses it read.
    EXPECT_EQ(r.output, "okok");
    EXPECT_EQ(tools.starts().at(0)["stdin"], nlohmann::json::parse(R"(["https://a/1","https://a/2"])"));
}

TEST_F(ChildProcessTest, DroppedChildIsKilledAndReaped) {
    tools.scenario(R"({"default": {"hang": true}})");
    int pid;
    {
        // The child is never run, only destroyed at the end of this block. The check follows at
        // once, so the destructor itself must kill and reap.
        auto child = spawn_process(program, {"x"}, ChildInput::Pipe);
        ASSERT_TRUE(child);
        pid = child->pid();
    }
    EXPECT_FALSE(fakes::process_alive(pid));
}

// At the program's close the groups of the runs still going are ended: the hung child and the
// grandchild it started are gone, and the run that waited on them returns.
TEST_F(ChildProcessTest, RunsStillGoingAtCloseEndWithTheirGroups) {
    tools.scenario(R"({"default": {"grandchild": true, "hang": true}})");
    auto child = spawn_process(program, {"x"}, ChildInput::None);
    ASSERT_TRUE(child) << child.error();
    // Taken now, because the child is moved into the thread below.
    const int pid = child->pid();
    std::optional<ChildRun> run;
    // The thread writes run and the test reads it only after join(), so no lock is needed. The
    // lambda is mutable because it moves its captured child on.
    std::thread runner([&, c = std::move(*child)]() mutable { run = run_child(std::move(c), {}); });
    // Waits up to 10 s for the hang, so that the grandchild exists before the groups are ended.
    for (int i = 0; i < 1000 && tools.events("hang").empty(); ++i)
        ::usleep(10000);
    ASSERT_EQ(tools.events("grandchild").size(), 1u);
    const int gpid = tools.events("grandchild")[0]["pid"].get<int>();

    end_running_children();
    runner.join();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->end, ChildRun::End::Exited);
    // Death by a signal counts as an exit with 128 plus its number, as in shells: 128 + 9 = 137
    // for SIGKILL.
    EXPECT_EQ(run->exit_code, 128u + SIGKILL);
    EXPECT_FALSE(fakes::process_alive(pid));
    for (int i = 0; i < 200 && fakes::process_alive(gpid); ++i)
        ::usleep(10000);
    EXPECT_FALSE(fakes::process_alive(gpid));

    // Reaped children are forgotten: a later close touches nobody, and new runs still start.
    end_running_children();
    tools.scenario(R"({"default": {"stdout": "fine"}})");
    // this-> is needed because the local variable run hides the fixture's method.
    EXPECT_EQ(this->run({"y"}).output, "fine");
}

TEST_F(ChildProcessTest, LimitsScaleWithTheTestSecond) {
    EXPECT_EQ(run_limit(60), std::chrono::milliseconds(60000));
    ProcessSeams seams;
    // A test second of 10 ms turns a limit of 60 seconds into 60 x 10 = 600 ms.
    seams.second = std::chrono::milliseconds(10);
    ScopedProcessSeams scoped(seams);
    EXPECT_EQ(run_limit(60), std::chrono::milliseconds(600));
}

} // namespace
} // namespace vorna
