/*
 * Checks how Deezer records turn into the program's own artist, album, playlist and track types,
 * and the list steps that work on the results: merging, filtering, shuffling and picking hits.
 * Each input is built by hand, so no server is started and no request is sent. The builders set
 * just the fields a case needs and leave the rest at their defaults, so the cases also show what
 * an absent field becomes. Several cases rest on names and titles being compared by a key that
 * drops case, accents and punctuation.
 */
#include "online/deezer/deezer_convert.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "online/deezer/deezer_extras.h"
#include "online/deezer/deezer_fetch.h"
#include "online/deezer/deezer_pages.h"

using namespace vorna;

namespace {

DzArtist dz_artist(uint64_t id, std::string name) {
    DzArtist a;
    a.id = id;
    a.name = std::move(name);
    return a;
}

Track song(std::string id, std::string title, std::string artist_id, std::string artist_name = "A") {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.id = std::move(artist_id);
    t.artist.name = std::move(artist_name);
    return t;
}

ArtistInfo info(std::string name, uint64_t fans) {
    ArtistInfo a;
    // The id is copied from the name before the next line moves the name away; in the other order
    // the id would be unspecified.
    a.id = name;
    a.name = std::move(name);
    a.fans = fans;
    return a;
}

AlbumInfo album(std::string id, std::string artist_id) {
    AlbumInfo a;
    a.id = std::move(id);
    a.artist.id = std::move(artist_id);
    return a;
}

} // namespace

TEST(DeezerConvert, ArtistsAndPlaylists) {
    DzArtist a = dz_artist(7, "Seven");
    EXPECT_EQ(artist_ref_from_dz(a), (ArtistRef{"7", "Seven", std::nullopt}));
    // The short artist form doesn't take the extra large picture. Further down, an empty big
    // picture still counts as present, so the medium one doesn't replace it.
    a.picture_xl = "xl";
    EXPECT_FALSE(artist_ref_from_dz(a).picture);
    a.picture_big = "";
    a.picture_medium = "m";
    EXPECT_EQ(artist_ref_from_dz(a).picture, "");

    DzArtist big = dz_artist(1, "B");
    big.picture_big = "b";
    big.nb_fan = 5;
    big.nb_album = 2;
    ArtistInfo i = artist_info_from_dz(big);
    EXPECT_EQ(i.picture, "b");
    EXPECT_EQ(i.picture_xl, "b");
    EXPECT_EQ(i.fans, 5u);
    EXPECT_EQ(i.albums, 2u);
    DzArtist medium = dz_artist(1, "M");
    medium.picture_medium = "m";
    EXPECT_FALSE(artist_info_from_dz(medium).picture_xl);

    DzPlaylist p;
    p.id = 31;
    p.user = DzUser{"Ann"};
    EXPECT_EQ(playlist_info_from_dz(p).creator, "Ann");
    p.creator = DzUser{""};
    EXPECT_EQ(playlist_info_from_dz(p).creator, "");
    p.user.reset();
    p.creator.reset();
    p.picture_medium = "m";
    EXPECT_EQ(playlist_info_from_dz(p).creator, "");
    EXPECT_EQ(playlist_info_from_dz(p).picture, "m");
    EXPECT_EQ(playlist_info_from_dz(p).id, "31");
}

TEST(DeezerConvert, AlbumsAndTracks) {
    DzAlbum al;
    al.id = 12;
    al.cover_xl = "xl";
    al.cover_medium = "m";
    AlbumInfo s = album_info_from_dz(al);
    EXPECT_EQ(s.record_type, "album");
    EXPECT_EQ(s.artist, ArtistRef{});
    EXPECT_EQ(s.cover, "xl");
    EXPECT_EQ(s.cover_small, "m");
    EXPECT_EQ(album_info_from_dz(al, ArtistRef{"27", "DP", {}}).artist.name, "DP");
    // The catalogue's stand-ins for an unknown date give no date; real ones stay as sent.
    for (const auto& [sent, kept] :
         {std::pair<std::string, std::optional<std::string>>{"0000-00-00", std::nullopt},
          {"1900-01-01", std::nullopt},
          {"", std::nullopt},
          {"1900-01-02", "1900-01-02"},
          {"2001-00-00", "2001-00-00"}}) {
        al.release_date = sent;
        EXPECT_EQ(album_info_from_dz(al).release_date, kept) << sent;
    }
    al.release_date.reset();

    DzTrack t;
    EXPECT_EQ(track_from_dz(t).id, "dz:0");
    t.id = 42;
    t.preview = "";
    // An album record left at its defaults gives the song no album, and the cover inside it is
    // passed over too.
    t.album = DzAlbum{};
    t.album->cover_small = "ignored";
    Track plain = track_from_dz(t);
    EXPECT_EQ(plain.id, "dz:42");
    EXPECT_FALSE(plain.album);
    EXPECT_FALSE(plain.cover_small);
    EXPECT_FALSE(plain.preview);

    AlbumInfo summary;
    summary.id = "5";
    summary.title = "Sum";
    summary.cover = "big";
    summary.cover_small = "small";
    t.album.reset();
    Track from_album = track_from_dz(t, summary);
    EXPECT_EQ(from_album.album, (AlbumRef{"5", "Sum"}));
    EXPECT_EQ(from_album.cover_small, "small");
    EXPECT_EQ(from_album.cover_big, "big");
    // Its own album with only a medium cover: small from it, big from the summary.
    t.album = DzAlbum{};
    t.album->id = 9;
    t.album->cover_medium = "own-m";
    Track own = track_from_dz(t, summary);
    EXPECT_EQ(own.album->id, "9");
    EXPECT_EQ(own.cover_small, "own-m");
    EXPECT_EQ(own.cover_big, "big");

    // Contributors [main, B, B, nameless C, D with id 0] give [B].
    t.artist = dz_artist(1, "Main");
    t.contributors = {dz_artist(1, "Main"), dz_artist(2, "B"), dz_artist(2, "B"), dz_artist(3, ""),
                      dz_artist(0, "D")};
    auto featured = track_from_dz(t).featured;
    ASSERT_EQ(featured.size(), 1u);
    EXPECT_EQ(featured[0].name, "B");
}

TEST(DeezerConvert, DedupeByName) {
    // Both spellings share one key, so the entry with more fans stays, 500 against 100, and it
    // holds the first place in the list. On equal fans, as below, the earlier entry wins.
    auto out = dedupe_artists_by_name({info("Beyoncé", 100), info("BEYONCE", 500), info("Other", 1)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, "BEYONCE");
    EXPECT_EQ(out[1].name, "Other");
    // Names without a letter or digit stay apart.
    EXPECT_EQ(dedupe_artists_by_name({info("!!!", 1), info("?", 2)}).size(), 2u);
    auto tie = dedupe_artists_by_name({info("abc", 5), info("ABC", 5)});
    ASSERT_EQ(tie.size(), 1u);
    EXPECT_EQ(tie[0].name, "abc");
}

TEST(DeezerConvert, RadioAndMixFilters) {
    // The seed's own songs (by id or name key), repeated ids, and a third song of one artist go.
    std::vector<Track> radio = {song("dz:1", "a", "9", "Seed"), song("dz:2", "b", "8", "SEED"),
                                song("dz:3", "c", "5"),         song("dz:3", "c", "5"),
                                song("dz:4", "d", "5"),         song("dz:5", "e", "5"),
                                song("dz:6", "f", "6")};
    // Artist 5 has three different songs: dz:3 and dz:4 stay and dz:5 goes. The repeated dz:3
    // doesn't use up a place, or dz:4 would be gone too. Song dz:6 stays although its artist is
    // also named "A", since the limit goes by artist id.
    filter_artist_radio_songs(radio, "9", "Seed");
    std::vector<std::string> ids;
    for (auto& t : radio)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"dz:3", "dz:4", "dz:6"}));

    MixSeen seen;
    // A song is refused for a known id or for a known pair of title key and artist id: dz:4 passes
    // with a known title by another artist, while dz:1 fails with a new title.
    EXPECT_TRUE(keep_unseen_mix_song(seen, song("dz:1", "Hello", "5")));
    EXPECT_FALSE(keep_unseen_mix_song(seen, song("dz:2", "hello!", "5")));
    EXPECT_FALSE(keep_unseen_mix_song(seen, song("dz:3", "HELLO", "5")));
    EXPECT_TRUE(keep_unseen_mix_song(seen, song("dz:4", "Hello", "6")));
    EXPECT_FALSE(keep_unseen_mix_song(seen, song("dz:1", "Other", "7")));
}

TEST(DeezerConvert, MixShuffleAndCutoffDates) {
    // Worked by hand: seed 20600 ^ ('2' * 31 + '7') = 22077, then the MMIX steps.
    EXPECT_EQ(mix_seed(20600, "27"), 22077u);
    std::vector<int> list = {0, 1, 2, 3, 4, 5};
    mix_shuffle(list, 20600, "27");
    EXPECT_EQ(list, (std::vector<int>{0, 3, 4, 1, 5, 2}));
    std::vector<int> next_day = {0, 1, 2, 3, 4, 5};
    // One day later the seed is 20601 ^ 1605 = 22076, and this change of one gives a quite
    // different order.
    mix_shuffle(next_day, 20601, "27");
    EXPECT_EQ(next_day, (std::vector<int>{2, 0, 3, 4, 1, 5}));
    std::vector<int> one = {7};
    mix_shuffle(one, 1, "x");
    EXPECT_EQ(one, std::vector<int>{7});

    struct Row {
        int64_t day;
        const char* cutoff;
    };
    // The date lies three months back, with the day held at 28 or less: day 20542 is 2026-03-30
    // and gives 2025-12-28, though December has a 30th. Days before 1970 count as day 0, so -5
    // gives the same date as 0.
    for (auto [day, cutoff] : std::vector<Row>{{20604, "2026-02-28"},
                                               {20468, "2025-10-15"},
                                               {20542, "2025-12-28"},
                                               {19872, "2024-02-28"},
                                               {0, "1969-10-01"},
                                               {-5, "1969-10-01"}})
        EXPECT_EQ(artist_cutoff_date(day), cutoff) << day;
}

TEST(DeezerConvert, SearchSteps) {
    std::unordered_set<std::string> seen;
    auto a = album("A", "1"), b = album("B", "2"), c = album("C", "1");
    // A stands in both lists but comes out once, and C goes before B because it belongs to artist
    // "1".
    auto walk = next_unseen_hits({a}, 1, {b, a, c}, "1", seen);
    std::vector<std::string> ids;
    for (auto& x : walk)
        ids.push_back(x.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "C", "B"}));

    std::vector<ArtistInfo> artists = {info("ABBA", 1), info("U2", 1)};
    std::vector<Track> songs = {song("dz:1", "t", "3", "Beyoncé")};
    // Names are answered in key form and can come from the artists or from the songs' artists. U2
    // is in this query too, yet the answer is just abba.
    EXPECT_EQ(find_artist_named_in_query(match_key("best of abba gold u2"), artists, {}),
              std::vector<std::string>{"abba"});
    EXPECT_EQ(find_artist_named_in_query(match_key("beyonce live"), {}, songs),
              std::vector<std::string>{"beyonce"});
}

TEST(DeezerConvert, ExtrasReferencesMustBeNumbers) {
    std::vector<std::string> refs = {"track:12",     "album:5",   "Track:3",  "track",    "track:",
                                     "track:1/../x", "track:9?x", "artist:4", "track:007"};
    // The prefix must match in case and be followed by digits alone; leading zeros stay, as the
    // number is kept as text.
    EXPECT_EQ(prefixed_refs(refs, "track:"), (std::vector<std::string>{"12", "007"}));
    EXPECT_EQ(prefixed_refs(refs, "album:"), std::vector<std::string>{"5"});
    // The id is enough whatever the name, and so is an equal name key under another id; a part of
    // the name isn't.
    EXPECT_TRUE(credits_include_artist("27", "daftpunk", {dz_artist(1, "X"), dz_artist(27, "Y")}));
    EXPECT_TRUE(credits_include_artist("27", "daftpunk", {dz_artist(3, "Daft Punk")}));
    EXPECT_FALSE(credits_include_artist("27", "daftpunk", {dz_artist(3, "Daft")}));
}
