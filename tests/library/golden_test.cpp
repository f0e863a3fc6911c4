// The stored forms byte for byte: library.ron (default and full) and the backup and settings JSON,
// against files written once by a known-good build. Any change to the bytes shows here first.
//
// After a deliberate change of a stored form, VORNA_UPDATE_GOLDEN=1 rewrites the files; review the diff.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "library/backup_json.h"
#include "library/notation.h"
#include "library/saved.h"
#include "library/settings_json.h"

namespace vorna {
namespace {
namespace fs = std::filesystem;

// Builds fixed library and settings values, turns them into text and holds the bytes against files
// kept in one folder. The builders serve twice: the first test writes their values out and
// compares, and the second reads the same files and expects those values back. A changed value in
// a builder therefore fails both tests until the files are rewritten. With rewriting on, the first
// test has to run before the second, which reads what the first has stored.
fs::path golden_dir() {
    return fs::path(VORNA_TEST_DIR) / "fixtures" / "library" / "golden";
}

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, not an error, so expect_golden checks that the path exists first.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Compares with the stored file, or rewrites it when asked to.
void expect_golden(const std::string& name, const std::string& bytes) {
    const fs::path path = golden_dir() / name;
    // Just the exact value "1" rewrites; unset, empty or "true" still compares.
    if (const char* u = std::getenv("VORNA_UPDATE_GOLDEN"); u && std::string_view(u) == "1") {
        fs::create_directories(golden_dir());
        // The temporary stream closes at the end of this statement, so a later test in the same
        // run reads the finished file.
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    // A failed ASSERT leaves this function but not the calling test, so the remaining files are
    // still compared.
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(bytes, slurp(path)) << name;
}

// Odd texts: quotes, backslashes, control characters, non-ASCII, an empty text.
Track song(int i) {
    // The remainders of i by 2 and by 3 choose which optional fields are set, so a few songs cover
    // both states. song(1) is explicit, has an album with an empty title, a small cover and rank
    // 900001, and no preview; song(6) has no album and no small cover, but a preview and rank 0.
    Track t;
    t.id = "dz:" + std::to_string(3000 + i);
    t.title = "Say \"" + std::to_string(i) + "\" \\ back\\slash\ttab\nline ñandú 日本 🎵";
    t.duration = 200u + static_cast<uint32_t>(i);
    t.explicit_ = i % 2 == 1;
    t.artist = {"ar" + std::to_string(i), "Artíst \"" + std::to_string(i) + "\"",
                "https://pic/a\\" + std::to_string(i)};
    if (i % 3 != 0)
        t.album = AlbumRef{"local-album:" + std::to_string(i), i % 2 ? "" : "Álbum \"x\""};
    if (i % 2)
        t.cover_small = "https://s/" + std::to_string(i);
    t.cover_big = "https://b/" + std::to_string(i);
    if (i % 2 == 0)
        t.preview = "https://p/" + std::to_string(i);
    t.featured = {{"f1", "Feat \"One\"", std::nullopt}, {"f2", "", "https://f2/é"}};
    t.rank = i % 2 ? 900000u + static_cast<uint64_t>(i) : 0;
    return t;
}

Visit visit(Place p, int i) {
    // Odd numbers give an empty second text and an image, even ones a text with a backslash and no
    // image. The 32-bit value counts down from the top of its range, so visit 1 holds 4294967294,
    // which a signed 32-bit field could not keep.
    return Visit{std::move(p),
                 "Visit \"" + std::to_string(i) + "\" ü",
                 i % 2 ? "" : "Sub\\title",
                 i % 2 ? std::optional<std::string>("https://img/" + std::to_string(i)) : std::nullopt,
                 i % 2 == 1,
                 static_cast<uint32_t>(4294967295u - static_cast<uint32_t>(i)),
                 1700000000u + static_cast<uint64_t>(i)};
}

Settings full_settings() {
    Settings st;
    st.language = Language::Portuguese;
    st.stream_quality = Quality::Low;
    st.download_quality = Quality::Medium;
    st.show_local_files = true;
    st.crossfade_secs = 7.25f;
    st.gapless = false;
    st.automix = true;
    st.mono = true;
    st.eq_enabled = true;
    // 0.1f has no exact binary form and 1e-7f needs an exponent or many zeros, so these show a
    // change in how floats are printed.
    st.eq_gains = {-12.0f, -1.5f, 0.1f, 1e-7f, 6.25f, 12.0f};
    st.eq_preset = "Mí \"preset\"";
    // -0.0f compares equal to 0.0f, so a lost sign would pass the value comparison and show only
    // in the bytes.
    st.eq_custom = {{"A\\B", {3.0f, 1.5f, 0.0f, -0.0f, -2.0f, 4.0f}},
                    {"", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}}};
    st.offline_dir = fs::path("/media/mú sic/\"odd\"\\dir");
    st.high_contrast = true;
    st.reduce_motion = true;
    st.moving_background = false;
    // This is the largest 64-bit value. A double cannot hold it, so a detour through floating
    // point would change its digits.
    st.art_cache_mb = 18446744073709551615ull;
    st.replay_cache_mb = 0;
    st.perf_mode = Mode::Gaming;
    st.perf_keep = {"lyrics", "covers", ""};
    st.mini_open = true;
    st.mini_pos = std::pair{1520.5f, -80.25f};
    st.mini_on_top = false;
    st.lyrics_size = 255;
    st.lyrics_center = false;
    st.mini_lyrics = true;
    st.lyrics_panel = true;
    st.discord_status = true;
    st.check_updates = false;
    st.update_checked_at = 1700000123;
    st.theme = "Oceán";
    st.scheme = "Night \"x\"";
    st.found_secret_theme = true;
    st.explicit_ = false;
    return st;
}

// Every field of every record holds something other than its default; lists hold two or more.
Saved full_library() {
    Saved s;
    s.liked = {song(1), song(2), song(3)};
    s.recent = {song(4), song(5)};
    // The first playlist fills its optional fields and the second leaves them empty, so both forms
    // are stored. The keys of the added times are the ids that song(6) and song(7) get, 3000 plus
    // the number.
    s.playlists = {
        LocalPlaylist{"Mine \"1\" ç",
                      {song(6), song(7)},
                      fs::path("/home/u/covers/playlist \"1\".png"),
                      {{"dz:3006", 1700000001u}, {"dz:3007", 18446744073709551615ull}},
                      std::string("pub-1"),
                      77},
        LocalPlaylist{"", {}, std::nullopt, {}, std::nullopt, 0},
    };
    s.volume = 0.35f;
    s.repeat = Repeat::All;
    s.shuffle = true;
    s.last_track = song(8);
    s.light_mode = true;
    s.autoplay = false;
    // The second value is four characters long: a, backslash, quote, b. It checks that the two
    // escapes do not run together.
    s.youtube_ids = {{"dz:3001", "dQw4w9WgXcQ"}, {"dz:3002", "a\\\"b"}};
    s.settings = full_settings();
    s.downloads = {{"dz:3001", fs::path("/music/ñ/a.mp3")}, {"dz:3002", fs::path("/music/b \"2\".flac")}};
    s.liked_added = {{"dz:3001", 1}, {"dz:3002", 18446744073709551615ull}};
    s.album_genres = {{"302127", {"Electro", "Dänce"}}, {"302128", {}}};
    s.views = {{"dz:3001", {5, 6}}, {"album:9", {0, 18446744073709551615ull}}};
    // The numbers run on from 1 to 8 through the three lists, so no two visits share a title or a
    // time.
    s.played_artists = {visit(Place::artist("27"), 1), visit(Place::artist("28"), 2)};
    s.played_albums = {visit(Place::album("302127"), 3), visit(Place::album(""), 4)};
    s.visits = {visit(Place::liked(), 5), visit(Place::playlist("9"), 6),
                visit(Place::yours("Mine \"1\""), 7), visit(Place::mix("Daily Mix 1"), 8)};
    s.profile = {"Mé \"me\"", fs::path("/home/u/covers/profile-1.png"), "Bio\tline\\two", 1600000000, true};
    s.featured_checked = {"27", "28"};
    s.account_asked = true;
    // One album has its optional fields set and the other leaves them out, with empty texts beside
    // them, so that absent and empty stay distinct.
    s.liked_albums = {AlbumInfo{"302127",
                                "Discovery \"x\"",
                                "https://c",
                                "https://cs",
                                {"27", "Daft Punk", "https://dp"},
                                "2001-03-07",
                                "album",
                                14,
                                "Parlophone"},
                      AlbumInfo{"2",
                                "",
                                std::nullopt,
                                std::nullopt,
                                {"", "", std::nullopt},
                                std::nullopt,
                                "single",
                                1,
                                std::nullopt}};
    s.liked_playlists = {PlaylistInfo{"908622995", "Hits ñ", "https://pl", "Deezer", 60},
                         PlaylistInfo{"1", "", std::nullopt, "", 0}};
    s.followed_artists = {ArtistInfo{"27", "Daft Punk", "https://a", "https://axl", 4000000, 45},
                          ArtistInfo{"28", "Ünïcode \"q\"", std::nullopt, std::nullopt, 0, 1}};
    s.artists_picked = true;
    s.intro_seen = true;
    s.setup_done = true;
    s.artist_ids = {{"daft punk", "27"}, {"ünïcode", "28"}};
    s.recent_searches = {"daft", "pünk \"q\"", ""};
    // -1e300 is far outside the range of a float and 1e16 lies above the range where a double
    // holds every whole number, so a narrower type or fewer digits would show.
    s.taste_related = {{"27", 0.1}, {"28", -1e300}, {"", 1e16}};
    s.taste_related_at = 1700000002;
    s.last_queue = {song(9), song(10)};
    // Position 3 lies beyond the two queued songs; the read-back comparison expects it to return
    // unclamped.
    s.last_queue_pos = 3;
    s.last_position = 61.5f;
    return s;
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. A failed write is
// reported here and gives an empty string, so the caller can go on.
std::string ron(const Saved& s) {
    auto text = Saved::write_text(s);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

// The backup counterpart of ron(), with the same handling of a failed write.
std::string json_doc(const Saved& s) {
    auto text = library_json(s);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

// The writer fills a JsonText that the caller owns; take() then hands the text over, even after a
// reported failure.
std::string settings_json(const Settings& st) {
    JsonText out;
    auto done = write_settings_json(out, st);
    EXPECT_TRUE(done) << done.error();
    return out.take();
}

// The full library with one entry per map and set: hash maps list their entries in an order that
// depends on how they were filled, so only these read back to the very same bytes.
Saved one_entry_maps() {
    Saved s = full_library();
    // Erasing from the front leaves the entry that comes last in iteration. An empty container,
    // such as the second playlist's added times, stays empty. The generic parameter lets one
    // helper serve the maps and the set.
    auto keep_one = [](auto& m) {
        while (m.size() > 1)
            m.erase(m.begin());
    };
    for (auto& p : s.playlists)
        keep_one(p.added);
    keep_one(s.youtube_ids);
    keep_one(s.downloads);
    keep_one(s.liked_added);
    keep_one(s.album_genres);
    keep_one(s.views);
    keep_one(s.featured_checked);
    keep_one(s.artist_ids);
    return s;
}

// Default-built objects pin the forms with nothing filled in, the full ones the forms with
// optional fields and lists present.
TEST(Golden, StoredFormsMatchTheFiles) {
    expect_golden("default.ron", ron(Saved{}));
    expect_golden("full.ron", ron(full_library()));
    expect_golden("one-entry-maps.ron", ron(one_entry_maps()));
    expect_golden("one-entry-maps.json", json_doc(one_entry_maps()));
    expect_golden("default.json", json_doc(Saved{}));
    expect_golden("full.json", json_doc(full_library()));
    expect_golden("settings-default.json", settings_json(Settings{}));
    expect_golden("settings-full.json", settings_json(full_settings()));
}

// What is read from a stored file equals what made it, and is written back to the same bytes.
TEST(Golden, StoredFilesReadAndWriteBack) {
    {
        // The full library is compared by value alone, because its maps may list their entries in
        // another order once they are filled by the parser.
        auto back = Saved::parse(slurp(golden_dir() / "full.ron"));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, full_library());
    }
    {
        const std::string text = slurp(golden_dir() / "one-entry-maps.ron");
        auto back = Saved::parse(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, one_entry_maps());
        EXPECT_EQ(ron(*back), text);
    }
    {
        // The backup is checked by its text alone: what is read must give the same bytes again. A
        // field the JSON does not carry would go unnoticed here.
        const std::string text = slurp(golden_dir() / "one-entry-maps.json");
        auto back = read_backup_text(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(json_doc(*back), text);
    }
    {
        const std::string text = slurp(golden_dir() / "settings-full.json");
        Settings st;
        // The reader callback fills st through the captured reference, so the returned value tells
        // just success or failure. st starts from the defaults, and the comparison with
        // full_settings() shows that the text has replaced them.
        auto done = json::read_text(text, [&](json::Reader& r) { return settings_from_json(r, st); });
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(st, full_settings());
        EXPECT_EQ(settings_json(st), text);
    }
}

} // namespace
} // namespace vorna
