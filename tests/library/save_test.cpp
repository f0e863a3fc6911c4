/*
 * Checks the steps around saving: cutting the queue to a window, choosing the position to store,
 * bounding collections that grow, deciding when a daily backup is due, and reporting a library
 * that can't be written. The window placement is tested with them, both its JSON and the rule that
 * it is written just when it changed. That last test goes through a shared global placement
 * guarded by a mutex, and its calls build on each other, so their order matters.
 */
#include "library/save.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "library/winstate.h"

using namespace vorna;
namespace fs = std::filesystem;

namespace {

// Each id is the song's index, so the ids in a window show directly where it was cut.
std::vector<Track> queue_of(size_t n) {
    std::vector<Track> q(n);
    for (size_t i = 0; i < n; ++i)
        q[i].id = std::to_string(i);
    return q;
}

} // namespace

// The window holds at most 3000 songs and starts up to 500 before the current one. For position
// 700 it starts at 700 - 500 = 200, ends at 200 + 2999 = 3199, and the position inside it becomes
// 500. Position 10 has too few songs before it, so the window starts at 0.
TEST(LibrarySave, QueueWindow) {
    auto q = queue_of(5000);
    auto w = last_queue_window(q, 700);
    ASSERT_EQ(w.tracks.size(), 3000u);
    EXPECT_EQ(w.tracks.front().id, "200");
    EXPECT_EQ(w.tracks.back().id, "3199");
    EXPECT_EQ(w.pos, 500u);
    w = last_queue_window(q, 10);
    EXPECT_EQ(w.tracks.size(), 3000u);
    EXPECT_EQ(w.tracks.front().id, "0");
    EXPECT_EQ(w.pos, 10u);
    w = last_queue_window({}, 0);
    EXPECT_TRUE(w.tracks.empty());
    EXPECT_EQ(w.pos, 0u);
}

// The flag chooses the source: true takes the last argument, false the optional one, or 0 when
// that is empty.
TEST(LibrarySave, SavedPosition) {
    EXPECT_EQ(saved_position(false, 42.5f, 7.0), 42.5f);
    EXPECT_EQ(saved_position(false, std::nullopt, 7.0), 0.0f);
    EXPECT_EQ(saved_position(true, 42.5f, 7.25), 7.25f);
}

// Views over 6000 are cut to the 4000 with the highest second number: from 0 to 6000 that leaves
// 2001 to 6000. The other two are emptied once past their limit, and exactly 5000 genres are still
// kept.
TEST(LibrarySave, Trims) {
    Saved s;
    for (uint64_t i = 0; i < 6001; ++i)
        s.views[std::to_string(i)] = {1, i};
    for (int i = 0; i < 20001; ++i)
        s.featured_checked.insert(std::to_string(i));
    for (int i = 0; i < 5000; ++i)
        s.album_genres[std::to_string(i)] = {};
    trim_saved_collections(s);
    ASSERT_EQ(s.views.size(), 4000u);
    for (const auto& [k, v] : s.views)
        ASSERT_GE(v.second, 2001u);
    EXPECT_TRUE(s.featured_checked.empty());
    EXPECT_EQ(s.album_genres.size(), 5000u);
    s.album_genres["x"] = {};
    s.featured_checked.insert("a");
    trim_saved_collections(s);
    EXPECT_TRUE(s.album_genres.empty());
    EXPECT_EQ(s.featured_checked.size(), 1u);
    // 4000 is under the 6000 that starts a cut, so a second trim changes nothing.
    EXPECT_EQ(s.views.size(), 4000u);

    Saved exact;
    for (uint64_t i = 0; i < 6000; ++i)
        exact.views[std::to_string(i)] = {1, i};
    trim_saved_collections(exact);
    EXPECT_EQ(exact.views.size(), 6000u);

    std::unordered_map<std::string, std::string> ids;
    for (int i = 0; i < 5000; ++i)
        ids[std::to_string(i)] = "v";
    EXPECT_EQ(saved_youtube_ids(ids).size(), 5000u);
    ids["x"] = "v";
    EXPECT_TRUE(saved_youtube_ids(ids).empty());
}

// The calls share day, so each answer depends on the ones before. Days are whole multiples of
// 86400 seconds: an hour later is still day 20000, and the next multiple is day 20001.
TEST(LibrarySave, DailyBackupOncePerDay) {
    uint64_t day = 0;
    uint64_t t = 20000 * 86400ULL + 100;
    EXPECT_TRUE(daily_backup_due(day, t)); // first save of the run
    EXPECT_FALSE(daily_backup_due(day, t + 3600));
    EXPECT_TRUE(daily_backup_due(day, 20001 * 86400ULL)); // after midnight UTC
    EXPECT_FALSE(daily_backup_due(day, 20001 * 86400ULL + 5));
}

TEST(LibrarySave, TextFailureIsReported) {
    Saved s;
    s.downloads["x"] = fs::path("/bad/\xff");
    // Has to start before the save, or the message would go to the real error stream.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_library_text(s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "couldn't save the library: path contains invalid UTF-8 characters\n");
}

TEST(WindowState, JsonAndWhenItIsWritten) {
    WinState s;
    s.pos[0] = 120;
    s.pos[1] = 80;
    s.size[0] = 1280;
    s.size[1] = 800;
    s.scale = 1.25f;
    s.maximized = false;
    EXPECT_EQ(win_state_json(s),
              "{\"pos\":[120.0,80.0],\"size\":[1280.0,800.0],\"maximized\":false,\"scale\":1.25}");
    WinState n = s;
    // JSON has no NaN, so the scale is written as null.
    n.scale = NAN;
    EXPECT_EQ(win_state_json(n),
              "{\"pos\":[120.0,80.0],\"size\":[1280.0,800.0],\"maximized\":false,\"scale\":null}");

    // mkdtemp replaces the X's in the buffer it is given, which is why a writable string is
    // passed.
    std::string tmpl = (fs::path(testing::TempDir()) / "vorna-win-XXXXXX").string();
    fs::path folder = mkdtemp(tmpl.data());
    {
        // The braces release the lock before save_window_state is called.
        std::lock_guard lock(current_win_state_mutex);
        current_win_state = WinState{};
    }
    EXPECT_FALSE(save_window_state(folder)); // not reported yet
    {
        std::lock_guard lock(current_win_state_mutex);
        current_win_state = s;
    }
    EXPECT_TRUE(save_window_state(folder));
    std::ifstream in(folder / "window.json");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), win_state_json(s));
    EXPECT_FALSE(save_window_state(folder)); // unchanged
    {
        std::lock_guard lock(current_win_state_mutex);
        current_win_state = n;
    }
    EXPECT_TRUE(save_window_state(folder));
    // NaN is unequal to itself, so comparing with the last written placement finds a difference
    // even though nothing was set in between.
    EXPECT_TRUE(save_window_state(folder)); // a NaN always counts as a change
    // A folder that cannot be written still counts the placement as written.
    {
        std::lock_guard lock(current_win_state_mutex);
        current_win_state = s;
    }
    // True says that a write was due, not that a file was made.
    EXPECT_TRUE(save_window_state(folder / "missing"));
    EXPECT_FALSE(save_window_state(folder / "missing"));
    fs::remove_all(folder);
}
