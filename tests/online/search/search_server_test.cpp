// The searches with the real Deezer client and accounts client, against the fake HTTPS server.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/deezer/deezer_fake.h"
#include "online/search/search.h"
#include "online/search/youtube_entry.h"
#include "online/youtube/youtube.h"
#include "search_fake_client.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace vorna::test;

namespace {

const std::string empty_list = R"({"data":[],"total":0})";

// Runs the real clients against the fake server and turns its request log into short lines that
// tests can compare whole.
struct SearchServer : DeezerFake {
    // "path q=.. limit=.." of every Deezer request, as received.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& r : deezer_requests()) {
            std::string line = r.path;
            // The keys are added in this fixed order, whatever their order in the URL, and a
            // missing one is left out, as in "/artist/2".
            for (const char* key : {"q", "limit"})
                if (!r.query(key).empty())
                    line += std::string(" ") + key + "=" + r.query(key);
            out.push_back(line);
        }
        return out;
    }
    // Searches send requests from several threads, so the order of arrival changes from run to
    // run. Use this where only the set of requests matters, and sent() where their order does.
    std::vector<std::string> sorted_sent() const {
        auto s = sent();
        std::sort(s.begin(), s.end());
        return s;
    }
    // The same fake server also answers for the Deezer host, so the log has to be filtered by host
    // as well as path.
    std::vector<RecordedRequest> accounts_requests() const {
        std::vector<RecordedRequest> out;
        for (auto& r : fake.requests())
            if (r.host == accounts_host && r.path == "/search")
                out.push_back(r);
        return out;
    }
};

} // namespace

TEST_F(SearchServer, CatalogSearchSendsEachRequestOnce) {
    on("/search/track", R"({"data":[{"id":11,"title":"Midnight Drive","duration":200,"rank":5,)"
                        R"("artist":{"id":9,"name":"Silver Comets"}}]})");
    on("/search/artist", R"({"data":[{"id":9,"name":"Silver Comets","nb_fan":10}]})");
    on("/search/album", R"({"data":[{"id":21,"title":"Night","artist":{"id":9,"name":"Silver Comets"}}]})");
    on("/search/playlist", R"({"data":[{"id":31,"title":"Drives"}]})");
    // These paths need the id 9, which is known only from the track and artist answers above, so
    // they show that the follow-up requests use what the first ones returned.
    on("/artist/9/related", empty_list);
    on("/artist/9/top", empty_list);
    on("/artist/9/radio", R"({"data":[{"id":41,"title":"Other","artist":{"id":8,"name":"Other Band"}}]})");
    fake.on(accounts_host, "/search",
            Reply::json(R"({"users":[{"username":"silver","bio":"","created":5}]})"));

    // The first search brings up the fake's and the HTTP client's own threads; the second is counted.
    ASSERT_TRUE(search_catalog("silver comets"));
    // Without this reset, answers kept from the first search could replace requests of the second
    // and the list below would come out short. The log is cleared as well, so that it holds the
    // second search alone.
    reset_deezer_cache();
    forget_fixes();
    fake.clear_requests();
    // Counted after the first search, so that threads which stay alive between searches are
    // already included.
    const size_t threads = thread_count();
    auto r = search_catalog("silver comets");
    // Workers left running would keep the count above the earlier one. The helper waits a while
    // for threads that are just ending, so slow clean-up doesn't fail the test.
    EXPECT_LE(settled_thread_count(threads), threads);
    ASSERT_TRUE(r) << r.error();
    // Four searches and three requests for the top artist, each once; a repeated request would add
    // a line and fail the comparison.
    EXPECT_EQ(sorted_sent(),
              (std::vector<std::string>{
                  "/artist/9/radio limit=40", "/artist/9/related limit=12", "/artist/9/top limit=10",
                  "/search/album q=silver comets limit=24", "/search/artist q=silver comets limit=30",
                  "/search/playlist q=silver comets limit=12", "/search/track q=silver comets limit=40"}));
    const auto users = accounts_requests();
    ASSERT_EQ(users.size(), 1u);
    // The accounts search gets the query with its space removed, while Deezer gets it as typed.
    EXPECT_EQ(users[0].target, "/search?q=silvercomets");
    ASSERT_EQ(r->songs.size(), 1u);
    EXPECT_EQ(r->songs[0].id, "dz:11");
    EXPECT_EQ(r->albums.at(0).id, "21");
    EXPECT_EQ(r->playlists.at(0).id, "31");
    EXPECT_EQ(r->users.at(0).username, "silver");
    ASSERT_TRUE(r->top_artist);
    EXPECT_EQ(r->top_artist->artist.id, "9");
    EXPECT_EQ(r->top_artist->similar_songs.size(), 1u);
}

TEST_F(SearchServer, FailuresOfEachKind) {
    // Every side search failing alone leaves its list empty.
    on("/search/track", empty_list);
    // Each search fails in its own way: an HTTP error, a body that isn't JSON, an error object in
    // a normal reply, and a users field of the wrong type. All four must end as an empty list, not
    // as an error of the whole search.
    fake.on(deezer_host, "/search/artist", Reply::json("{}", 500));
    fake.on(deezer_host, "/search/album", Reply::text("not json"));
    fake.on(deezer_host, "/search/playlist", Reply::json(R"({"error":{"code":800}})"));
    fake.on(accounts_host, "/search", Reply::json(R"({"users":"nobody"})"));
    auto r = search_catalog("quiet");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->artists.empty() && r->albums.empty() && r->playlists.empty() && r->users.empty());

    // The track search failing fails the search, after every worker has ended.
    reset_deezer_cache();
    fake.clear_requests();
    // This replaces the empty track list set earlier, and the next line replaces the artist
    // search's HTTP 500. The album and playlist searches still fail, but the error reported must
    // be that of the tracks.
    fake.on(deezer_host, "/search/track", Reply::json("{}", 500));
    on("/search/artist", empty_list);
    const size_t threads = thread_count();
    auto failed = search_catalog("quiet");
    EXPECT_LE(settled_thread_count(threads), threads);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The server returned an error (HTTP 500).");
    // Exactly four also means that the failed requests were not sent again and that no artist
    // requests followed.
    EXPECT_EQ(sent().size(), 4u); // track, artist, album and playlist searches
}

// The look-ups are the first one, two and three words and the last one, two and three words, which
// makes six for five words. The full query is not among them. The expected list is in alphabetical
// order because the log is sorted.
TEST_F(SearchServer, SixLookUpsOfAFiveWordQuery) {
    on("/search/artist", empty_list);
    EXPECT_FALSE(search_artists_top_tracks("one two three four five"));
    EXPECT_EQ(sorted_sent(),
              (std::vector<std::string>{"/search/artist q=five limit=3", "/search/artist q=four five limit=3",
                                        "/search/artist q=one limit=3", "/search/artist q=one two limit=3",
                                        "/search/artist q=one two three limit=3",
                                        "/search/artist q=three four five limit=3"}));
}

TEST_F(SearchServer, EntryRetryChainOnTheRequestLog) {
    on("/search/track", empty_list);
    on("/search/artist", empty_list);
    on("/search/album", empty_list);
    on("/search/playlist", empty_list);
    // No search finds anything, so the entry goes through its whole chain: the text as typed, then
    // with punctuation turned into spaces, then without the last word. Finding nothing at the end
    // is still a success.
    auto r = youtube_search_entry("alpha/beta: gamma!!");
    ASSERT_TRUE(r) << r.error();
    std::vector<std::string> tracks;
    // The log is read unsorted, since the order of the attempts is what is tested. Other searches'
    // requests may fall anywhere between them and are skipped.
    for (const std::string& line : sent())
        if (line.starts_with("/search/track"))
            tracks.push_back(line);
    EXPECT_EQ(tracks, (std::vector<std::string>{"/search/track q=alpha/beta: gamma!! limit=40",
                                                "/search/track q=alpha beta gamma limit=40",
                                                "/search/track q=alpha beta limit=40"}));
}

TEST_F(SearchServer, SongMatchingAndArtistLookUp) {
    // The raw string needs the delimiter J because the title contains )" itself, which would end a
    // plain R"( literal.
    on("/search/track",
       R"J({"data":[{"id":7,"title":"Song (feat. B)","duration":0,"artist":{"id":3,"name":"A"}}]})J");
    auto found = deezer_search_track("A feat. B", "Song (feat. B)", 215);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->id, "dz:7");
    EXPECT_EQ((*found)->duration, 215u);
    // The first query already gives an accepted hit, so the plain "A Song" query is not sent.
    EXPECT_EQ(sent(), (std::vector<std::string>{"/search/track q=artist:\"A\" track:\"Song\" limit=25"}));

    fake.clear_requests();
    on("/search/artist", R"({"data":[{"id":5,"name":"Lumen","nb_fan":3}]})");
    auto id = find_catalog_artist("LumenVEVO");
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, std::optional<std::string>("5"));
    EXPECT_EQ(sent(), (std::vector<std::string>{"/search/artist q=Lumen limit=10"}));
}

TEST_F(SearchServer, ArtistDetailsFetchesAtOnce) {
    on("/artist/2/top", R"({"data":[{"id":12,"title":"Dawn","artist":{"id":2,"name":"Lumen"}}]})");
    on("/artist/2/albums", R"({"data":[{"id":21,"title":"First"},{"id":22,"title":"Second"}]})");
    on("/artist/2", R"({"id":2,"name":"Lumen","nb_fan":100})");
    // Three songs by three other artists; all of them must reach results.radio at the end.
    on("/artist/2/radio", R"({"data":[{"id":31,"title":"A","artist":{"id":5,"name":"B"}},)"
                          R"({"id":32,"title":"C","artist":{"id":6,"name":"D"}},)"
                          R"({"id":33,"title":"E","artist":{"id":7,"name":"F"}}]})");
    Track s = make_song("dz:11", "Starfall", "Lumen", "2");
    // The song is on album 22, which the server lists second. The result must have 22 before 21,
    // so the song's own album is moved to the front.
    s.album = AlbumRef{"22", "Second"};
    CatalogResults results;
    // The song is already in the results, so the artist's top songs must be added after it, giving
    // dz:11 and then dz:12.
    results.songs = {s};
    search_artist_details(results, s);
    EXPECT_EQ(sorted_sent(),
              (std::vector<std::string>{"/artist/2", "/artist/2/albums limit=50", "/artist/2/radio limit=30",
                                        "/artist/2/top limit=20"}));
    std::vector<std::string> songs, albums;
    for (const Track& t : results.songs)
        songs.push_back(t.id);
    for (const AlbumInfo& a : results.albums)
        albums.push_back(a.id + ":" + a.artist.name);
    EXPECT_EQ(songs, (std::vector<std::string>{"dz:11", "dz:12"}));
    // The artist record stands in for the albums' missing artist.
    EXPECT_EQ(albums, (std::vector<std::string>{"22:Lumen", "21:Lumen"}));
    ASSERT_EQ(results.artists.size(), 1u);
    EXPECT_EQ(results.artists[0].fans, 100u);
    ASSERT_TRUE(results.radio);
    EXPECT_EQ(results.radio->second.size(), 3u);
}
