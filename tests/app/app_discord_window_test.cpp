// The real program with the Discord status on, against the fake peer in a temporary runtime folder:
// one handshake and one clearing command, and nothing more while nothing changes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/fake_discord.h"
#include "library/saved.h"
#include "support/temp.h"

extern char** environ;

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path program_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
}

template <typename F> bool wait_until(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(AppDiscordWindow, ClearsTheProfileOnceAndThenStaysQuiet) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test display";
    if (!fs::exists(program_path()))
        GTEST_SKIP() << "the program is not built beside the tests";
    test::TempDir dir;
    testing::TempRuntimeDir runtime;
    testing::FakeDiscord fake(runtime.path() + "/discord-ipc-0");

    const fs::path data = dir / "data";
    Saved seed;
    seed.settings.discord_status = true;
    test::write_file(data / "library.ron", *Saved::write_text(seed));

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("VORNA_") || v.starts_with("SDL_AUDIODRIVER="))
            continue;
        env.emplace_back(*e);
    }
    env.push_back("VORNA_DATA_DIR=" + data.string());
    env.push_back("VORNA_DEBUG_DISCORD_ID=12345");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program_path().string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const bool commanded = wait_until([&] { return fake.all_frames().size() >= 2; }, 60s);
    // Idle: a further frame would be a command sent without a change.
    if (commanded)
        std::this_thread::sleep_for(3s);
    const auto frames = fake.all_frames();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    ASSERT_TRUE(commanded) << "the program sent nothing to the fake";
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(fake.connections(), 1);
    EXPECT_EQ(frames[0].opcode, 0u);
    EXPECT_EQ(frames[0].bytes, R"({"client_id":"12345","v":1})");
    EXPECT_EQ(frames[1].opcode, 1u);
    const auto cmd = nlohmann::json::parse(frames[1].bytes);
    EXPECT_TRUE(cmd["args"]["activity"].is_null());
    EXPECT_EQ(cmd["args"]["pid"], pid);
    EXPECT_EQ(cmd["nonce"], "1");
}

} // namespace
} // namespace vorna
