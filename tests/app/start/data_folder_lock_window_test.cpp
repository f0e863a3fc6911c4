// Two real programs on one data folder with something odd at its lock's name (a folder, a FIFO, a
// link, a file that can't be written or opened): at most one of them ever opens its window there,
// also while the first one is frozen; a start that can't have the lock says why and opens none.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/start/odd_lock_names.h"
#include "support/real_program.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string busy_text =
    "Vorna is already running with this data folder. Close it, then start Vorna again.";
const std::string not_answering_text = "Vorna is already running but isn't answering.";
const std::string no_lock_text = "Vorna can't lock its data folder: ";

// A process's state letter and its parent, from its stat line: "pid (comm) state ppid ...", where the
// command may hold blanks and the last ')' ends it.
bool read_stat(const fs::path& stat_file, char& state, int& ppid) {
    const std::string stat = test::read_file(stat_file);
    const size_t close = stat.rfind(')');
    return close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2;
}

char state_of(pid_t pid) {
    char state = 0;
    int ppid = 0;
    return read_stat(fs::path("/proc") / std::to_string(pid) / "stat", state, ppid) ? state : 0;
}

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (read_stat(entry.path() / "stat", state, ppid) && ppid == pid)
            out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

// A start of the program that draws its first frame to `shot` when it opens its window.
struct Start {
    fs::path shot, err;
    test::Program program;
    Start(const fs::path& dir, const std::string& name, std::vector<std::string> env,
          std::vector<std::string> drop = {"VORNA_", "SDL_AUDIODRIVER="})
        : shot(dir / (name + ".png")), err(dir / (name + ".err")), program(start_of(shot, err, env, drop)) {}
    ~Start() { end(); }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    // Ends it, and first the process SDL forks to show a message box, which would outlive it. Stopped
    // while its children are looked for, it can't fork another one meanwhile.
    void end() {
        if (program.started() && !program.ended()) {
            ::kill(program.pid(), SIGSTOP);
            test::eventually([&] { return state_of(program.pid()) == 'T'; }, 2s, 5ms);
            for (const pid_t child : children_of(program.pid()))
                ::kill(child, SIGKILL);
        }
        program.kill(); // SIGKILL ends a stopped process too
    }

    static test::ProgramStart start_of(const fs::path& shot, const fs::path& err,
                                       std::vector<std::string> env, std::vector<std::string> drop) {
        env.push_back("VORNA_DEBUG_CAPTURE=" + shot.string());
        return {.drop = std::move(drop), .env = std::move(env), .stderr_to = err};
    }
    bool drew() const {
        std::error_code ec;
        return fs::file_size(shot, ec) > 0 && !ec;
    }
    std::string said() const { return test::read_file(err); }
    // Waits until it has drawn its window, said one of the texts (its message box then waits for a
    // click that never comes) or ended.
    void settle(const std::vector<std::string>& texts, std::chrono::milliseconds limit) {
        test::eventually(
            [&] {
                if (drew() || program.ended())
                    return true;
                const std::string text = said();
                for (const auto& t : texts)
                    if (text.find(t) != std::string::npos)
                        return true;
                return false;
            },
            limit);
    }
};

struct LockCase {
    test::OddLock kind;
    bool frozen; // the first program is stopped (SIGSTOP) before the second starts
};

std::string case_name(const testing::TestParamInfo<LockCase>& info) {
    return std::string(test::odd_lock_label(info.param.kind)) + (info.param.frozen ? "FirstFrozen" : "");
}

std::vector<LockCase> lock_cases() {
    std::vector<LockCase> cases;
    for (const test::OddLock kind : test::every_odd_lock())
        cases.push_back({kind, false});
    for (const test::OddLock kind :
         {test::OddLock::EmptyFolder, test::OddLock::Fifo, test::OddLock::LinkToFile,
          test::OddLock::DanglingLink, test::OddLock::ReadOnlyFile})
        cases.push_back({kind, true});
    return cases;
}

class DataFolderLockWindow : public testing::TestWithParam<LockCase> {};

TEST_P(DataFolderLockWindow, AtMostOneProgramRunsOnTheFolder) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    const LockCase c = GetParam();
    test::TempDir dir;
    const fs::path data = dir / "data";
    const test::OddLockAt odd(c.kind, data, dir / "outside");
    if (!odd.made() && c.kind == test::OddLock::ReadOnlyFile && test::running_as_root())
        GTEST_SKIP() << "this file system can't make a file immutable";
    ASSERT_TRUE(odd.made());
    const std::vector<std::string> env = {"VORNA_DATA_DIR=" + data.string()};

    if (!odd.can_be_locked()) {
        // Neither start can have the lock: both say so and neither opens a window.
        Start first(dir.path(), "first", env), second(dir.path(), "second", env);
        first.settle({no_lock_text}, 60s);
        second.settle({no_lock_text}, 60s);
        for (const Start* s : {&first, &second}) {
            EXPECT_FALSE(s->drew()) << s->shot.filename()
                                    << ": a program runs on the folder without its lock";
            EXPECT_NE(s->said().find(no_lock_text + odd.lock().string() + " can't be used."),
                      std::string::npos)
                << s->said();
        }
        EXPECT_EQ(odd.left_wrong(), "");
        return;
    }

    Start first(dir.path(), "first", env);
    first.settle({}, 60s);
    ASSERT_TRUE(first.drew()) << "the first program did not open its window: " << first.said();
    if (c.frozen) {
        ASSERT_EQ(::kill(first.program.pid(), SIGSTOP), 0);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(odd.lock().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the first program's lock is a regular file at the name";

    Start second(dir.path(), "second", env);
    second.settle({busy_text}, 60s);
    EXPECT_FALSE(second.drew()) << "the second program opened its own window on the same folder";
    EXPECT_NE(second.said().find(busy_text), std::string::npos) << second.said();
    EXPECT_FALSE(first.program.ended()) << "the first program still runs";
    EXPECT_EQ(odd.left_wrong(), "");
}

INSTANTIATE_TEST_SUITE_P(OddLocks, DataFolderLockWindow, testing::ValuesIn(lock_cases()), case_name);

// The normal profile, a folder at the lock's name and the first program frozen: the second asks it
// to show itself for as long as it holds its claim, gets no answer and still doesn't open a window.
TEST(DataFolderLockWindow, NormalProfileFrozenFirstKeepsTheFolder) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::TempDir dir;
    const fs::path home = dir / "home", run = dir / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms(0700));
    const fs::path data = home / ".local" / "share" / "vorna-player";
    const test::OddLockAt odd(test::OddLock::EmptyFolder, data, dir / "outside");
    ASSERT_TRUE(odd.made());
    const std::vector<std::string> drop = {"VORNA_", "SDL_AUDIODRIVER=", "HOME=", "XDG_"};
    const std::vector<std::string> env = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + run.string()};

    Start first(dir.path(), "first", env, drop);
    first.settle({}, 60s);
    ASSERT_TRUE(first.drew()) << "the first program did not open its window: " << first.said();
    ASSERT_EQ(::kill(first.program.pid(), SIGSTOP), 0);

    Start second(dir.path(), "second", env, drop);
    second.settle({not_answering_text}, 90s);
    EXPECT_FALSE(second.drew()) << "the second program opened its own window on the same folder";
    EXPECT_NE(second.said().find(not_answering_text), std::string::npos) << second.said();
}

} // namespace
} // namespace vorna
