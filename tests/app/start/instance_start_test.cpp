// Two starts of the program at the same moment, as far as the single instance goes: the claim, then
// a slow library load and the window. Exactly one window opens, whichever start wins the lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/start/single_instance.h"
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
        { std::jthread a(one_start), b(one_start); }
        EXPECT_EQ(windows.load(), 1);
        EXPECT_EQ(handed_over.load(), 1);
        EXPECT_EQ(shown.load(), 1);
    }
}

// Another process's hold on the folder, as flock sees it: a lock through a descriptor of its own.
struct OtherHolder {
    int fd;
    explicit OtherHolder(const std::filesystem::path& lock)
        : fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~OtherHolder() { ::close(fd); }
    bool lock() const { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }
};

TEST(DataFolderLock, OneProcessAtATimeWritesInAFolder) {
    test::TempDir dir;
    const auto lock = dir / data_folder_lock_name;
    {
        OtherHolder other(lock);
        ASSERT_TRUE(other.lock());
        EXPECT_EQ(claim_data_folder(dir.path()), DataFolderClaim::Busy);
    }
    // Once the other process is gone, this one holds the folder and keeps holding it.
    ASSERT_EQ(claim_data_folder(dir.path()), DataFolderClaim::Held);
    EXPECT_EQ(claim_data_folder(dir.path()), DataFolderClaim::Held);
    EXPECT_FALSE(OtherHolder(lock).lock());
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    release_data_folder();
    EXPECT_TRUE(OtherHolder(lock).lock());
}

TEST(DataFolderLock, WhatStandsAtTheLockNameNeverBlocksTheStart) {
    test::TempDir dir;
    const auto lock = dir / data_folder_lock_name;
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_EQ(claim_data_folder(dir.path()), DataFolderClaim::Unavailable);
    std::filesystem::remove(lock);
    std::filesystem::create_symlink(dir / "elsewhere", lock);
    EXPECT_EQ(claim_data_folder(dir.path()), DataFolderClaim::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    EXPECT_EQ(claim_data_folder(dir / "missing"), DataFolderClaim::Unavailable);
}

} // namespace
} // namespace vorna
