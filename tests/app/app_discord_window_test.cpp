// The real program with the Discord status on, against the fake peer in a temporary runtime folder:
// one handshake and one clearing command, and nothing more while nothing changes.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/fake_discord.h"
#include "library/saved.h"
#include "support/real_program.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(AppDiscordWindow, ClearsTheProfileOnceAndThenStaysQuiet) {
    if (auto why = test::real_program_unavailable())
        GTEST_SKIP() << *why;
    test::TempDir dir;
    testing::TempRuntimeDir runtime;
    testing::FakeDiscord fake(runtime.path() + "/discord-ipc-0");

    const fs::path data = dir / "data";
    Saved seed;
    seed.settings.discord_status = true;
    test::write_file(data / "library.ron", *Saved::write_text(seed));

    test::Program program({.env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_DISCORD_ID=12345"}});
    ASSERT_TRUE(program.started());
    const pid_t pid = program.pid();

    const bool commanded = test::eventually([&] { return fake.all_frames().size() >= 2; }, 60s, 20ms);
    // Idle: a further frame would be a command sent without a change.
    if (commanded)
        std::this_thread::sleep_for(3s);
    const auto frames = fake.all_frames();
    program.kill();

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
