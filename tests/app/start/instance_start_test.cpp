// Two starts of the program at the same moment, as far as the single instance goes: the claim, then
// a slow library load and the window. Exactly one window opens, whichever start wins the lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/start/odd_lock_names.h"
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
        : fd(::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)) {}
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

// Whatever stands at the lock's name, a claim either holds a lock on the regular file now at the name
// or has none; it never blocks on a FIFO, never follows a link and never empties a folder.
TEST(DataFolderLock, WhateverStandsAtTheLockNameTheClaimHoldsTheFileThereOrNothing) {
    for (const test::OddLock kind : test::every_odd_lock()) {
        SCOPED_TRACE(test::odd_lock_label(kind));
        test::TempDir dir;
        const test::OddLockAt odd(kind, dir / "data", dir / "outside");
        if (!odd.made()) {
            ADD_FAILURE() << "could not make it";
            continue;
        }
        const DataFolderClaim claim = claim_data_folder(dir / "data");
        EXPECT_EQ(odd.left_wrong(), "");
        if (!odd.can_be_locked()) {
            EXPECT_EQ(claim, DataFolderClaim::Unavailable);
            continue;
        }
        EXPECT_EQ(claim, DataFolderClaim::Held);
        struct stat st {};
        ASSERT_EQ(::lstat(odd.lock().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_FALSE(OtherHolder(odd.lock()).lock()) << "the lock is on the file at the name";
        release_data_folder();
        EXPECT_TRUE(OtherHolder(odd.lock()).lock());
    }
    test::TempDir dir;
    EXPECT_EQ(claim_data_folder(dir / "missing"), DataFolderClaim::Unavailable);
}

// Processes that start at the same moment against the same odd thing at the lock's name: each round
// ends with exactly one holder, the others told the folder is busy.
TEST(DataFolderLock, StartsTogetherAgainstAnOddLockEndWithOneHolder) {
    constexpr int starts = 4;
    for (const test::OddLock kind : {test::OddLock::EmptyFolder, test::OddLock::Fifo,
                                     test::OddLock::LinkToFile, test::OddLock::DanglingLink}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(test::odd_lock_label(kind)) + " round " + std::to_string(round));
            test::TempDir dir;
            const test::OddLockAt odd(kind, dir / "data", dir / "outside");
            ASSERT_TRUE(odd.made());
            int go[2], report[2], done[2];
            ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
            ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
            ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
            std::vector<pid_t> children;
            for (int i = 0; i < starts; ++i) {
                const pid_t pid = ::fork();
                ASSERT_GE(pid, 0);
                if (pid == 0) {
                    ::close(go[1]);
                    ::close(done[1]);
                    char byte = 0;
                    (void)!::read(go[0], &byte, 1); // the end of the pipe lets every start go at once
                    byte = static_cast<char>(claim_data_folder(dir / "data"));
                    (void)!::write(report[1], &byte, 1);
                    (void)!::read(done[0], &byte, 1); // holds on until the round is counted
                    ::_exit(0);
                }
                children.push_back(pid);
            }
            ::close(go[0]);
            ::close(go[1]);
            ::close(report[1]);
            std::map<DataFolderClaim, int> answers;
            for (int i = 0; i < starts; ++i) {
                char byte = -1;
                ASSERT_EQ(::read(report[0], &byte, 1), 1);
                ++answers[static_cast<DataFolderClaim>(byte)];
            }
            ::close(done[1]);
            for (const pid_t pid : children)
                ::waitpid(pid, nullptr, 0);
            ::close(report[0]);
            ::close(done[0]);
            EXPECT_EQ(answers[DataFolderClaim::Held], 1);
            EXPECT_EQ(answers[DataFolderClaim::Busy], starts - 1);
            EXPECT_EQ(odd.left_wrong(), "");
        }
    }
}

} // namespace
} // namespace vorna
