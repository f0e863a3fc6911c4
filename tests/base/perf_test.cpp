#include "base/perf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace vorna;

TEST(PerfFlags, ModeAndKeepList) {
    using V = std::vector<std::string>;
    struct Case {
        Mode mode;
        V keep;
        PerfFlags flags;
    } cases[] = {
        {Mode::Normal, {}, 0x00},
        {Mode::Normal, {"foo"}, 0x00},
        {Mode::Gaming, {}, 0x0F},
        {Mode::UltraLow, {}, 0x1F},
        {Mode::Gaming, {"animations"}, 0x0E},
        {Mode::UltraLow, {"lookups", "list_artwork"}, 0x0B},
        {Mode::Gaming, {"list_artwork"}, 0x0F},
        {Mode::Gaming, {"Animations"}, 0x0F},
        {Mode::Gaming, {"foo"}, 0x0F},
        {Mode::Gaming, {"animations "}, 0x0F},
        {Mode::Gaming, {"preloading", "preloading", "live_progress"}, 0x05},
        {Mode::UltraLow, {"animations", "preloading", "lookups", "live_progress", "list_artwork"}, 0x00},
    };
    for (const auto& c : cases) {
        perf_set_mode(c.mode, c.keep);
        EXPECT_EQ(active_perf_flags.load(), c.flags) << static_cast<int>(c.mode) << " " << c.keep.size();
        EXPECT_EQ(perf_mode(), c.mode);
    }
    perf_set_mode(Mode::Normal, {});
}

TEST(PerfFlags, HoverEffectsOffOnlyInUltraLow) {
    struct Case {
        Mode mode;
        std::vector<std::string> keep;
        bool software;
        bool off;
    } cases[] = {
        {Mode::Normal, {}, true, false},
        {Mode::Gaming, {}, true, false},
        {Mode::UltraLow, {}, false, true},
        {Mode::UltraLow, {"animations"}, false, false},
        {Mode::UltraLow, {"animations"}, true, true},
    };
    for (const auto& c : cases) {
        perf_set_mode(c.mode, c.keep);
        software_drawing = c.software;
        EXPECT_EQ(hover_effects_off(), c.off);
    }
    software_drawing = false;
    perf_set_mode(Mode::Normal, {});
}

TEST(PerfFlags, ResampleRateDefaultsTo48k) {
    output_sample_rate = 0;
    EXPECT_EQ(resample_target_rate(), 48000u);
    output_sample_rate = 44100;
    EXPECT_EQ(resample_target_rate(), 44100u);
    output_sample_rate = 0;
}

TEST(PerfFlags, DebugRepaintIsFixedAtFirstUse) {
    // The switch is read once per process, so the check runs in a fresh copy of this test program.
    if (std::getenv("VORNA_TEST_REPAINT_CHILD")) {
        bool on = debug_repaint_enabled(); // the variable is set, to an empty value
        ::unsetenv("VORNA_DEBUG_REPAINT");
        EXPECT_TRUE(on);
        EXPECT_TRUE(debug_repaint_enabled()) << "clearing the variable later changes nothing";
        return;
    }
    std::string filter = "--gtest_filter=PerfFlags.DebugRepaintIsFixedAtFirstUse";
    char* argv[] = {const_cast<char*>("vorna_tests"), filter.data(), nullptr};
    std::vector<std::string> env_text = {"VORNA_TEST_REPAINT_CHILD=1", "VORNA_DEBUG_REPAINT="};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("VORNA_DEBUG_REPAINT=", 0) != 0)
            env_text.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
