// Every page on the headless App, each in a state that shows its icon labels: no text drawn in a text
// font holds an icon code point beside other characters. The text fonts have no icon glyphs, so such
// an icon shows as "?"; icons are drawn on their own, from the icon font.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/unicode.h"
#include "home_pages_harness.h"
#include "themes/look.h"

namespace vorna {
namespace {

using K = Page::Kind;

bool icon_family(std::string_view family) {
    return family == family_icon_regular || family == family_icon_fill || family == family_phosphor_fill;
}

// The texts in a text font that hold an icon and anything else.
std::vector<std::string> icons_beside_text(const std::vector<gui::Shape>& shapes) {
    std::vector<std::string> out;
    for (const gui::Shape& s : shapes) {
        if (s.kind != gui::ShapeKind::Text || icon_family(s.family))
            continue;
        size_t pos = 0, chars = 0;
        bool icon = false;
        while (pos < s.text.size()) {
            const char32_t c = next_char(s.text, pos);
            icon = icon || (c >= 0xE000 && c <= 0xF8FF);
            ++chars;
        }
        if (icon && chars > 1)
            out.push_back(fmt::format("\"{}\" in {} {}", s.text, s.family, s.size));
    }
    return out;
}

class PagesIcons : public test::TallRouterHarness {
protected:
    PagesIcons() {
        // The own playlist's sharing row is drawn only with an accounts server; nothing answers here.
        env.set("VORNA_DEBUG_ACCOUNTS", "https://127.0.0.1:9");
        loaders.charts = [](uint32_t) -> PageOutcome { return data_of(PageData::Songs{songs("Chart ", 3)}); };
    }
};

TEST_F(PagesIcons, NoPageDrawsAnIconInsideATextFontsLabel) {
    Saved saved;
    saved.liked = songs("Liked ", 2);
    LocalPlaylist shared;
    shared.name = "Shared mix";
    shared.tracks = songs("Mix ", 2);
    shared.public_id = "Ab3dE5gH9k"; // public: the badge with the globe
    LocalPlaylist plain;
    plain.name = "Road trip";
    plain.tracks = songs("Road ", 2);
    saved.playlists = {shared, plain};
    saved.visits = {visit(Place::album("302127"), "Discovery")};
    stored_library(saved);
    start_tall();
    // A theme with notes: the settings list them under a header with the warning icon.
    for (Theme& t : app->themes)
        if (t.name == app->saved.settings.theme || app->saved.settings.theme.empty())
            t.problems = {"Line 3: the color \"mian\" is not known"};

    const std::vector<Page> pages = {
        Page(K::Home),
        Page(K::Charts),
        Page::search("daft punk"),
        Page(K::Liked),
        Page(K::LikedAlbums),
        Page(K::LikedPlaylists),
        Page(K::FollowedArtists),
        Page(K::Recent),
        Page(K::Queue),
        Page::playlist("908622995"),
        Page::album("302127"),
        Page::artist("27"),
        Page::local(0),
        Page::local(1),
        Page(K::LocalFiles),
        Page(K::Settings),
        Page::mix("27"),
        Page::song("dz:3135556"),
        Page(K::Profile),
        Page(K::Lyrics),
        Page(K::Diagnostics),
        Page::public_playlist("Ab3dE5gH9k"),
        Page::user("ana"),
    };
    // Labels that lead with an icon, by the page that shows them.
    const std::map<std::string, std::string> shows = {{"Charts", "All genres"},
                                                      {"Diagnostics", "Copy report"},
                                                      {"Local(0)", "Public"},
                                                      {"Settings", "Theme notes"}};
    for (const Page& page : pages) {
        const std::string name = page_debug_text(page);
        SCOPED_TRACE(name);
        open(page);
        finish_all();
        const std::vector<gui::Shape>& shapes = ctx().shapes().shapes();
        for (const std::string& bad : icons_beside_text(shapes))
            ADD_FAILURE() << bad;
        if (auto it = shows.find(name); it != shows.end()) {
            EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(),
                                    [&](const gui::Shape& s) {
                                        return s.kind == gui::ShapeKind::Text &&
                                               s.text.find(it->second) != std::string::npos;
                                    }))
                << "\"" << it->second << "\" is not on the page";
        }
    }
}

} // namespace
} // namespace vorna
