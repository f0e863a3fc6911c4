// Two starts of the program at the same moment, as far as the single instance goes: the claim, then
// a slow library load and the window. Exactly one window opens, whichever start wins the lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "support/temp.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

struct CountingWindow final : InstanceWindow {
    std::atomic<int> shows{0};
    void show_main_window() override { ++shows; }
    void request_repaint() override {}
};

TEST(InstanceStart, TwoStartsTogetherOpenOneWindow) {
    for (int pair = 0; pair < 20; ++pair) {
        SCOPED_TRACE(pair);
        test::TempDir dir;
        InstanceOptions options;
        options.folder = dir / "run";
        options.retry_pause = 10ms;
        std::atomic<int> windows{0}, handed_over{0}, shown{0};
        std::mutex mutex; // guards decided
        std::condition_variable changed;
        int decided = 0; // starts that know whether they open a window
        auto decide = [&] {
            std::lock_guard lock(mutex);
            ++decided;
            changed.notify_all();
        };
        std::latch go(2);
        auto one_start = [&] {
            go.arrive_and_wait();
            InstanceStart start = start_single_instance(options);
            if (start.outcome == InstanceOutcome::HandedOver) {
                ++handed_over;
                decide();
                return;
            }
            decide();
            // The library load: slow, it lasts until the other start has decided as well. Before the
            // claim answered at once, the other start gave up in this time and opened its own window.
            {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, 30s, [&] { return decided == 2; });
            }
            ++windows;
            if (!start.window)
                return;
            auto window = std::make_shared<CountingWindow>();
            start.window->attach(window);
            // The show the other start asked for reaches the window (the reply may come first).
            for (int i = 0; i < 1000 && window->shows == 0; ++i)
                std::this_thread::sleep_for(5ms);
            shown = window->shows.load();
        };
        {
            std::jthread a(one_start), b(one_start);
        }
        EXPECT_EQ(windows.load(), 1);
        EXPECT_EQ(handed_over.load(), 1);
        EXPECT_EQ(shown.load(), 1);
    }
}

} // namespace
} // namespace vorna
