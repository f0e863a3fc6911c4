// The artist extras merge and the catalogue search side requests against the fake Deezer API.
#include "online/deezer/deezer_extras.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "online/deezer/deezer_fake.h"
#include "online/deezer/deezer_fetch.h"

using namespace vorna;
using namespace vorna::fakes;
using Json = nlohmann::json;

namespace {

Json dz_track(uint64_t id, std::string title, uint64_t artist_id = 27, std::string artist = "Daft Punk") {
    return {
        {"id", id}, {"title", title}, {"duration", 200}, {"artist", {{"id", artist_id}, {"name", artist}}}};
}

Track song(std::string id, std::string title) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    return t;
}

AlbumInfo album_info(std::string id, std::string title, std::optional<std::string> date = std::nullopt) {
    AlbumInfo a;
    a.id = std::move(id);
    a.title = std::move(title);
    a.release_date = std::move(date);
    return a;
}

std::vector<std::string> ids(const std::vector<Track>& ts) {
    std::vector<std::string> out;
    for (auto& t : ts)
        out.push_back(t.id);
    return out;
}

std::vector<std::string> ids(const std::vector<AlbumInfo>& as) {
    std::vector<std::string> out;
    for (auto& a : as)
        out.push_back(a.id);
    return out;
}

struct DeezerExtras : vorna::test::DeezerFake {
    ArtistRef artist{"27", "Daft Punk", {}};
    void on_json(const std::string& path, const Json& j) { on(path, j.dump()); }
};

} // namespace

TEST_F(DeezerExtras, HideAddAndMove) {
    std::vector<Track> songs = {song("dz:1", "One"), song("dz:2", "Two"), song("dz:3", "Three")};
    std::vector<AlbumInfo> albums = {album_info("10", "Ten", "2001"), album_info("11", "Eleven", "1999")};
    std::vector<AlbumInfo> namesake = {album_info("12", "Twelve", "2005"), album_info("10", "Ten", "2001")};
    ArtistExtra extras;
    extras.hide = {"track:2", "album:10", "artist:27", "Track:1", "track"};
    // 2 hidden and added again; 1 already there (no request); 900 twice (added once); album 12
    // stands only among the namesake albums and moves over; album 13 is a compilation.
    extras.add = {"track:2", "track:1", "track:900", "track:900", "album:12", "album:13"};
    on_json("/track/2", dz_track(2, "Two"));
    on_json("/track/900", dz_track(900, "Nine hundred"));
    on_json("/album/12", {{"id", 12},
                          {"title", "Twelve"},
                          {"release_date", "2005"},
                          {"tracks", {{"data", {dz_track(121, "Twelve song"), dz_track(3, "Three")}}}}});
    on_json("/album/13", {{"id", 13},
                          {"title", "Best of"},
                          {"record_type", "compile"},
                          {"tracks", {{"data", {dz_track(131, "Comp song")}}}}});
    auto result = apply_artist_extras(artist, extras, songs, albums, namesake);
    EXPECT_FALSE(result);
    EXPECT_EQ(ids(songs), (std::vector<std::string>{"dz:1", "dz:3", "dz:2", "dz:900", "dz:121"}));
    EXPECT_EQ(ids(albums), (std::vector<std::string>{"12", "11", "13"})); // newest first, undated last
    EXPECT_TRUE(namesake.empty());
    EXPECT_EQ(albums[0].artist, artist); // the album reply named no artist: the page's stands in
    EXPECT_TRUE(fake.requests_to("/track/1").empty());
    EXPECT_TRUE(fake.requests_to("/track/isrc:X").empty());
}

TEST_F(DeezerExtras, LookupsByCode) {
    std::vector<Track> songs = {song("dz:1", "Known (feat. X)")};
    std::vector<AlbumInfo> albums = {album_info("10", "Known album")};
    std::vector<AlbumInfo> namesake;
    ArtistExtra extras;
    extras.tracks = {{"GBDUW0000059", "known"},        // the page has this title: not looked up
                     {"GBDUW000005", "Short"},         // 11 bytes
                     {"GBDUW0000-59", "Hyphen"},       //
                     {"GBDUW0000060", "By code"},      // credited to the page artist by name key
                     {"GBDUW0000061", "Someone else"}, // credited to nobody of ours
                     {"GBDUW0000062", "Known album"}}; // an album title of the page
    extras.albums = {{"1234567", "Seven digits"},
                     {"123456789012345", "Fifteen"},
                     {"1234567A", "Letter"},
                     {"724384960650", "Found album"}};
    on_json("/track/isrc:GBDUW0000060", dz_track(60, "By code", 5, "DAFT PUNK"));
    on_json("/track/isrc:GBDUW0000061", dz_track(61, "Someone else", 6, "Other"));
    on_json("/album/upc:724384960650",
            {{"id", 20},
             {"title", "Found album"},
             {"contributors", {{{"id", 27}, {"name", "Daft Punk"}}}},
             {"tracks", {{"data", {dz_track(201, "Known"), dz_track(202, "New one")}}}}});
    auto result = apply_artist_extras(artist, extras, songs, albums, namesake);
    EXPECT_FALSE(result); // the check runs (10 titles, 2 on the page) but the namesake is credited once
    std::vector<std::string> paths;
    for (auto& r : deezer_requests())
        paths.push_back(r.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/album/upc:724384960650", "/track/isrc:GBDUW0000060",
                                               "/track/isrc:GBDUW0000061"}));
    // "Known" of the found album repeats a page song's title key; "Someone else" fails the artist test.
    EXPECT_EQ(ids(songs), (std::vector<std::string>{"dz:1", "dz:60", "dz:202"}));
    EXPECT_EQ(ids(albums), (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(albums[1].artist, artist); // no album artist: the page's stands in
}

TEST_F(DeezerExtras, NothingToDoSendsNothing) {
    std::vector<Track> songs = {song("dz:1", "One")};
    std::vector<AlbumInfo> albums, namesake;
    ArtistExtra extras;
    extras.add = {"album:x", "track:", "track:1"};
    EXPECT_FALSE(apply_artist_extras(artist, extras, songs, albums, namesake));
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(songs.size(), 1u);
}

TEST_F(DeezerExtras, SearchSideRequests) {
    on("/search/artist", R"({"data":[{"id":1,"name":"Adele Smith"},{"id":2,"name":"Adele"}]})");
    deezer_search_artists("daft punk");
    auto adele = find_artist_exact("Adele");
    ASSERT_TRUE(adele);
    EXPECT_EQ(adele->id, "2");
    std::vector<std::string> t = targets();
    EXPECT_EQ(t, (std::vector<std::string>{"/search/artist?q=daft%20punk&limit=30",
                                           "/search/artist?q=Adele&limit=3"}));
    EXPECT_TRUE(deezer_cache_get("/search/artist&q=daft punk&limit=30"));
    EXPECT_TRUE(deezer_cache_get("/search/artist&q=Adele&limit=3"));

    // With the network down every side request is empty, never an error.
    fakes::ScopedEnv refused("VORNA_DEBUG_CONNECT_TO", "api.deezer.com:443:127.0.0.1:1");
    EXPECT_TRUE(deezer_search_artists("x").empty());
    EXPECT_TRUE(deezer_search_playlists("x").empty());
    EXPECT_TRUE(deezer_search_albums("x").empty());
    EXPECT_FALSE(artist_details_artist("5"));
    EXPECT_TRUE(artist_details_albums("5").empty());
    EXPECT_TRUE(artist_details_top_tracks("5").empty());
    EXPECT_FALSE(find_artist_exact("Nobody"));
}

// Long lists on both sides: thousands of references already on the page ask for nothing; an album's
// songs clash with the page as it stood before that album (so repeats within one album stay), and
// each later album sees the songs the earlier ones brought.
TEST_F(DeezerExtras, ManyReferencesAndAlbumsThatShareSongs) {
    std::vector<Track> songs;
    ArtistExtra extras;
    std::vector<std::string> want;
    for (int i = 1; i <= 2000; ++i) {
        songs.push_back(song("dz:" + std::to_string(i), "Page " + std::to_string(i)));
        extras.add.push_back("track:" + std::to_string(i));
        want.push_back("dz:" + std::to_string(i));
    }
    extras.add.insert(extras.add.end(), {"track:5000", "album:70", "album:71", "album:72", "album:70"});
    std::vector<AlbumInfo> albums;
    std::vector<AlbumInfo> namesake = {album_info("71", "Second"), album_info("99", "Theirs")};
    on_json("/track/5000", dz_track(5000, "Page 7")); // by number: a title already there is no clash
    on_json("/album/70", {{"id", 70},
                          {"title", "First"},
                          {"release_date", "2001"},
                          {"tracks",
                           {{"data",
                             {dz_track(7001, "Fresh"), dz_track(7002, "Fresh"), dz_track(3, "Whatever"),
                              dz_track(7003, "Page 9 (feat. Guest)")}}}}});
    on_json(
        "/album/71",
        {{"id", 71},
         {"title", "Second"},
         {"release_date", "2003"},
         {"tracks", {{"data", {dz_track(7001, "Again"), dz_track(7101, "fresh"), dz_track(7102, "New")}}}}});
    on_json("/album/72", {{"id", 72},
                          {"title", "Hits"},
                          {"release_date", "2002"},
                          {"record_type", "compile"},
                          {"tracks", {{"data", {dz_track(7201, "Only on the compilation")}}}}});
    EXPECT_FALSE(apply_artist_extras(artist, extras, songs, albums, namesake));
    want.insert(want.end(), {"dz:5000", "dz:7001", "dz:7002", "dz:7102"});
    EXPECT_EQ(ids(songs), want);
    EXPECT_EQ(ids(albums), (std::vector<std::string>{"71", "72", "70"}));
    EXPECT_EQ(ids(namesake), (std::vector<std::string>{"99"}));
    std::vector<std::string> paths;
    for (auto& r : deezer_requests())
        if (paths.empty() || std::find(paths.begin(), paths.end(), r.path) == paths.end())
            paths.push_back(r.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/album/70", "/album/71", "/album/72", "/track/5000"}));
}
