#include "base/problems.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace vorna;

TEST(UtcStamp, MinutesInUtcAndNothingBefore1970) {
    struct Case {
        int64_t seconds;
        const char* stamp;
    } cases[] = {
        {0, "1970-01-01 00:00 UTC"},
        {-86400 * 400, "1970-01-01 00:00 UTC"},
        {59, "1970-01-01 00:00 UTC"},
        {951829679, "2000-02-29 13:07 UTC"},
        {1797879900, "2026-12-21 19:05 UTC"},
        {253402300799, "9999-12-31 23:59 UTC"},
        {253402300800, "10000-01-01 00:00 UTC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utc_stamp(c.seconds), c.stamp) << c.seconds;
}

TEST(RecentProblems, KeepsTheNewestThirtyOldestFirst) {
    auto list = std::make_unique<RecentProblems>();
    for (int i = 0; i < 100; ++i)
        list->record("problem " + std::to_string(i), 951829679);
    const auto lines = list->lines();
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "2000-02-29 13:07 UTC  problem 70");
    EXPECT_EQ(lines.back(), "2000-02-29 13:07 UTC  problem 99");
    // The crash path reads the same lines without a lock.
    EXPECT_EQ(list->snapshot_for_crash().substr(0, 32), "2000-02-29 13:07 UTC  problem 70");
    EXPECT_TRUE(list->snapshot_for_crash().ends_with("\n2000-02-29 13:07 UTC  problem 99"));
}

TEST(RecentProblems, MessagesAreKeptWholeButWithoutTheHomeFolder) {
    set_home_for_blanking("/home/alice");
    auto list = std::make_unique<RecentProblems>();
    list->record("  first line\nsecond line  ", 0);
    list->record("Couldn't play: /home/alice/Music/a.mp3 is gone", 0);
    const auto lines = list->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1970-01-01 00:00 UTC    first line\nsecond line  ");
    EXPECT_EQ(lines[1], "1970-01-01 00:00 UTC  Couldn't play: /home/<user>/Music/a.mp3 is gone");
}

TEST(RecentProblems, ProcessListIsSharedByThreads) {
    std::thread a([] { record_problem("from a job thread 7f3a"); });
    a.join();
    const auto lines = recent_problems();
    ASSERT_FALSE(lines.empty());
    bool found = false;
    for (const auto& line : lines)
        found = found || line.ends_with("UTC  from a job thread 7f3a");
    EXPECT_TRUE(found);
}

TEST(BlankHomePaths, UserFoldersAndTheHomeFolderAreBlanked) {
    struct Case {
        const char* home;
        const char* text;
        const char* blanked;
    } cases[] = {
        {"/home/alice", "/home/alice/.local/share/vorna-player", "/home/<user>/.local/share/vorna-player"},
        {"/home/alice", "open /home/alice: denied", "open /home/<user>: denied"},
        {"/home/alice", "a=/home/bob.smith/x b=/home/c-d_e", "a=/home/<user>/x b=/home/<user>"},
        {"/home/alice", "/home//x and /home/ alone", "/home//x and /home/ alone"},
        {"/home/alice", "/homework/x /var/home/q", "/homework/x /var/home/<user>"},
        {"/home/alice", "'/home/\xc3\xa9lise/a'", "'/home/<user>/a'"},
        {"/root", "/root/.local/share and /rooted/x", "<home>/.local/share and /rooted/x"},
        {"/srv/people/ann/", "cd /srv/people/ann; ls /srv/people/annex", "cd <home>; ls /srv/people/annex"},
        {"/", "/var/lib/x", "/var/lib/x"},
        {"", "nothing to blank", "nothing to blank"},
    };
    for (const auto& c : cases) {
        set_home_for_blanking(c.home);
        EXPECT_EQ(blank_home_paths(c.text), c.blanked) << c.text;
    }
    set_home_for_blanking("/home/alice");
}

TEST(ThreadLabel, MainNamedAndUnnamed) {
    EXPECT_STREQ(thread_label(), "main");
    std::string unnamed, named;
    std::thread([&] { unnamed = thread_label(); }).join();
    std::thread([&] {
        set_thread_label("single-instance");
        named = thread_label();
    }).join();
    EXPECT_EQ(unnamed, "unnamed");
    EXPECT_EQ(named, "single-instance");
}
