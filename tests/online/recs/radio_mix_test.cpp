// The radio's mix: keys, blocked titles, the groups and slot orders, the filters, the per-artist
// limits and the spacing.
#include <gtest/gtest.h>

#include "base/text.h"
#include "online/recs/radio.h"

namespace vorna {
namespace {

Track track(std::string id, std::string title, std::string artist, std::string artist_id = "") {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    // Braces are evaluated from left to right, so the id is built from the name before the name is
    // moved away. With parentheses that order would not be certain. Without an id, Rec gets a-Rec.
    t.artist = ArtistRef{artist_id.empty() ? "a-" + artist : artist_id, std::move(artist), std::nullopt};
    return t;
}

RadioSong rs(std::string id, std::string title, std::string artist) {
    return RadioSong{track(std::move(id), std::move(title), std::move(artist)), std::nullopt};
}

// The tests' other songs must avoid the id dz:0 and the artist Seed unless they want the special
// treatment of the seed.
const Track seed = track("dz:0", "Seed Song", "Seed");

std::vector<std::string> ids(const std::vector<RadioSong>& songs) {
    std::vector<std::string> out;
    for (const RadioSong& s : songs)
        out.push_back(s.song.id);
    return out;
}

// A key is the shortened title and the artist name, both reduced to plain lower-case letters and
// digits, with a bar between them. The title is cut at the first bracket or dash that follows a
// space, so "Song - 2011 Mix" by "Ártist" and "Song [Remastered]" by "ARTIST" both become
// song|artist.
TEST(RadioMix, DedupeKeysAndBlockedTitles) {
    struct Row {
        const char* title;
        const char* artist;
        const char* artist_id;
        const char* key;
    };
    for (const Row& r : {
             Row{"Song", "Artist", "1", "song|artist"},
             Row{"Song (Live at Home)", "Artist", "1", "song|artist"},
             Row{"Song [Remastered]", "ARTIST", "1", "song|artist"},
             Row{"Song - 2011 Mix", "Ártist", "1", "song|artist"},
             Row{"Song - Part (Two)", "Artist", "1", "song|artist"},      // " - " comes first
             Row{"Song (Part - Two)", "Artist", "1", "song|artist"},      // " (" comes first
             Row{"Song feat. Guest (Remix)", "Artist", "1", "song|artist"}, // the featuring cut first
             Row{"S.o.n.g!", "!!!", "77", "song|77"},                      // empty name key: the id
             Row{"Song(Live)", "Artist", "1", "songlive|artist"},         // no space: no cut
         }) {
        EXPECT_EQ(radio_dedupe_key(track("x", r.title, r.artist, r.artist_id)), r.key) << r.title;
    }

    struct Blocked {
        const char* title;
        bool blocked;
    };
    // An x blocks a title as a word between two others, in either case, but not as a letter inside
    // Max or Xylophone. In the same way mashup has to be a whole word, which lets Mashups through.
    for (const Blocked& b : {Blocked{"Artist X Other", true}, Blocked{"One x Two (Remix)", true},
                             Blocked{"Summer Mashup", true}, Blocked{"Song (Aftermix)", true},
                             Blocked{"Xylophone", false}, Blocked{"Max Power", false}, Blocked{"Song", false},
                             Blocked{"Mashups", false}})
        EXPECT_EQ(radio_blocked_title(b.title), b.blocked) << b.title;
}

TEST(RadioMix, SlotsAndGroups) {
    // other o1..o4, extra e1 e2, same s1, related r1: the six-slot pattern.
    const std::unordered_set<std::string> related = {"rel"};
    // The first list is split by artist: Seed is the seed's own, Rel is in the related set and the
    // rest are others. The last list is the extra group. The related set holds lower-case artist
    // keys, not names as displayed.
    auto out = radio_mix(seed,
                         {rs("o1", "A", "O1"), rs("o2", "B", "O2"), rs("s1", "C", "Seed"), rs("r1", "D", "Rel"),
                          rs("o3", "E", "O3"), rs("o4", "F", "O4")},
                         related, {rs("e1", "G", "E1"), rs("e2", "H", "E2")}, RadioContext{});
    // The seed's artist is held until position 3.
    EXPECT_EQ(ids(out), (std::vector<std::string>{"o1", "e1", "o2", "s1", "e2", "r1", "o3", "o4"}));

    // Without extra songs, slots 1 and 4 take from the other group.
    out = radio_mix(seed, {rs("o1", "A", "O1"), rs("o2", "B", "O2"), rs("o3", "C", "O3"), rs("r1", "D", "Rel")},
                    related, {}, RadioContext{});
    // When the other group runs out, the related song still gets its place at the end.
    EXPECT_EQ(ids(out), (std::vector<std::string>{"o1", "o2", "o3", "r1"}));

    // Only related songs: every slot takes from them; new artists before known ones.
    RadioContext known;
    // One artist is known by weight and the other by recent plays, and either is enough. Only RelC
    // is new, so c goes first, while a and b keep the order they came in.
    known.artist_weights["rela"] = 1;
    known.recent_artists["relb"] = 1;
    out = radio_mix(seed, {rs("a", "A", "RelA"), rs("b", "B", "RelB"), rs("c", "C", "RelC")},
                    {"rela", "relb", "relc"}, {}, known);
    EXPECT_EQ(ids(out), (std::vector<std::string>{"c", "a", "b"}));

    // Favoured artists (weight 2 or more) and plain ones take turns in the other group.
    RadioContext weights;
    // A weight of 2 is just enough to be favoured, while PA with 1 counts as plain, like PB and PC
    // without an entry. Favoured songs start the turns, and the higher weight of FB doesn't move
    // it ahead of FA. Once f2 is used up, p2 and p3 simply follow.
    weights.artist_weights["fa"] = 2;
    weights.artist_weights["fb"] = 5;
    weights.artist_weights["pa"] = 1;
    out = radio_mix(seed,
                    {rs("p1", "A", "PA"), rs("p2", "B", "PB"), rs("f1", "C", "FA"), rs("p3", "D", "PC"),
                     rs("f2", "E", "FB")},
                    {}, {}, weights);
    EXPECT_EQ(ids(out), (std::vector<std::string>{"f1", "p1", "f2", "p2", "p3"}));

    // A song both up next and extra comes out once, at its first place in the mix.
    out = radio_mix(seed, {rs("o1", "A", "O1"), rs("o2", "B", "O2")}, {}, {rs("o2", "B", "O2")}, RadioContext{});
    EXPECT_EQ(ids(out), (std::vector<std::string>{"o1", "o2"}));

    EXPECT_TRUE(radio_mix(seed, {}, {}, {}, RadioContext{}).empty());
}

TEST(RadioMix, FiltersInOrder) {
    struct Row {
        const char* why;
        std::vector<RadioSong> songs;
        size_t kept;
    };
    RadioContext context;
    context.exclude_ids = {"dz:queued"};
    // Made by the same function that the mix uses, so the row with the remastered release doesn't
    // depend on how a key is written.
    context.exclude_keys = {radio_dedupe_key(track("y", "Heard Song", "Other"))};
    // The two rows with repeats need the extra song Z. Without it the spacing rule alone would
    // drop the second copy, as it follows a song of the same artist. With Z between them a repeat
    // could be placed and the count would be 3, so 2 shows that the filter works.
    const std::vector<Row> rows = {
        {"clean", {rs("dz:1", "Fine", "Other")}, 1},
        {"empty id", {rs("", "Fine", "Other")}, 0},
        {"the seed itself", {rs("dz:0", "Fine", "Other")}, 0},
        {"the seed's dedupe key", {RadioSong{track("dz:2", "Seed Song (Live)", "Seed"), {}}}, 0},
        {"queued", {rs("dz:queued", "Fine", "Other")}, 0},
        {"another release of a heard song", {rs("dz:3", "Heard Song - Remastered", "Other")}, 0},
        {"a version word the seed lacks", {rs("dz:4", "Fine (Live)", "Other")}, 0},
        {"a mash-up", {rs("dz:5", "This x That", "Other")}, 0},
        {"a cover act", {rs("dz:6", "Fine", "The Karaoke Kings")}, 0},
        {"the same id twice", {rs("dz:7", "Fine", "Other"), rs("dz:7", "Fine", "Other"), rs("dz:8", "Z", "Z")}, 2},
        {"the same key twice", {rs("dz:9", "Fine", "Other"), rs("dz:10", "Fine [Edit]", "Other"), rs("dz:8", "Z", "Z")}, 2},
    };
    for (const Row& r : rows)
        EXPECT_EQ(radio_mix(seed, r.songs, {}, {}, context).size(), r.kept) << r.why;

    // A blocked seed lets blocked songs through.
    const Track blocked_seed = track("dz:0", "Seed x Friend", "Seed");
    // The mash-up filter applies only when the seed isn't a mash-up itself. The same song is
    // dropped in the rows above.
    EXPECT_EQ(radio_mix(blocked_seed, {rs("dz:5", "This x That", "Other")}, {}, {}, context).size(), 1u);
}

// The version and mash-up filters keep exactly the songs that the plain text helpers let through,
// wherever the word stands in the title and whichever words the seed has.
TEST(RadioMix, VersionAndMashUpFiltersAgreeWithTheTextHelpers) {
    // Near misses stand beside real hits: Alive beside Live, Boxx beside a lone x, Speed up beside
    // Sped Up. Empty and blank titles are included because a word search must cope with them as
    // well.
    const std::vector<std::string> titles = {
        "Fine",          "X Factor",          "Fine x",          "Boxx Song",        "One x Two",
        "Axe Man",       "Mashup",            "The Mashup Mix",  "Aftermix",         "An AFTERMIX!",
        "Live",          "Alive",             "Song (Live)",     "Song - Sped Up",   "Sped",
        "Speed up",      "Acoustic x Live",   "Remixed",         "Song (Remix)",     "Karaoke Night",
        "Instrumental",  "Fine [Slowed]",     "Fine (Lofi)",     "Café Live",        "",
        "  ",            "x",                 "Song (Sped Up Version)"};
    const std::vector<std::string> seeds = {"Seed Song", "Seed Song (Live)", "Seed x Friend", "Seed - Sped Up",
                                            "Mashup Remix"};
    for (const std::string& seed_title : seeds)
        for (const std::string& title : titles) {
            const Track s = track("dz:0", seed_title, "Seed");
            // A song stays if it has no version word that the seed lacks and isn't a mash-up,
            // unless the seed is one too. One x Two is dropped as a mash-up for "Seed Song" but
            // not for "Seed x Friend".
            const bool expected_kept = !has_version_mismatch(seed_title, title) &&
                                       !(radio_blocked_title(title) && !radio_blocked_title(seed_title));
            // One song by another artist can't meet the limits, the spacing or the seed's dedupe
            // key, so a count of 0 can only come from these two filters.
            const size_t kept = radio_mix(s, {rs("dz:1", title, "Other")}, {}, {}, RadioContext{}).size();
            EXPECT_EQ(kept, expected_kept ? 1u : 0u) << "seed \"" << seed_title << "\", title \"" << title << "\"";
        }
}

// The rows fit one seed song for every eight that pass the filters, with 4 as the ceiling: 23 / 8
// = 2, 24 / 8 = 3, 31 / 8 = 3 and 32 / 8 = 4, while 40 / 8 = 5 is cut to 4.
TEST(RadioMix, SeedCapFollowsTheListLength) {
    struct Row {
        // Songs that pass the filters, counted before the cap and including the five by the seed's
        // artist.
        size_t passing;
        size_t seed_songs;
    };
    for (const Row& r : {Row{23, 2}, Row{24, 3}, Row{31, 3}, Row{32, 4}, Row{40, 4}}) {
        std::vector<RadioSong> songs;
        for (size_t i = 0; i < 5; ++i)
            songs.push_back(rs("s" + std::to_string(i), "Seed track " + std::to_string(i), "Seed"));
        // Adding 5 on the left avoids an unsigned subtraction. For 23 it gives 18 songs, each by
        // its own artist.
        for (size_t i = 0; i + 5 < r.passing; ++i)
            songs.push_back(rs("o" + std::to_string(i), "Other " + std::to_string(i), "O" + std::to_string(i)));
        RadioContext context;
        context.recent_artists["seed"] = 9; // the seed's artist keeps the cap however often played
        const auto out = radio_mix(seed, songs, {}, {}, context);
        const size_t by_seed = static_cast<size_t>(std::count_if(
            out.begin(), out.end(), [](const RadioSong& s) { return s.song.artist.name == "Seed"; }));
        EXPECT_EQ(by_seed, r.seed_songs) << r.passing;
        // Only the seed's songs over the cap are missing: 23 - 5 + 2 = 20. This also shows that
        // the spacing found a place for each of the others.
        EXPECT_EQ(out.size(), r.passing - 5 + r.seed_songs) << r.passing;
    }
}

TEST(RadioMix, RecentArtistsGetFewerSongs) {
    for (uint32_t count = 0; count <= 3; ++count) {
        RadioContext context;
        // A count of 0 is tested as a missing entry, which is how an artist without recent plays
        // looks.
        if (count)
            context.recent_artists["rec"] = count;
        // Songs by other artists stand between those of Rec, so the spacing has no reason to drop
        // one and the per-artist limit alone decides the count.
        const auto out = radio_mix(seed,
                                   {rs("r1", "A", "Rec"), rs("x1", "B", "X1"), rs("r2", "C", "Rec"),
                                    rs("x2", "D", "X2"), rs("r3", "E", "Rec"), rs("x3", "F", "X3")},
                                   {}, {}, context);
        const size_t rec = static_cast<size_t>(
            std::count_if(out.begin(), out.end(), [](const RadioSong& s) { return s.song.artist.name == "Rec"; }));
        // Three songs are offered. Two stay for an artist without recent plays, one after a single
        // play, and none from two plays on.
        EXPECT_EQ(rec, count == 0 ? 2u : count == 1 ? 1u : 0u) << count;
    }
}

// A song that may not come next is held back and gets the first later place that allows it. It is
// lost only if the list ends before that. Positions count from 0, so after o1 and o2 the song s1
// would stand at 2, one too early, and nothing is left to fill that place.
TEST(RadioMix, Spacing) {
    // Songs left only by the artist placed last are dropped.
    EXPECT_EQ(ids(radio_mix(seed, {rs("a1", "A", "A"), rs("a2", "B", "A")}, {}, {}, RadioContext{})),
              (std::vector<std::string>{"a1"}));
    // A held song takes the first free place.
    EXPECT_EQ(ids(radio_mix(seed, {rs("a1", "A", "A"), rs("a2", "B", "A"), rs("b1", "C", "B")}, {}, {}, RadioContext{})),
              (std::vector<std::string>{"a1", "b1", "a2"}));
    // The seed's artist never before position 3, and three others between two of its songs.
    EXPECT_EQ(ids(radio_mix(seed, {rs("o1", "A", "O1"), rs("o2", "B", "O2"), rs("s1", "C", "Seed")}, {}, {},
                            RadioContext{})),
              (std::vector<std::string>{"o1", "o2"}));
    // Ten songs by different artists leave enough room for both seed songs, which come last in the
    // input.
    std::vector<RadioSong> songs;
    for (int i = 0; i < 10; ++i)
        songs.push_back(rs("o" + std::to_string(i), "T" + std::to_string(i), "O" + std::to_string(i)));
    songs.push_back(rs("s1", "S one", "Seed"));
    songs.push_back(rs("s2", "S two", "Seed"));
    const auto out = radio_mix(seed, songs, {}, {}, RadioContext{});
    std::vector<size_t> at;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i)
            EXPECT_NE(radio_artist_key(out[i].song), radio_artist_key(out[i - 1].song));
        if (out[i].song.artist.name == "Seed")
            at.push_back(i);
    }
    // Twelve songs pass here and two by the seed are kept, although 12 / 8 is only 1, so the cap
    // doesn't go down to one for a short list. The check also protects both indexes below.
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[0], 3u);
    // A distance of 4 means three songs in between, for example places 3 and 7.
    EXPECT_GE(at[1] - at[0], 4u);
}

} // namespace
} // namespace vorna
