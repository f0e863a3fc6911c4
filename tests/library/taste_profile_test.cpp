// The taste profile and the play score.
#include <cmath>

#include <gtest/gtest.h>

#include "library/taste.h"

namespace vorna {
namespace {

// Times are in seconds, and the fixed present keeps the scores independent of the clock.
constexpr uint64_t day = 86400;
constexpr uint64_t now = 1'700'000'000;

// Without an album argument the song has no album at all, which differs from an album with an
// empty id.
Track song(std::string id, std::string artist_id, std::string artist = "A", std::optional<std::string> album = {}) {
    Track t;
    t.id = std::move(id);
    t.title = "t";
    t.artist = ArtistRef{std::move(artist_id), std::move(artist), std::nullopt};
    if (album)
        t.album = AlbumRef{*album, "Al"};
    return t;
}

Visit visit(Place place, uint32_t count, uint64_t last, std::string title = "Name") {
    Visit v;
    v.place = std::move(place);
    v.count = count;
    v.last = last;
    v.title = std::move(title);
    return v;
}

TEST(TasteProfile, PlayScoreDecays) {
    // The expected values fit count / (1 + age / 14 days): 6 / 1 = 6, 6 / 2 = 3 and 6 / 3 = 2. A
    // score that halved every 14 days would give 1.5 in the third case.
    EXPECT_DOUBLE_EQ(play_score(visit(Place::artist("1"), 6, now), now), 6.0);
    EXPECT_DOUBLE_EQ(play_score(visit(Place::artist("1"), 6, now - 14 * day), now), 3.0);
    EXPECT_DOUBLE_EQ(play_score(visit(Place::artist("1"), 6, now - 28 * day), now), 2.0);
    // A last visit after the present counts as age zero. The times are unsigned, so a bare now -
    // last would wrap to a huge age.
    EXPECT_DOUBLE_EQ(play_score(visit(Place::artist("1"), 6, now + day), now), 6.0); // in the future
}

TEST(TasteProfile, SortByPlayScoreIsStable) {
    // Visit b scores 4 / 2 = 2 after 14 days and so ties with a, which keeps its earlier place.
    std::vector<Visit> visits = {visit(Place::artist("a"), 2, now), visit(Place::artist("b"), 4, now - 14 * day),
                                 visit(Place::artist("c"), 5, now)};
    auto sorted = sort_by_play_score(visits, now);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->place.value, "c");
    EXPECT_EQ(sorted[1]->place.value, "a"); // 2 and 2: input order
    EXPECT_EQ(sorted[2]->place.value, "b");
}

TEST(TasteProfile, EmptyLibraryGivesEmptyCollections) {
    TasteProfile p = build_taste_profile(Saved{}, now);
    EXPECT_TRUE(p.artist_scores.empty());
    EXPECT_TRUE(p.known_artists.empty());
    EXPECT_TRUE(p.album_scores.empty());
    EXPECT_TRUE(p.genre_scores.empty());
    EXPECT_TRUE(taste_seeds(p.artist_scores).empty());
}

TEST(TasteProfile, ArtistWeights) {
    Saved s;
    // Artist 7 is also followed and played recently, while 500 appears nowhere else, so only 500
    // shows the related weight by itself.
    s.taste_related = {{"500", 0.5}, {"7", 0.5}};
    ArtistInfo followed;
    followed.id = "7";
    followed.name = "Seven";
    s.followed_artists.push_back(followed);
    // Thirty recent songs at 0.05 would add 1.5 to the 1 for following; the expected total stays
    // at 2.0.
    for (int i = 0; i < 30; ++i)
        s.recent.push_back(song("dz:" + std::to_string(i), "7", "Seven"));
    s.recent.push_back(song("dz:x", "", "Nobody"));
    s.liked = {song("dz:l1", "8"), song("dz:l2", "8"), song("dz:l3", "9")};
    s.played_artists = {visit(Place::artist("10"), 10, now), visit(Place::artist("11"), 1, now)};
    LocalPlaylist pl;
    pl.tracks = {song("dz:p", "12")};
    s.playlists.push_back(pl);

    TasteProfile p = build_taste_profile(s, now);
    EXPECT_DOUBLE_EQ(p.artist_scores.at("500"), 0.2);   // only related: 0.4 × 0.5
    EXPECT_DOUBLE_EQ(p.artist_scores.at("7"), 2.0);     // 1 + 30 × 0.05 capped
    EXPECT_DOUBLE_EQ(p.artist_scores.at("8"), 0.8);     // the most liked
    // Liked counts are scaled as log(1 + count) against the highest count: artist 9 has one song
    // and artist 8 has two, so 0.8 × log 2 / log 3 is about 0.505.
    EXPECT_NEAR(p.artist_scores.at("9"), 0.8 * std::log(2.0) / std::log(3.0), 1e-12);
    EXPECT_DOUBLE_EQ(p.artist_scores.at("10"), 1.0);
    // Plays use the same scale without the 0.8: one play against the top ten gives log 2 / log 11,
    // about 0.289.
    EXPECT_NEAR(p.artist_scores.at("11"), std::log(2.0) / std::log(11.0), 1e-12);
    EXPECT_DOUBLE_EQ(p.artist_scores.at("12"), 0.2);
    EXPECT_FALSE(p.artist_scores.contains("")); // a song without an artist id adds nothing
    EXPECT_EQ(p.known_artists.at("7").name, "Seven");
    // Artist 10 is known only from a visit, so its name has to come from the visit's title.
    EXPECT_EQ(p.known_artists.at("10").name, "Name");
    EXPECT_TRUE(p.known_artists.contains("12"));
    EXPECT_TRUE(p.recent_song_ids.contains("dz:5"));
    EXPECT_TRUE(p.playlist_song_ids.contains("dz:p"));
}

TEST(TasteProfile, SeedsTakeTheTenHeaviestByteOrderOnTies) {
    std::unordered_map<std::string, double> weights = {{"12", 1.0}, {"9", 1.0}, {"x1", 5.0}};
    // "x1" has the greatest weight but is not a number, so it is no seed. The tie is settled by
    // text, where "12" comes before "9".
    EXPECT_EQ(taste_seeds(weights), (std::vector<std::string>{"12", "9"}));
    // Ids 100 to 111 get weights 2 to 13, so there are 14 numeric candidates for ten places, and
    // 111 leads with 13.
    for (int i = 0; i < 12; ++i)
        weights[std::to_string(100 + i)] = 2.0 + i;
    auto seeds = taste_seeds(weights);
    ASSERT_EQ(seeds.size(), 10u);
    EXPECT_EQ(seeds.front(), "111");
}

TEST(TasteProfile, AlbumsAndGenres) {
    Saved s;
    s.played_albums = {visit(Place::album("1"), 4, now), visit(Place::album("2"), 1, now)};
    AlbumInfo liked;
    liked.id = "2";
    s.liked_albums.push_back(liked);
    // Album 3 has genres but is neither liked nor played as an album; its genre counts through the
    // recent song dz:3.
    s.album_genres = {{"1", {"Rock", "Pop"}}, {"3", {"Rock"}}, {"4", {}}};
    s.liked = {song("dz:1", "5", "A", "1")};
    s.recent = {song("dz:1", "5", "A", "1"), song("dz:3", "5", "A", "3")};
    TasteProfile p = build_taste_profile(s, now);
    // Album 1 has the highest play count and so gets the full play weight of 0.6.
    EXPECT_DOUBLE_EQ(p.album_scores.at("1"), 0.6);
    EXPECT_DOUBLE_EQ(p.album_scores.at("2"), 1.0); // liked beats played
    EXPECT_DOUBLE_EQ(p.genre_scores.at("Rock"), 1.0);
    // Song dz:1 counts once as liked and once as recent. Rock gets 3 and Pop 2, and dividing by
    // the highest gives 1 and 2/3.
    EXPECT_DOUBLE_EQ(p.genre_scores.at("Pop"), 2.0 / 3.0);
    EXPECT_EQ(p.album_genres.size(), 2u); // the empty entry is left out
}

TEST(TasteProfile, FingerprintFollowsTheInputs) {
    Saved s;
    LocalPlaylist pl;
    pl.tracks = {song("dz:1", "1"), song("dz:2", "1"), song("dz:3", "1")};
    s.playlists.push_back(pl);
    const uint64_t base = taste_fingerprint_of(s, now);
    // The fixed time lies 80,000 seconds into its UTC day of 86,400, so one more second stays
    // within the same day.
    EXPECT_EQ(taste_fingerprint_of(s, now + 1), base);
    EXPECT_NE(taste_fingerprint_of(s, now + day), base); // a new day
    Saved liked = s;
    liked.liked.push_back(song("dz:9", "1"));
    EXPECT_NE(taste_fingerprint_of(liked, now), base);
    Saved removed = s;
    // Taking out the middle song leaves the first and last in place, so a fingerprint of the
    // list's ends alone would miss the change.
    removed.playlists[0].tracks.erase(removed.playlists[0].tracks.begin() + 1);
    EXPECT_NE(taste_fingerprint_of(removed, now), base);
    Saved related = s;
    // Only the time of the related data changes here, not the data itself, and that must be
    // enough.
    related.taste_related_at = 5;
    EXPECT_NE(taste_fingerprint_of(related, now), base);
}

} // namespace
} // namespace vorna
