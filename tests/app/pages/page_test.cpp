// Pages: equality, text forms, cache keys and the pages of recent visits.
#include <gtest/gtest.h>

#include <set>

#include "app/pages/page.h"

namespace vorna {
namespace {

using K = Page::Kind;

// A key is the kind's word, a colon and the payload byte for byte: the spaces in " a " stay, and
// an artist given by name gets another key than the same artist given by id.
TEST(Page, CacheKeysOfEveryKind) {
    struct Row {
        Page page;
        // Only charts put the genre into the key, so 132 gives "charts:132". The loop below passes
        // 5 to kinds without a key and still expects none.
        uint32_t genre;
        std::optional<std::string> key;
    };
    // A song has a key only when nothing but digits follows "dz:" or "dz:dz:". The digits are kept
    // as written, so "dz:0042" does not shrink to 42, and a sign, a letter or a missing number
    // gives no key.
    const std::vector<Row> rows = {
        {Page(K::Home), 0, "home"},
        {Page(K::Charts), 132, "charts:132"},
        {Page(K::Charts), 0, "charts:0"},
        {Page::search("Daft Punk"), 0, "search:Daft Punk"},
        {Page::search(" a "), 0, "search: a "},
        {Page::playlist("908622995"), 0, "playlist:908622995"},
        {Page::album("302127"), 0, "album:302127"},
        {Page::artist("27"), 0, "artist:27"},
        {Page::artist("Daft Punk"), 0, "artist:Daft Punk"},
        {Page::mix("27"), 0, "mix:27"},
        {Page::public_playlist("AbCdE12345"), 0, "public:AbCdE12345"},
        {Page::user("mirae"), 0, "user:mirae"},
        {Page::song("dz:0042"), 0, "song:dz:0042"},
        {Page::song("dz:dz:7"), 0, "song:dz:dz:7"},
        {Page::song("dz:"), 0, std::nullopt},
        {Page::song("dz:12a"), 0, std::nullopt},
        {Page::song("dz:+7"), 0, std::nullopt},
        {Page::song("dz:dz:"), 0, std::nullopt},
        {Page::song("local:/music/a.mp3"), 0, std::nullopt},
        {Page::song("imp:abc"), 0, std::nullopt},
        {Page::song("7"), 0, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(page_cache_key(row.page, row.genre), row.key) << page_debug_text(row.page);

    for (const K kind : {K::Liked, K::LikedAlbums, K::LikedPlaylists, K::FollowedArtists, K::Recent, K::Queue,
                         K::LocalFiles, K::Settings, K::Profile, K::Lyrics, K::Diagnostics})
        EXPECT_EQ(page_cache_key(Page(kind), 5), std::nullopt) << page_kind_name(kind);
    // A local playlist's page holds just a position in the library's list, and it gets no cache
    // key.
    EXPECT_EQ(page_cache_key(Page::local(3), 0), std::nullopt);
}

TEST(Page, EqualityComparesPayloadsExactly) {
    EXPECT_EQ(Page(K::Charts), Page(K::Charts));
    EXPECT_NE(Page::search("abba"), Page::search("ABBA"));
    // Equality and keys must agree on letter case; otherwise two different searches would share
    // one cached result.
    EXPECT_NE(page_cache_key(Page::search("abba"), 0), page_cache_key(Page::search("ABBA"), 0));
    EXPECT_NE(Page::search("a"), Page::search("a "));
    EXPECT_NE(Page::artist("Daft Punk"), Page::artist("27"));
    EXPECT_NE(Page::album("1"), Page::playlist("1"));
    EXPECT_EQ(Page::local(2), Page::local(2));
    EXPECT_NE(Page::local(2), Page::local(3));
    // A payload left in a kind without one is no part of it.
    Page odd(K::Home);
    // Writes the field directly, since the kind alone decides whether the text counts in a
    // comparison.
    odd.text = "x";
    EXPECT_EQ(odd, Page(K::Home));
}

TEST(Page, DebugTextsAreDistinctForAwkwardTexts) {
    EXPECT_EQ(page_debug_text(Page(K::Home)), "Home");
    EXPECT_EQ(page_debug_text(Page::local(2)), "Local(2)");
    EXPECT_EQ(page_debug_text(Page::search("a \"b\"")), R"(Search("a \"b\""))");
    EXPECT_EQ(page_debug_text(Page::search("back\\slash")), R"(Search("back\\slash"))");
    EXPECT_EQ(page_debug_text(Page::search("line\r\nnext\t")), R"(Search("line\r\nnext\t"))");
    EXPECT_EQ(page_debug_text(Page::search(std::string("nul\0x\x01", 6))), R"(Search("nul\0x\u{1}"))");

    // Texts that an unescaped form would confuse, and one page of each kind.
    const std::vector<Page> pages = {
        Page::search("a\")"), Page::search("a"), Page::search("a\\\")"), Page::search("\n"),
        Page::search("\\n"), Page::search(std::string(1, '\0')), Page::search("\\0"), Page::search("\x01"),
        Page::search("\\u{1}"), Page::artist("a"), Page::album("a"), Page::search(""), Page(K::Search),
        Page::local(0), Page(K::Home), Page::search(std::string(1 << 20, '"')),
    };
    // The set merges equal texts, so the sixteen pages must leave fifteen. The last page holds
    // 1,048,576 quotes, each of which needs an escape, so a very long text is covered too.
    std::set<std::string> texts;
    for (const Page& p : pages)
        texts.insert(page_debug_text(p));
    // Page(K::Search) and Page::search("") are the same page.
    EXPECT_EQ(texts.size(), pages.size() - 1);
    // "?" is the name that no real kind may have, so a kind added without a name fails here.
    for (size_t k = 0; k < Page::kind_count; ++k)
        EXPECT_NE(page_kind_name(static_cast<K>(k)), "?");
}

// A visit to one of the user's own playlists keeps its name, while the page needs a position. The
// name is looked up in the list given, letter case included, and a name not found opens no page.
TEST(Page, VisitsOpenTheirPages) {
    std::vector<LocalPlaylist> playlists(3);
    playlists[0].name = "Road";
    playlists[1].name = "Gym";
    playlists[2].name = "Gym";
    EXPECT_EQ(page_for_visit(Place::album("302127"), playlists), Page::album("302127"));
    EXPECT_EQ(page_for_visit(Place::artist("27"), playlists), Page::artist("27"));
    EXPECT_EQ(page_for_visit(Place::playlist("9"), playlists), Page::playlist("9"));
    EXPECT_EQ(page_for_visit(Place::mix("27"), playlists), Page::mix("27"));
    EXPECT_EQ(page_for_visit(Place::liked(), playlists), Page(K::Liked));
    EXPECT_EQ(page_for_visit(Place::yours("Gym"), playlists), Page::local(1)); // the first of two
    EXPECT_EQ(page_for_visit(Place::yours("gym"), playlists), std::nullopt);   // renamed or other case
    EXPECT_EQ(page_for_visit(Place::yours("Deleted"), playlists), std::nullopt);
}

// This reading is not the cache key's rule: "dz:+7" is number 7 but has no key, while "dz:dz:7"
// has a key but no number. One plus sign is accepted, and a value one above the 64-bit maximum
// gives none instead of wrapping round.
TEST(Page, CatalogNumbers) {
    EXPECT_EQ(song_catalog_number("dz:0042"), 42u);
    EXPECT_EQ(song_catalog_number("dz:+7"), 7u);
    EXPECT_EQ(song_catalog_number("dz:18446744073709551615"), UINT64_MAX);
    for (const char* id : {"dz:18446744073709551616", "dz:", "dz:+", "dz:-5", "dz:5a", "dz:dz:7", "dz: 5",
                           "local:5", "5", "dz:++5", "DZ:5"})
        EXPECT_EQ(song_catalog_number(id), std::nullopt) << id;
}

} // namespace
} // namespace vorna
