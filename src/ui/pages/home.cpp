/*
 * Builds the home page in two parts: one from what is saved on this computer, the other from a
 * feed that may not have arrived yet. The local part and the genre chips are drawn first, so they
 * are there while the feed is missing. home_has_library decides between the personal sections and
 * the welcome banner. Card grids report what happened as an outcome, and act_on_cards turns that
 * into navigation, prefetching or playback.
 */
#include "ui/pages/home.h"

#include <algorithm>
#include <ctime>

#include "app/app.h"
#include "base/tr.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/charts.h"
#include "ui/pages/router.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/scaffold.h"

namespace vorna::pages {

int local_hour(uint64_t unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm parts{};
    // If the time can't be converted, noon is assumed and the greeting becomes "Good afternoon".
    if (!localtime_r(&t, &parts))
        return 12;
    return parts.tm_hour;
}

// Hours 18 to 23 and 0 to 4 fall through to the evening. The result is the English text, which
// greeting_text passes through tr.
std::string_view greeting_for_hour(int hour) {
    if (hour >= 5 && hour <= 11)
        return "Good morning";
    if (hour >= 12 && hour <= 17)
        return "Good afternoon";
    return "Good evening";
}

std::string greeting_text(int hour, std::string_view profile_name) {
    std::string text(tr(greeting_for_hour(hour)));
    if (!profile_name.empty()) {
        text += ", ";
        text += profile_name;
    }
    return text;
}

// Any one of the three is enough. Visits and played albums don't count by themselves, so a user
// who has only those still gets the welcome banner.
bool home_has_library(const Saved& saved) {
    return !saved.played_artists.empty() || !saved.liked.empty() || !saved.playlists.empty();
}

// Mixes artists in among the albums. With plenty of both it begins A1 A2 A3 R1 A4 A5 R2, where A
// is an album and R an artist. When one list runs out the other carries on alone, and when both
// are used up the loop ends early.
std::vector<Visit> jump_back_in(const std::vector<Visit>& albums, const std::vector<Visit>& artists) {
    std::vector<Visit> out;
    size_t a = 0, r = 0;
    while (out.size() < 12) {
        // Decided from the size before this turn's album is added, so the artist follows that
        // album instead of replacing it.
        const bool artist_pass = out.size() % 3 == 2 && r < artists.size();
        const bool had_album = a < albums.size();
        if (had_album)
            out.push_back(albums[a++]);
        if (artist_pass) {
            out.push_back(artists[r++]);
        } else if (!had_album) {
            if (r >= artists.size())
                break;
            out.push_back(artists[r++]);
        }
    }
    return out;
}

// Returns the index of the first item on each line. Widths 50, 60 and 40 with a gap of 8 in 120
// points give {0, 2}: 50 + 8 + 60 = 118 fits, 118 + 8 + 40 = 166 doesn't. An item wider than the
// line still gets placed, and no items give no lines.
std::vector<size_t> wrap_lines(const std::vector<float>& widths, float width, float gap) {
    std::vector<size_t> starts;
    float x = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (starts.empty() || (x > 0 && x + gap + widths[i] > width)) {
            starts.push_back(i);
            x = widths[i];
        } else {
            x += gap + widths[i];
        }
    }
    return starts;
}

// draw gets the item's index in the whole list, not in its line, and should draw it as wide as
// widths says, because the line breaks are settled beforehand.
void wrapped_row(gui::Ui& ui, const std::vector<float>& widths, float height, float gap,
                 const std::function<void(gui::Ui&, size_t)>& draw) {
    const std::vector<size_t> starts = wrap_lines(widths, ui.available_width(), gap);
    const ImVec2 spacing = ui.item_spacing();
    // The vertical spacing becomes the gap between the lines for the length of the loop; the
    // caller's spacing is put back at the end.
    ui.set_item_spacing_y(gap);
    for (size_t line = 0; line < starts.size(); ++line) {
        const size_t end = line + 1 < starts.size() ? starts[line + 1] : widths.size();
        ui.row(height, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            row.set_item_spacing(ImVec2(gap, gap));
            for (size_t i = starts[line]; i < end; ++i)
                draw(row, i);
        });
    }
    ui.set_item_spacing(spacing);
}

float chip_width(gui::Ui& ui, std::string_view label) {
    // Measures the translated label, so the line breaks suit the language in use.
    return gui::text_size(ui.ctx(), tr(label), font(family_medium, 12.5f)).x + 26;
}

void genre_chip_row(App& app, gui::Ui& ui) {
    std::vector<float> widths;
    for (size_t i = 0; i < home_genre_chips; ++i)
        widths.push_back(chip_width(ui, chart_genres[i].name));
    std::optional<uint32_t> picked;
    wrapped_row(ui, widths, 30, 8, [&](gui::Ui& row, size_t i) {
        if (chip(row, chart_genres[i].name, false).clicked)
            picked = chart_genres[i].number;
    });
    // Navigation waits until the whole row has been drawn. The genre is set first, so that it is
    // in place when the charts page is opened.
    if (picked) {
        app.chart_genre = *picked;
        app.navigate(Page(Page::Kind::Charts), ui.ctx());
    }
}

void act_on_cards(App& app, const CardGridOutcome& outcome, gui::Ctx& ctx) {
    CardGridActions actions;
    actions.prefetch_page = [&](Page p) { app.prefetch_page(std::move(p), ctx); };
    actions.navigate = [&](Page p) { app.navigate(std::move(p), ctx); };
    actions.open_and_play = [&](Page p) { app.open_and_play(std::move(p), ctx); };
    carry_out(outcome, actions, app.saved.playlists);
}

namespace {

void label(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, color, std::max(ui.available_width(), 1.0f));
    const ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

// The first-run banner that invites a search. Its two texts are the same in every language.
void welcome_banner(gui::Ui& ui) {
    const LookColors& c = look().colors;
    const gui::Response r = ui.allocate(ImVec2(ui.available_width(), 150), gui::SenseHover, ui.make_id("welcome"));
    const ImRect b = r.rect;
    gui::Painter p = ui.painter();
    p.rect_filled(b, look().radius_lg, Color::rgb(28, 20, 52));
    gradient_rect(ui, ImRect(b.Min.x + 1, b.Min.y + 1, b.Max.x - 1, b.Max.y - 1), c.button.scaled(0.3f),
                  Color{0, 0, 0, 0});
    const FontId vinyl = font(family_proportional, 96);
    const ImVec2 vs = gui::text_size(ui.ctx(), icon(0xECAC), vinyl);
    // icon_text centres the glyph on the given point, so half its width is subtracted to leave its
    // right edge 40 points from the banner's.
    p.icon_text(ImVec2(b.Max.x - 40 - vs.x / 2, b.GetCenter().y), icon(0xECAC), vinyl, c.button_active.scaled(0.25f));
    const float text_width = std::max(b.GetWidth() - 56, 1.0f);
    p.text(ImVec2(b.Min.x + 28, b.Min.y + 30),
           gui::layout_elided(ui.ctx(), "Any song. Any artist.", font(family_bold, 28), Color::rgb(245, 245, 250),
                              text_width));
    p.text(ImVec2(b.Min.x + 28, b.Min.y + 72),
           gui::layout_elided(ui.ctx(),
                              "Search anything and press play: full songs, with autoplay when your queue runs out.",
                              font(family_proportional, 14), Color::rgb(205, 205, 218), text_width));
}

} // namespace

} // namespace vorna::pages

namespace vorna {

void App::home_page(gui::Ui& ui) {
    using namespace pages;
    gui::Ctx& ctx = ui.ctx();
    if (home_has_library(saved)) {
        ui.add_space(12);
        label(ui, greeting_text(local_hour(unix_now()), saved.profile.name), font(family_bold, 28), look().colors.text);
        ui.add_space(12);
        home_tiles(ui);
        orbit_mixes(ui);
        const std::vector<Visit> jump = jump_back_in(saved.played_albums, saved.played_artists);
        if (!jump.empty()) {
            section_heading(ui, "Jump back in");
            act_on_cards(*this, place_card_grid(ui, jump, saved.playlists, saved.played_artists), ctx);
        }
        if (!saved.visits.empty()) {
            section_heading(ui, "Recents");
            // A view of at most the first 12 visits, not a copy. The grid has finished reading it
            // by the time act_on_cards may navigate.
            const std::span<const Visit> recents(saved.visits.data(), std::min<size_t>(12, saved.visits.size()));
            act_on_cards(*this, place_card_grid(ui, recents, saved.playlists, saved.played_artists), ctx);
        }
        ui.add_space(8);
        section_heading(ui, "Discover");
    } else {
        ui.add_space(8);
        welcome_banner(ui);
    }
    ui.add_space(14);
    genre_chip_row(*this, ui);

    const PageDataBox data = page_data_step(*this, ui);
    const PageData::Home* feed = data ? data->get<PageData::Home>() : nullptr;
    // Without a feed the page ends here for this frame, with the local sections and chips already
    // drawn.
    if (!feed)
        return;
    for (size_t i = 0; i < feed->shelves.size(); ++i)
        artist_sections(ui, "home_for_you_" + std::to_string(i), feed->shelves[i]);
    if (section_heading(ui, "Top songs right now", "See all")) {
        // Replaces a genre left over from an earlier chip click before the charts open.
        chart_genre = 0;
        navigate(Page(Page::Kind::Charts), ctx);
    }
    song_list(ui, "home_top", feed->tracks, false, 0);
    // Shelves take the place of the three popular sections below, which are drawn only for a feed
    // that has none.
    if (!feed->shelves.empty())
        return;
    if (!feed->albums.empty()) {
        section_heading(ui, "Popular albums");
        act_on_cards(*this, album_card_grid(ui, feed->albums, 2), ctx);
    }
    if (!feed->artists.empty()) {
        section_heading(ui, "Popular artists");
        act_on_cards(*this, artist_card_grid(ui, feed->artists, true, artist_redirects), ctx);
    }
    if (!feed->playlists.empty()) {
        section_heading(ui, "Popular playlists");
        act_on_cards(*this, playlist_card_grid(ui, feed->playlists, true), ctx);
    }
}

void App::artist_sections(gui::Ui& ui, std::string_view id, const HomeShelf& section) {
    if (const auto* songs = std::get_if<HomeShelf::Songs>(&section.shelf)) {
        section_heading(ui, tr_fill("Songs like {}", songs->seed_label));
        if (songs->songs.size() <= 10) {
            song_list(ui, id, songs->songs, false, 0);
        } else {
            // song_list is given a whole vector, so a longer shelf is cut by copying its first ten
            // songs; one of ten or fewer is passed on as it is.
            const std::vector<Track> first(songs->songs.begin(), songs->songs.begin() + 10);
            song_list(ui, id, first, false, 0);
        }
        return;
    }
    // std::get throws if the shelf holds anything but artists, so a further kind of shelf needs
    // its own branch above this line.
    const auto& artists = std::get<HomeShelf::Artists>(section.shelf);
    section_heading(ui, tr_fill("Listeners of {} also listen to", artists.seed_label));
    pages::act_on_cards(*this, artist_card_grid(ui, artists.artists, true, artist_redirects), ui.ctx());
}

} // namespace vorna
