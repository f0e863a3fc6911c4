#pragma once
// The App without a window, for tests: built on the headless runner in a fresh data folder, with a
// capture audio output, no player thread or jobs, a virtual monotonic clock and sleeps that only
// move it.
#include <chrono>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "base/perf.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "painter/frame_stats.h"
#include "support/temp.h"

namespace vorna::test {

class AppHarness : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv env;
    Monotonic clock{std::chrono::hours(1)};
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;
    AppOptions options;
    std::vector<std::chrono::nanoseconds> sleeps;

    AppHarness() {
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_OPEN", std::nullopt);
        env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
        // No accounts server unless a test names its fake: no welcome dialog, no requests.
        env.set("VORNA_DEBUG_ACCOUNTS", "");
        store = std::make_unique<gui::KvStore>(dir / "data" / "app.ron");
        options.open_output = [] {
            return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
        };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.monotonic = [this] { return clock; };
        options.trim_working_set = [] {};
        options.sleep = [this](std::chrono::nanoseconds d) {
            sleeps.push_back(d);
            clock += d;
        };
        // The first page is Home, whose feed would go to the real catalogue: it fails at once here
        // unless a test puts loaders of its own.
        options.page_loaders = default_page_loaders();
        options.page_loaders->home = {};
    }
    ~AppHarness() override {
        runner.reset();
        wait_for_library_writes(std::chrono::seconds(5));
        painter::frame_skip_enabled.store(false);
        software_drawing.store(false);
    }

    void stored_library(const Saved& saved) { store->set(library_storage_key, *Saved::write_text(saved)); }

    void start() {
        runner.reset();
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            store.get());
    }
    // The main window at that size, focused.
    void set_size(float w, float h) {
        gui::ViewportInfo info = runner->ctx().info();
        info.width = w;
        info.height = h;
        info.focused = true;
        runner->runtime().set_info(gui::main_viewport, info);
    }
};

} // namespace vorna::test
