/*
 * Checks the functions that edit a Saved in place: like and follow toggles, visit and play
 * histories, and the result of a taste refresh. It also covers playlist covers and fingerprints,
 * query matching, the scoring of related artists and the repeat modes. The edits share a pattern:
 * new entries go to the front, an entry is recognised by its id or place, and histories are cut at
 * a fixed length. Network fetches and pauses are passed in as functions, so the taste tests run
 * without waiting.
 */
#include "library/changes.h"

#include <gtest/gtest.h>

#include "base/hash.h"
#include "library/taste.h"

using namespace vorna;

namespace {

Track song(std::string id, std::string title = "T") {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    return t;
}

} // namespace

TEST(LibraryChanges, LikeAndUnlikeSongs) {
    Saved s;
    s.liked = {song("a"), song("b"), song("a")}; // an older file may hold a song twice
    // The set mirrors the ids in s.liked, and toggle_like updates both. A set that fell out of
    // step would make the next toggle go the wrong way.
    auto ids = liked_id_set(s.liked);
    s.liked_added["a"] = 5;
    // Both copies of "a" go in one step, along with its time in liked_added. If one copy stayed,
    // the song would still be in the list after being unliked.
    EXPECT_EQ(toggle_like(s, ids, song("a"), 100), "Removed from Liked Songs");
    ASSERT_EQ(s.liked.size(), 1u);
    EXPECT_EQ(s.liked[0].id, "b");
    EXPECT_FALSE(s.liked_added.contains("a"));
    EXPECT_EQ(toggle_like(s, ids, song("c"), 100), "Saved to Liked Songs");
    EXPECT_EQ(s.liked[0].id, "c");
    EXPECT_EQ(s.liked_added.at("c"), 100u);
    EXPECT_TRUE(ids.contains("c"));
}

TEST(LibraryChanges, CatalogueToggles) {
    Saved s;
    AlbumInfo al;
    al.id = "1";
    EXPECT_EQ(toggle_like_album(s, al), "Saved to Liked Albums");
    AlbumInfo other;
    other.id = "2";
    toggle_like_album(s, other);
    EXPECT_EQ(s.liked_albums[0].id, "2");
    // The album is found by id wherever it stands; here it is second, behind "2".
    EXPECT_EQ(toggle_like_album(s, al), "Removed from Liked Albums");
    ASSERT_EQ(s.liked_albums.size(), 1u);
    PlaylistInfo p;
    p.id = "9";
    EXPECT_EQ(toggle_like_playlist(s, p), "Saved to Liked Playlists");
    EXPECT_EQ(toggle_like_playlist(s, p), "Removed from Liked Playlists");
    ArtistInfo ar;
    ar.id = "3";
    ar.name = "Name";
    EXPECT_EQ(toggle_follow(s, ar), "Following Name");
    EXPECT_EQ(toggle_follow(s, ar), "Unfollowed Name");
    EXPECT_TRUE(s.followed_artists.empty());
}

TEST(LibraryChanges, Visits) {
    std::vector<Visit> v;
    record_visit(v, Place::album("A"), "A", "Album", std::string("pic"), false, 10);
    // A visit to the place already at the front changes nothing: the count stays 1 and the time
    // stays 10. Reopening the same page doesn't inflate the count.
    record_visit(v, Place::album("A"), "A", "Album", std::nullopt, false, 11);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].count, 1u);
    EXPECT_EQ(v[0].last, 10u);
    record_visit(v, Place::album("B"), "B", "Album", std::nullopt, false, 12);
    // With B in between this is a real return: A moves to the front with count 1 + 1 = 2 instead
    // of getting a second entry.
    record_visit(v, Place::album("A"), "A", "Album", std::nullopt, false, 13);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].place, Place::album("A"));
    EXPECT_EQ(v[0].count, 2u);
    EXPECT_EQ(v[0].image, "pic"); // kept from the earlier entry
    EXPECT_EQ(v[1].place, Place::album("B"));
    // Only the kind matters for Liked; the string beside it is ignored in the comparison.
    EXPECT_EQ(Place::liked(), (Place{Place::Kind::Liked, "anything"}));
    EXPECT_NE(Place::album("1"), Place::artist("1"));
    // Mixes 0 to 29 push out A and B, and the cut at 20 leaves 29 at the front down to 10 at the
    // back.
    for (int i = 0; i < 30; ++i)
        record_visit(v, Place::mix(std::to_string(i)), "", "", std::nullopt, false, 20);
    EXPECT_EQ(v.size(), 20u);
    EXPECT_EQ(v.back().place, Place::mix("10"));
    v.front().count = UINT32_MAX;
    // Called directly because record_visit ignores a visit to the newest place. Adding one to
    // UINT32_MAX would wrap to 0 and make the most visited place look unvisited.
    push_recent_limited(v, Visit{v.front().place, "", "", std::nullopt, false, 0, 0}, 20);
    EXPECT_EQ(v.front().count, UINT32_MAX); // stays at the largest count the file can hold
}

TEST(LibraryChanges, PlayedArtistsAndAlbums) {
    Saved s;
    Track local = song("local:/x.mp3");
    local.artist = {"local-artist", "Me", std::nullopt};
    local.album = AlbumRef{"local-album:x", "X"};
    // A track from a local file leaves both histories empty.
    record_played(s, local, 1);
    EXPECT_TRUE(s.played_artists.empty());
    EXPECT_TRUE(s.played_albums.empty());
    Track t = song("dz:1");
    t.artist = {"27", "B", std::nullopt};
    t.cover_big = "big";
    // The song has no album yet, so only the artist is recorded.
    record_played(s, t, 2);
    ASSERT_EQ(s.played_artists.size(), 1u);
    EXPECT_TRUE(s.played_albums.empty());
    EXPECT_EQ(s.played_artists[0].image, "big");
    EXPECT_EQ(s.played_artists[0].subtitle, "Artist");
    EXPECT_TRUE(s.played_artists[0].round);
    t.album = AlbumRef{"302", "C"};
    // Seventy different ids overfill both lists, which have separate limits: 60 artists and 30
    // albums.
    for (int i = 0; i < 70; ++i) {
        t.artist.id = std::to_string(i);
        t.album->id = std::to_string(i);
        record_played(s, t, 3);
    }
    EXPECT_EQ(s.played_artists.size(), 60u);
    EXPECT_EQ(s.played_albums.size(), 30u);
    EXPECT_EQ(s.played_albums[0].subtitle, "B");
    EXPECT_EQ(s.played_albums[0].title, "C");
    // The artist's own picture comes before the song's cover; the album always shows the song's.
    t.artist.picture = "face";
    record_played(s, t, 4);
    // Artist 69 was already at the front, so unlike a repeated visit, a repeated play does refresh
    // the stored picture.
    EXPECT_EQ(s.played_artists[0].image, "face");
    EXPECT_EQ(s.played_albums[0].image, "big");
}

TEST(LibraryChanges, OverlongHistoryFromAFileIsCutAtTheNextRecording) {
    std::vector<Visit> v;
    for (int i = 0; i < 25; ++i)
        v.push_back(Visit{Place::mix(std::to_string(i)), "", "", std::nullopt, false, 1, 0});
    record_visit(v, Place::mix("0"), "", "", std::nullopt, false, 1); // already the newest: no change
    EXPECT_EQ(v.size(), 25u);
    // Mix 24 moves from the back to the front, and the cut to 20 leaves room for 19 others, 0 to
    // 18. Mixes 19 to 23 are dropped.
    record_visit(v, Place::mix("24"), "", "", std::nullopt, false, 2);
    ASSERT_EQ(v.size(), 20u);
    EXPECT_EQ(v[0].place, Place::mix("24"));
    EXPECT_EQ(v[0].count, 2u);
    EXPECT_EQ(v[19].place, Place::mix("18"));
}

TEST(LibraryChanges, PlaylistCoverAndNames) {
    LocalPlaylist p{"P", {song("1"), song("2")}, std::nullopt, {}, {}, 0};
    p.tracks[1].cover_small = "second";
    std::vector<LocalPlaylist> lists{p};
    // The first song has no cover, so the search goes on to the second. An index past the end
    // gives no cover.
    EXPECT_EQ(playlist_cover(lists, 0), "second");
    EXPECT_EQ(playlist_cover(lists, 1), std::nullopt);
    lists[0].cover = std::filesystem::path("/data/covers/p.png");
    // The playlist's own cover wins over the songs' and becomes a file URL; the third slash is the
    // start of the absolute path.
    EXPECT_EQ(playlist_cover(lists, 0), "file:///data/covers/p.png");
    lists[0].tracks.clear();
    lists[0].cover.reset();
    EXPECT_EQ(playlist_cover(lists, 0), std::nullopt);
    EXPECT_EQ(playlist_names(lists), std::vector<std::string>{"P"});
}

TEST(LibraryChanges, Fingerprint) {
    LocalPlaylist p{"P", {song("1", "a"), song("2", "b")}, std::nullopt, {}, {}, 0};
    uint64_t f = p.fingerprint();
    EXPECT_NE(f, 0u);
    SipHasher13 h;
    // The hash input is the name, then id and title of each song, with a 0xff byte after every
    // part so that "1" + "a" can't be confused with "1a". The literal is split because a hex
    // escape takes in all hex digits after it: "\xffa" would be read as one overlong escape.
    h.write(std::string("P\xff"
                        "1\xff"
                        "a\xff"
                        "2\xff"
                        "b\xff"));
    EXPECT_EQ(f, h.finish());
    // Covers aren't part of the fingerprint, so a new picture alone doesn't mark a playlist as
    // changed. Titles and song order are.
    auto cover_changed = p;
    cover_changed.tracks[0].cover_small = "x";
    EXPECT_EQ(cover_changed.fingerprint(), f);
    auto retitled = p;
    retitled.tracks[0].title = "c";
    EXPECT_NE(retitled.fingerprint(), f);
    auto reordered = p;
    std::swap(reordered.tracks[0], reordered.tracks[1]);
    EXPECT_NE(reordered.fingerprint(), f);
    p.public_id = "x";
    p.published = f;
    EXPECT_FALSE(p.has_unpublished_changes());
    p.published = 0;
    EXPECT_TRUE(p.has_unpublished_changes());
}

TEST(LibraryChanges, TrackMatchesQuery) {
    Track t = song("dz:1", "Hello World (feat. Someone)");
    t.artist.name = "Jane Doe";
    // The result tells where the query was found: whole in the artist's name gives 1, whole in the
    // title gives 0, and words spread over title and artist give 2.
    EXPECT_EQ(track_matches_query({"jane", "doe"}, "jane doe", t), 1);
    EXPECT_EQ(track_matches_query({}, "hello world", t), 0);
    EXPECT_EQ(track_matches_query({"hello", "world", "jane"}, "Hello World jane", t), 2);
    EXPECT_EQ(track_matches_query({"hell"}, "hell", t), 0);
}

TEST(Taste, ScoresOrderAndLimit) {
    std::vector<std::string> asked;
    int pauses = 0;
    // Returns 14 ids per seed, two more than are used, so the cut at 12 is tested too.
    auto fetch = [&](const std::string& id) {
        asked.push_back(id);
        std::vector<std::string> out;
        for (int n = 0; n < 14; ++n)
            out.push_back(id + "-" + std::to_string(n));
        if (id == "2")
            out[0] = "1-5"; // also related to the first seed
        return out;
    };
    auto one = build_taste_related({"1"}, fetch, [&](auto ms) {
        EXPECT_EQ(ms.count(), 150);
        ++pauses;
    });
    ASSERT_EQ(one.size(), 12u);
    EXPECT_EQ(one[0], (std::pair<std::string, double>{"1-0", 1.0}));
    // The score falls by 1/24 per position: 24/24 for the first id, 23/24 for the second, 13/24
    // for the twelfth.
    EXPECT_DOUBLE_EQ(one[1].second, 23.0 / 24);
    EXPECT_DOUBLE_EQ(one[11].second, 13.0 / 24);
    EXPECT_EQ(pauses, 1);

    auto two = build_taste_related({"1", "2"}, fetch, [](auto) {});
    auto score = [&](const std::string& id) {
        for (auto& [k, v] : two)
            if (k == id)
                return v;
        return -1.0;
    };
    // Ids from the second seed are scaled by 2/3. For "1-5" that gives 1.0 * 2/3, about 0.67,
    // which loses to 19/24, about 0.79, from the first seed. The shared id also makes the total 12
    // + 12 - 1 = 23.
    EXPECT_DOUBLE_EQ(score("2-1"), (23.0 / 24) * (2.0 / 3));
    EXPECT_DOUBLE_EQ(score("1-5"), 19.0 / 24); // the higher of its two scores
    EXPECT_EQ(two.size(), 23u);

    std::vector<std::string> ten;
    for (int i = 0; i < 12; ++i)
        ten.push_back(std::to_string(i));
    auto many = build_taste_related(ten, fetch, [](auto) {});
    // Twelve seeds give 144 ids, 143 of them different, so 120 is a limit on the finished list.
    // Ten seeds would give only 119, as "1-5" comes up twice.
    EXPECT_EQ(many.size(), 120u);
    // Higher scores come first and equal ones are ordered by id, which keeps the result the same
    // from run to run.
    for (size_t i = 1; i < many.size(); ++i)
        ASSERT_TRUE(many[i - 1].second > many[i].second ||
                    (many[i - 1].second == many[i].second && many[i - 1].first < many[i].first));
    auto eq = build_taste_related(
        {"9"},
        [](const std::string&) {
            return std::vector<std::string>{"b", "a"};
        },
        [](auto) {});
    // "b" scores 1.0 and "a" 23/24, so the score decides before the id does.
    EXPECT_EQ(eq[0].first, "b");
}

TEST(Taste, SeedsRefreshAndResult) {
    // "local" has the largest weight but isn't a numeric id, so it is left out. The map has no
    // order of its own, so the tie between "3" and "5" needs a fixed rule.
    std::unordered_map<std::string, double> weights{{"5", 1.0}, {"3", 1.0}, {"local", 9.0}, {"7", 2.0}};
    for (int i = 10; i < 30; ++i)
        weights[std::to_string(i)] = 0.1;
    auto seeds = taste_seeds(weights);
    ASSERT_EQ(seeds.size(), 10u);
    EXPECT_EQ(seeds[0], "7");
    EXPECT_EQ(seeds[1], "3");
    EXPECT_EQ(seeds[2], "5");
    EXPECT_EQ(seeds[3], "10");

    EXPECT_FALSE(taste_refresh_due(1000, 1000 + 86399));
    EXPECT_TRUE(taste_refresh_due(1000, 1000 + 86400));
    // Unsigned, 4000 - 5000 would wrap to a huge age and look overdue.
    EXPECT_FALSE(taste_refresh_due(5000, 4000)); // in the future
    EXPECT_TRUE(taste_refresh_due(0, 86400));

    Saved s;
    s.taste_related = {{"1", 0.5}};
    // An empty result keeps the old list and sets the time back to 17200. The next refresh is then
    // due at 17200 + 86400 = 103600, one hour from now instead of a day.
    apply_taste_result(s, {}, 100000);
    EXPECT_EQ(s.taste_related.size(), 1u);
    EXPECT_EQ(s.taste_related_at, 100000u - 82800);
    EXPECT_FALSE(taste_refresh_due(s.taste_related_at, 100000 + 3599));
    EXPECT_TRUE(taste_refresh_due(s.taste_related_at, 100000 + 3600));
    // 100 - 82800 would fall below zero, so the time stops at 0.
    apply_taste_result(s, {}, 100);
    EXPECT_EQ(s.taste_related_at, 0u);
    apply_taste_result(s, {{"2", 1.0}}, 100);
    EXPECT_EQ(s.taste_related, (TasteList{{"2", 1.0}}));
}

TEST(Repeat, StepsThroughTheModes) {
    Repeat r = Repeat::Off;
    r = next_repeat(r);
    EXPECT_EQ(r, Repeat::All);
    r = next_repeat(r);
    EXPECT_EQ(r, Repeat::One);
    // The last mode leads back to the first, closing the circle.
    EXPECT_EQ(next_repeat(r), Repeat::Off);
}
