/*
 * Runs the backup code against temporary folders: writing, pruning, reading back, counting,
 * listing, and the job that sends a list through a channel. Times are passed in as plain seconds,
 * and the tests then look at the names left in the folder, because a name carries the kind and a
 * number made from that time. Daily names use the day number (seconds / 86400), the other kinds
 * the seconds themselves. Pruning happens inside write_backup, so the order of the writes decides
 * which files remain. Failed renames and deletes are brought about with ScopedFileFaults.
 */
#include "library/backup.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/fileops.h"
#include "library/backup_json.h"
#include "support/temp.h"

namespace vorna {
namespace {
namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names go into a set for lookups. Subfolders are
// included too, which the check on the "library-day-3.json" folder depends on.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Sets access and modification time to a whole second. ASSERT_EQ returns only from this helper, so
// after a failure the calling test still runs on.
void set_mtime(const fs::path& p, int64_t secs) {
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Reads as a valid backup with nothing in it. Pruning counts only files that do, so tests that
// plant files by hand need this content.
const std::string minimal = R"({"liked":[],"playlists":[],"profile":{}})";

TEST(Backup, WritesNamedFilesAndPrunesEachKind) {
    test::TempDir dir;
    const fs::path folder = dir / "data" / "backups";
    Saved s;
    s.liked.resize(2);
    constexpr uint64_t day = 86400;
    // Eight daily backups on days 1..8: the one of day 1 goes.
    for (uint64_t d = 1; d <= 8; ++d) {
        // Neither "data" nor "backups" exists yet, so the first write must create both. The extra
        // 5 seconds must vanish in the division: for d = 8, 691205 / 86400 gives 8.
        auto path = write_backup(s, BackupKind::Daily, folder, d * day + 5);
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(path->filename(), "library-day-" + std::to_string(d) + ".json");
    }
    // Six before-restore backups: the oldest goes. Saved ones are never pruned.
    for (uint64_t t = 100; t < 106; ++t)
        ASSERT_TRUE(write_backup(s, BackupKind::BeforeRestore, folder, t));
    for (uint64_t t = 200; t < 210; ++t)
        ASSERT_TRUE(write_backup(s, BackupKind::Saved, folder, t));
    auto names = names_in(folder);
    // Of 8 + 6 + 10 files written, one daily and one before-restore backup are gone. The exact
    // total also shows that no temporary file is left in the folder.
    EXPECT_EQ(names.size(), 7u + 5u + 10u);
    EXPECT_FALSE(names.count("library-day-1.json"));
    EXPECT_TRUE(names.count("library-day-2.json"));
    EXPECT_FALSE(names.count("library-before-restore-100.json"));
    EXPECT_TRUE(names.count("library-before-restore-101.json"));
    EXPECT_TRUE(names.count("library-saved-200.json"));
    auto back = read_backup_file(folder / "library-day-8.json");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->liked.size(), 2u);
}

TEST(Backup, PruningSortsByTheNumberAndLeavesOtherFilesAlone) {
    test::TempDir dir;
    const fs::path folder = dir.path();
    // All of these hold valid backup text, so only the name can keep one out of pruning. "007" and
    // "+3" read as 7 and 3, while 18446744073709551616 is 2^64, one more than a uint64_t can hold,
    // and so isn't taken as a number.
    const char* others[] = {"library-day-007.json",
                            "library-day-+3.json",
                            "library-day-x.json",
                            "library-day-.json",
                            "library-day-18446744073709551616.json",
                            "library-day-2.part",
                            "damaged-library-5.ron",
                            "notes.json"};
    for (const char* n : others)
        test::write_file(folder / n, minimal);
    for (int d = 4; d <= 9; ++d)
        test::write_file(folder / ("library-day-" + std::to_string(d) + ".json"), minimal);
    // "+3", 4..6, "007", 7 (written now), 8 and 9 count: of these eight, the smallest goes.
    ASSERT_TRUE(write_backup(Saved{}, BackupKind::Daily, folder, 7 * 86400));
    auto names = names_in(folder);
    EXPECT_FALSE(names.count("library-day-+3.json"));
    EXPECT_TRUE(names.count("library-day-4.json"));
    EXPECT_TRUE(names.count("library-day-007.json"));
    for (const char* n : {"library-day-x.json", "library-day-.json", "library-day-18446744073709551616.json",
                          "library-day-2.part", "damaged-library-5.ron", "notes.json"})
        EXPECT_TRUE(names.count(n)) << n;

    // Equal numbers are ordered by path: "library-day-007.json" sorts before "library-day-7.json".
    for (int d = 10; d <= 13; ++d)
        ASSERT_TRUE(write_backup(Saved{}, BackupKind::Daily, folder, static_cast<uint64_t>(d) * 86400));
    // Each of the four writes pushes out one file: day 10 removes 4, day 11 removes 5, day 12
    // removes 6, and day 13 meets the tie at 7 and removes "007". Days 7 to 13 remain.
    names = names_in(folder);
    EXPECT_FALSE(names.count("library-day-007.json"));
    EXPECT_TRUE(names.count("library-day-7.json"));

    // A failed delete is ignored and the backup still succeeds.
    ScopedFileFaults faults({.remove = [](const fs::path&) { return true; }});
    // Seven daily backups are already there, so this eighth one has something to prune and really
    // does run into the failing delete.
    EXPECT_TRUE(write_backup(Saved{}, BackupKind::Daily, folder, 14 * 86400));
}

// A clock that once ran ahead left seven daily backups in the future: today's backup is still kept,
// and names of backups that don't read as backups neither count nor go.
TEST(Backup, PruningKeepsTheBackupJustWritten) {
    test::TempDir dir;
    const fs::path folder = dir.path();
    constexpr uint64_t day = 86400, today = 20000;
    for (uint64_t d = today + 100; d < today + 107; ++d)
        test::write_file(folder / ("library-day-" + std::to_string(d) + ".json"), minimal);
    // The numbers sit at both ends on purpose: 1 and 2 would be the first to go if they counted,
    // and 30000 would take one of the seven places as the newest.
    const char* junk[] = {"library-day-1.json", "library-day-2.json", "library-day-30000.json"};
    for (const char* n : junk)
        test::write_file(folder / n, "not a backup");
    // A folder whose name fits the pattern must be passed over as well.
    fs::create_directory(folder / "library-day-3.json");
    // Round 0 removes day 20100, the oldest of the seven future ones. After that the backup from
    // the previous round is the oldest of the others, so round 1 removes day 20000 and round 2 day
    // 20001.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto written = write_backup(Saved{}, BackupKind::Daily, folder, (today + round) * day + 10);
        ASSERT_TRUE(written) << written.error();
        auto names = names_in(folder);
        EXPECT_TRUE(names.count(written->filename().string())) << "the backup just written stays";
        for (const char* n : junk)
            EXPECT_TRUE(names.count(n)) << n;
        EXPECT_TRUE(names.count("library-day-3.json"));
        // Seven readable daily backups: the one just written and the six newest of the others.
        size_t readable = 0;
        // classify_backup_file looks at the content as well as the name, so the junk files and the
        // folder drop out of this count.
        for (const auto& n : names)
            if (n.starts_with("library-day-") && classify_backup_file(folder / n))
                ++readable;
        EXPECT_EQ(readable, 7u);
        EXPECT_TRUE(names.count("library-day-" + std::to_string(today + 106) + ".json")) << "the newest stays";
    }
    // Before-restore backups follow the same rule.
    for (uint64_t t = 5000; t < 5005; ++t)
        ASSERT_TRUE(write_backup(Saved{}, BackupKind::BeforeRestore, folder, t));
    // Time 100 is older than all five existing backups, so pruning by number alone would delete
    // the file just written. It is exempt, and 5000 goes in its place.
    auto early = write_backup(Saved{}, BackupKind::BeforeRestore, folder, 100);
    ASSERT_TRUE(early);
    EXPECT_TRUE(fs::exists(*early));
    EXPECT_FALSE(fs::exists(folder / "library-before-restore-5000.json"));
}

TEST(Backup, TwoBackupsInOneSecondKeepBoth) {
    test::TempDir dir;
    Saved first, second;
    first.recent_searches = {"first"};
    second.recent_searches = {"second"};
    // Both calls ask for second 500. The name is taken the second time, so the number moves on to
    // 501 instead of the first backup being overwritten.
    auto a = write_backup(first, BackupKind::BeforeRestore, dir.path(), 500);
    auto b = write_backup(second, BackupKind::BeforeRestore, dir.path(), 500);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->filename(), "library-before-restore-500.json");
    EXPECT_EQ(b->filename(), "library-before-restore-501.json");
    EXPECT_EQ(read_backup_file(*a)->recent_searches, first.recent_searches);
    auto c = write_backup(first, BackupKind::Saved, dir.path(), 500);
    auto d = write_backup(second, BackupKind::Saved, dir.path(), 500);
    ASSERT_TRUE(c && d);
    EXPECT_NE(*c, *d);
}

TEST(Backup, FailuresAreReportedNeverAPath) {
    test::TempDir dir;
    // With a plain file at that path the folder can't be created, so the write fails before any
    // backup data is saved.
    test::write_file(dir / "backups", "a file in the folder's place");
    auto blocked = write_backup(Saved{}, BackupKind::Saved, dir / "backups", 1);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("Couldn't make the backups folder (")) << blocked.error();

    // "Back up now" must see a failed rename as a failure.
    ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path&) { return true; }});
    auto failed = write_backup(Saved{}, BackupKind::Saved, dir / "ok", 1);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Couldn't save the backup (")) << failed.error();
    // After the failed rename nothing may show up under a backup name, or the list would offer a
    // backup that was reported as failed.
    EXPECT_TRUE(list_backups(dir / "ok").empty());
}

TEST(Backup, DailyThreadWritesOncePerDay) {
    test::TempDir dir;
    Saved s;
    s.recent_searches = {"one"};
    write_daily_backup(s, dir.path(), 3 * 86400 + 10);
    ASSERT_TRUE(fs::exists(dir / "library-day-3.json"));
    s.recent_searches = {"two"};
    // 3 * 86400 + 5000 is still day 3, so the existing file stays and must hold "one", not "two".
    write_daily_backup(s, dir.path(), 3 * 86400 + 5000);
    EXPECT_EQ(read_backup_file(dir / "library-day-3.json")->recent_searches, std::vector<std::string>{"one"});
    // Exactly 4 * 86400 is the first second of day 4, which pins the day boundary.
    write_daily_backup(s, dir.path(), 4 * 86400);
    EXPECT_TRUE(fs::exists(dir / "library-day-4.json"));
    // A clock before 1970 reads as 0.
    write_daily_backup(s, dir.path(), 0);
    EXPECT_TRUE(fs::exists(dir / "library-day-0.json"));
    EXPECT_TRUE(write_backup(s, BackupKind::Saved, dir.path(), 0));
    EXPECT_TRUE(fs::exists(dir / "library-saved-0.json"));
}

TEST(Backup, CountsReadOnlyTwoArrays) {
    // An empty counts means the text must be rejected; otherwise both numbers must match.
    struct Case {
        const char* text;
        std::optional<BackupCounts> counts;
    };
    // Only top-level elements count: the second case has three in "liked" (an object, an array and
    // a string), and the "liked" inside "other" is ignored. A missing key counts as 0. A repeated
    // key, a value that isn't an array, a trailing comma, text after the object, a cut-off file or
    // a root that isn't an object is an error.
    const Case cases[] = {
        {"{}", BackupCounts{0, 0}},
        {R"( {"liked":[{},[1,{"a":null}],"x"],"playlists":[[]],"other":{"liked":5}} )", BackupCounts{3, 1}},
        {R"({"playlists":[1,2]})", BackupCounts{0, 2}},
        {R"({"liked":[],"liked":[]})", std::nullopt},
        {R"({"playlists":[],"playlists":[]})", std::nullopt},
        {R"({"liked":{}})", std::nullopt},
        {R"({"liked":[1,]})", std::nullopt},
        {R"({"liked":[]} [])", std::nullopt},
        {R"({"liked":[)", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = read_backup_counts(c.text);
        if (c.counts) {
            ASSERT_TRUE(got) << c.text << ": " << got.error();
            EXPECT_EQ(*got, *c.counts) << c.text;
        } else {
            EXPECT_FALSE(got) << c.text;
        }
    }
}

TEST(Backup, ListingOrdersByModificationTime) {
    test::TempDir dir;
    const fs::path f = dir.path();
    test::write_file(f / "library-day-10.json",
                     R"({"liked":[{},{}],"playlists":[{"name":"p","tracks":[]}]})");
    test::write_file(f / "library-saved-99999.json", "{}");
    // A name without a number is still listed, although pruning would pass over it.
    test::write_file(f / "library-before-restore-.json", R"({"liked":[{}]})");
    // These four have good names but bad content: a repeated key, an object where an array
    // belongs, a cut-off file, and a 0xFF byte, which can't occur in UTF-8.
    test::write_file(f / "library-saved-1.json", R"({"liked":[],"liked":[]})");
    test::write_file(f / "library-saved-2.json", R"({"liked":{}})");
    test::write_file(f / "library-saved-3.json", R"({"liked":[)");
    test::write_file(f / "library-saved-4.json", "{\"x\":\"\xFF\"}");
    test::write_file(f / "library-day-5.part", "{}");
    test::write_file(f / "damaged-library-5.ron", "{}");
    test::write_file(f / "vorna-library.json", "{}");
    fs::create_directories(f / "library-saved-6.json");
    // Times are set after all the writing, since a write would renew them. They run against the
    // numbers in the names: day 10 is newer than saved 99999, so sorting by number would fail.
    set_mtime(f / "library-day-10.json", 3000);
    set_mtime(f / "library-saved-99999.json", 2000);
    set_mtime(f / "library-before-restore-.json", 1000);

    auto list = list_backups(f);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (BackupFile{f / "library-day-10.json", 3000, 2, 1, BackupKind::Daily}));
    EXPECT_EQ(list[1], (BackupFile{f / "library-saved-99999.json", 2000, 0, 0, BackupKind::Saved}));
    EXPECT_EQ(list[2],
              (BackupFile{f / "library-before-restore-.json", 1000, 1, 0, BackupKind::BeforeRestore}));

    EXPECT_TRUE(list_backups(f / "missing").empty());
}

TEST(Backup, ListJobSendsOnceAndAsksForARepaint) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    // The variable must be set before this call, because no folder is passed and the data folder
    // then comes from the environment. The job below finds the same folder that way.
    ASSERT_TRUE(write_backup(Saved{}, BackupKind::Saved));
    auto [tx, rx] = make_channel<std::vector<BackupFile>>();
    int repaints = 0;
    list_backups_job(std::move(tx), [&] { ++repaints; });
    // try_recv doesn't wait, so the list has to be in the channel by the time the job returns. The
    // second try_recv further down shows that nothing more was sent.
    auto got = rx.try_recv();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].kind, BackupKind::Saved);
    EXPECT_EQ((*got)[0].path.parent_path(), dir / "backups");
    EXPECT_FALSE(rx.try_recv());
    EXPECT_EQ(repaints, 1);
}

} // namespace
} // namespace vorna
