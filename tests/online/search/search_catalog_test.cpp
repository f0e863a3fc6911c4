/*
 * Checks the catalogue search, its ranking, the artist look-up from a query's words, and the
 * regrouping around a chosen song. Each test fills a FakeCatalog with replies keyed by request,
 * passes its client to the search, then compares the ordered ids and sometimes the request log.
 * The log is sorted first, because requests run side by side and arrive in no fixed order. Some
 * tests also compare thread counts before and after, to show that no worker outlives its search.
 * The explicit-songs setting is global state, so tests change it only through a guard.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/perf.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"
#include "search_fake_client.h"

using namespace vorna;
using namespace vorna::test;

namespace {

std::vector<std::string> ids(const std::vector<Track>& songs) {
    std::vector<std::string> out;
    for (const Track& s : songs)
        out.push_back(s.id);
    return out;
}

template <class T> std::vector<std::string> ids_of(const std::vector<T>& items) {
    std::vector<std::string> out;
    for (const T& i : items)
        out.push_back(i.id);
    return out;
}

// The key must equal the whole request, limit included and with spaces left as they are. A search
// asking for another number would not find the prepared reply.
std::string tracks_key(const std::string& q) {
    return "/search/track&q=" + q + "&limit=40";
}
std::string artists_key(const std::string& q) {
    return "/search/artist&q=" + q + "&limit=30";
}

// Sets the global setting for one scope and puts the old value back, even when a failed ASSERT
// leaves the test early. Guards may nest: the inner one restores the value set by the outer.
struct ExplicitSetting {
    explicit ExplicitSetting(bool on) : was(explicit_allowed.load()) { explicit_allowed = on; }
    ~ExplicitSetting() { explicit_allowed = was; }
    bool was;
};

} // namespace

TEST(SearchCatalog, FiveSearchesAtOnceEachOnce) {
    FakeCatalog fake;
    // The five kinds of request are meant to be under way together; the check of most_at_once()
    // below would show it if one waited for another.
    fake.overlap(5);
    fake.users = {User{"anna", "", 0, std::nullopt}};
    fake.playlists["/search/playlist&q=midnight drive&limit=12"] = {PlaylistInfo{"p1", "Drive", {}, "", 3}};
    AlbumInfo album;
    album.id = "a1";
    fake.albums["/search/album&q=midnight drive&limit=24"] = std::vector{album};
    // Taken before the search starts. The settled count afterwards may not be higher, or a worker
    // was left running.
    const size_t threads = thread_count();
    auto r = search_catalog("midnight drive", fake.client());
    EXPECT_LE(settled_thread_count(threads), threads);
    ASSERT_TRUE(r) << r.error();
    auto log = fake.log();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "/search/album&q=midnight drive&limit=24", "/search/artist&q=midnight drive&limit=30",
                       "/search/playlist&q=midnight drive&limit=12",
                       "/search/track&q=midnight drive&limit=40", "users midnight drive"}));
    EXPECT_EQ(fake.most_at_once(), 5);
    EXPECT_EQ(ids_of(r->albums), std::vector<std::string>{"a1"});
    EXPECT_EQ(ids_of(r->playlists), std::vector<std::string>{"p1"});
    EXPECT_EQ(r->users.size(), 1u);
    EXPECT_FALSE(r->top_artist);
    EXPECT_FALSE(r->radio);
}

TEST(SearchCatalog, SideSearchesFailAloneTrackSearchFailsAll) {
    FakeCatalog fake;
    fake.throw_in_artist_search = true; // a worker that ends abnormally
    // Two ways for a side search to fail, a thrown exception and an error result. Each may only
    // empty its own list, and the song must still come through.
    fake.albums["/search/album&q=q&limit=24"] = fail("Deezer error: x");
    fake.tracks[tracks_key("q")] = std::vector{make_song("dz:1", "Q", "Someone")};
    auto r = search_catalog("q", fake.client());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->artists.empty());
    EXPECT_TRUE(r->albums.empty());
    EXPECT_EQ(ids(r->songs), std::vector<std::string>{"dz:1"});

    FakeCatalog down;
    // The tracks are the one reply the search cannot do without: their error becomes the error of
    // the whole search, word for word.
    down.tracks[tracks_key("q")] = fail("The server is rate-limiting us. Wait a few seconds and try again.");
    const size_t threads = thread_count();
    auto failed = search_catalog("q", down.client());
    EXPECT_LE(settled_thread_count(threads), threads);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "The server is rate-limiting us. Wait a few seconds and try again.");
    EXPECT_EQ(down.log().size(), 5u); // every worker ran and was joined
}

TEST(SearchCatalog, DetectsTheArtist) {
    // The detected artist must match the query closely enough. "silver" begins the name and
    // counts, while "comets" is a word in the middle and does not. Undetected artists still appear
    // in the artist list.
    struct Case {
        std::string query;
        std::vector<ArtistInfo> hits;
        std::optional<std::string> detected;
    } cases[] = {
        {"silver comets", {make_artist("9", "Silver Comets", 10)}, "9"},
        {"silver", {make_artist("9", "Silver Comets", 10)}, "9"},          // grade 2, a prefix
        {"comets", {make_artist("9", "Silver Comets", 10)}, std::nullopt}, // grade 1
        {"piano players club", {make_artist("4", "Piano Players Club", 10)}, std::nullopt}, // a cover act
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeCatalog fake;
        fake.artists[artists_key(c.query)] = c.hits;
        auto r = search_catalog(c.query, fake.client());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->top_artist ? std::optional(r->top_artist->artist.id) : std::nullopt, c.detected)
            << c.query;
        EXPECT_EQ(r->artists.size(), c.hits.size()) << c.query; // a cover act stays in the list
    }
    // At most 12 artists are kept.
    FakeCatalog many;
    std::vector<ArtistInfo> hits;
    // Thirty artists, as many as the request asks for, with names that do not match "zzz"; the cut
    // to 12 comes after the reply.
    for (int i = 0; i < 30; ++i)
        hits.push_back(make_artist(std::to_string(i), "Name " + std::to_string(i), 0));
    many.artists[artists_key("zzz")] = hits;
    EXPECT_EQ(search_catalog("zzz", many.client())->artists.size(), 12u);
}

TEST(SearchCatalog, SongsFilteredDedupedAndOrdered) {
    ExplicitSetting on(true);
    // The arguments of make_song are id, title, artist, artist id, duration and rank. Songs are
    // duplicates when title key and artist id agree. In the rank case b, with 9, replaces a, with
    // 5, since the featured artist does not change the key; c also has 9 but does not replace b,
    // because only a larger rank does.
    struct Case {
        const char* what;
        std::string query;
        std::vector<Track> hits;
        std::vector<std::string> expected;
    } cases[] = {
        {"live kept when asked", "song live", {make_song("1", "Song (Live)", "X")}, {"1"}},
        {"live dropped", "song", {make_song("1", "Song (Live)", "X"), make_song("2", "Song", "X")}, {"2"}},
        {"karaoke kept when asked", "karaoke song", {make_song("1", "Song", "Karaoke Kings")}, {"1"}},
        {"karaoke dropped",
         "song",
         {make_song("1", "Song", "Karaoke Kings"), make_song("2", "Song", "X")},
         {"2"}},
        {"full length replaces a short duplicate in its place",
         "song",
         {make_song("short", "Song", "X", "1", 30), make_song("other", "Other", "Y", "2"),
          make_song("full", "Song", "X", "1", 210)},
         {"full", "other"}},
        {"a short one does not replace a full one",
         "song",
         {make_song("full", "Song", "X", "1", 210), make_song("short", "Song", "X", "1", 30)},
         {"full"}},
        {"larger rank replaces",
         "song",
         {make_song("a", "Song", "X", "1", 200, 5), make_song("b", "Song (feat. Z)", "X", "1", 200, 9),
          make_song("c", "Song", "X", "1", 200, 9)},
         {"b"}},
        {"other artist id is no duplicate",
         "song",
         {make_song("a", "Song", "X", "1"), make_song("b", "Song", "X", "2")},
         {"a", "b"}},
    };
    for (const auto& c : cases) {
        FakeCatalog fake;
        fake.tracks[tracks_key(c.query)] = c.hits;
        auto r = search_catalog(c.query, fake.client());
        ASSERT_TRUE(r);
        EXPECT_EQ(ids(r->songs), c.expected) << c.what;
    }

    // The two differ only in the explicit mark, so they are duplicates. With explicit songs
    // allowed the marked one wins, although it comes second; otherwise it is filtered out and the
    // clean one stays.
    Track clean = make_song("clean", "Song", "X");
    Track dirty = make_song("dirty", "Song", "X");
    dirty.explicit_ = true;
    for (bool setting : {true, false}) {
        ExplicitSetting s(setting);
        FakeCatalog fake;
        fake.tracks[tracks_key("song")] = std::vector{clean, dirty};
        EXPECT_EQ(ids(search_catalog("song", fake.client())->songs),
                  std::vector<std::string>{setting ? "dirty" : "clean"});
    }
}

TEST(SearchCatalog, OrdersByQueryGradeAndNamedArtists) {
    FakeCatalog fake;
    const std::string q = "neon harbor midnight drive";
    // Ranks run against the grades on purpose: g0 has the highest rank, 99, and still comes last.
    // Rank decides only inside grade 2, where 20 beats 10. g1 holds every word of the query, but
    // its whole title is not part of it, so it gets grade 1.
    fake.tracks[tracks_key(q)] = std::vector{
        make_song("g0", "Something Else", "Neon Harbor", "1", 200, 99),
        make_song("g1", "Midnight Drive Harbor Neon Remaster", "Neon Harbor", "1", 200, 50),
        make_song("g2low", "Midnight Drive", "Neon Harbor", "1", 200, 10),
        make_song("g2high", "Drive", "Neon Harbor Midnight", "2", 200, 20),
    };
    auto r = search_catalog(q, fake.client());
    ASSERT_TRUE(r);
    // grade 2 by rank, then grade 1, then grade 0, each in reply order
    EXPECT_EQ(ids(r->songs), (std::vector<std::string>{"g2high", "g2low", "g1", "g0"}));

    FakeCatalog named;
    const std::string q2 = "lumen starfall serenade";
    // The query names Lumen, so only songs by that artist stay. The right title by Somebody is
    // dropped, and so is "Lumen Nights", which has the name in its title but is by Another.
    named.artists[artists_key(q2)] = std::vector{make_artist("3", "Lumen", 10)};
    named.tracks[tracks_key(q2)] = std::vector{
        make_song("other", "Starfall Serenade", "Somebody", "4"),
        make_song("mention", "Lumen Nights", "Another", "5"),
        make_song("right", "Starfall Serenade", "Lumen", "3"),
    };
    auto r2 = search_catalog(q2, named.client());
    ASSERT_TRUE(r2);
    EXPECT_EQ(ids(r2->songs), std::vector<std::string>{"right"});

    // U2 is too short a key to name an artist: nothing is filtered.
    FakeCatalog short_key;
    short_key.artists[artists_key("u2 one")] = std::vector{make_artist("6", "U2", 10)};
    short_key.tracks[tracks_key("u2 one")] =
        std::vector{make_song("a", "One", "U2", "6"), make_song("b", "One", "Other", "7")};
    EXPECT_EQ(ids(search_catalog("u2 one", short_key.client())->songs).size(), 2u);
}

TEST(SearchCatalog, TrackQueryGrade) {
    const Track s = make_song("1", "Midnight Drive (feat. Z)", "Neon Harbor");
    // Grade 2 needs the title key inside the query, grade 1 only every word somewhere in the song.
    // The "z" is found through the featured artist. "dr" is no whole word, so the grade is 0, and
    // an empty query gets 0 rather than matching trivially.
    struct Case {
        std::vector<std::string> words;
        std::string query;
        int grade;
    } cases[] = {
        {{"neon", "harbor", "midnight", "drive"}, "neon harbor midnight drive", 2},
        {{"midnight", "z"}, "midnight z", 1}, // words all there, title key not in the query
        {{"midnight", "dr"}, "midnight dr", 0},
        {{}, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(track_query_grade(c.words, c.query, s), c.grade) << c.query;
}

TEST(SearchArtistsTopTracks, CandidatesInOrder) {
    FakeCatalog fake;
    // The artist is looked for at either end of the query, in runs of three, two and one words.
    // The rest of the words would be the title.
    const std::string q = "one two three four five";
    (void)search_artists_top_tracks(q, fake.client());
    auto log = fake.log();
    std::sort(log.begin(), log.end());
    std::vector<std::string> expected;
    for (std::string part : {"three four five", "one two three", "four five", "one two", "five", "one"})
        expected.push_back("/search/artist&q=" + part + "&limit=3");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(log, expected); // six look-ups, no top tracks without an artist

    // One word leaves nothing for a title once the artist is taken, so no request is made at all.
    FakeCatalog none;
    EXPECT_FALSE(search_artists_top_tracks("single", none.client()));
    EXPECT_TRUE(none.log().empty());
}

TEST(SearchArtistsTopTracks, FirstCandidateWithMatchingTopTracksWins) {
    FakeCatalog fake;
    const std::string q = "lumen starfall";
    // "starfall" as the artist comes first (last word), but its top tracks do not match.
    fake.artists["/search/artist&q=starfall&limit=3"] = std::vector{make_artist("8", "Starfall", 10)};
    // The band stands first in the reply, but the exact name has the better grade, so the top
    // tracks of artist 2 are the ones fetched.
    fake.artists["/search/artist&q=lumen&limit=3"] =
        std::vector{make_artist("1", "Lumen Band", 10), make_artist("2", "Lumen", 10)}; // grade 2, then 3
    fake.tracks["/artist/8/top&limit=100"] = std::vector{make_song("x", "Other", "Starfall", "8")};
    // The rest of the query, "starfall", must be the title itself. Live, remaster and featuring
    // additions are ignored, while "Starfall Two" is another song and drops out.
    fake.tracks["/artist/2/top&limit=100"] = std::vector{
        make_song("t1", "Starfall (Live)", "Lumen", "2"), make_song("t2", "Starfall Two", "Lumen", "2"),
        make_song("t3", "Starfall - Remastered", "Lumen", "2"),
        make_song("t4", "Starfall (feat. Q)", "Lumen", "2")};
    auto found = search_artists_top_tracks(q, fake.client());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.id, "2");
    EXPECT_EQ(ids(found->second), (std::vector<std::string>{"t1", "t3", "t4"}));

    FakeCatalog punct;
    punct.artists["/search/artist&q=lumen&limit=3"] = std::vector{make_artist("2", "Lumen", 10)};
    // The second word has only punctuation, so no title is left to compare, and an artist that was
    // found is not enough.
    EXPECT_FALSE(search_artists_top_tracks("lumen !!", punct.client()));
}

TEST(SearchArtistDetails, RegroupsSongsAlbumsArtistsAndRadio) {
    FakeCatalog fake;
    // The chosen song belongs to artist 2 and to album al2. The found albums do not include al2,
    // so it can only come from the artist's album reply.
    Track s = make_song("s", "Starfall", "Lumen", "2");
    s.album = AlbumRef{"al2", "Second"};
    Track live = make_song("live", "Starfall (Live)", "Lumen", "2");
    Track other_same_title = make_song("b1", "Starfall", "Someone", "7");
    Track lumen_other = make_song("b2", "Nights", "Lumen", "2");
    CatalogResults results;
    results.songs = {s, other_same_title, live, lumen_other};
    AlbumInfo own, foreign, chosen_album, artistless;
    own.id = "al1";
    own.artist.id = "2";
    foreign.id = "al9";
    foreign.artist.id = "7";
    chosen_album.id = "al2";
    chosen_album.artist.id = "2";
    // Has no artist id, as an entry of an artist's own album list may. It must be filed under the
    // artist whose list it came from.
    artistless.id = "al3";
    results.albums = {foreign, own};
    results.artists = {make_artist("5", "Someone Else"), make_artist("2", "Lumen (old)")};

    fake.tracks["/artist/2/top&limit=20"] = std::vector{
        make_song("s", "Starfall", "Lumen", "2"), make_song("t2", "Starfall - Radio Edit", "Lumen", "2"),
        make_song("t3", "Dawn", "Lumen", "2")};
    fake.albums["/artist/2/albums&limit=50"] = std::vector{own, artistless, chosen_album};
    // The fetched record takes the place of "Lumen (old)", which has the same id, and moves to the
    // front of the artist list.
    fake.artist_records["2"] =
        CatalogArtist{make_artist("2", "Lumen", 100), ArtistRef{"2", "Lumen", std::nullopt}};
    // Three songs are enough for a radio, named after the chosen song. The second half of the test
    // returns two, and the radio already there is left alone.
    fake.fanout = {make_song("f1", "A", "B", "11"), make_song("f2", "C", "D", "12"),
                   make_song("f3", "E", "F", "13")};
    // The four fetches are the top tracks, the albums, the artist record and the radio songs, and
    // they must run together.
    fake.overlap(4);

    const size_t threads = thread_count();
    search_artist_details(results, s, fake.client());
    EXPECT_LE(settled_thread_count(threads), threads);
    EXPECT_EQ(fake.most_at_once(), 4);
    // A: the chosen song and its live version; then the top tracks (the same song again and the
    // radio edit dropped: their title core is seen); then the rest.
    EXPECT_EQ(ids(results.songs), (std::vector<std::string>{"s", "live", "t3", "b1", "b2"}));
    // The chosen song's album, the artist's own (the artistless one got the record as its artist), the rest.
    EXPECT_EQ(ids_of(results.albums), (std::vector<std::string>{"al2", "al1", "al3", "al9"}));
    EXPECT_EQ(ids_of(results.artists), (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(results.artists.front().name, "Lumen");
    ASSERT_TRUE(results.radio);
    EXPECT_EQ(results.radio->first, "Starfall");
    EXPECT_EQ(results.radio->second.size(), 3u);

    // Nothing fetched: songs stay A then B, albums reordered, artists and radio untouched.
    FakeCatalog empty;
    CatalogResults again;
    // The chosen song stands second here and must still move to the front, without any reply to
    // help. The albums are likewise reordered by artist id alone, al1 before al9.
    again.songs = {other_same_title, s};
    again.albums = {foreign, own};
    again.radio = std::pair{std::string("kept"), std::vector<Track>{}};
    empty.fanout = {make_song("f1", "A", "B", "11"), make_song("f2", "C", "D", "12")};
    search_artist_details(again, s, empty.client());
    EXPECT_EQ(ids(again.songs), (std::vector<std::string>{"s", "b1"}));
    EXPECT_EQ(ids_of(again.albums), (std::vector<std::string>{"al1", "al9"}));
    EXPECT_EQ(again.radio->first, "kept");
}

// A reply may hold far more than was asked for: only the asked number count, in the reply's order,
// and duplicates among them are still found wherever they stand.
TEST(SearchCatalog, RepliesLongerThanAskedCountTheAskedNumber) {
    FakeCatalog fake;
    std::vector<Track> hits;
    std::vector<std::string> first_forty;
    for (int i = 0; i < 500; ++i) {
        // Every third song repeats the one before it by title and artist, with a higher rank.
        const int n = i % 3 == 2 ? i - 1 : i;
        Track t = make_song("s" + std::to_string(i), "Tune " + std::to_string(n), "X", "1", 200, uint64_t(i));
        hits.push_back(t);
    }
    // Of the first 40 songs, the 13 at positions 1, 4, up to 37 give way to the song after them,
    // which leaves 27. Song 40 and its duplicate 41 lie beyond the limit and play no part.
    for (int i = 0; i < 40; ++i)
        if (i % 3 != 1)
            first_forty.push_back("s" + std::to_string(i));
    fake.tracks[tracks_key("zz")] = hits;
    std::vector<AlbumInfo> albums(100);
    for (size_t i = 0; i < albums.size(); ++i)
        albums[i].id = "al" + std::to_string(i);
    fake.albums["/search/album&q=zz&limit=24"] = albums;
    // All thirty share one id, and twelve are still expected: playlists are cut to the number
    // asked for but not checked for duplicates.
    fake.playlists["/search/playlist&q=zz&limit=12"] =
        std::vector<PlaylistInfo>(30, PlaylistInfo{"p", "P", {}, "", 1});
    auto r = search_catalog("zz", fake.client());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(ids(r->songs), first_forty);
    EXPECT_EQ(ids_of(r->albums), ids_of(std::vector<AlbumInfo>(albums.begin(), albums.begin() + 24)));
    EXPECT_EQ(r->playlists.size(), 12u);
}

TEST(SearchArtistDetails, LongRepliesAndRepeatedIds) {
    FakeCatalog fake;
    const Track chosen = make_song("c", "Chosen", "Lumen", "2");
    std::vector<Track> top;
    // Three hundred top tracks where twenty were asked for: t20 and later must not be taken from
    // this reply.
    for (int i = 0; i < 300; ++i)
        top.push_back(make_song("t" + std::to_string(i), "Top " + std::to_string(i), "Lumen", "2"));
    fake.tracks["/artist/2/top&limit=20"] = top;
    std::vector<AlbumInfo> albums(200);
    for (size_t i = 0; i < albums.size(); ++i) {
        albums[i].id = "al" + std::to_string(i);
        albums[i].artist.id = "2";
    }
    fake.albums["/artist/2/albums&limit=50"] = albums;
    CatalogResults results;
    results.songs = {chosen};
    // The found songs repeat ids of the top tracks (the first twenty and later ones) and of each other.
    for (int i = 0; i < 2000; ++i)
        results.songs.push_back(
            make_song("t" + std::to_string(i % 40), "Other " + std::to_string(i), "Someone", "7"));
    search_artist_details(results, chosen, fake.client());
    std::vector<std::string> want = {"c"};
    for (int i = 0; i < 20; ++i)
        want.push_back("t" + std::to_string(i));
    for (int i = 20; i < 40; ++i)
        want.push_back("t" + std::to_string(i)); // first met among the found songs
    EXPECT_EQ(ids(results.songs), want);
    // Two hundred albums came back for a request of fifty. The last one kept, al49, shows that the
    // cut follows the reply's order.
    ASSERT_EQ(results.albums.size(), 50u);
    EXPECT_EQ(results.albums.back().id, "al49");
}
