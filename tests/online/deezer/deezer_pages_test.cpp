// Fetchers, page loaders, look-ups and the extras merge against the fake Deezer API.
#include "online/deezer/deezer_pages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <set>

#include "online/deezer/deezer_extras.h"
#include "online/deezer/deezer_fake.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// The default length of 200 seconds is not taken for a preview's, so these songs cause no request
// to /fixes; a song of 30 seconds does.
Json track(uint64_t id, std::string title, uint64_t artist_id = 27, std::string artist = "Daft Punk",
           uint32_t duration = 200, uint64_t rank = 0) {
    return {{"id", id},     {"title", title},           {"duration", duration},
            {"rank", rank}, {"explicit_lyrics", false}, {"artist", {{"id", artist_id}, {"name", artist}}}};
}

Json page_of(const std::vector<Json>& items) {
    // Starting from an array makes an empty list read as [] in the reply; a default Json value
    // would read as null. The total is the number of items in this page, not in the whole list.
    Json d = Json::array();
    for (auto& i : items)
        d.push_back(i);
    return {{"data", d}, {"total", items.size()}};
}

// The same number gives the same song in each call, so the songs carried in a record agree with
// those its pages give: tracks_range(1, 25) is the start of tracks_range(1, 40). The artist is
// named after the id, so 27 is "Artist 27" here and not "Daft Punk".
std::vector<Json> tracks_range(uint64_t from, uint64_t n, uint64_t artist_id = 27) {
    std::vector<Json> out;
    for (uint64_t i = 0; i < n; ++i)
        out.push_back(track(from + i, "Song " + std::to_string(from + i), artist_id,
                            "Artist " + std::to_string(artist_id)));
    return out;
}

// Threads of this process that are the client's scoped workers (by their system name).
size_t thread_count() {
    size_t n = 0;
    // Linux lists each thread of the process as a directory here, and its comm file holds the
    // thread's name. Names are limited to 15 characters, which "deezer worker" fits. A thread that
    // ends between the listing and the reading gives an empty name and isn't counted.
    if (DIR* d = opendir("/proc/self/task")) {
        while (auto* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            n += name == "deezer worker";
        }
        closedir(d);
    }
    return n;
}

std::vector<std::string> ids_of(const std::vector<Track>& ts) {
    std::vector<std::string> out;
    for (auto& t : ts)
        out.push_back(t.id);
    return out;
}

// Each test gets a new fixture with its own fake server and empty caches, so a path answered in
// one test is unknown to the next. Within a test the cache lasts, which is why some tests reset it
// or take new ids for a second case.
struct DeezerPages : vorna::test::DeezerFake {
    void on_json(const std::string& path, const Json& j) { on(path, j.dump()); }
    // Pages of a track list answered from `all` by index and limit.
    void on_paged(const std::string& path, std::vector<Json> all) {
        // The list is captured by value because the handler answers requests made after this call
        // has returned. An index past the end gives an empty page: of 250 songs, index 200 gives
        // 50 and index 300 gives none.
        fake.on(vorna::test::deezer_host, path, [all](const RecordedRequest& r) {
            size_t index = std::stoul(r.query("index"));
            size_t limit = std::stoul(r.query("limit"));
            std::vector<Json> part;
            for (size_t i = index; i < all.size() && i < index + limit; ++i)
                part.push_back(all[i]);
            return Reply::json(page_of(part).dump());
        });
    }
};

} // namespace

TEST_F(DeezerPages, AlbumAndPlaylistPaging) {
    // An album of 40 whose reply carries 25: two requests, the 40 replace the 25.
    Json album = {{"id", 55},          {"title", "Forty"},    {"nb_tracks", 40},
                  {"cover_big", "cb"}, {"cover_small", "cs"}, {"tracks", page_of(tracks_range(1, 25))}};
    on_json("/album/55", album);
    // The pages start again at index 0 and hold the whole list, so they can replace the 25 carried
    // songs without the two being joined.
    on_paged("/album/55/tracks", tracks_range(1, 40));
    auto a = album_page_loader("55");
    ASSERT_TRUE(a) << a.error();
    const auto* page = a->get<PageData::Album>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tracks.size(), 40u);
    EXPECT_EQ(page->tracks[3].album, (AlbumRef{"55", "Forty"})); // the album stands in for the song's own
    EXPECT_EQ(page->tracks[3].cover_big, "cb");
    // The record says there are 40 songs, so one page of 100 covers them and no second page is
    // asked for.
    EXPECT_EQ(targets(), (std::vector<std::string>{"/album/55", "/album/55/tracks?index=0&limit=100"}));
    // The same page within 600 s sends nothing.
    fake.clear_requests();
    ASSERT_TRUE(album_page_loader("55"));
    EXPECT_TRUE(deezer_requests().empty());

    // A playlist of 250 carrying 100: four requests.
    fake.clear_requests();
    Json pl = {{"id", 31},
               {"title", "Big"},
               {"nb_tracks", 250},
               {"creator", {{"name", "Ann"}}},
               {"tracks", page_of(tracks_range(1, 100))}};
    on_json("/playlist/31", pl);
    // 250 songs need three pages of 100, the last one half full; the record itself is the fourth
    // request.
    on_paged("/playlist/31/tracks", tracks_range(1, 250));
    auto p = playlist_page_loader("31");
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->get<PageData::Playlist>()->tracks.size(), 250u);
    EXPECT_EQ(p->get<PageData::Playlist>()->info.creator, "Ann");
    EXPECT_EQ(targets(), (std::vector<std::string>{"/playlist/31", "/playlist/31/tracks?index=0&limit=100",
                                                   "/playlist/31/tracks?index=100&limit=100",
                                                   "/playlist/31/tracks?index=200&limit=100"}));

    // A failed paged list keeps the embedded songs; the page does not fail.
    fake.clear_requests();
    on_json("/playlist/32", {{"id", 32}, {"nb_tracks", 9}, {"tracks", page_of(tracks_range(1, 2))}});
    // The record promises 9 songs and carries 2, so the pages are asked for; when they fail, those
    // 2 are what is shown.
    fake.on(vorna::test::deezer_host, "/playlist/32/tracks", Reply::json("{}", 500));
    auto kept = playlist_page_loader("32");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->get<PageData::Playlist>()->tracks.size(), 2u);
    // Nothing to page: no further request.
    fake.clear_requests();
    on_json("/playlist/33", {{"id", 33}, {"nb_tracks", 0}});
    ASSERT_TRUE(playlist_page_loader("33"));
    EXPECT_EQ(deezer_requests().size(), 1u);
}

// Song pages that answer nothing, or fewer songs than the record carried, leave the carried songs in
// place, for an album as for a playlist.
TEST_F(DeezerPages, CarriedSongsStayWhenThePagesGiveFewer) {
    // One way the song pages fall short of a record that carries 11 songs and says there are 14.
    // The difference between 11 and 14 is what makes the loader ask for pages.
    struct Shape {
        const char* what;
        uint64_t paged; // songs the /tracks pages hold
    };
    const Shape shapes[] = {{"pages answer an empty list", 0}, {"pages answer fewer than carried", 4}};
    // The numbers run on over the shapes, 90 and 91, then 92 and 93, so that no reply cached for
    // the first shape answers the second.
    uint64_t number = 90;
    for (const Shape& shape : shapes) {
        const std::string album = std::to_string(number++), playlist = std::to_string(number++);
        on_json("/album/" + album, {{"id", std::stoul(album)},
                                    {"title", "Carried"},
                                    {"nb_tracks", 14},
                                    {"tracks", page_of(tracks_range(1, 11))}});
        on_paged("/album/" + album + "/tracks", tracks_range(1, shape.paged));
        on_json("/playlist/" + playlist, {{"id", std::stoul(playlist)},
                                          {"title", "Carried"},
                                          {"nb_tracks", 14},
                                          {"tracks", page_of(tracks_range(1, 11))}});
        on_paged("/playlist/" + playlist + "/tracks", tracks_range(1, shape.paged));
        fake.clear_requests();

        std::vector<std::string> want;
        // Taking the 4 paged songs instead would lose dz:5 to dz:11, and taking the empty list
        // would lose all 11.
        for (int i = 1; i <= 11; ++i)
            want.push_back("dz:" + std::to_string(i));
        auto a = album_page_loader(album);
        ASSERT_TRUE(a) << shape.what << ": " << a.error();
        const auto* page = a->get<PageData::Album>();
        ASSERT_TRUE(page);
        EXPECT_EQ(ids_of(page->tracks), want) << shape.what;
        // Carried songs get the album reference as well, although their own records name no album.
        EXPECT_EQ(page->tracks.at(0).album, (AlbumRef{album, "Carried"})) << shape.what;
        auto p = playlist_page_loader(playlist);
        ASSERT_TRUE(p) << shape.what << ": " << p.error();
        EXPECT_EQ(ids_of(p->get<PageData::Playlist>()->tracks), want) << shape.what;
        // The pages were asked for: the carried songs stand because the pages held fewer.
        const auto asked = targets();
        for (const std::string& owner : {"/album/" + album, "/playlist/" + playlist})
            EXPECT_NE(std::find(asked.begin(), asked.end(), owner + "/tracks?index=0&limit=100"), asked.end())
                << shape.what << ": " << ::testing::PrintToString(asked);
    }
}

// The second argument is the number of songs wanted, but the result comes in whole pages of 100: 0
// still asks for one page, 150 gives 200 songs, and a wish for 5000 stops at 2000.
TEST_F(DeezerPages, TrackPagesBounds) {
    on_paged("/a/tracks", tracks_range(1, 5000));
    auto none = deezer_track_pages("/a/tracks", 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 100u);
    auto some = deezer_track_pages("/a/tracks", 150);
    ASSERT_TRUE(some);
    EXPECT_EQ(some->size(), 200u);
    fake.clear_requests();
    // The first two pages are in the cache by now; without the reset the 2000 songs would show 18
    // requests in place of 20.
    reset_deezer_cache();
    auto most = deezer_track_pages("/a/tracks", 5000);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), 2000u);
    EXPECT_EQ(deezer_requests().size(), 20u);
    on_paged("/b/tracks", tracks_range(1, 120));
    auto short_list = deezer_track_pages("/b/tracks", 500); // ends at the empty page
    ASSERT_TRUE(short_list);
    EXPECT_EQ(short_list->size(), 120u);
    // An error object in the first page's body fails the call with a text for the user, whereas a
    // list that merely ends early does not.
    fake.on(vorna::test::deezer_host, "/c/tracks", Reply::json(R"({"error":{"code":800}})"));
    EXPECT_EQ(deezer_track_pages("/c/tracks", 10).error(), "Not found on Deezer.");
}

// Records that carry nothing ("{}") are let go, yet they hold their places in the list: the next
// page starts after the reply's last record, and a page of only such records is not the end.
TEST_F(DeezerPages, RecordsLetGoStillHoldTheirPlaces) {
    // One pattern of empty records in a list of 250. A plain function pointer is enough, as the
    // lambdas below capture nothing.
    struct Shape {
        const char* what;
        bool (*empty)(uint64_t place); // places counted from 1
    };
    const Shape shapes[] = {
        {"one empty record in each of two pages", [](uint64_t place) { return place == 50 || place == 150; }},
        {"a whole page of empty records", [](uint64_t place) { return place > 100 && place <= 200; }},
    };
    // What a long list's comparison leaves out: the songs given twice and those lost.
    auto differences = [](const std::vector<std::string>& got, const std::vector<std::string>& want) {
        // Both loops share seen, so the first must run to its end before the second looks for lost
        // songs. For example, got dz:1, dz:1 against want dz:1, dz:2 gives " twice dz:1 lost
        // dz:2". A mere change of order gives empty text here, though the comparison itself still
        // fails.
        std::string out;
        std::set<std::string> seen;
        for (const auto& id : got)
            if (!seen.insert(id).second)
                out += " twice " + id;
        for (const auto& id : want)
            if (!seen.contains(id))
                out += " lost " + id;
        return out;
    };
    uint64_t number = 70;
    for (const Shape& shape : shapes) {
        std::vector<Json> all = tracks_range(1, 250);
        std::vector<std::string> want;
        for (uint64_t place = 1; place <= all.size(); ++place) {
            // A song's number is its place, so the expected ids are the places not emptied: 248 in
            // the first shape and 150 in the second.
            if (shape.empty(place))
                all[place - 1] = Json::object();
            else
                want.push_back("dz:" + std::to_string(place));
        }
        // In the first shape the carried part includes the empty record of place 50, so it has 99
        // songs in 100 places.
        const std::vector<Json> carried(all.begin(), all.begin() + 100);
        const std::string playlist = std::to_string(number++), album = std::to_string(number++);
        on_json("/playlist/" + playlist, {{"id", std::stoul(playlist)},
                                          {"title", "Gaps"},
                                          {"nb_tracks", all.size()},
                                          {"tracks", page_of(carried)}});
        on_paged("/playlist/" + playlist + "/tracks", all);
        on_json("/album/" + album, {{"id", std::stoul(album)},
                                    {"title", "Gaps"},
                                    {"nb_tracks", all.size()},
                                    {"tracks", page_of(carried)}});
        on_paged("/album/" + album + "/tracks", all);
        fake.clear_requests();

        auto p = playlist_page_loader(playlist);
        ASSERT_TRUE(p) << shape.what << ": " << p.error();
        const auto listed = ids_of(p->get<PageData::Playlist>()->tracks);
        EXPECT_EQ(listed, want) << shape.what << ":" << differences(listed, want);
        auto a = album_page_loader(album);
        ASSERT_TRUE(a) << shape.what << ": " << a.error();
        const auto on_album = ids_of(a->get<PageData::Album>()->tracks);
        EXPECT_EQ(on_album, want) << shape.what << ":" << differences(on_album, want);
        std::vector<std::string> asked;
        for (const std::string& owner : {"/playlist/" + playlist, "/album/" + album}) {
            asked.push_back(owner);
            // The indexes go by places, not by songs kept. In the first shape the page at 0 keeps
            // 99 songs, and going on at 99 would give dz:100 twice. In the second the page at 100
            // keeps none, and stopping there would lose dz:201 to dz:250.
            for (int index : {0, 100, 200})
                asked.push_back(fmt::format("{}/tracks?index={}&limit=100", owner, index));
        }
        EXPECT_EQ(targets(), asked) << shape.what;
    }
}

TEST_F(DeezerPages, ChartsAndCredits) {
    on_json("/chart/0/tracks", page_of(tracks_range(1, 100)));
    auto c = charts_page_loader(0);
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->get<PageData::Songs>()->tracks.size(), 100u);
    // The chart is one request for 100 songs, without the index that the paged lists use.
    EXPECT_EQ(targets(), std::vector<std::string>{"/chart/0/tracks?limit=100"});

    on("/track/5", R"({"id":5,"isrc":"","bpm":0,"release_date":"0000-00-00","contributors":[
        {"name":"A","role":"Main"},{"name":"B","role":""},{"name":"C","role":"main"},{"name":"D","role":"Featured"}],
        "album":{"id":0,"title":"Alb"}})");
    // The label and the genres come from the album's own record, which is asked for even when the
    // album's number is 0.
    on("/album/0", R"({"label":"","genres":{"data":[{"name":"Pop"}]}})");
    auto credits = deezer_get_track_full(5);
    ASSERT_TRUE(credits) << credits.error();
    // An empty role and "Main" both read "Main artist"; the other texts pass as sent, so "main" in
    // small letters stays as it is.
    std::vector<std::string> roles;
    for (auto& x : credits->contributors)
        roles.push_back(x.role);
    EXPECT_EQ(roles, (std::vector<std::string>{"Main artist", "Main artist", "main", "Featured"}));
    EXPECT_FALSE(credits->isrc);
    EXPECT_FALSE(credits->bpm);
    EXPECT_FALSE(credits->release_date);
    EXPECT_FALSE(credits->label);
    EXPECT_EQ(credits->album, "Alb");
    EXPECT_EQ(credits->genres.at(0).name, "Pop");

    on("/track/7", R"({"id":7,"release_date":"1900-01-01","contributors":[]})");
    auto placeholder = deezer_get_track_full(7);
    ASSERT_TRUE(placeholder) << placeholder.error();
    EXPECT_FALSE(placeholder->release_date);

    fake.clear_requests();
    on("/track/6", R"({"id":6,"release_date":"2001-00-00"})");
    auto lone = deezer_get_track_full(6);
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->release_date, "2001-00-00");
    // This record names no album, so there is no second request for a label and genres.
    EXPECT_EQ(deezer_requests().size(), 1u);
}

TEST_F(DeezerPages, SongPage) {
    Json t = track(9, "Nine");
    t["album"] = {{"id", 55}, {"title", "Alb"}};
    on_json("/track/9", t);
    on_json("/album/55",
            {{"id", 55}, {"title", "Alb"}, {"nb_tracks", 1}, {"tracks", page_of({track(9, "Nine")})}});
    on_json("/artist/27/top", page_of(tracks_range(1, 6)));
    // Taken before the call and compared after it: a worker still running when the loader returns
    // would raise the second count.
    const size_t before = thread_count();
    auto s = song_page_loader(9);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(thread_count(), before); // the album worker was joined
    const auto& page = *s->get<PageData::Song>()->page;
    EXPECT_EQ(page.track.id, "dz:9");
    EXPECT_EQ(page.artist_songs.size(), 6u);
    ASSERT_TRUE(page.album);
    EXPECT_EQ(page.album->second.size(), 1u);
    // The three are /track/9, /album/55 and /artist/27/top. The album carries its single song and
    // says nb_tracks 1, so no /tracks page is added.
    EXPECT_EQ(deezer_requests().size(), 3u); // the credits and the album's label come from the cache

    // A failed song fails the page at once.
    fake.clear_requests();
    on("/track/10", R"({"error":{"code":800}})");
    auto missing = song_page_loader(10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Not found on Deezer.");
    // The song has to come first because its record names the artist and the album; when it fails,
    // neither of those is asked for.
    EXPECT_EQ(deezer_requests().size(), 1u);
}

TEST_F(DeezerPages, PageTextsThatAreNoNumbersSendNothing) {
    // A page's text goes into a request path, where a slash, "?", "#", an escape or a line break
    // would change what is asked for. "%31" is an escaped 1 and "1 2" holds digits, yet both are
    // refused, as is empty text.
    for (std::string text : {"1/../../user/5", "12?x", "", "1 2", "12#", "%31", "12\r\nHost: x"}) {
        for (auto& r : {album_page_loader(text), playlist_page_loader(text), mix_page_loader(text),
                        artist_page_loader(text)}) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), "Not found on Deezer.");
        }
    }
    // This counts both hosts, so the artist's corrections weren't asked for either.
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(DeezerPages, HomePage) {
    on("/chart/0", R"({"tracks":{"data":[{"id":1,"title":"S","duration":200,"artist":{"id":11,"name":"A"}}]},
        "albums":{"data":[{"id":21,"title":"Al"}]},"artists":{"data":[{"id":11,"name":"A"}]},
        "playlists":{"data":[{"id":31,"title":"P","user":{"name":"U"}}]}})");
    auto related = [](int n) {
        std::vector<Json> out;
        for (int i = 0; i < n; ++i)
            out.push_back({{"id", 100 + i}, {"name", "Rel " + std::to_string(i)}});
        return page_of(out);
    };
    on_json("/artist/1/related", related(3));
    on_json("/artist/2/related", related(2)); // too short: no shelf
    on_json("/artist/3/related", related(5));
    std::vector<Json> radio;
    // Each song has an artist of its own and none is the seed's. The radio filter drops the seed's
    // songs and a third song of one artist, so all 10 get through.
    for (uint64_t i = 0; i < 10; ++i)
        radio.push_back(track(500 + i, "R" + std::to_string(i), 70 + i, "Other " + std::to_string(i)));
    on_json("/artist/41/radio", page_of(radio));
    // The radio and the related artists are both empty, so the fallback finds nothing either and
    // the second song seed gets no shelf.
    on_json("/artist/42/radio", page_of({}));
    on_json("/artist/42/related", page_of({}));
    Track seed1, seed2;
    seed1.title = "Seed one";
    seed1.artist = {"41", "S1", {}};
    seed2.title = "Seed two";
    seed2.artist = {"42", "S2", {}};

    const size_t before = thread_count();
    auto h = home_page_loader({{"1", "One"}, {"2", "Two"}, {"3", "Three"}}, {seed1, seed2});
    EXPECT_EQ(thread_count(), before);
    ASSERT_TRUE(h) << h.error();
    const auto& home = *h->get<PageData::Home>();
    EXPECT_EQ(home.tracks.size(), 1u);
    EXPECT_EQ(home.albums.at(0).artist, ArtistRef{}); // no fallback artist
    EXPECT_EQ(home.playlists.at(0).creator, "U");
    ASSERT_EQ(home.shelves.size(), 2u); // artist 1 (3 related), song 1; artist 2 and song 2 too short
    // Artist shelves come before song shelves, and a seed without a shelf leaves no gap: the shelf
    // of the first song seed directly follows that of artist 1.
    EXPECT_EQ(std::get<HomeShelf::Artists>(home.shelves[0].shelf).seed_label, "One");
    EXPECT_EQ(std::get<HomeShelf::Songs>(home.shelves[1].shelf).seed_label, "Seed one");
    EXPECT_TRUE(fake.requests_to("/artist/3/related").empty()); // only the first two seeds

    // A failed chart fails the page, whatever the shelves gave.
    reset_deezer_cache();
    // The good chart reply from above has just been dropped from the cache; otherwise it would be
    // used again and this failure would go unseen.
    fake.on(vorna::test::deezer_host, "/chart/0", Reply::json("{}", 503));
    auto failed = home_page_loader({{"1", "One"}}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The server returned an error (HTTP 503).");
}

TEST_F(DeezerPages, MixPage) {
    on_json("/artist/27/radio",
            page_of({track(1, "r0", 1, "X"), track(2, "r1", 2, "Y"), track(3, "r2", 3, "Z")}));
    std::vector<Json> top;
    for (uint64_t i = 0; i < 10; ++i)
        top.push_back(track(100 + i, "t" + std::to_string(i)));
    // The reply holds 12 songs although the request's limit is 10, and the last two are repeats:
    // dz:2 has the id of a radio song, and "T0!" has the title key and artist of dz:100.
    top.push_back(track(2, "r1", 2, "Y")); // the same song as a radio one
    top.push_back(track(120, "T0!", 27));  // t0 again by title key and artist
    on_json("/artist/27/top", page_of(top));
    auto m = mix_page_loader("27");
    ASSERT_TRUE(m) << m.error();
    // The order before the shuffle is one top song, three radio songs, then the next top song. The
    // radio is used up by then, so the other top songs follow in a row. 3 radio songs and 10 top
    // songs make 13.
    std::vector<std::string> want = {"dz:100", "dz:1",   "dz:2",   "dz:3",   "dz:101", "dz:102", "dz:103",
                                     "dz:104", "dz:105", "dz:106", "dz:107", "dz:108", "dz:109"};
    // The expected list goes through the same shuffle as the page, seeded by the fixture's day and
    // the artist id, so the day must not change during the test.
    mix_shuffle(want, day, "27");
    EXPECT_EQ(ids_of(m->get<PageData::Songs>()->tracks), want);
    EXPECT_EQ(targets(), (std::vector<std::string>{"/artist/27/radio?limit=40", "/artist/27/top?limit=10"}));
    // The same day gives the same order, also from the cache.
    auto again = mix_page_loader("27");
    EXPECT_EQ(ids_of(again->get<PageData::Songs>()->tracks), want);

    fake.on(vorna::test::deezer_host, "/artist/28/top", Reply::json(R"({"error":{"code":800}})"));
    on_json("/artist/28/radio", page_of(tracks_range(1, 3)));
    // The top songs are required: their error fails the mix although the radio gave three songs.
    EXPECT_EQ(mix_page_loader("28").error(), "Not found on Deezer.");
}

TEST_F(DeezerPages, FanoutKeepsOrderOnASmallPool) {
    // The handlers can run at the same time, so the counts are atomic. running is the number of
    // handlers at work now, and most is the highest it has been.
    std::atomic<int> running{0}, most{0};
    std::atomic<size_t> workers_seen{0};
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        std::string id = std::to_string(200 + i);
        ids.push_back(id);
        fake.on(vorna::test::deezer_host, "/artist/" + id + "/top", [&, i](const RecordedRequest& r) {
            int now = ++running;
            workers_seen = std::max<size_t>(workers_seen, thread_count());
            int seen = most.load();
            // Raises most to now unless another handler has already set it higher. A failed
            // exchange loads the current value into seen, so the loop compares again and ends once
            // now is no longer greater.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Earlier artists answer later.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (12 - i)));
            --running;
            EXPECT_EQ(r.query("limit"), "2");
            return Reply::json(page_of(tracks_range(1000 + 10 * i, 2, 200 + i)).dump());
        });
    }
    const size_t before = thread_count();
    auto songs = deezer_fanout_artist_tracks(ids, 2);
    EXPECT_EQ(thread_count(), before);
    ASSERT_EQ(songs.size(), 24u);
    // The first artist's reply waits 60 ms and the last one's 5 ms, so replies can come back out
    // of order. The songs must still follow the order of ids, two for each artist.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(songs[2 * i].artist.id, ids[i]);
    EXPECT_LE(most.load(), 8);
    // At least two workers at once show that the artists are not simply asked one after the other;
    // 12 artists still get no more than 8 workers.
    EXPECT_GE(workers_seen.load(), 2u);
    EXPECT_LE(workers_seen.load(), 8u);
    EXPECT_EQ(deezer_requests().size(), 12u);
    EXPECT_TRUE(deezer_fanout_artist_tracks({}, 2).empty());
}

TEST_F(DeezerPages, ArtistLookups) {
    // Both spellings of Justice share a name key, and the one with 9 fans stays, in first place.
    // Air gives no fan count and stays as well.
    on_json("/artist/27/related", page_of({{{"id", 1}, {"name", "Justice"}, {"nb_fan", 5}},
                                           {{"id", 2}, {"name", "JUSTICE"}, {"nb_fan", 9}},
                                           {{"id", 3}, {"name", "Air"}}}));
    auto rel = deezer_related_artists("27", 12);
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(rel[0].id, "2");
    EXPECT_EQ(fake.requests_to("/artist/27/related").at(0).query("limit"), "12");
    // A reply longer than asked for, shaped like the service's own, is cut to the limit.
    std::vector<Json> many;
    for (int i = 1; i <= 25; ++i)
        many.push_back(
            {{"id", 100 + i},
             {"name", "Artist " + std::to_string(i)},
             {"link", "https://www.deezer.com/artist/" + std::to_string(100 + i)},
             {"picture", "https://api.deezer.com/artist/" + std::to_string(100 + i) + "/image"},
             {"picture_medium", "https://e-cdns-images.dzcdn.net/images/artist/a/250x250-000000-80-0-0.jpg"},
             {"picture_big", "https://e-cdns-images.dzcdn.net/images/artist/a/500x500-000000-80-0-0.jpg"},
             {"nb_album", 12},
             {"nb_fan", 1000 - i},
             {"radio", true},
             {"tracklist", "https://api.deezer.com/artist/" + std::to_string(100 + i) + "/top?limit=50"},
             {"type", "artist"}});
    Json page = page_of(many);
    page["total"] = 25;
    on_json("/artist/30/related", page);
    auto cut = deezer_related_artists("30", 12);
    ASSERT_EQ(cut.size(), 12u);
    EXPECT_EQ(cut.front().name, "Artist 1");
    EXPECT_EQ(cut.back().name, "Artist 12");
    fake.on(vorna::test::deezer_host, "/artist/28/related", Reply::json(R"({"error":{"code":800}})"));
    // A failed request looks like an empty reply to the caller here: an empty list and no error.
    EXPECT_TRUE(deezer_related_artists("28", 12).empty());
    on_json("/chart/0/artists", page_of({}));
    on_json("/genre/132/artists", page_of({}));
    // Genre 0 goes to the chart's own path, while 132 goes to /genre. An empty list is still a
    // result, not a failure.
    EXPECT_TRUE(deezer_genre_artists(0, 36));
    EXPECT_TRUE(deezer_genre_artists(132, 24));
    EXPECT_EQ(fake.requests_to("/chart/0/artists").at(0).target, "/chart/0/artists?limit=36");
    EXPECT_EQ(fake.requests_to("/genre/132/artists").at(0).target, "/genre/132/artists?limit=24");

    // A seed without a catalogue artist id: the artist is searched by name; no hit, no radio.
    on_json("/search/artist", page_of({}));
    Track seed;
    // "local-x" is not a number, so it can't serve as a catalogue id in a path. The name is looked
    // up with a limit of 1, and no hit is an empty result, not an error.
    seed.artist = {"local-x", "Nobody", {}};
    auto none = deezer_artist_with_related(seed);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(fake.requests_to("/search/artist").at(0).target, "/search/artist?q=Nobody&limit=1");
    // A failed radio returns its text without trying the related artists.
    seed.artist = {"29", "Z", {}};
    fake.on(vorna::test::deezer_host, "/artist/29/radio", Reply::json("{}", 500));
    EXPECT_EQ(deezer_artist_with_related(seed).error(), "The server returned an error (HTTP 500).");
    EXPECT_TRUE(fake.requests_to("/artist/29/related").empty());

    // The overview: three lists at once, workers joined.
    on_json("/artist/27/top", page_of(tracks_range(1, 10)));
    on_json("/artist/27/radio", page_of(tracks_range(50, 30, 99)));
    ArtistInfo dp;
    dp.id = "27";
    dp.name = "Daft Punk";
    const size_t before = thread_count();
    auto o = deezer_related_and_top(dp);
    EXPECT_EQ(thread_count(), before);
    EXPECT_EQ(o.related.size(), 2u);
    EXPECT_EQ(o.top_songs.size(), 10u);
    EXPECT_EQ(o.similar_songs.size(), 2u); // one other artist: two songs of it
    EXPECT_EQ(o.artist, dp);
}

// An empty radio falls back to the top songs of the related artists: one request each for no more
// artists than were asked for, however many the reply lists.
TEST_F(DeezerPages, RadioFallbackAsksOnlyTheAskedRelatedArtists) {
    on_json("/artist/40/radio", page_of({}));
    std::vector<Json> related;
    for (uint64_t i = 1; i <= 60; ++i)
        related.push_back({{"id", 400 + i}, {"name", "Related " + std::to_string(i)}});
    on_json("/artist/40/related", page_of(related));
    // Each related artist has one song whose number tells whose it is: dz:5000 belongs to artist
    // 405. All 60 paths are answered, so a request too many would succeed and show in the counts
    // below.
    for (uint64_t i = 1; i <= 60; ++i)
        on_json("/artist/" + std::to_string(400 + i) + "/top", page_of(tracks_range(1000 * i, 1, 400 + i)));
    Track seed;
    seed.artist = {"40", "Seed", {}};
    auto songs = deezer_artist_with_related(seed);
    ASSERT_TRUE(songs) << songs.error();
    EXPECT_EQ(ids_of(*songs),
              (std::vector<std::string>{"dz:1000", "dz:2000", "dz:3000", "dz:4000", "dz:5000"}));
    EXPECT_EQ(fake.requests_to("/artist/405/top").size(), 1u);
    // 405 is the fifth artist and the last one asked; 406 is the first left out and 460 the end of
    // the list.
    EXPECT_TRUE(fake.requests_to("/artist/406/top").empty());
    EXPECT_TRUE(fake.requests_to("/artist/460/top").empty());
}

TEST_F(DeezerPages, ArtistPageWithExtras) {
    on("/artist/27", R"({"id":27,"name":"Daft Punk","picture_big":"b","nb_fan":10})");
    // Ranks fall from 1000 to 989, so the added songs with 5000 and 2000 have to come out above
    // them.
    std::vector<Json> top;
    for (uint64_t i = 0; i < 12; ++i)
        top.push_back(track(100 + i, "Top " + std::to_string(i), 27, "Daft Punk", 200, 1000 - i));
    on_json("/artist/27/top", page_of(top));
    on_json("/artist/27/albums",
            page_of({{{"id", 1}, {"title", "Old"}, {"release_date", "1997-01-20"}, {"nb_tracks", 16}},
                     {{"id", 2}, {"title", "New"}, {"release_date", "2013-05-17"}},
                     {{"id", 3}, {"title", "Hidden"}, {"release_date", "2001-03-07"}}}));
    on_json("/artist/27/related", page_of({}));
    on_json("/artist/27/radio", page_of({}));
    // This would answer a count of 13 for album 2. Album 2 is the newest in the artist's own list,
    // but after the merge album 4 is, so the count must not show on the page.
    on_json("/album/2", {{"id", 2}, {"nb_tracks", 13}});
    // Corrections: hide album 3 and song 100, add song 900 (high rank) and album 4 with its songs.
    fake.on(
        vorna::test::accounts_host, "/artist-extra",
        Reply::json(R"({"hide":["album:3","track:100","track:1/../x"],"add":["track:900","album:4","album:x"],
                            "tracks":[],"albums":[]})"));
    on_json("/track/900", track(900, "Added", 27, "Daft Punk", 200, 5000));
    Json four = {
        {"id", 4},
        {"title", "Extra"},
        {"release_date", "2020-01-01"},
        {"tracks", page_of({track(401, "Extra song", 27, "Daft Punk", 200, 2000), track(402, "Top 1")})}};
    on_json("/album/4", four);

    const size_t before = thread_count();
    auto a = artist_page_loader("27");
    EXPECT_EQ(thread_count(), before);
    ASSERT_TRUE(a) << a.error();
    const auto& page = *a->get<PageData::Artist>();
    EXPECT_EQ(page.artist.name, "Daft Punk");
    std::vector<std::string> albums;
    for (auto& al : page.albums)
        albums.push_back(al.id);
    // Newest first by release date: 2020, 2013, 1997. Album 3 of 2001 would stand between the last
    // two if it weren't hidden.
    EXPECT_EQ(albums, (std::vector<std::string>{"4", "2", "1"}));
    EXPECT_EQ(page.albums[1].nb_tracks, 0u); // only the newest album's count is asked for
    // 12 top songs less the hidden one, plus 900 and 401, make 13; the page keeps the 10 of
    // highest rank.
    ASSERT_EQ(page.songs.size(), 10u);
    EXPECT_EQ(page.songs[0].id, "dz:900");
    EXPECT_EQ(page.songs[1].id, "dz:401");
    EXPECT_EQ(page.songs[2].id, "dz:101"); // 100 hidden; "Top 1" of album 4 dropped as a repeat
    EXPECT_FALSE(page.namesake_id);
    auto extra = fake.requests_to("/artist-extra");
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra[0].query("artist"), "27");
    // References without a plain number are passed over, whether they stand under hide or under
    // add.
    EXPECT_TRUE(fake.requests_to("/album/x").empty());
    EXPECT_TRUE(fake.requests_to("/track/1/../x").empty());

    // The artist request fails: nothing else is asked for.
    fake.clear_requests();
    on("/artist/30", R"({"error":{"code":800,"message":"no data"}})");
    EXPECT_EQ(artist_page_loader("30").error(), "Not found on Deezer.");
    // This counts both hosts: the corrections aren't asked for either when the artist itself
    // fails.
    EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(DeezerPages, NamesakeSplitAndCheck) {
    // 12 albums over 5 genres: the split runs; low-fan old albums go to the namesake list.
    on("/artist/27", R"({"id":27,"name":"Daft Punk"})");
    // The lambda is called on the spot because track() takes no album. The hit ties album 11 to
    // the artist in addition to its fans.
    on_json("/artist/27/top", page_of({[] {
                Json t = track(1, "Hit");
                t["album"] = {{"id", 11}, {"title", "Hit album"}};
                return t;
            }()}));
    std::vector<Json> albums;
    // Albums 10 to 21 take the genres 1 to 5 in turn. The first three have 10000 fans, the others
    // 5. Album 14 carries the cutoff date, 2026-02-27 for the fixture's day of 2026-05-27, and
    // shows that a release on that very day still counts as the artist's own. The remaining dates
    // fall in January 2000.
    for (int i = 0; i < 12; ++i)
        albums.push_back(
            {{"id", 10 + i},
             {"title", "Album " + std::to_string(i)},
             {"genre_id", 1 + i % 5},
             {"fans", i < 3 ? 10000 : 5},
             {"release_date", i == 4 ? artist_cutoff_date(day) : "2000-01-0" + std::to_string(i % 9 + 1)}});
    on_json("/artist/27/albums", page_of(albums));
    on_json("/artist/27/related", page_of({}));
    on_json("/artist/27/radio", page_of({}));
    auto a = artist_page_loader("27");
    ASSERT_TRUE(a) << a.error();
    const auto& page = *a->get<PageData::Artist>();
    // Sets, because the order doesn't matter here. The sizes account for each album once: 4 own
    // and 8 others make 12.
    std::set<std::string> own, other;
    for (auto& x : page.albums)
        own.insert(x.id);
    for (auto& x : page.namesake_albums)
        other.insert(x.id);
    // 10-12 by fans, 11 also the album of a top song, 14 on the cutoff date.
    EXPECT_EQ(own, (std::set<std::string>{"10", "11", "12", "14"}));
    EXPECT_EQ(other.size(), 8u);
}

TEST_F(DeezerPages, ExtrasLookupsByCodeAndNamesake) {
    ArtistRef artist{"27", "Daft Punk", {}};
    ArtistExtra extras;
    // Two digits padded with a zero keep each code at 12 characters, USAB1AAAAA00 to USAB1AAAAA11;
    // a shorter code would not be looked up.
    for (int i = 0; i < 12; ++i)
        extras.tracks.push_back({fmt::format("USAB1AAAAA{:02}", i), "Code song " + std::to_string(i)});
    extras.tracks.push_back({"SHORT", "Bad isrc"});
    // This one has 12 characters as well, so it is the hyphen that rules it out.
    extras.tracks.push_back({"US-B1AAAAAA0", "Bad isrc too"});
    // Each ISRC answers a song credited to a namesake (id 66, same name key).
    for (int i = 0; i < 12; ++i) {
        std::string isrc = fmt::format("USAB1AAAAA{:02}", i);
        on_json("/track/isrc:" + isrc, track(7000 + i, "Code " + isrc, 66, "DAFT PUNK"));
    }
    // The page starts empty, so none of the titles is known yet and no code is passed over for its
    // title.
    std::vector<Track> songs;
    std::vector<AlbumInfo> albums, namesake;
    auto found = apply_artist_extras(artist, extras, songs, albums, namesake);
    auto isrc_requests = deezer_requests();
    // Of the 14 codes 12 are well formed, and the call looks up no more than 10 of them.
    EXPECT_EQ(isrc_requests.size(), 10u);
    // Credited to the namesake, whose name key is the page artist's: the songs are added and the
    // namesake check (12 distinct titles, none on the page) names artist 66.
    EXPECT_EQ(found, "66");

    // With namesake albums set apart, no look-up by code is made.
    fake.clear_requests();
    // With the replies still cached, the absence of requests would prove nothing.
    reset_deezer_cache();
    // One album with nothing filled in is enough: what counts is that the list isn't empty.
    std::vector<AlbumInfo> some_namesake = {AlbumInfo{}};
    EXPECT_FALSE(apply_artist_extras(artist, extras, songs, albums, some_namesake));
    EXPECT_TRUE(deezer_requests().empty());
}

TEST_F(DeezerPages, PreviewLengthSongsTakeTheirFixedLength) {
    // A length of 30 seconds is taken for the preview's, not the song's. Song 1 gets its fixed
    // 215, and song 3, which has no fix, goes to 0 rather than keep the 30. Song 2 is left as it
    // is.
    on_json("/chart/0/tracks", page_of({track(1, "Short", 27, "A", 30), track(2, "Long", 27, "A", 200),
                                        track(3, "Unknown", 27, "A", 30)}));
    fake.on(vorna::test::accounts_host, "/fixes", Reply::json(R"({"fixes":{"dz:1":{"duration":215}}})"));
    auto c = charts_page_loader(0);
    ASSERT_TRUE(c) << c.error();
    const auto& songs = c->get<PageData::Songs>()->tracks;
    EXPECT_EQ(songs[0].duration, 215u);
    EXPECT_EQ(songs[1].duration, 200u);
    EXPECT_EQ(songs[2].duration, 0u);
    auto asked = fake.requests_to("/fixes");
    ASSERT_EQ(asked.size(), 1u);
    // Both doubtful songs go into one request, and dz:2 isn't among them.
    EXPECT_EQ(asked[0].query("ids"), "dz:1,dz:3");
}

TEST_F(DeezerPages, ArtistPageOpenedByName) {
    on("/artist/27", R"({"id":27,"name":"Daft Punk"})");
    for (const char* path : {"/artist/27/top", "/artist/27/albums", "/artist/27/related", "/artist/27/radio"})
        on_json(path, page_of({}));
    std::vector<std::string> asked;
    // The lookup has three outcomes: an id, an empty optional for an unknown name, and an error.
    // The unknown name becomes "Not found on Deezer.", while the error keeps its own text.
    ArtistNameLookup lookup = [&](std::string_view name) -> Result<std::optional<std::string>> {
        asked.emplace_back(name);
        if (name == "Daft Punk")
            return std::optional<std::string>("27");
        // An id from the lookup is checked like one given directly: it has to be a number before
        // it goes into a path.
        if (name == "Hostile")
            return std::optional<std::string>("1/../x");
        if (name == "Offline")
            return fail("Couldn't connect. Check your internet connection.");
        return std::optional<std::string>();
    };
    auto by_name = artist_page_loader("Daft Punk", lookup);
    ASSERT_TRUE(by_name) << by_name.error();
    EXPECT_EQ(by_name->get<PageData::Artist>()->artist.id, "27");
    fake.clear_requests();
    EXPECT_EQ(artist_page_loader("Nobody", lookup).error(), "Not found on Deezer.");
    EXPECT_EQ(artist_page_loader("Hostile", lookup).error(), "Not found on Deezer.");
    EXPECT_EQ(artist_page_loader("Offline", lookup).error(),
              "Couldn't connect. Check your internet connection.");
    // Without a lookup a name can't be resolved, so text that is no number is simply not found.
    EXPECT_EQ(artist_page_loader("Daft Punk").error(), "Not found on Deezer.");
    EXPECT_TRUE(fake.requests().empty());
    // Daft Punk once, then Nobody, Hostile and Offline; the last load had no lookup to call.
    EXPECT_EQ(asked.size(), 4u);
}
