/*
 * Draws an artist's page from data that has already arrived, section by section from top to
 * bottom. artist_page fixes the order and leaves out sections that have nothing to show, while the
 * smaller functions draw one card, button or text each and form the lines those show. State that
 * outlives a frame is held elsewhere: followed artists and visits in app.saved, the open namesake
 * section in the gui memory. A click is reported by the widget in the frame that draws it and is
 * answered in that same frame.
 */
#include "ui/pages/artist.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "library/changes.h"
#include "ui/parts/helpers.h"
#include "ui/pages/catalogue_lists.h"
#include "ui/pages/collection_header.h"
#include "ui/pages/hero.h"
#include "ui/pages/home.h"
#include "ui/pages/song_list.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

// Replaces just the first "{}", so "{} Radio" with "Nova" gives "Nova Radio". A pattern without
// the mark comes back unchanged, and a "{}" inside the value is not filled again.
std::string fill(std::string_view pattern, std::string_view value) {
    std::string out(pattern);
    if (const size_t at = out.find("{}"); at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

// Paints at a fixed point and reserves no space, so it suits text laid over an area that is
// already allocated. text_block is the counterpart for text in the normal flow.
void paint_line(gui::Ui& ui, ImVec2 at, std::string_view text, const FontId& f, Color color, float width) {
    ui.painter().text(at, ellipsis_text(ui, text, f, color, width));
}

// The text is laid out before space is reserved because the reserved size is that of the shortened
// text; what follows is then placed after it.
void text_block(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    gui::Galley g = ellipsis_text(ui, text, f, color, ui.available_width());
    const ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

// The whole card is one allocated, focusable click area. Everything after the allocation is only
// painted over it, so the cover and the lines take no clicks of their own.
void latest_release_card(App& app, gui::Ui& ui, const AlbumInfo& release) {
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    const float width = std::min(ui.available_width(), 560.0f);
    gui::Response r = ui.allocate(ImVec2(width, 104), gui::SenseClick | gui::SenseFocus, ui.make_id("latest_release"));
    report_button(ui, r, fmt::format("Latest release: {}", release.title));
    focus_ring(ui, r);
    hand_on_hover(ui, r);
    const ImRect& box = r.rect;
    const bool hot = r.hovered && hover_effects_on();
    ui.painter().rect_filled(box, static_cast<float>(lk.radius_lg), hot ? c.highlight_elevated : c.highlight);
    const ImRect cover(ImVec2(box.Min.x + 12, box.Min.y + 12), ImVec2(box.Min.x + 92, box.Min.y + 92));
    cover_image(ui, cover, release.cover ? std::optional<std::string_view>(*release.cover) : std::nullopt,
                static_cast<float>(lk.radius_md));
    // The cover spans 12 to 92 from the left edge and the text starts at 110. Taking off 126
    // leaves 16 free on the right: a card at the full 560 has 434 for text, which ends at 544.
    const float text_width = box.GetWidth() - 126;
    const float left = box.Min.x + 110;
    // A release without a date gives an empty first line. The title and details keep their fixed
    // offsets and do not move up.
    const std::string date = release.release_date ? uppercase_text(ui::format_release_date(*release.release_date)) : "";
    paint_line(ui, ImVec2(left, box.Min.y + 14), date, font(family_semibold, 11), c.subtext, text_width);
    paint_line(ui, ImVec2(left, box.Min.y + 34), release.title, font(family_bold, 20), c.text, text_width);
    paint_line(ui, ImVec2(left, box.Min.y + 68), latest_release_details(release), font(family_proportional, 13),
               c.subtext, text_width);
    if (r.clicked)
        app.navigate(Page::album(release.id), ui.ctx());
}

void follow_button(App& app, const ArtistInfo& artist, gui::Ui& row) {
    const LookColors& c = look().colors;
    // Looked up by id in each frame, so the label and the outline follow the saved list without a
    // flag of their own.
    const bool following = std::any_of(app.saved.followed_artists.begin(), app.saved.followed_artists.end(),
                                       [&](const ArtistInfo& a) { return a.id == artist.id; });
    const std::string_view label = tr(following ? "Following" : "Follow");
    gui::Galley g = ellipsis_text(row, label, font(family_semibold, 12.5f), c.text, 400);
    // The label gets 16 on each side, but the button is at least 84 wide: a label of 40 would need
    // 72 and gets 84, one of 70 gets 102. The corner radius of 15 used below is half the height of
    // 30, which rounds the ends fully.
    const ImVec2 size(std::max(84.0f, g.size.x + 32), 30);
    gui::Response r = row.allocate(size, gui::SenseClick | gui::SenseFocus, row.make_id("follow"));
    report_button(row, r, label);
    focus_ring(row, r);
    hand_on_hover(row, r);
    gui::Painter p = row.painter();
    p.rect_stroke(r.rect, 15, gui::Stroke{1, following ? c.subtext : c.text_faint}, gui::StrokeKind::Inside);
    const ImVec2 mid = r.rect.GetCenter();
    p.text(ImVec2(mid.x - g.size.x / 2, mid.y - g.size.y / 2), g);
    // The label was chosen and painted before this point, so a click shows on the button from the
    // next frame on.
    if (r.clicked)
        app.toast(toggle_follow(app.saved, artist), row.ctx());
}

} // namespace

std::string artist_hero_detail(const ArtistInfo& artist) {
    return fmt::format("{} fans · {} releases", compact_count(artist.fans), artist.albums);
}

std::string latest_release_details(const AlbumInfo& release) {
    // The kind word comes first in every case, so each later part can bring its own separator. A
    // missing year or a song count of zero drops out together with its dot.
    std::string line(tr(album_kind_word(release.record_type)));
    if (auto year = date_year(release.release_date))
        line += " · " + *year;
    if (release.nb_tracks != 0)
        line += " · " + song_count_text(release.nb_tracks);
    return line;
}

std::string artist_radio_description(const PageData::Artist& data) {
    if (data.related.empty())
        return fmt::format("{} {}", data.artist.name, tr("and similar artists"));
    std::string names;
    // At most three names are joined: with A, B, C and D related to Nova the result is "Nova, A,
    // B, C and more". The words "and more" also follow when there are fewer than three.
    for (size_t i = 0; i < data.related.size() && i < 3; ++i)
        names += (i ? ", " : "") + data.related[i].name;
    return fmt::format("{}, {} {}", data.artist.name, names, tr("and more"));
}

void artist_header_row(App& app, const PageData::Artist& data, gui::Ui& row) {
    row_play_buttons(app, row, data.songs);
    row.add_space(6);
    follow_button(app, data.artist, row);
}

void artist_radio_text(const ArtistInfo& artist, std::string_view description, gui::Ui& column) {
    const LookColors& c = look().colors;
    column.add_space(6);
    text_block(column, fill(tr("{} Radio"), artist.name), font(family_semibold, 14.5f), c.text);
    text_block(column, description, font(family_proportional, 12.5f), c.subtext);
}

void artist_radio_row(App& app, const ArtistInfo& artist, std::string_view description, gui::Ui& row) {
    const ThemeLook& lk = look();
    gui::Response square = row.allocate(ImVec2(56, 56), gui::SenseClick | gui::SenseFocus, row.make_id("radio_picture"));
    report_button(row, square, fill(tr("{} Radio"), artist.name));
    focus_ring(row, square);
    hand_on_hover(row, square);
    cover_image(row, square.rect, artist.picture ? std::optional<std::string_view>(*artist.picture) : std::nullopt,
                static_cast<float>(lk.radius_md));
    row.painter().icon_text(square.rect.GetCenter(), icon(0xE652), font(family_phosphor_fill, 22),
                            Color::straight(255, 255, 255, 230));
    row.add_space(12);
    // The text column takes what the pill leaves.
    const float pill = gui::text_size(row.ctx(), tr("Start radio"), font(family_medium, 13)).x + 28 + 22;
    // The 24 covers the gap of 12 before the pill and 12 to spare. With 400 left in the row and a
    // pill of 120 the text gets 256. In a narrow row the column stays at 60 instead of shrinking
    // to nothing or below.
    const float text_width = std::max(60.0f, row.available_width() - pill - 24);
    const ImRect text_rect = row.reserve(ImVec2(text_width, 56));
    // The child draws inside the rectangle just reserved, so the row has already moved past the
    // text when the pill is placed.
    gui::Ui column = row.child(text_rect, gui::Dir::TopDown, false, "radio_text");
    artist_radio_text(artist, description, column);
    row.add_space(12);
    const bool start = pill_button(row, icon(0xE3D0), "Start radio").clicked;
    // The picture just opens the mix page, while the pill also asks for playback.
    if (square.clicked)
        app.navigate(Page::mix(artist.id), row.ctx());
    if (start)
        app.open_and_play(Page::mix(artist.id), row.ctx());
}

void artist_page(App& app, gui::Ui& ui, const PageData::Artist& data) {
    const ArtistInfo& artist = data.artist;
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;

    const std::string detail = artist_hero_detail(artist);
    const std::string glyph = icon(0xE4C2);
    HeroItem item;
    if (artist.picture_xl)
        item.cover = *artist.picture_xl;
    item.kind = "Artist";
    item.title = artist.name;
    item.detail = detail;
    item.icon = glyph;
    item.round = true;
    page_hero(ui, item);
    // The visit prefers picture and falls back to picture_xl, whereas the hero above uses
    // picture_xl alone.
    record_visit(app.saved.visits, Place::artist(artist.id), artist.name, "Artist",
                 artist.picture ? artist.picture : artist.picture_xl, true, pages_now(app));
    app.play_if_pending(ctx, data.songs);

    ui.row(52, gui::Dir::LeftToRight, true, [&](gui::Ui& row) { artist_header_row(app, data, row); });
    ui.add_space(10);

    // The first album is taken as the latest release and no dates are compared here, so the card
    // depends on the order of data.albums. The check also guards front(), which must not be called
    // on an empty vector.
    if (!data.albums.empty()) {
        section_heading(ui, "Latest release");
        latest_release_card(app, ui, data.albums.front());
    }

    section_heading(ui, "Popular");
    // Without songs the heading stays and a sentence takes the place of the list, unlike the
    // optional sections, which vanish with their heading.
    if (!data.songs.empty())
        app.song_list(ui, "artist_top", data.songs, false, 0);
    else
        text_block(ui, tr("No popular songs listed for this artist."), font(family_proportional, 13), c.subtext);

    section_heading(ui, "Artist radio");
    const std::string description = artist_radio_description(data);
    ui.row(56, gui::Dir::LeftToRight, true,
           [&](gui::Ui& row) { artist_radio_row(app, artist, description, row); });

    if (!data.albums.empty()) {
        section_heading(ui, "Discography");
        act_on_cards(app, album_card_grid(ui, data.albums, std::nullopt), ctx);
    }

    if (!data.namesake_albums.empty()) {
        // The key contains the artist's id, so each artist's section opens and closes on its own.
        // It starts closed.
        bool& open = ctx.memory().get_or<bool>(gui::make_id(0, "namesakes" + artist.id), false);
        // The state is copied before the heading can change it. Button word and content therefore
        // agree within a frame, and a click takes effect in the next one.
        const bool was_open = open;
        if (section_heading(ui, fill(tr("Other artists named {}"), artist.name), was_open ? "Hide" : "Show"))
            open = !was_open;
        text_block(ui, tr("Deezer lists these under the same name, but they're probably different artists."),
                   font(family_proportional, 12.5f), c.subtext);
        if (was_open) {
            ui.add_space(6);
            act_on_cards(app, album_card_grid(ui, data.namesake_albums, std::nullopt), ctx);
        }
    }

    // One or two songs are not enough for this section. Three are shown as three, and 25 are cut
    // to the first ten, copied because song_list is handed a whole vector.
    if (data.similar_songs.size() > 2) {
        section_heading(ui, fill(tr("Songs like {}"), artist.name));
        const size_t n = std::min<size_t>(10, data.similar_songs.size());
        const std::vector<Track> first(data.similar_songs.begin(), data.similar_songs.begin() + static_cast<long>(n));
        app.song_list(ui, "artist_like", first, false, 0);
    }

    if (!data.related.empty()) {
        section_heading(ui, fill(tr("Listeners of {} also listen to"), artist.name));
        act_on_cards(app, artist_card_grid(ui, data.related, true, app.artist_redirects), ctx);
    }
}

} // namespace vorna::pages
