/*
 * Checks that a Saved library survives being written as a JSON backup and read again, and that the
 * reader refuses malformed text with an exact reason and column. The library builders supply
 * records with few default values, and a helper strips from them what a backup leaves out, which
 * gives the record expected back. Other tests feed hand-written documents to the reader, built on
 * the smallest one it accepts. The file tests add the part file used while writing, the kinds of
 * file refused before reading, and fixtures in older shapes.
 */
#include "library/backup.h"
#include "library/backup_json.h"

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/fileops.h"
#include "support/temp.h"

namespace vorna {
namespace {
namespace fs = std::filesystem;

// The number goes into most fields, so a mix-up between two songs shows in the comparison. song(4)
// has the id "dz:1004", which the playlist's map of added times relies on.
Track song(int i) {
    Track t;
    t.id = "dz:" + std::to_string(1000 + i);
    // One title holds a quote, a line break, a control byte, a two-byte letter, a slash and a
    // backslash, so it goes through the different escaping rules at once.
    t.title = "Title \"" + std::to_string(i) + "\"\n\x01 é/\\";
    t.duration = 4294967295u - static_cast<uint32_t>(i);
    t.artist = {"a" + std::to_string(i), "Artist " + std::to_string(i), "https://pic/" + std::to_string(i)};
    t.album = AlbumRef{"al" + std::to_string(i), "Album"};
    t.cover_small = "https://s/" + std::to_string(i);
    t.cover_big = "https://b/" + std::to_string(i);
    t.explicit_ = i % 2 == 0;
    t.preview = "https://p/" + std::to_string(i);
    t.featured = {{"f1", "Feat One", std::nullopt}, {"f2", "Feat Two", "https://f2"}};
    // Close to the top of 64 bits: a reader that went through a double, exact only to 2^53, would
    // change it.
    t.rank = 18446744073709551615ull - static_cast<uint64_t>(i);
    return t;
}

// The number sets the last three fields: visit(p, 1) is round, has a count of 1 and a last time of
// 1700000001.
Visit visit(Place p, int i) {
    return Visit{std::move(p),
                 "Visit " + std::to_string(i),
                 "Sub",
                 "https://img",
                 i % 2 == 1,
                 static_cast<uint32_t>(i),
                 1700000000u + static_cast<uint64_t>(i)};
}

// Every field that a backup carries holds a value other than its default.
Saved full_library() {
    // A field added to the backup needs a value here that differs from its default. Otherwise the
    // round trip passes even when the field is lost, because the reader fills in the default.
    Saved s;
    s.liked = {song(1), song(2)};
    s.recent = {song(3)};
    LocalPlaylist p{"Mine",
                    {song(4), song(5)},
                    fs::path("/home/u/.local/share/vorna-player/covers/playlist-1.png"),
                    {{"dz:1004", 1700000001u}},
                    std::string("pub-1"),
                    77};
    // The counterpart to the playlist above, with its optional parts empty, so that both forms of
    // each are written and read.
    LocalPlaylist q{"Empty", {}, std::nullopt, {}, std::nullopt, 0};
    s.playlists = {p, q};
    s.volume = 0.35f;
    s.repeat = Repeat::One;
    s.shuffle = true;
    s.last_track = song(6);
    s.light_mode = true;
    s.autoplay = false;
    s.youtube_ids = {{"dz:1001", "dQw4w9WgXcQ"}};
    Settings& st = s.settings;
    st.language = Language::German;
    st.stream_quality = Quality::Low;
    st.download_quality = Quality::Medium;
    st.show_local_files = true;
    st.crossfade_secs = 3.5f;
    st.gapless = false;
    st.automix = true;
    st.mono = true;
    st.eq_enabled = true;
    st.eq_gains = {-12.0f, -1.5f, 0.0f, 0.1f, 6.25f, 12.0f};
    st.eq_preset = "Custom";
    st.eq_custom = {{"A", {3.0f, 1.5f, 0.0f, 0.0f, -2.0f, 4.0f}}};
    // The backslash is an ordinary character in a Linux path. It must be doubled in the JSON and
    // come back single.
    st.offline_dir = fs::path("/media/music\\odd");
    st.high_contrast = true;
    st.reduce_motion = true;
    st.moving_background = false;
    st.art_cache_mb = 18446744073709551615ull;
    // Zero counts as a set value here, since the default is 1000.
    st.replay_cache_mb = 0;
    st.perf_mode = Mode::UltraLow;
    st.perf_keep = {"lyrics", "covers"};
    st.mini_open = true;
    st.mini_pos = std::pair{1520.5f, -80.25f};
    st.mini_on_top = false;
    st.lyrics_size = 255;
    st.lyrics_center = false;
    st.mini_lyrics = true;
    st.lyrics_panel = true;
    st.discord_status = true;
    st.check_updates = false;
    st.update_checked_at = 1700000000;
    st.theme = "Ocean";
    st.scheme = "Night";
    st.found_secret_theme = true;
    st.explicit_ = false;
    s.liked_added = {{"dz:1001", 1}, {"dz:1002", 18446744073709551615ull}};
    // Together the artists, albums and visits hold the six kinds of Place, so each kind goes
    // through the round trip.
    s.played_artists = {visit(Place::artist("27"), 1)};
    s.played_albums = {visit(Place::album("302127"), 2)};
    s.visits = {visit(Place::liked(), 3), visit(Place::playlist("9"), 4), visit(Place::yours("Mine"), 5),
                visit(Place::mix("Daily Mix 1"), 6)};
    s.profile = {"Me", fs::path("/home/u/.local/share/vorna-player/covers/profile-1.png"), "Bio\tline",
                 1600000000, true};
    s.account_asked = true;
    s.liked_albums = {{"302127",
                       "Discovery",
                       "https://c",
                       "https://cs",
                       {"27", "Daft Punk", std::nullopt},
                       "2001-03-07",
                       "album",
                       14,
                       "Parlophone"}};
    s.liked_playlists = {{"908622995", "Hits", "https://pl", "Deezer", 60}};
    s.followed_artists = {{"27", "Daft Punk", "https://a", "https://axl", 4000000, 45}};
    s.artists_picked = true;
    s.intro_seen = true;
    s.setup_done = true;
    s.artist_ids = {{"daft punk", "27"}};
    s.recent_searches = {"daft", "punk"};
    // -1e300 is far outside the range of a float, so these scores must be carried as doubles.
    s.taste_related = {{"27", 0.1}, {"28", -1e300}};
    s.taste_related_at = 1700000002;
    s.last_queue_pos = 3;
    s.last_position = 61.5f;
    return s;
}

// What a backup holds of a library: the computer-bound fields and the saved queue are left out.
Saved as_backed_up(Saved s) {
    // Works on its own copy, so the caller's record keeps these fields. The position in the queue
    // is not cleared, since the backup does carry it. A field newly left out of backups must be
    // cleared here too.
    s.downloads.clear();
    s.album_genres.clear();
    s.views.clear();
    s.featured_checked.clear();
    s.last_queue.clear();
    return s;
}

// Pins the order of members, the spelling of names and the form of numbers. Fields whose contents
// a backup leaves out, such as "downloads" and "last_queue", are still written, as empty values.
TEST(BackupJson, DefaultLibraryDocumentByteForByte) {
    const std::string expected =
        R"({"liked":[],"recent":[],"playlists":[],"volume":0.8,"repeat":"Off","shuffle":false,"last_track":null,)"
        R"("light_mode":false,"autoplay":true,"youtube_ids":{},"settings":{"language":"English",)"
        R"("stream_quality":"Auto","download_quality":"High","show_local_files":false,"crossfade_secs":0.0,)"
        R"("gapless":true,"automix":false,"mono":false,"eq_enabled":false,"eq_gains":[0.0,0.0,0.0,0.0,0.0,0.0],)"
        R"("eq_preset":"Flat","eq_custom":[],"offline_dir":null,"high_contrast":false,"reduce_motion":false,)"
        R"("moving_background":true,"art_cache_mb":300,"replay_cache_mb":1000,"perf_mode":"Normal",)"
        R"("perf_keep":[],"mini_open":false,"mini_pos":null,"mini_on_top":true,"lyrics_size":1,)"
        R"("lyrics_center":true,"mini_lyrics":false,"lyrics_panel":false,"discord_status":false,)"
        R"("check_updates":true,"update_checked_at":0,"theme":"Default","scheme":"","found_secret_theme":false,)"
        R"("explicit":true},"downloads":{},"liked_added":{},"album_genres":{},"views":{},"played_artists":[],)"
        R"("played_albums":[],"visits":[],"profile":{"name":"","picture":null,"bio":"","created":0,)"
        R"("skipped":false},"featured_checked":[],"account_asked":false,"liked_albums":[],"liked_playlists":[],)"
        R"("followed_artists":[],"artists_picked":false,"intro_seen":false,"setup_done":false,"artist_ids":{},)"
        R"("recent_searches":[],"taste_related":[],"taste_related_at":0,"last_queue":[],"last_queue_pos":0,)"
        R"("last_position":0.0})";
    auto doc = library_json(Saved{});
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(*doc, expected);
    auto back = read_backup_text(*doc);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, Saved{});
}

TEST(BackupJson, NumberForms) {
    // The shortest digits that read back to the same float are written, so 0.8f gives "0.8" and
    // not the longer value of its nearest double. A whole number keeps ".0", and what JSON can't
    // express becomes null.
    const std::pair<float, const char*> f32[] = {{0.8f, "0.8"},
                                                 {1.0f, "1.0"},
                                                 {1e-7f, "1e-7"},
                                                 {16777216.0f, "16777216.0"},
                                                 {-0.0f, "-0.0"},
                                                 {0.1f, "0.1"},
                                                 {3.5f, "3.5"},
                                                 {1e13f, "1e13"},
                                                 {123456.79f, "123456.79"},
                                                 {0.000123f, "0.000123"},
                                                 {std::numeric_limits<float>::max(), "3.4028235e38"},
                                                 {std::nanf(""), "null"},
                                                 {std::numeric_limits<float>::infinity(), "null"}};
    for (auto [v, text] : f32)
        EXPECT_EQ(number32_text(v), text) << text;
    // Doubles stay in plain digits up to 1e15 and change to an exponent at 1e16, whereas the float
    // table already has one at 1e13. On the small side, 1e-5 is plain and 1e-6 is not.
    const std::pair<double, const char*> f64[] = {{0.1, "0.1"},
                                                  {1e16, "1e16"},
                                                  {1e15, "1000000000000000.0"},
                                                  {1e-5, "0.00001"},
                                                  {1e-6, "1e-6"},
                                                  {-1.25e-300, "-1.25e-300"},
                                                  {-std::numeric_limits<double>::infinity(), "null"}};
    for (auto [v, text] : f64)
        EXPECT_EQ(number64_text(v), text) << text;
}

TEST(BackupJson, EveryFieldRoundTrips) {
    Saved original = full_library();
    // These five are filled only to show that they don't come back: without them, the comparison
    // below could not tell a field left out from one that was empty.
    original.downloads = {{"dz:1", fs::path("/x/a.mp3")}};
    original.album_genres = {{"302127", {"Electro"}}};
    original.views = {{"dz:1", {5, 6}}};
    original.featured_checked = {"27"};
    original.last_queue = {song(9)};
    auto doc = library_json(original);
    ASSERT_TRUE(doc) << doc.error();
    auto back = read_backup_text(*doc);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, as_backed_up(original));
    EXPECT_EQ(back->last_queue_pos, 3u); // kept although the queue itself is not
    // The same record written again gives a document that reads to the same record.
    auto again = library_json(*back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*read_backup_text(*again), *back);
}

TEST(BackupJson, WrittenShapes) {
    Saved s = full_library();
    s.liked = {song(1)};
    // This song has covers of its own, so the legacy links have nothing to add and must vanish
    // from the document.
    s.liked[0].artwork = LegacyArtwork{"https://old-small", "https://old-large"};
    auto doc = library_json(s);
    ASSERT_TRUE(doc);
    EXPECT_NE(doc->find(R"("title":"Title \"1\"\n\u0001 é/\\")"), std::string::npos);
    EXPECT_EQ(doc->find("artwork"), std::string::npos); // legacy links never reach a backup
    EXPECT_EQ(doc->find("old-small"), std::string::npos);
    EXPECT_NE(doc->find(R"("added":{"dz:1004":1700000001},"public_id":"pub-1","published":77})"),
              std::string::npos);
    // The closing brace straight after "added" shows that an unpublished playlist is written
    // without "public_id" and "published", rather than with null and 0.
    EXPECT_NE(doc->find(R"({"name":"Empty","tracks":[],"cover":null,"added":{}})"), std::string::npos);
    // A place without a value is a bare string, and one with a value is an object with a single
    // member, as on the next check.
    EXPECT_NE(doc->find(R"({"place":"Liked","title")"), std::string::npos);
    EXPECT_NE(doc->find(R"({"place":{"Album":"302127"},"title")"), std::string::npos);
    EXPECT_NE(doc->find(R"("mini_pos":[1520.5,-80.25])"), std::string::npos);
    EXPECT_NE(doc->find(R"("offline_dir":"/media/music\\odd")"), std::string::npos);
    EXPECT_NE(doc->find(R"("taste_related":[["27",0.1],["28",-1e300]])"), std::string::npos);
}

// An older backup's song whose only picture is its legacy artwork keeps that picture through the
// next backup, and a text with broken UTF-8 (a file name from disk) never makes a backup unreadable.
TEST(BackupJson, WhatIsReadAlwaysSurvivesTheNextBackup) {
    auto old = read_backup_text(
        R"({"liked":[{"id":"dz:1","artwork":{"480x480":"https://old-large"}}],"playlists":[{"name":"P","tracks":[{"artwork":{"150x150":"https://s","480x480":"https://l"},"cover_big":"https://b"}]}],"profile":{},"last_track":{"artwork":{"150x150":"https://t"}}})");
    ASSERT_TRUE(old) << old.error();
    ASSERT_TRUE(old->liked[0].artwork); // kept as read
    // Only the large legacy picture exists here, so the small cover falls back to it.
    EXPECT_EQ(old->liked[0].small_cover(), "https://old-large");
    EXPECT_EQ(old->playlists[0].tracks[0].small_cover(), "https://s");
    // The song's own big cover wins over the large legacy link, while its missing small cover is
    // taken from the legacy artwork.
    EXPECT_EQ(old->playlists[0].tracks[0].big_cover(), "https://b");
    auto doc = library_json(*old);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->find("artwork"), std::string::npos);
    auto again = read_backup_text(*doc);
    ASSERT_TRUE(again) << again.error();
    // Writing moves the picture that small_cover chose into the ordinary field. That is why the
    // link survives although the artwork member is gone.
    EXPECT_EQ(again->liked[0].cover_small, "https://old-large");
    EXPECT_EQ(again->playlists[0].tracks[0].cover_small, "https://s");
    EXPECT_EQ(again->last_track->cover_small, "https://t");

    Saved s;
    Track local;
    // The byte e9 opens a three-byte UTF-8 sequence, but a full stop follows, so it can't be
    // decoded and becomes one replacement character.
    local.id = "local:/music/caf\xe9.mp3";
    // ff is not valid anywhere in UTF-8, and c3 needs a second byte that isn't there. They are two
    // separate errors, hence two replacement characters.
    local.title = std::string("T\xff\xc3");
    s.liked = {local};
    auto broken = library_json(s);
    ASSERT_TRUE(broken);
    auto read = read_backup_text(*broken);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->liked[0].id, "local:/music/caf\uFFFD.mp3");
    EXPECT_EQ(read->liked[0].title, "T\uFFFD\uFFFD");
}

TEST(BackupJson, NonFiniteNumbersAreWrittenAsNullAndReadAsDefaults) {
    Saved s = full_library();
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    s.volume = nan;
    s.last_position = -inf;
    s.settings.crossfade_secs = inf;
    s.settings.eq_gains[2] = nan;
    s.settings.eq_custom[0].gains[5] = nan;
    s.settings.mini_pos = std::pair{nan, 80.0f};
    s.taste_related[0].second = std::nan("");
    auto doc = library_json(s);
    ASSERT_TRUE(doc);
    EXPECT_NE(doc->find(R"("volume":null)"), std::string::npos);
    // The null keeps its place, so the gains after it are not shifted and the array still has six
    // entries.
    EXPECT_NE(doc->find(R"("eq_gains":[-12.0,-1.5,null,0.1,6.25,12.0])"), std::string::npos);

    auto back = read_backup_text(*doc);
    ASSERT_TRUE(back) << back.error();
    // Starts from an untouched library and changes only the damaged values, so this also shows
    // that a null does not disturb its neighbours.
    Saved expected = as_backed_up(full_library());
    // A null field takes the field's own default, which is 0.8 for the volume. A null inside an
    // array or a pair becomes 0, and the other half of mini_pos stays at 80.
    expected.volume = 0.8f;
    expected.last_position = 0.0f;
    expected.settings.crossfade_secs = 0.0f;
    expected.settings.eq_gains[2] = 0.0f;
    expected.settings.eq_custom[0].gains[5] = 0.0f;
    expected.settings.mini_pos = std::pair{0.0f, 80.0f};
    expected.taste_related[0].second = 0.0;
    EXPECT_EQ(*back, expected);
}

// Names and titles have their broken bytes replaced, but a path changed that way would point to
// another file, so the whole write is refused. The three rounds cover the offline folder, the
// profile picture and a playlist cover.
TEST(BackupJson, WritingFailsOnPathsThatAreNotUtf8) {
    for (int which = 0; which < 3; ++which) {
        Saved s;
        fs::path bad("/music/\xFF\xFE");
        if (which == 0)
            s.settings.offline_dir = bad;
        else if (which == 1)
            s.profile.picture = bad;
        else
            s.playlists = {LocalPlaylist{"P", {}, bad, {}, std::nullopt, 0}};
        test::TempDir dir;
        auto written = write_library_json(s, dir / "out.json");
        ASSERT_FALSE(written) << which;
        EXPECT_EQ(written.error(), "Couldn't save the backup (path contains invalid UTF-8 characters)");
        // Neither the backup nor a part file may be left behind when the library can't be turned
        // into text.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(BackupJson, WritesThroughAPartFile) {
    test::TempDir dir;
    const fs::path dest = dir / "library-saved-5.json";
    const fs::path part = dir / "library-saved-5.part";
    test::write_file(dest, "old");
    {
        // Makes the final rename fail until the end of this block, so the part file is complete
        // but can't take the place of the old backup.
        ScopedFileFaults faults({.rename = [](const fs::path&, const fs::path&) { return true; }});
        auto written = write_library_json(Saved{}, dest);
        ASSERT_FALSE(written);
        EXPECT_TRUE(written.error().starts_with("Couldn't save the backup (")) << written.error();
    }
    EXPECT_EQ(test::read_file(dest), "old");
    // After the failed rename the new text stays in the part file. The next write has to cope with
    // that leftover, and on success it is gone.
    EXPECT_TRUE(fs::exists(part));
    ASSERT_TRUE(write_library_json(Saved{}, dest));
    EXPECT_EQ(test::read_file(dest), *library_json(Saved{}));
    EXPECT_FALSE(fs::exists(part));

    auto missing = write_library_json(Saved{}, dir / "no-such-folder" / "x.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Couldn't save the backup (No such file or directory)");

    // An export named without an extension, or with ours, still goes through a separate file.
    ASSERT_TRUE(write_library_json(Saved{}, dir / "vorna-library"));
    ASSERT_TRUE(write_library_json(Saved{}, dir / "odd.part"));
    EXPECT_EQ(test::read_file(dir / "odd.part"), *library_json(Saved{}));
}

// The smallest backup with one member added (or "" for none).
std::string doc_with(const std::string& member) {
    // The result without a member is 40 characters long. An added member starts at column 41, so
    // the value in "volume":1 stands at column 50. The columns in the error texts below depend on
    // this, and change if the text here does.
    return R"({"liked":[],"playlists":[],"profile":{})" + (member.empty() ? "" : "," + member) + "}";
}

TEST(BackupJson, ReaderAcceptsWhatTheDocumentAllows) {
    struct Case {
        std::string text;
        std::function<bool(const Saved&)> check;
    };
    // The cases show where the reader is lenient: unknown members are skipped whatever they hold,
    // null gives some fields their default, a repeated entry in a set counts once, and an enum
    // value may be a string or an object holding null.
    const Case cases[] = {
        {doc_with(""), [](const Saved& s) { return s == Saved{}; }},
        {" \n\t" + doc_with("") + " \r\n", [](const Saved& s) { return s == Saved{}; }},
        {doc_with(R"("volume":1)"), [](const Saved& s) { return s.volume == 1.0f; }},
        {doc_with(R"("volume":null)"), [](const Saved& s) { return s.volume == 0.8f; }},
        {doc_with(R"("last_track":null)"), [](const Saved& s) { return !s.last_track; }},
        {doc_with(R"("last_queue_pos":3)"), [](const Saved& s) { return s.last_queue_pos == 3; }},
        {doc_with(R"("repeat":"One")"), [](const Saved& s) { return s.repeat == Repeat::One; }},
        {doc_with(R"("repeat":{"All":null})"), [](const Saved& s) { return s.repeat == Repeat::All; }},
        {doc_with(R"("theme":{"x":[1,2,{"y":null}]},"future_field":"x")"),
         [](const Saved& s) { return s == Saved{}; }},
        {doc_with(R"("featured_checked":["a","a"])"),
         [](const Saved& s) { return s.featured_checked.size() == 1; }},
        {doc_with(R"("views":{"dz:1":[4,5]})"),
         [](const Saved& s) {
             return s.views.at("dz:1") == std::pair<uint64_t, uint64_t>{4, 5};
         }},
        {R"({"liked":[{}],"playlists":[],"profile":[]})",
         [](const Saved& s) { return s.liked.size() == 1 && s.liked[0] == Track{}; }},
        {R"({"liked":[{"user":{"name":"U"}}],"playlists":[],"profile":{}})",
         [](const Saved& s) { return s.liked[0].artist.name == "U"; }},
        {R"({"liked":[["id","t",7]],"playlists":[],"profile":{}})",
         [](const Saved& s) {
             // A record may also be an array with its fields in order, here id, title and
             // duration. Fields past the end of a short array keep their defaults.
             return s.liked[0].id == "id" && s.liked[0].duration == 7 && !s.liked[0].album;
         }},
        {R"({"liked":[{"album":{},"cover_small":null,"genre":{"deep":[1]}}],"playlists":[],"profile":{}})",
         [](const Saved& s) { return s.liked[0].album == AlbumRef{} && !s.liked[0].cover_small; }},
        {R"({"liked":[{"artwork":{"150x150":"A","480x480":"B"}}],"playlists":[],"profile":{}})",
         [](const Saved& s) { return s.liked[0].small_cover() == "A" && s.liked[0].big_cover() == "A"; }},
        {R"({"liked":[],"playlists":[{"name":"","tracks":[]}],"profile":{}})",
         [](const Saved& s) {
             // "added", "public_id" and "published" may be missing, but a playlist needs its name,
             // as the refusals in the next test show.
             return s.playlists[0].added.empty() && !s.playlists[0].public_id &&
                    s.playlists[0].published == 0;
         }},
        {doc_with(
             R"("visits":[{"place":{"Liked":null},"title":"t","subtitle":"","round":false,"count":0,"last":0,"note":[]}])"),
         [](const Saved& s) { return s.visits[0].place == Place::liked() && !s.visits[0].image; }},
        {doc_with(R"("visits":[[{"Mix":"m"},"t","s",null,true,1,2]])"),
         [](const Saved& s) { return s.visits[0].place == Place::mix("m") && s.visits[0].count == 1; }},
        {doc_with(R"("settings":{"perf_mode":{"Gaming":null}})"),
         [](const Saved& s) { return s.settings.perf_mode == Mode::Gaming; }},
    };
    for (const auto& c : cases) {
        auto s = read_backup_text(c.text);
        // Stops at the first refused text, since the check below reads through the result.
        ASSERT_TRUE(s) << c.text << "\n" << s.error();
        EXPECT_TRUE(c.check(*s)) << c.text;
    }
}

TEST(BackupJson, ReaderRefusesWithAReasonAndPlace) {
    // The column is where the offending value or key begins, and for a missing field where its
    // object opens: in the playlist without a name that is the brace at column 26. A duplicate is
    // reported under the field's current name, so "user" after "artist" counts as `artist`.
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"\xEF\xBB\xBF" + doc_with(""), "expected value at line 1 column 1"},
        {"[]", "invalid type: sequence, expected struct Saved at line 1 column 1"},
        {"null", "invalid type: null, expected struct Saved at line 1 column 1"},
        {"{}", "missing field `liked` at line 1 column 1"},
        {R"({"liked":[],"playlists":[]})", "missing field `profile` at line 1 column 1"},
        {"(liked:[],playlists:[])", "expected value at line 1 column 1"},
        {doc_with("") + "x", "trailing characters at line 1 column 41"},
        {doc_with(R"("volume":"0.5")"), "invalid type: string \"0.5\", expected f32 at line 1 column 50"},
        {doc_with(R"("volume":0.2,"volume":0.7)"), "duplicate field `volume` at line 1 column 54"},
        {doc_with(R"("shuffle":1)"), "invalid type: integer `1`, expected a boolean at line 1 column 51"},
        {doc_with(R"("settings":null)"), "invalid type: null, expected struct Settings at line 1 column 52"},
        {R"({"liked":[],"playlists":[],"profile":null})",
         "invalid type: null, expected struct Profile at line 1 column 38"},
        {doc_with(R"("last_queue_pos":3.0)"),
         "invalid type: floating point `3.0`, expected u64 at line 1 column 58"},
        {doc_with(R"("last_queue_pos":-1)"), "invalid value: integer `-1`, expected u64 at line 1 column 58"},
        {doc_with(R"("repeat":"one")"),
         "unknown variant `one`, expected one of `Off`, `All`, `One` at line 1 column 50"},
        {doc_with(R"("repeat":{"One":1})"), "invalid type: integer `1`, expected unit at line 1 column 57"},
        {doc_with(R"("views":{"a":[1]})"),
         "invalid length 1, expected a tuple of size 2 at line 1 column 54"},
        {doc_with(R"("views":{"a":[1,2,3]})"),
         "invalid length 3, expected a tuple of size 2 at line 1 column 54"},
        {doc_with(R"("youtube_ids":{"a":"x","a":"y"})"), "duplicate key `a` at line 1 column 64"},
        {R"({"liked":[{"artist":{},"user":{}}],"playlists":[],"profile":{}})",
         "duplicate field `artist` at line 1 column 24"},
        {R"({"liked":[{"duration":4294967296}],"playlists":[],"profile":{}})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
        {R"({"liked":[{"id":null}],"playlists":[],"profile":{}})",
         "invalid type: null, expected a string at line 1 column 17"},
        {R"({"liked":[{"album":"x"}],"playlists":[],"profile":{}})",
         "invalid type: string \"x\", expected struct AlbumRef at line 1 column 20"},
        {R"({"liked":[{"featured":null}],"playlists":[],"profile":{}})",
         "invalid type: null, expected a sequence at line 1 column 23"},
        {R"({"liked":[["i","t",1,{},null,null,null,false,null,null,[],0,1]],"playlists":[],"profile":{}})",
         "invalid length 13, expected struct Track with 12 elements at line 1 column 11"},
        {R"({"liked":[],"playlists":[{"tracks":[]}],"profile":{}})",
         "missing field `name` at line 1 column 26"},
        {R"({"liked":[],"playlists":[{"name":"p","tracks":[],"added":null}],"profile":{}})",
         "invalid type: null, expected a map at line 1 column 58"},
        {doc_with(R"("visits":[{"place":"Liked","title":"","subtitle":"","round":false,"last":0}])"),
         "missing field `count` at line 1 column 51"},
        {doc_with(R"("visits":[[{"Mix":"m"},"t","s",null,true,1]])"),
         "missing field `last` at line 1 column 51"},
        {doc_with(R"("visits":[{"place":"Album"}])"),
         "invalid type: unit variant, expected newtype variant at line 1 column 60"},
        {doc_with(R"("visits":[{"place":"liked"}])"),
         "unknown variant `liked`, expected one of `Album`, `Artist`, `Playlist`, `Yours`, `Liked`, `Mix` at "
         "line 1 column 60"},
        {doc_with(R"("visits":[{"place":{"Album":5}}])"),
         "invalid type: integer `5`, expected a string at line 1 column 69"},
        {doc_with(R"("visits":[{"place":{}}])"),
         "invalid length 0, expected enum Place as a map of one member at line 1 column 60"},
        {doc_with(R"("visits":[{"place":{"Album":"a","Mix":"b"}}])"),
         "invalid length 2, expected enum Place as a map of one member at line 1 column 73"},
        {doc_with(R"("visits":[{"place":"Liked","round":1}])"),
         "invalid type: integer `1`, expected a boolean at line 1 column 76"},
        {"{\"liked\":[{\"title\":\"\xC3\"}],\"playlists\":[],\"profile\":{}}",
         "invalid UTF-8 in string at line 1 column 21"},
    };
    for (const auto& [text, error] : cases) {
        auto s = read_backup_text(text);
        ASSERT_FALSE(s) << text;
        EXPECT_EQ(s.error(), error) << text;
    }
}

// The message is either that the file couldn't be opened, with the cause in brackets, or that it
// isn't a backup. The parser's own reason goes only to the optional string passed as second
// argument.
TEST(BackupJson, ReadingAFileGivesOnlyTheTwoTexts) {
    test::TempDir dir;
    auto missing = read_backup_file(dir / "none.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Couldn't open the file (No such file or directory)");
    auto folder = read_backup_file(dir.path());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Couldn't open the file (Is a directory)");
    // Neither a FIFO (no writer: it would block for ever) nor a device (no end) is read.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(read_backup_file(dir / "fifo.json").error(), "Couldn't open the file (it is not a regular file)");
    EXPECT_EQ(read_backup_file("/dev/zero").error(), "Couldn't open the file (it is not a regular file)");
    // The name is that of a numbered backup, so the name alone must not be enough: classifying it
    // has to give nothing, and must not wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "library-day-20000.json").c_str(), 0600), 0);
    EXPECT_FALSE(classify_backup_file(dir / "library-day-20000.json"));
    // Nor a file larger than any backup can be (sparse, so the test writes nothing).
    test::write_file(dir / "huge.json", "");
    // One byte over the limit, so it is the size and not the empty content that gets the file
    // refused.
    std::filesystem::resize_file(dir / "huge.json", max_backup_bytes + 1);
    EXPECT_EQ(read_backup_file(dir / "huge.json").error(), "Couldn't open the file (it is too large)");

    test::write_file(dir / "bad.json", doc_with(R"("volume":true)"));
    std::string why;
    auto bad = read_backup_file(dir / "bad.json", &why);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "That file isn't a Vorna backup.");
    // The same column as for "volume" in the refusals above: the 40 characters of the smallest
    // backup put the value at column 50.
    EXPECT_EQ(why, "invalid type: boolean `true`, expected f32 at line 1 column 50");

    ASSERT_TRUE(write_library_json(full_library(), dir / "good.json"));
    auto good = read_backup_file(dir / "good.json");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(*good, as_backed_up(full_library()));
}

TEST(BackupJson, DamagedDocumentsFailCleanly) {
    Saved s;
    s.liked = {song(1)};
    s.playlists = {LocalPlaylist{"P", {song(2)}, std::nullopt, {{"dz:1002", 5}}, std::string("x"), 9}};
    s.visits = {visit(Place::album("1"), 1)};
    const std::string doc = *library_json(s);
    ASSERT_TRUE(read_backup_text(doc));
    // Cuts the document at each length from nothing to one byte short. The outermost brace closes
    // on the last byte, so no shorter piece can be a whole document.
    for (size_t n = 0; n < doc.size(); ++n)
        EXPECT_FALSE(read_backup_text(doc.substr(0, n))) << n;

    // Deep nesting, in a known member and in one that is skipped.
    const std::string deep(100000, '[');
    // The first bracket stands at column 45, so column 171 is the 127th. With the object around it
    // that makes 128 levels, and the 128th is refused. Without such a limit, 100000 brackets could
    // exhaust the stack of a recursive reader.
    EXPECT_EQ(read_backup_text(doc_with(R"("x":)" + deep)).error(),
              "recursion limit exceeded at line 1 column 171");
    // Here a list of songs is expected, so the brackets may be refused for their type before the
    // depth matters. Only the failure is checked, not its text.
    EXPECT_FALSE(read_backup_text(R"({"liked":)" + deep));
    // Huge arrays are fine when well formed.
    std::string many = R"({"liked":[)";
    // 20000 empty songs side by side add no depth, so the limit on nesting must not apply to them.
    // The first one goes in without a comma.
    for (int i = 0; i < 20000; ++i)
        many += i ? ",{}" : "{}";
    many += R"(],"playlists":[],"profile":{}})";
    auto big = read_backup_text(many);
    ASSERT_TRUE(big) << big.error();
    EXPECT_EQ(big->liked.size(), 20000u);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(BackupJson, ReadsTheShapesOfOlderFiles) {
    // The build passes VORNA_TEST_DIR in, so the fixtures are found whatever folder the test is
    // run from.
    const std::filesystem::path dir = std::filesystem::path(VORNA_TEST_DIR) / "fixtures" / "backup";
    auto s = read_backup_file(dir / "older-shapes.json");
    ASSERT_TRUE(s) << s.error();
    ASSERT_EQ(s->liked.size(), 2u);
    EXPECT_EQ(s->liked[0].artist.name, "Daft Punk"); // under its old name "user"
    // The cover comes from the old artwork member through the same fallback as above.
    EXPECT_EQ(s->liked[0].small_cover(), "https://old.example/150.jpg");
    EXPECT_EQ(s->liked[1].id, "local:abc");
    EXPECT_EQ(s->liked[1].duration, 61u);
    EXPECT_EQ(s->playlists.at(0).public_id, "p-42");
    EXPECT_EQ(s->volume, 0.8f); // written as null
    EXPECT_EQ(s->repeat, Repeat::All);
    EXPECT_EQ(s->settings.language, Language::French);
    EXPECT_EQ(s->settings.crossfade_secs, 0.0f);
    EXPECT_EQ(s->settings.eq_gains, (EqGains{3, 0, 0, 0, -2, 4}));
    // The settings in this fixture are an array that ends before the theme, so the theme keeps its
    // default.
    EXPECT_EQ(s->settings.theme, "Default"); // past the end of the settings array
    EXPECT_EQ(s->visits.size(), 3u);
    EXPECT_EQ(s->visits[1].place, Place::album("302127"));
    EXPECT_EQ(s->taste_related.at(1).second, 0.0);
    EXPECT_EQ(s->profile.name, "Sam");

    std::string why;
    // The string is reused for the next file, so the reason has to be checked before the following
    // read replaces it.
    EXPECT_EQ(read_backup_file(dir / "duplicate-volume.json", &why).error(),
              "That file isn't a Vorna backup.");
    EXPECT_EQ(why, "duplicate field `volume` at line 1 column 54");
    EXPECT_EQ(read_backup_file(dir / "truncated.json", &why).error(), "That file isn't a Vorna backup.");
    EXPECT_EQ(why, "EOF while parsing a string at line 1 column 40");
    // The smallest backup on disk reads as a default library, so absent fields take the same
    // defaults as a new Saved.
    EXPECT_EQ(*read_backup_file(dir / "minimal.json"), Saved{});
}

} // namespace
} // namespace vorna
