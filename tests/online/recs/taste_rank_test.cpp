// The taste scores and the search page's ranking, over profiles built from small libraries.
#include <gtest/gtest.h>

#include "base/text.h"
#include "online/recs/taste.h"

namespace vorna {
namespace {

constexpr uint64_t now = 1'700'000'000;

Track song(std::string id, std::string title, std::string artist_id, std::string artist) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist = ArtistRef{std::move(artist_id), std::move(artist), std::nullopt};
    return t;
}

ArtistInfo artist(std::string id, std::string name) {
    ArtistInfo a;
    a.id = std::move(id);
    a.name = std::move(name);
    return a;
}

std::vector<std::string> ids(const std::vector<Track>& songs) {
    std::vector<std::string> out;
    for (const Track& s : songs)
        out.push_back(s.id);
    return out;
}
std::vector<std::string> ids(const std::vector<ArtistInfo>& artists) {
    std::vector<std::string> out;
    for (const ArtistInfo& a : artists)
        out.push_back(a.id);
    return out;
}

// A ranking whose search answers with fixed results and whose top-artist fetch is recorded.
struct Ranker {
    CatalogResults found;
    std::vector<std::string> fetched;
    ArtistOverview overview;

    Result<CatalogResults> rank(std::string_view query, const TasteProfile& profile) {
        RankCalls calls;
        calls.search = [this](std::string_view) -> Result<CatalogResults> { return found; };
        calls.related_and_top = [this](const ArtistInfo& a) {
            fetched.push_back(a.id);
            ArtistOverview o = overview;
            o.artist = a;
            return o;
        };
        return rank_search_results(query, profile, calls);
    }
};

TEST(TasteRank, BucketsAndScores) {
    struct Row {
        double score;
        int bucket;
    };
    for (const Row& r : {Row{0.0, 0}, Row{0.49, 0}, Row{1.2, 2}, Row{1.4, 2}, Row{1.5, 3}, Row{-3.0, 0},
                         Row{5.0, 10}, Row{9.0, 10}})
        EXPECT_EQ(taste_bucket(r.score), r.bucket) << r.score;

    Saved saved;
    Track liked = song("dz:1", "Song", "7", "Seven");
    liked.album = AlbumRef{"50", "Album"};
    liked.featured.push_back(ArtistRef{"8", "Eight", std::nullopt});
    saved.liked.push_back(liked);
    saved.followed_artists.push_back(artist("7", "Seven"));
    Visit played;
    played.place = Place::artist("7");
    played.count = 3;
    played.last = now;
    saved.played_artists.push_back(played);
    for (int i = 0; i < 10; ++i)
        saved.liked.push_back(song("dz:" + std::to_string(100 + i), "x", "7", "Seven"));
    AlbumInfo album;
    album.id = "50";
    saved.liked_albums.push_back(album);
    saved.album_genres["50"] = {"Pop"};
    const TasteProfile p = build_taste_profile(saved, now);

    // Followed with many liked songs: capped at 2.
    EXPECT_DOUBLE_EQ(p.artist_scores.at("7"), 2.0);
    EXPECT_DOUBLE_EQ(taste_album_score(p, "50"), 2.0); // liked (1.0) plus the like itself
    EXPECT_DOUBLE_EQ(taste_album_score(p, "51"), 0.0);
    // artist 2 + liked 2 + album 0.5 × 2 + genre 0.5 × 1
    EXPECT_DOUBLE_EQ(taste_song_score(p, liked), 5.5);
    EXPECT_EQ(taste_artist_key(p, "7"), std::make_pair(4, true));
    EXPECT_EQ(taste_artist_key(p, "99"), std::make_pair(0, false));

    // An empty library: every score 0.
    const TasteProfile empty = build_taste_profile(Saved{}, now);
    EXPECT_EQ(taste_song_score(empty, liked), 0.0);
}

TEST(TasteRank, SongRunsSortByTasteWithinEqualGrades) {
    Saved saved;
    saved.liked.push_back(song("dz:2", "Love Song", "20", "Bee"));
    saved.liked.push_back(song("dz:4", "Something", "40", "Dee"));
    const TasteProfile p = build_taste_profile(saved, now);

    Ranker r;
    r.found.songs = {song("dz:1", "Love Song", "10", "Ay"), song("dz:2", "Love Song", "20", "Bee"),
                     song("dz:3", "Something", "30", "Cee"), song("dz:4", "Something", "40", "Dee")};
    auto out = r.rank("love song", p);
    ASSERT_TRUE(out);
    // Two runs (exact title, then no match); the liked song leads each run, the runs keep their order.
    EXPECT_EQ(ids(out->songs), (std::vector<std::string>{"dz:2", "dz:1", "dz:4", "dz:3"}));
    EXPECT_FALSE(out->top_artist);

    // An empty profile keeps the search's order.
    auto plain = r.rank("love song", TasteProfile{});
    EXPECT_EQ(ids(plain->songs), (std::vector<std::string>{"dz:1", "dz:2", "dz:3", "dz:4"}));

    // A query of no words: one run, sorted by taste.
    auto none = r.rank("!!!", p);
    EXPECT_EQ(ids(none->songs), (std::vector<std::string>{"dz:2", "dz:4", "dz:1", "dz:3"}));
}

TEST(TasteRank, AlbumsAndPlaylists) {
    Saved saved;
    AlbumInfo liked_album;
    liked_album.id = "a2";
    saved.liked_albums.push_back(liked_album);
    PlaylistInfo liked_list;
    liked_list.id = "p3";
    saved.liked_playlists.push_back(liked_list);
    const TasteProfile p = build_taste_profile(saved, now);

    Ranker r;
    auto album = [](std::string id, std::string title) {
        AlbumInfo a;
        a.id = std::move(id);
        a.title = std::move(title);
        a.artist = ArtistRef{"1", "Someone", std::nullopt};
        return a;
    };
    auto list = [](std::string id, std::string title) {
        PlaylistInfo l;
        l.id = std::move(id);
        l.title = std::move(title);
        return l;
    };
    r.found.albums = {album("a1", "Blue"), album("a2", "Blue"), album("a3", "Green"), album("a4", "Green")};
    r.found.playlists = {list("p1", "Blue"), list("p2", "Red"), list("p3", "Blue hits"), list("p4", "Blue")};
    auto out = r.rank("blue", p);
    ASSERT_TRUE(out);
    std::vector<std::string> albums, lists;
    for (const AlbumInfo& a : out->albums)
        albums.push_back(a.id);
    for (const PlaylistInfo& l : out->playlists)
        lists.push_back(l.id);
    EXPECT_EQ(albums, (std::vector<std::string>{"a2", "a1", "a3", "a4"}));
    // Grades 3, 0, 2, 3 are runs of one each: a liked playlist does not jump to another grade.
    EXPECT_EQ(lists, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
}

TEST(TasteRank, KnownArtistsAddedAndReordered) {
    Saved saved;
    saved.followed_artists.push_back(artist("30", "Adele Tribute"));
    saved.followed_artists.push_back(artist("20", "Adele Band"));
    Visit v;
    v.place = Place::artist("10");
    v.title = "Adele";
    v.count = 4;
    v.last = now;
    saved.played_artists.push_back(v);
    Visit other = v;
    other.place = Place::artist("11");
    other.title = "Adelaide"; // grade below 2: not added
    saved.played_artists.push_back(other);
    Visit most = v;
    most.place = Place::artist("12");
    most.title = "Zed";
    most.count = 40;
    saved.played_artists.push_back(most);
    const TasteProfile p = build_taste_profile(saved, now);

    // Added in score order (followed 1.0 before a lesser played artist); one already listed is not
    // added again.
    std::vector<ArtistInfo> list = {artist("20", "Adele Band")};
    add_matching_artists(p, "adele", list);
    EXPECT_EQ(ids(list), (std::vector<std::string>{"20", "30", "10"}));
    std::vector<ArtistInfo> tie;
    add_matching_artists(p, "adele b", tie); // only the band matches
    EXPECT_EQ(ids(tie), (std::vector<std::string>{"20"}));
    std::vector<ArtistInfo> none;
    add_matching_artists(TasteProfile{}, "adele", none);
    EXPECT_TRUE(none.empty());

    // Reorder: "Sing Adele" (grade 1) keeps its place; the good matches trade places by taste.
    Ranker r;
    r.found.artists = {artist("5", "Adele Fan"), artist("6", "Sing Adele"), artist("10", "Adele")};
    auto out = r.rank("adele", TasteProfile{});
    ASSERT_TRUE(out);
    EXPECT_EQ(ids(out->artists), (std::vector<std::string>{"5", "6", "10"})); // no taste: as found
    auto ranked = r.rank("adele", p);
    ASSERT_TRUE(ranked);
    // Known artists added (20, 30, 10 present), then the good matches by bucket, known first.
    EXPECT_EQ(ids(ranked->artists), (std::vector<std::string>{"20", "6", "30", "10", "5"}));
    EXPECT_EQ(r.fetched.back(), "20");
}

TEST(TasteRank, TopArtistRules) {
    Ranker r;
    r.overview.related = {artist("81", "Near One"), artist("82", "Near Two")};
    r.overview.top_songs = {song("dz:t1", "Hit One", "1", "Queen"), song("dz:t2", "Hit Two", "1", "Queen")};
    r.found.artists = {artist("1", "Queen"), artist("2", "Queens of Noise"), artist("3", "Drag Kings")};
    r.found.songs = {song("dz:s1", "Song", "9", "Queen"), song("dz:t2", "Hit Two", "1", "Queen")};

    // The top songs lead, a song among them listed once; the artists are the top artist, its
    // related artists and the matching rest.
    auto out = r.rank("queen", TasteProfile{});
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->top_artist);
    EXPECT_EQ(ids(out->songs), (std::vector<std::string>{"dz:t1", "dz:t2", "dz:s1"}));
    EXPECT_EQ(ids(out->artists), (std::vector<std::string>{"1", "81", "82", "2"}));
    EXPECT_EQ(r.fetched, (std::vector<std::string>{"1"}));

    // The search's own top artist of the same id is kept, not fetched again.
    r.fetched.clear();
    r.found.top_artist = ArtistOverview{artist("1", "Queen"), {}, {}, {song("dz:t9", "Own", "1", "Queen")}};
    out = r.rank("queen", TasteProfile{});
    EXPECT_TRUE(r.fetched.empty());
    EXPECT_EQ(ids(out->songs), (std::vector<std::string>{"dz:t9", "dz:s1", "dz:t2"}));
    r.found.top_artist.reset();

    // A first artist that is a cover act, or a weak name match, is no top artist.
    for (const char* name : {"Queen Karaoke Band", "The Singers"}) {
        r.found.artists = {artist("4", name)};
        r.found.top_artist = ArtistOverview{artist("4", name), {}, {}, {}};
        out = r.rank("queen", TasteProfile{});
        ASSERT_TRUE(out);
        EXPECT_FALSE(out->top_artist) << name;
    }
    r.found.top_artist.reset();

    // A loved song that is exactly the query beats an artist the user does not follow...
    Saved saved;
    saved.liked.push_back(song("dz:s1", "Queen", "9", "Nine"));
    r.found.artists = {artist("1", "Queen")};
    r.found.songs = {song("dz:s1", "Queen", "9", "Nine")};
    out = r.rank("queen", build_taste_profile(saved, now));
    EXPECT_FALSE(out->top_artist);
    // ...but not one they follow.
    saved.followed_artists.push_back(artist("1", "Queen"));
    out = r.rank("queen", build_taste_profile(saved, now));
    EXPECT_TRUE(out->top_artist);
}

TEST(TasteRank, TopSongsSortedByTasteAndSearchFailurePasses) {
    Saved saved;
    saved.liked.push_back(song("dz:t2", "Hit Two", "1", "Queen"));
    Ranker r;
    r.found.artists = {artist("1", "Queen")};
    r.overview.top_songs = {song("dz:t1", "Hit One", "1", "Queen"), song("dz:t2", "Hit Two", "1", "Queen")};
    auto out = r.rank("queen", build_taste_profile(saved, now));
    ASSERT_TRUE(out);
    EXPECT_EQ(ids(out->songs), (std::vector<std::string>{"dz:t2", "dz:t1"}));

    RankCalls failing;
    failing.search = [](std::string_view) -> Result<CatalogResults> { return fail("No connection."); };
    failing.related_and_top = [](const ArtistInfo&) { return ArtistOverview{}; };
    auto bad = rank_search_results("x", TasteProfile{}, failing);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "No connection.");
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

TEST(TasteRank, KnownArtistsFoundWhateverTheirFirstCharacters) {
    // The names that begin with the query are found however they start: case, punctuation, "the",
    // accents and digits.
    Saved saved;
    const std::vector<std::pair<std::string, std::string>> names = {
        {"1", "Adele"},        {"2", "ADELE live"},   {"3", "...Adele"}, {"4", "The Adele"}, {"5", "Ádele"},
        {"6", "Bdele"},        {"7", "adeleine"},     {"8", "Sing Adele"}, {"9", "Éclair"},  {"10", "50 Cent"},
    };
    for (const auto& [id, name] : names) {
        ArtistInfo a;
        a.id = id;
        a.name = name;
        saved.followed_artists.push_back(a);
    }
    const TasteProfile p = build_taste_profile(saved, now);
    for (const std::string query : {"adele", "Adele", "éclair", "50", "the adele", "!!", "", "ádele"}) {
        std::vector<ArtistInfo> got;
        add_matching_artists(p, query, got);
        std::unordered_set<std::string> want;
        for (const auto& [id, name] : names)
            if (name_match_grade(name, query) > 1)
                want.insert(id);
        std::unordered_set<std::string> have;
        for (const ArtistInfo& a : got)
            have.insert(a.id);
        EXPECT_EQ(have, want) << query;
    }
}

} // namespace
} // namespace vorna
