// The library lists' filter and sort.
#include <gtest/gtest.h>

#include "library/library_view.h"

namespace vorna {
namespace {

// Runs the list filter and sort on small hand-made lists and compares the ids that come back, so
// one comparison checks both which songs pass and their order. Most cases go through run(), which
// wraps the songs in a new shared list. The cases about reuse call the filter or the cache
// directly, because there the returned pointer itself is the result under test.
Track song(std::string id, std::string title, std::string artist = "Artist", std::optional<std::string> album = {},
           uint32_t duration = 100) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.name = std::move(artist);
    // The album id is made from the title, so "Loud" becomes "al:Loud". The genre test keys its
    // map by these ids.
    if (album)
        t.album = AlbumRef{"al:" + *album, *album};
    t.duration = duration;
    return t;
}

std::vector<std::string> ids(const std::vector<Track>& list) {
    std::vector<std::string> out;
    for (const Track& t : list)
        out.push_back(t.id);
    return out;
}

// Copies the songs into a new shared list on each call, so whether the filter returned its input
// or a copy cannot be seen through this helper.
std::vector<std::string> run(const std::vector<Track>& songs, LibraryView view, const AddedTimes* added = nullptr,
                             const AlbumGenres& genres = {}) {
    auto shared = std::make_shared<const std::vector<Track>>(songs);
    return ids(*filter_sort_library(shared, view, added, genres));
}

TEST(LibraryView, NothingToDoReturnsThePagesOwnList) {
    auto list = std::make_shared<const std::vector<Track>>(std::vector<Track>{song("1", "B"), song("2", "A")});
    // Comparing shared pointers compares addresses: an empty or blank query without a sort must
    // hand back the same list, not an equal copy.
    for (const char* query : {"", "   "}) {
        LibraryView view;
        view.query = query;
        EXPECT_EQ(filter_sort_library(list, view, nullptr, {}), list) << '"' << query << '"';
    }
    // Punctuation alone yields no search words, so both songs pass, but the title sort still
    // requires a new list. "A" comes before "B", which gives 2, 1.
    LibraryView punct;
    punct.query = "!!!";
    punct.sort = PlaylistSort::Title;
    auto sorted = filter_sort_library(list, punct, nullptr, {});
    EXPECT_NE(sorted, list);
    EXPECT_EQ(ids(*sorted), (std::vector<std::string>{"2", "1"})); // sorted, nothing filtered
}

TEST(LibraryView, OneEditTolerance) {
    // With one song in the list, the result size is 1 when the query matches and 0 when it does
    // not. A swap of neighbouring letters counts as two edits, so it is refused.
    const std::vector<Track> songs = {song("1", "Lanterns")};
    struct Case {
        const char* query;
        bool found;
    } cases[] = {
        {"lantrns", true},   // one letter missing
        {"lanterms", true},  // one letter changed
        {"lante", true},     // occurs in the text
        {"lanternss", true}, // one letter more
        {"lnaterns", false}, // two letters swapped
        {"ltrns", false},    // three letters missing
        {"LANTERNS", true},
    };
    for (const Case& c : cases) {
        LibraryView view;
        view.query = c.query;
        EXPECT_EQ(run(songs, view).size(), c.found ? 1u : 0u) << c.query;
    }
    // In UTF-8 é takes two bytes and e takes one, so a comparison by bytes would count two edits.
    // The expected match means that characters are counted.
    EXPECT_TRUE(within_one_edit("café", "cafe"));
    EXPECT_TRUE(within_one_edit("ab", "ab"));
    EXPECT_FALSE(within_one_edit("abcd", "ab"));
}

TEST(LibraryView, ShortWordsMustOccurAndEveryWordMustMatch) {
    const std::vector<Track> songs = {song("1", "Rock Song"), song("2", "Lanterns Lives"),
                                      song("3", "Lanterns", "Life"), song("4", "Cafe", "X", "Café Album")};
    LibraryView view;
    // "rick" is one letter away from "Rock", yet a word this short gets no tolerance and has to
    // occur as typed.
    view.query = "rick";
    EXPECT_TRUE(run(songs, view).empty());
    // Song 3 has "Lanterns" and the artist "Life", one letter from "live". It stays out because
    // the short word must occur, while "Lives" in song 2 contains it.
    view.query = "lanterns live";
    EXPECT_EQ(run(songs, view), (std::vector<std::string>{"2"}));
    // Song 4 matches through its album title; its own title is spelt without the accent.
    view.query = "café";
    EXPECT_EQ(run(songs, view), (std::vector<std::string>{"4"}));
    view.query = "album x"; // album title and artist line are searched
    EXPECT_EQ(run(songs, view), (std::vector<std::string>{"4"}));
}

TEST(LibraryView, FeaturedArtistsAreSearched) {
    // The searched name appears in the featured list alone, so neither the title nor the main
    // artist can cause the match.
    Track t = song("1", "Duet", "Main");
    t.featured.push_back(ArtistRef{"", "Guest Star", std::nullopt});
    LibraryView view;
    view.query = "guest";
    EXPECT_EQ(run({t}, view).size(), 1u);
}

TEST(LibraryView, GenreMatchesExactly) {
    // Genres are looked up by album id. Song 1 passes with "Rock" as one of two genres, song 2
    // fails on the small r, and song 3 has no album to look up.
    const std::vector<Track> songs = {song("1", "a", "x", "Loud"), song("2", "b", "x", "Soft"), song("3", "c")};
    const AlbumGenres genres = {{"al:Loud", {"Rock", "Metal"}}, {"al:Soft", {"rock"}}};
    LibraryView view;
    view.genre = "Rock";
    EXPECT_EQ(run(songs, view, nullptr, genres), (std::vector<std::string>{"1"}));
}

TEST(LibraryView, SortOrders) {
    // The songs contain ties on purpose. Songs 3 and 4 have equal titles once case is ignored and
    // keep their list order. Songs 2 and 4 both last 100 and also keep it, although by title 4
    // would come first.
    const std::vector<Track> songs = {
        song("1", "Zed", "b", "Beta", 300),  song("2", "Éclair", "A", std::nullopt, 100),
        song("3", "alpha", "b", "alpha", 200), song("4", "Alpha", "a", "Beta", 100),
    };
    struct Case {
        PlaylistSort sort;
        std::vector<std::string> want;
    } cases[] = {
        {PlaylistSort::Custom, {"1", "2", "3", "4"}},
        {PlaylistSort::Title, {"3", "4", "1", "2"}},  // É sorts after Z (bytes of the lower case)
        {PlaylistSort::Artist, {"4", "2", "3", "1"}}, // a: alpha, éclair; b: alpha, zed
        {PlaylistSort::Album, {"2", "3", "4", "1"}},  // no album first, then alpha, beta (title)
        {PlaylistSort::Duration, {"2", "4", "3", "1"}},
    };
    for (const Case& c : cases) {
        LibraryView view;
        view.sort = c.sort;
        // The letter a occurs in all four songs, in song 1 just through the album "Beta", so the
        // filter runs and drops nothing.
        view.query = c.sort == PlaylistSort::Custom ? "a" : ""; // Custom alone would not copy
        EXPECT_EQ(run(songs, view), c.want) << int(c.sort);
    }
}

TEST(LibraryView, RecentlyAddedNewestFirstMissingLast) {
    const std::vector<Track> songs = {song("1", "a"), song("2", "b"), song("3", "c"), song("4", "d")};
    // Song 3 has the highest time, 90. Songs 2 and 4 tie at 50 and keep their list order, and song
    // 1 has no entry and goes last.
    const AddedTimes added = {{"2", 50}, {"3", 90}, {"4", 50}};
    LibraryView view;
    view.sort = PlaylistSort::RecentlyAdded;
    EXPECT_EQ(run(songs, view, &added), (std::vector<std::string>{"3", "2", "4", "1"}));
    // With an empty map or a null pointer no song has a time, so the list order must survive.
    const AddedTimes empty;
    EXPECT_EQ(run(songs, view, &empty), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(run(songs, view, nullptr), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(LibraryView, MatchIterWalksThePassingSongs) {
    const std::vector<Track> songs = {song("1", "love me"), song("2", "hate"), song("3", "lovely")};
    // The words are prepared once, outside the loop, and match whatever the case of the query.
    const auto words = library_query_words("LOVE");
    LibraryView view;
    size_t pos = 0;
    std::vector<std::string> got;
    // The call moves pos past the song it returns, so the caller just repeats it until null marks
    // the end. The view's own query stays empty here; the words come in separately.
    while (const Track* t = library_match_iter(songs, pos, words, view, {}))
        got.push_back(t->id);
    EXPECT_EQ(got, (std::vector<std::string>{"1", "3"}));
}

TEST(LibraryView, CacheReusesTheLastResultUntilAnInputChanges) {
    auto list = std::make_shared<const std::vector<Track>>(std::vector<Track>{song("1", "b"), song("2", "a")});
    LibraryViewCache cache;
    LibraryView view;
    view.sort = PlaylistSort::Title;
    const AlbumGenres genres;
    // first and second stay held to the end of the test, so a new result cannot land on a freed
    // address and look like the old one.
    auto first = cache.get(list, view, nullptr, genres);
    EXPECT_EQ(cache.get(list, view, nullptr, genres), first);
    view.query = "b";
    auto second = cache.get(list, view, nullptr, genres);
    EXPECT_NE(second, first);
    EXPECT_EQ(ids(*second), (std::vector<std::string>{"1"}));
    // The copy holds the same songs at another address. The cache must compute again, so it goes
    // by the identity of the list and not by its contents.
    auto other = std::make_shared<const std::vector<Track>>(*list);
    EXPECT_NE(cache.get(other, view, nullptr, genres), second);
}

} // namespace
} // namespace vorna
