/*
 * Pins down the rules for matching songs and artists, mostly as tables of inputs and expected
 * answers. The text and ranking functions are called directly on tracks and artists built by small
 * helpers, while the last two tests run whole look-ups through a FakeCatalog, whose log shows the
 * exact requests and their order. The look-ups build on the same rules, so a change to splitting
 * or title cutting can also change the query texts expected there. The shared state is the global
 * explicit_allowed, which a scoped guard sets and puts back.
 */
#include <gtest/gtest.h>

#include "base/perf.h"
#include "base/text.h"
#include "online/search/search.h"
#include "search_fake_client.h"

using namespace vorna;
using namespace vorna::test;

namespace {

// Sets the global explicit_allowed for one scope. The old value is read in the initializer, before
// the body stores the new one, and the destructor puts it back even when an ASSERT leaves the test
// early. Guards may overlap, since they unwind in reverse order.
struct ExplicitSetting {
    explicit ExplicitSetting(bool on) : was(explicit_allowed.load()) { explicit_allowed = on; }
    ~ExplicitSetting() { explicit_allowed = was; }
    bool was;
};

// The main artist has id "1" and each featured one id "2", whatever their names, so a table row
// can tell artists apart by name alone. The explicit flag comes before the rank here, while
// make_song takes the rank straight after the duration.
Track hit(std::string id, std::string title, std::string artist, uint32_t duration, bool is_explicit = false,
          uint64_t rank = 0, std::vector<std::string> featured = {}) {
    Track t = make_song(std::move(id), std::move(title), std::move(artist), "1", duration, rank);
    t.explicit_ = is_explicit;
    for (auto& f : featured)
        t.featured.push_back(ArtistRef{"2", f, std::nullopt});
    return t;
}

// Reduces the chosen track to its id, so one table column can hold either the expected winner or
// nullopt for "every hit refused".
std::optional<std::string> picked(std::vector<Track> hits, std::string artist, std::string title,
                                  uint32_t duration) {
    auto t = pick_best_track_hit(std::move(hits), artist, title, duration);
    return t ? std::optional(t->id) : std::nullopt;
}

} // namespace

// Commas and the words feat, feat. , ft. and featuring cut a credit, in either case, but an
// ampersand does not, as it may be part of one act's name. Blank parts are dropped, so " , ,  "
// gives an empty main artist and no others.
TEST(SplitArtistCredit, Table) {
    struct Case {
        std::string credit, main;
        std::vector<std::string> others;
    } cases[] = {
        {"The Lanterns, Silver Comets", "The Lanterns", {"Silver Comets"}},
        {"A FEAT. B", "A", {"B"}},
        {"A & B", "A & B", {}},
        {" , ,  ", "", {}},
        {"", "", {}},
        {"A, B feat. C", "A", {"B", "C"}},
        {"A featuring B ft. C", "A", {"B", "C"}},
        {"A feat B", "A", {"B"}},
        {"A,, B", "A", {"B"}},
    };
    for (const auto& c : cases) {
        auto [main, others] = split_artist_credit(c.credit);
        EXPECT_EQ(main, c.main) << c.credit;
        EXPECT_EQ(others, c.others) << c.credit;
    }
}

// Bracketed parts and a tail after " - " are cut before comparing, so a remaster and a live take
// count as the same title. Equivalence alone therefore doesn't make a hit acceptable;
// pick_best_track_hit refuses "Song (Live)" for "Song" by a separate check.
TEST(TitlesEquivalent, Table) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"Song (feat. X)", "Song", true},
        {"Song - 2011 Remaster", "Song (Live)", true},
        {"Songs", "Song", false},
        {"!!!", "!!!", false}, // an empty key never matches
        {"Song [Demo]", "Song - Demo", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles_equivalent(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(title_core("Song (feat. X) [Live] - Remaster"), "song");
    EXPECT_EQ(title_core("Song-Two"), "songtwo"); // a dash without spaces is not a cut
}

// Whole phrases and words count, with a hyphen parting words as a space does: "Cover-Band" is
// caught, but the plural "The Covers" is not, nor are "Famous" or "Band" by themselves.
TEST(IsCoverVersion, Table) {
    for (std::string text :
         {"Made Famous by X", "In the Style of X", "The Karaoke Band", "Piano Players Club", "Baby Lullaby",
          "Originally Performed By", "Cover-Band", "Tribute Act", "Sing-Along"})
        EXPECT_TRUE(is_cover_version(text)) << text;
    for (std::string text : {"The Covers", "Famous", "Band"})
        EXPECT_FALSE(is_cover_version(text)) << text;
}

// The early rows test which hits are accepted, the later ones how accepted hits are ranked. For
// 200 s a hit may be 8 s off (192 passes, 191 fails) and for 300 s it may be 12 s off. A short
// song has a second limit: 8 s against 16 s is within the 8 s window but only 50 % of the length,
// so it is refused. In most ranking rows the expected winner is listed second, so that position
// can't decide.
TEST(PickBestTrackHit, AcceptsAndRanks) {
    ExplicitSetting on(true);
    struct Case {
        const char* what;
        std::vector<Track> hits;
        std::string artist, title;
        uint32_t duration;
        std::optional<std::string> id;
    } cases[] = {
        {"length window of 200 s",
         {hit("191", "Song", "X", 191), hit("192", "Song", "X", 192)},
         "X",
         "Song",
         200,
         "192"},
        {"upper edge", {hit("209", "Song", "X", 209), hit("208", "Song", "X", 208)}, "X", "Song", 200, "208"},
        {"300 s allows 12",
         {hit("313", "Song", "X", 313), hit("288", "Song", "X", 288)},
         "X",
         "Song",
         300,
         "288"},
        {"0 s hit is not tested", {hit("0", "Song", "X", 0)}, "X", "Song", 200, "0"},
        {"live refused", {hit("live", "Song (Live)", "X", 200)}, "X", "Song", 200, std::nullopt},
        {"remaster accepted", {hit("rem", "Song - Remastered 2011", "X", 200)}, "X", "Song", 200, "rem"},
        {"unknown word refused", {hit("ac", "Song (Acoustic)", "X", 200)}, "X", "Song", 200, std::nullopt},
        {"karaoke act refused", {hit("k", "Song", "The Karaoke Band", 200)}, "", "Song", 200, std::nullopt},
        {"other artist refused", {hit("o", "Song", "Y", 200)}, "X", "Song", 200, std::nullopt},
        {"featured credit part",
         {hit("f", "Song", "Nora Vale", 200)},
         "Silver Comets feat. Nora Vale",
         "Song",
         200,
         "f"},
        {"empty main key: title, length, words only",
         {hit("e", "Song", "Anyone", 200)},
         "!!!",
         "Song",
         200,
         "e"},
        {"missing featured still wins alone",
         {hit("m", "Song", "X", 200)},
         "X",
         "Song (feat. A & B)",
         200,
         "m"},
        {"fewer missing featured wins",
         {hit("none", "Song", "X", 200), hit("both", "Song", "X", 200, false, 0, {"A", "B"})},
         "X",
         "Song (feat. A & B)",
         200,
         "both"},
        {"same title beats a differing one",
         {hit("d", "Song - Demo", "X", 200), hit("s", "Song", "X", 200)},
         "X",
         "Song",
         200,
         "s"},
        {"nearer bucket wins",
         {hit("far", "Song", "X", 206), hit("near", "Song", "X", 201)},
         "X",
         "Song",
         200,
         "near"},
        {"explicit wins with the setting on",
         {hit("clean", "Song", "X", 200), hit("dirty", "Song", "X", 200, true)},
         "X",
         "Song",
         200,
         "dirty"},
        {"larger rank breaks a tie",
         {hit("a", "Song", "X", 200, false, 5), hit("b", "Song", "X", 200, false, 9)},
         "X",
         "Song",
         200,
         "b"},
        {"earlier wins a full tie",
         {hit("a", "Song", "X", 200, false, 9), hit("b", "Song", "X", 200, false, 9)},
         "X",
         "Song",
         200,
         "a"},
        {"years and fillers pass",
         {hit("y", "Song (2011 Remastered Version)", "X", 200)},
         "X",
         "Song",
         200,
         "y"},
        {"8 s short of 110 s", {hit("short", "Song", "X", 102)}, "X", "Song", 110, "short"},
        {"under 60 %", {hit("cut", "Song", "X", 8)}, "X", "Song", 16, std::nullopt},
    };
    // The row's label is printed on failure, as the ids alone would not say which rule broke.
    for (auto& c : cases)
        EXPECT_EQ(picked(c.hits, c.artist, c.title, c.duration), c.id) << c.what;

    // Both guards live to the end of the test: this one goes first and puts back true, then the
    // outer one puts back the value from before the test.
    ExplicitSetting off(false);
    // The explicit hit comes first, so the clean one can't win merely by being earlier.
    EXPECT_EQ(
        picked({hit("dirty", "Song", "X", 200, true), hit("clean", "Song", "X", 200)}, "X", "Song", 200),
        "clean");
}

TEST(ArtistNamesMatch, Table) {
    // artist_names_match is given names already turned into keys, but the credit as written,
    // because it has to find the separators itself.
    auto keys = [](std::vector<std::string> names) {
        for (auto& n : names)
            n = match_key(n);
        return names;
    };
    struct Case {
        std::vector<std::string> names;
        std::string credit;
        bool match;
    } cases[] = {
        {{"Nora Vale"}, "Silver Comets & Nora Vale", true},
        {{"Nora Vale"}, "Silver Comets and Nora Vale", true},
        {{"Nora Vale"}, "Silver Comets AND Nora Vale", false},
        {{"Harbors"}, "The Harbors", true},
        {{"The Harbors"}, "Harbors", true},
        {{"The"}, "The", false},
        {{"B"}, "A & B and C", false},
        {{"C"}, "A & B and C", true},
        {{"Silver"}, "Silver Comets", false},
        {{"A"}, "", false},
        {{}, "A", false},
        {{"Thelma"}, "Lma", true}, // a leading "the" goes on both sides, even inside a word
        {{"", "Lumen"}, "Lumen / Other", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artist_names_match(keys(c.names), c.credit), c.match) << c.credit;
    // The credit is cut once at "&" and once at "and", each time from the whole text: "A" and "B
    // and C", then "A & B" and "C". That is why "C" matches this credit in the table and "B",
    // which is in neither cut a part by itself, does not.
    EXPECT_EQ(credit_part_keys("A & B and C"), (std::vector<std::string>{"a", "bandc", "ab", "c"}));
    // With no separator both cuts give the whole name, so the list holds it twice; callers must
    // not take the keys as unique.
    EXPECT_EQ(credit_part_keys("Solo"), (std::vector<std::string>{"solo", "solo"}));
}

TEST(OrderArtistHits, PinsAndScores) {
    // Same exact name: 500 fans is no pin, the one with 2 000 000 sorts first.
    auto ordered =
        order_artist_hits("Lumen", {make_artist("1", "Lumen", 500), make_artist("2", "Lumen", 2'000'000)});
    // By score the second hit wins with 3.0 + log10(2e6+1) = 9.30 against 3.0 + log10(501) = 5.70,
    // so "1" in front would mean it had been pinned.
    EXPECT_EQ(ordered.front().id, "2");
    // A well-known exact first hit stays first though another scores higher.
    ordered =
        order_artist_hits("Lumen", {make_artist("1", "Lumen", 5000), make_artist("2", "Lumen", 2'000'000),
                                    make_artist("3", "Lumen Band", 9'000'000)});
    EXPECT_EQ(ordered.at(0).id, "1");
    EXPECT_EQ(ordered.at(1).id, "3"); // 2.5 + log10(9e6+1) = 9.45 beats 3.0 + log10(2e6+1) = 9.30
    // No match at all (-2) needs about 100 000 times the fans of an exact one (3.0) to pass it.
    ordered = order_artist_hits("Lumen",
                                {make_artist("1", "Other", 1'000'000'000), make_artist("2", "Lumen", 999)});
    // The scores are -2 + log10(1e9+1) = 7.0 for the stranger and 3.0 + log10(1000) = 6.0 for the
    // exact name.
    EXPECT_EQ(ordered.front().id, "1");
    ordered = order_artist_hits("Lumen", {make_artist("1", "Other", 9'000), make_artist("2", "Lumen", 999)});
    // With 9 000 fans the stranger gets only -2 + 3.95 = 1.95, so the exact name passes it with
    // 6.0.
    EXPECT_EQ(ordered.front().id, "2");
    EXPECT_TRUE(order_artist_hits("x", {}).empty());
}

TEST(FindCatalogArtist, CleansTheNameAndTakesAnExactHit) {
    FakeCatalog fake;
    // The wrong name comes first and has far more fans, so only the test for an exact name can
    // choose "7".
    fake.artists["/search/artist&q=Artist&limit=10"] =
        std::vector{make_artist("5", "Artist Two", 9e6), make_artist("7", "Artist", 10)};
    auto id = find_catalog_artist("  Artist - Topic - Topic ", fake.client());
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "7");
    // value() holding nullopt means the look-up worked and found nobody, which callers can tell
    // from a failed request.
    EXPECT_EQ(find_catalog_artist("LumenVEVO", fake.client()).value(), std::nullopt);
    EXPECT_EQ(find_catalog_artist("VEVO", fake.client()).value(), std::nullopt);
    EXPECT_EQ(find_catalog_artist("Vevo Fans", fake.client()).value(), std::nullopt);
    // Four look-ups give three requests: "VEVO" is empty once its ending is cut, so nothing is
    // sent. "Vevo Fans" goes out whole, as the word is cut only from the end.
    EXPECT_EQ(fake.log(),
              (std::vector<std::string>{"/search/artist&q=Artist&limit=10", "/search/artist&q=Lumen&limit=10",
                                        "/search/artist&q=Vevo Fans&limit=10"}));
    fake.artists["/search/artist&q=Down&limit=10"] =
        fail("Couldn't connect. Check your internet connection.");
    // A failed request comes back as an error with its text unchanged, not as "no such artist".
    auto down = find_catalog_artist("Down", fake.client());
    ASSERT_FALSE(down);
    EXPECT_EQ(down.error(), "Couldn't connect. Check your internet connection.");
}

TEST(DeezerSearchTrack, TwoQueries) {
    FakeCatalog fake;
    const std::string first = "/search/track&q=artist:\"A\" track:\"Song\"&limit=25";
    const std::string second = "/search/track&q=A Song&limit=25";
    // Only the second query has an answer. The first gets the fake's empty list, which is a
    // success without hits and so leads on to the second.
    fake.tracks[second] = std::vector{hit("dz:9", "Song (feat. B)", "A", 0)};
    auto found = deezer_search_track("A feat. B", "Song (feat. B)", 215, fake.client());
    ASSERT_TRUE(found);
    // The outer check is for a request that worked, the inner one for a hit that was accepted.
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->id, "dz:9");
    EXPECT_EQ((*found)->duration, 215u); // a chosen hit of 0 s takes the wanted length
    EXPECT_EQ(fake.log(), (std::vector<std::string>{first, second}));

    // Double quotes leave the first query only.
    FakeCatalog quoted;
    // Neither query has an answer here, so both are sent and can be compared. In the first, a
    // quote from the name would end the quoted field early.
    deezer_search_track("The \"A\"", "\"Hi\"", 0, quoted.client());
    EXPECT_EQ(quoted.log(),
              (std::vector<std::string>{"/search/track&q=artist:\"The A\" track:\"Hi\"&limit=25",
                                        "/search/track&q=The \"A\" \"Hi\"&limit=25"}));

    // A failed first request sends no second one.
    FakeCatalog broken;
    broken.tracks[first] = fail("Deezer error: x");
    auto failed = deezer_search_track("A", "Song", 0, broken.client());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Deezer error: x");
    EXPECT_EQ(broken.log().size(), 1u);
}
