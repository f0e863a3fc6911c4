/*
 * Checks what a library takes from a backup in two situations: restoring into a running library,
 * and recovering at start-up when there is none to keep. One builder makes records that differ by
 * tag, so a field that came from the wrong side shows up in the comparison. The last test writes
 * real backup files, sets their times and checks which one recovery picks.
 */
#include "library/restore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "library/backup.h"
#include "library/backup_json.h"
#include "support/temp.h"

namespace vorna {
namespace {
namespace fs = std::filesystem;

Track song(std::string id) {
    Track t;
    t.id = std::move(id);
    // Built from t.id because id has already been moved from.
    t.title = "T " + t.id;
    return t;
}

// A record whose every merged field differs from the other's.
Saved library(const std::string& tag) {
    // Just "cur" selects the first of each pair of values; other tags share the second and differ
    // in the fields made from the tag itself. Two records compared field by field should therefore
    // be "cur" and one other.
    Saved s;
    s.liked = {song(tag + "-liked")};
    s.recent = {song(tag + "-recent")};
    s.playlists = {LocalPlaylist{tag, {song(tag + "-p")}, std::nullopt, {}, std::nullopt, 0}};
    s.volume = tag == "cur" ? 0.3f : 0.6f;
    s.repeat = tag == "cur" ? Repeat::All : Repeat::One;
    s.shuffle = tag == "cur";
    s.light_mode = tag == "cur";
    s.autoplay = tag != "cur";
    s.last_track = song(tag + "-last");
    s.last_queue = {song(tag + "-queued")};
    s.last_queue_pos = tag == "cur" ? 1 : 2;
    s.last_position = tag == "cur" ? 10.0f : 20.0f;
    s.settings.theme = tag;
    s.downloads = {{tag, fs::path("/" + tag)}};
    s.featured_checked = {tag};
    // The "both" key is in every record built here with a different value, while the tag key is in
    // one record alone. Joining two records thus shows both which side wins and that neither
    // side's own entries are lost.
    s.youtube_ids = {{"both", tag}, {tag, tag}};
    s.views = {{"both", {tag == "cur" ? 1u : 2u, 0u}}, {tag, {3u, 4u}}};
    s.album_genres = {{"both", {tag}}, {tag, {tag}}};
    s.liked_added = {{tag, 1}};
    s.visits = {Visit{Place::yours(tag), tag, "", std::nullopt, false, 1, 2}};
    s.profile.name = tag;
    s.account_asked = tag == "bak";
    s.artist_ids = {{tag, tag}};
    s.recent_searches = {tag};
    s.taste_related = {{tag, 1.0}};
    s.taste_related_at = tag == "cur" ? 5 : 6;
    return s;
}

TEST(Restore, KeepsThisComputersStateAndTakesTheLibrary) {
    Saved current = library("cur");
    // library_from_saved changes its first argument in place, so the earlier state has to be
    // copied first.
    const Saved cur = current;
    const Saved bak = library("bak");
    library_from_saved(current, bak);

    // Starts as the backup and puts back what belongs to this computer. A field not named below,
    // such as liked, playlists or recent_searches, is therefore expected to come from the backup.
    Saved expected = bak;
    expected.settings = cur.settings;
    expected.volume = cur.volume;
    expected.repeat = cur.repeat;
    expected.shuffle = cur.shuffle;
    expected.light_mode = cur.light_mode;
    expected.autoplay = cur.autoplay;
    expected.last_track = cur.last_track;
    expected.last_queue = cur.last_queue;
    expected.last_queue_pos = cur.last_queue_pos;
    expected.last_position = cur.last_position;
    expected.downloads = cur.downloads;
    expected.featured_checked = cur.featured_checked;
    // Joined maps: the current entry wins on an equal key.
    expected.youtube_ids = {{"both", "cur"}, {"cur", "cur"}, {"bak", "bak"}};
    // Counts under an equal key are not added up: "both" stays at the current 1 and doesn't become
    // 1 + 2 = 3.
    expected.views = {{"both", {1, 0}}, {"cur", {3, 4}}, {"bak", {3, 4}}};
    expected.album_genres = {{"both", {"cur"}}, {"cur", {"cur"}}, {"bak", {"bak"}}};
    EXPECT_EQ(current, expected);
}

TEST(Restore, StartUpRecoveryKeepsTheBackupsSettingsAndModes) {
    const Saved bak = library("bak");
    // There is no current record to protect here, so settings and play modes come from the backup,
    // unlike in a restore.
    Saved got = library_from_backup_at_start(bak);
    EXPECT_EQ(got.settings, bak.settings);
    EXPECT_EQ(got.volume, bak.volume);
    EXPECT_EQ(got.repeat, bak.repeat);
    EXPECT_EQ(got.shuffle, bak.shuffle);
    EXPECT_EQ(got.light_mode, bak.light_mode);
    EXPECT_EQ(got.autoplay, bak.autoplay);
    EXPECT_EQ(got.liked, bak.liked);
    EXPECT_EQ(got.profile, bak.profile);
    // Playback state and this computer's files start empty.
    EXPECT_FALSE(got.last_track);
    EXPECT_TRUE(got.last_queue.empty());
    EXPECT_EQ(got.last_queue_pos, 0u);
    EXPECT_EQ(got.last_position, 0.0f);
    EXPECT_TRUE(got.downloads.empty());
    EXPECT_TRUE(got.featured_checked.empty());
}

TEST(Restore, StartUpRecoveryTakesTheNewestBackupThatReads) {
    test::TempDir dir;
    // Sets access and modification time to a whole second, so that the age order is fixed and
    // doesn't hang on how fast the files were written. The lambda returns nothing because
    // ASSERT_EQ needs a void function.
    auto stamp = [](const fs::path& p, int64_t secs) {
        struct timespec t[2] = {{secs, 0}, {secs, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
    };
    Saved older = library("old");
    Saved newer = library("new");
    auto a = write_backup(older, BackupKind::Daily, dir.path(), 86400);
    auto b = write_backup(newer, BackupKind::Saved, dir.path(), 5);
    ASSERT_TRUE(a && b);
    stamp(*a, 1000);
    stamp(*b, 2000);
    // Newest of all, listed (its counts read) but not a backup as a whole.
    test::write_file(dir / "library-saved-9.json", R"({"liked":[],"playlists":[],"profile":null})");
    stamp(dir / "library-saved-9.json", 3000);

    auto got = recover_library_from_backups(dir.path());
    ASSERT_TRUE(got);
    // The file stamped 3000 can't be read as a backup, so recovery has to go on to the one stamped
    // 2000 and not give up or fall to 1000.
    EXPECT_EQ(got->profile.name, "new");
    EXPECT_EQ(got->settings.theme, "new");

    // A folder that doesn't exist gives an empty result, the same as having no backup.
    EXPECT_FALSE(recover_library_from_backups(dir / "none"));
}

} // namespace
} // namespace vorna
