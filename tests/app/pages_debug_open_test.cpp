// "page:" and a page's debug text, as a start-up switch names the page to open.
#include <gtest/gtest.h>

#include "app/start/switches.h"
#include "router_harness.h"
#include "app/pages/debug_open.h"

namespace vorna {
namespace {

using K = Page::Kind;

TEST(PagesDebugOpen, EveryPageRoundTripsAndNothingElseIsAccepted) {
    // The search text holds quotes, a newline, a tab, a backslash and a control byte, so it comes
    // back equal only if writer and reader agree on escaping. Index 0 and the empty user id are
    // the small edges.
    const std::vector<Page> pages = {
        Page(K::Home), Page(K::Liked), Page(K::Queue), Page::local(0), Page::local(12), Page::album("302127"),
        Page::search("a \"b\"\n\t\\ \x01 c"), Page::song("dz:42"), Page::user(""), Page(K::Diagnostics),
    };
    for (const Page& p : pages) {
        const auto back = pages::page_from_debug_text(page_debug_text(p));
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(back) << page_debug_text(p);
        EXPECT_EQ(*back, p);
    }
    for (const char* bad : {"", "home", "Local", "Local()", "Local(-1)", "Local(1)x", "Album(302127)", "Album(\"3\"",
                            "Album(\"a\\q\")", "Search(\"\\u{41}\")", "Liked(\"x\")", "Nowhere"})
        EXPECT_FALSE(pages::page_from_debug_text(bad)) << bad;
}

class PagesDebugOpenApp : public test::RouterHarness {};

TEST_F(PagesDebugOpenApp, TheSwitchOpensThePage) {
    Saved saved;
    LocalPlaylist list;
    list.name = "Road trip";
    // Two lists, because indexes count from zero and Local(1) needs a second one.
    saved.playlists = {list, list};
    stored_library(saved);
    env.set("VORNA_DEBUG_OPEN", "page:Local(1)");
    start_router();
    EXPECT_EQ(app->page, Page::local(1));
    EXPECT_EQ(read_start_switch(std::string("page:Album(\"7\")"), std::nullopt).page_debug,
              std::optional<std::string>("Album(\"7\")"));
}

} // namespace
} // namespace vorna
