/*
 * Draws the results of a search as one mixed page or as a single kind picked with the filter
 * chips. The results come from the page cache through page_data_step, and drawing goes on only
 * once they have arrived. The filter lives in the gui memory rather than in the page, so it is
 * read at the start of a draw and written back after the chips. The helpers sort releases by kind,
 * thin out the artists and cut the song list, so that the mixed view can spread its first ten
 * songs over two sections.
 */
#include "ui/pages/search.h"

#include <algorithm>

#include "online/search/search.h"
#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "online/deezer/deezer_pages.h"
#include "ui/pages/home.h"
#include "ui/pages/router.h"
#include "ui/pages/seams.h"
#include "widgets/artwork.h"
#include "widgets/buttons.h"
#include "widgets/card_grid.h"
#include "widgets/focus.h"
#include "widgets/media_card.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

// Made from a fixed parent of 0, so the id is the same wherever in the layout it is asked for.
gui::Id memory_id(std::string_view name) {
    return gui::make_id(0, name);
}

gui::Id filter_id() {
    return memory_id("search_filter");
}

// The label is only a view, so it must point at text that outlives the chip, as the literals in
// search_page do.
struct Chip {
    SearchFilter filter;
    std::string_view label;
};

// Draws the top result: the top artist, else the first song. Acts on its own clicks.
void top_result_card(App& app, gui::Ui& ui, const CatalogResults& results) {
    section_heading(ui, "Top result");
    const bool is_artist = results.top_artist.has_value();
    // Leaves before front() is called on an empty list. Past this line `song` is null exactly when
    // the card shows an artist.
    if (!is_artist && results.songs.empty())
        return;
    gui::Ctx& ctx = ui.ctx();
    const Track* song = is_artist ? nullptr : &results.songs.front();
    const std::string_view title =
        is_artist ? std::string_view(results.top_artist->artist.name) : song->title.view();
    const std::string_view kind = tr(is_artist ? "Artist" : "Song");
    std::optional<std::string> picture;
    if (is_artist)
        picture = results.top_artist->artist.picture;
    else
        picture = song->big_cover();

    const gui::Id id = ui.make_id("top_result");
    // The height is fixed at 224, and the parts below are placed by offsets from the card's edges,
    // so a change here has to be matched there.
    const gui::Response r = ui.allocate(ImVec2(ui.available_width(), 224), gui::SenseClick | gui::SenseFocus, id);
    report_button(ui, r, std::string(title) + ", " + std::string(kind));
    focus_ring(ui, r);
    // The play button lies on top and can take the hover, so the pointer's position is tested too
    // and the card stays lit under it.
    const bool hovered = (r.hovered || ui.pointer_in(r.rect)) && hover_effects_on();
    const LookColors& c = look().colors;
    const ImRect& b = r.rect;
    gui::Painter p = ui.painter();
    p.rect_filled(b, look().radius_lg, hovered ? c.highlight_elevated : c.highlight);
    {
        const Color tl = c.button.scaled(hovered ? 0.26f : 0.18f);
        const Color bl = tl.scaled(0.4f);
        const Color clear{0, 0, 0, 0};
        const ImRect g(b.Min.x + 1, b.Min.y + 1, b.Max.x - 1, b.Max.y - 1);
        // Corners run clockwise from the top left, and the two triangles share the diagonal from
        // corner 0 to corner 2. The tint fades out towards the right, and the lower left corner
        // has 0.4 of the upper one's strength.
        gui::GradientVertex v[] = {{g.Min, tl}, {ImVec2(g.Max.x, g.Min.y), clear}, {g.Max, clear},
                                   {ImVec2(g.Min.x, g.Max.y), bl}};
        const uint32_t idx[] = {0, 1, 2, 0, 2, 3};
        p.mesh(v, idx);
    }

    const ImRect pic(b.Min.x + 20, b.Min.y + 20, b.Min.x + 124, b.Min.y + 124);
    // The picture is 104 points square, so a radius of 52 makes an artist's picture a circle.
    const float radius = is_artist ? 52.0f : look().radius_md;
    p.shadow(ImRect(pic.Min.x, pic.Min.y + 6, pic.Max.x, pic.Max.y + 6), radius, 18, Color{0, 0, 0, 90});
    if (is_artist && (!picture || picture->empty()))
        letter_placeholder(ui, pic, title, 52);
    else
        cover_image(ui, pic, picture ? std::optional<std::string_view>(*picture) : std::nullopt, radius);

    // The text starts 20 points in and is 104 narrower than the card, so it ends 84 from the right
    // edge. The play button begins 68 from that edge, which leaves 16 between them.
    p.text(ImVec2(b.Min.x + 20, b.Min.y + 140),
           ellipsis_text(ui, title, font(family_bold, 26), c.text, std::max(b.GetWidth() - 104, 1.0f)));
    const FontId pill_font = font(family_semibold, 11.5f);
    const ImVec2 ks = gui::text_size(ctx, kind, pill_font);
    // The 18 points give 9 at each side of the centred word; at 24 high, the radius of 12 rounds
    // the ends fully.
    const ImRect pill(b.Min.x + 20, b.Min.y + 178, b.Min.x + 20 + ks.x + 18, b.Min.y + 202);
    p.rect_filled(pill, 12, c.main.scaled(0.55f));
    p.icon_text(pill.GetCenter(), kind, pill_font, c.text);

    const ImVec2 centre(b.Max.x - 44, b.Max.y - 44);
    // Placed over the card after the card itself, with a fixed square of 48 points: the circle
    // drawn below grows on hover, the area that takes clicks doesn't.
    const gui::Response play = ui.interact(ImRect(centre.x - 24, centre.y - 24, centre.x + 24, centre.y + 24),
                                           gui::make_id(id, "play"), gui::SenseClick | gui::SenseFocus);
    report_button(ui, play, std::string(tr("Play")) + " " + std::string(title));
    focus_ring(ui, play);
    hand_on_hover(ui, play);
    const float grow = gui::animate_bool(ctx, gui::make_id(id, "grow"), hovered, gui::style_animation_time());
    // Goes from 24 at rest to 26 under the pointer, and the shadow follows.
    const float R = 24 + 2 * grow;
    const PartLook& pb = look().play_button;
    p.shadow(ImRect(centre.x - R, centre.y - R + 4, centre.x + R, centre.y + R + 4), R, 12, Color{0, 0, 0, 80});
    p.circle_filled(centre, R, pb.fill.value_or(c.button));
    p.icon_text(centre, icon(0xE3D0), font(family_phosphor_fill, 20), pb.text_color.value_or(Color::rgb(255, 255, 255)));

    // The button is tested first, so a click on it plays and doesn't also open the page. An artist
    // plays through the mix page, a song as the first of all the songs found.
    if (play.clicked) {
        if (is_artist)
            app.open_and_play(Page::mix(results.top_artist->artist.id), ctx);
        else
            app.play_list(results.songs, 0, ctx);
    } else if (r.clicked) {
        if (is_artist)
            app.navigate(Page::artist(results.top_artist->artist.id), ctx);
        else
            app.navigate(Page::song(song->id), ctx);
    }
}

std::vector<Track> slice(const std::vector<Track>& songs, size_t from, size_t to) {
    // Capping `to` first and then `from` keeps 0 <= from <= to <= size. Asking for 4 to 10 gives 3
    // songs out of 7, and none out of 3.
    to = std::min(to, songs.size());
    from = std::min(from, to);
    return std::vector<Track>(songs.begin() + static_cast<std::ptrdiff_t>(from),
                              songs.begin() + static_cast<std::ptrdiff_t>(to));
}

// Hands the songs to the look-ups ahead once the first search page with songs has been up 0.3 s.
void prepare_ahead(App& app, gui::Ctx& ctx, const std::vector<Track>& songs) {
    const gui::Id warm = memory_id("search_warm");
    const double now = ctx.time();
    // With nothing stored under the key the fallback is the present time, so the wait measures 0
    // and the songs aren't handed over yet.
    const double since = ctx.memory().get_or<double>(warm, now);
    if (now - since >= 0.3)
        app.prepare_ahead_list(songs);
    else
        ctx.request_repaint_after(0.25);
}

} // namespace

// A release that is neither "ep" nor "single" counts as an album, an empty or unknown type
// included. Each one thus has exactly one kind, and the calls for Albums, EPs and Singles share
// out the list without overlap, in its own order.
std::vector<AlbumInfo> albums_of_kind(const std::vector<AlbumInfo>& albums, SearchFilter kind) {
    std::vector<AlbumInfo> out;
    for (const AlbumInfo& a : albums) {
        const SearchFilter k = a.record_type == "ep"       ? SearchFilter::Eps
                               : a.record_type == "single" ? SearchFilter::Singles
                                                           : SearchFilter::Albums;
        if (k == kind)
            out.push_back(a);
    }
    return out;
}

// Drops entries that would clutter the grid, keeping the order of the rest. Cover versions go in
// any case; the other two tests compare with the top artist, who is exempt from them, and are
// skipped when there is none.
std::vector<ArtistInfo> shown_artists(const CatalogResults& results) {
    std::vector<ArtistInfo> out;
    const ArtistInfo* top = results.top_artist ? &results.top_artist->artist : nullptr;
    const std::string top_name = top ? lowercase_text(top->name) : std::string();
    for (const ArtistInfo& a : results.artists) {
        if (is_cover_version(a.name))
            continue;
        if (top && a.id != top->id) {
            // A comma marks a joint credit: with "Nova" on top, "Nova, Echo" is dropped, whatever
            // the case of the letters.
            if (a.name.find(',') != std::string::npos && lowercase_text(a.name).find(top_name) != std::string::npos)
                continue;
            // With 5000 fans on top the border is 50, so an artist with 49 goes and one with 50
            // stays. Below 100 fans the top artist is too small a measure and nobody is dropped.
            if (top->fans >= 100 && a.fans < top->fans / 100)
                continue;
        }
        out.push_back(a);
    }
    return out;
}

SearchFilter search_filter(gui::Ctx& ctx) {
    const uint8_t* v = ctx.memory().get<uint8_t>(filter_id());
    // Nothing stored yet, or a number above the Playlists value, reads as All, so such a number is
    // not cast to a filter.
    if (!v || *v > static_cast<uint8_t>(SearchFilter::Playlists))
        return SearchFilter::All;
    return static_cast<SearchFilter>(*v);
}

// Stored as the same uint8_t that search_filter asks for; the two types have to change together.
// The key holds no query, so a new search doesn't reset the choice here.
void set_search_filter(gui::Ctx& ctx, SearchFilter filter) {
    ctx.memory().insert(filter_id(), static_cast<uint8_t>(filter));
}

void search_page(App& app, gui::Ui& ui, std::string_view query) {
    using F = SearchFilter;
    // The query goes into the translated title; it is never looked up itself.
    page_title(ui, tr_fill("Results for “{}”", query));
    // Has to live until the end of the draw: `page`, `res` and the lists reached through them
    // point into this data, even after a click has navigated away.
    const PageDataBox data = page_data_step(app, ui);
    const PageData::Search* page = data ? data->get<PageData::Search>() : nullptr;
    if (!page)
        return;
    // Gives `res` something to refer to when the page arrived without results; it then ends in the
    // empty state below.
    static const CatalogResults nothing;
    const CatalogResults& res = page->results ? *page->results : nothing;
    gui::Ctx& ctx = ui.ctx();
    if (res.songs.empty() && res.artists.empty() && res.albums.empty() && res.playlists.empty()) {
        empty_state(ui, icon(0xE30C), "No results", "Try different words or check the spelling.");
        return;
    }

    F filter = search_filter(ctx);
    const std::vector<AlbumInfo> albums = albums_of_kind(res.albums, F::Albums);
    const std::vector<AlbumInfo> eps = albums_of_kind(res.albums, F::Eps);
    const std::vector<AlbumInfo> singles = albums_of_kind(res.albums, F::Singles);

    // Only kinds with something to show get a chip. The widths below are in the same order, so
    // index i means the same chip in both lists.
    std::vector<Chip> chips{{F::All, "All"}};
    if (!res.songs.empty())
        chips.push_back({F::Songs, "Songs"});
    if (!res.artists.empty())
        chips.push_back({F::Artists, "Artists"});
    if (!albums.empty())
        chips.push_back({F::Albums, "Albums"});
    if (!eps.empty())
        chips.push_back({F::Eps, "EPs"});
    if (!singles.empty())
        chips.push_back({F::Singles, "Singles"});
    if (!res.playlists.empty())
        chips.push_back({F::Playlists, "Playlists"});
    std::vector<float> widths;
    for (const Chip& c : chips)
        widths.push_back(chip_width(ui, c.label));
    wrapped_row(ui, widths, 30, 8, [&](gui::Ui& row, size_t i) {
        if (chip(row, chips[i].label, chips[i].filter == filter).clicked)
            filter = chips[i].filter;
    });
    // Written after the row, so a click already decides which sections are drawn in this frame.
    set_search_filter(ctx, filter);

    const std::vector<ArtistInfo> artists = shown_artists(res);
    const bool all = filter == F::All;

    if (all && (!res.songs.empty() || res.top_artist)) {
        const float W = ui.available_width();
        // At 1000 points wide the columns are 360 and 632 with 8 between them; at 500 the minimum
        // applies and they are 220 and 272.
        const float left_w = std::max(0.36f * W, 220.0f);
        const float right_w = std::max(W - left_w - 8, 0.0f);
        const ImVec2 at = ui.cursor();
        // Both columns get a practically endless height, and what they used is read back from
        // min_rect.
        gui::Ui left = ui.child(ImRect(at, ImVec2(at.x + left_w, at.y + 1e6f)), gui::Dir::TopDown, false, "top_left");
        top_result_card(app, left, res);
        float bottom = left.min_rect().Max.y;
        if (!res.songs.empty() && right_w > 0) {
            gui::Ui right = ui.child(ImRect(ImVec2(at.x + left_w + 8, at.y), ImVec2(at.x + left_w + 8 + right_w, at.y + 1e6f)),
                                     gui::Dir::TopDown, false, "top_right");
            section_heading(right, "Songs");
            app.song_list(right, "search_top_tracks", slice(res.songs, 0, 4), true, 0);
            bottom = std::max(bottom, right.min_rect().Max.y);
        }
        // The parent takes up the taller column, so the sections below start under both.
        ui.reserve(ImVec2(W, bottom - at.y));
    }

    if (all || filter == F::Artists) {
        std::vector<ArtistInfo> list;
        if (all) {
            // The top artist already has the card above, so the mixed view leaves them out here;
            // the Artists view lists them.
            for (const ArtistInfo& a : artists)
                if (!res.top_artist || a.id != res.top_artist->artist.id)
                    list.push_back(a);
        } else {
            list = artists;
        }
        if (!list.empty()) {
            if (section_heading(ui, "Artists", all ? std::optional<std::string_view>("See all") : std::nullopt))
                set_search_filter(ctx, F::Artists); // the view changes from the next frame on
            act_on_cards(app, artist_card_grid(ui, list, all, app.artist_redirects), ctx);
        }
    }

    if (!res.songs.empty()) {
        prepare_ahead(app, ctx, res.songs);
        if (filter == F::Songs) {
            section_heading(ui, "Songs");
            app.song_list(ui, "search_tracks", res.songs, false, 0);
        } else if (all && res.songs.size() > 4) {
            section_heading(ui, "More songs");
            // Goes on after the four songs beside the top result, with at most six more; the final
            // 4 matches where the slice starts.
            app.song_list(ui, "search_more_tracks", slice(res.songs, 4, 10), false, 4);
        }
    }

    const bool songs_view = all || filter == F::Songs;
    if (songs_view && res.top_artist && res.top_artist->similar_songs.size() >= 3)
        app.artist_sections(ui, "search_like",
                            HomeShelf{HomeShelf::Songs{res.top_artist->artist.name, res.top_artist->similar_songs}});

    const std::pair<F, const std::vector<AlbumInfo>*> kinds[] = {{F::Albums, &albums}, {F::Eps, &eps}, {F::Singles, &singles}};
    for (const auto& [kind, list] : kinds) {
        // The mixed view goes through all three kinds, a single filter lets one through, and empty
        // kinds get no heading.
        if ((!all && filter != kind) || list->empty())
            continue;
        section_heading(ui, kind == F::Albums ? "Albums" : kind == F::Eps ? "EPs" : "Singles");
        act_on_cards(app, album_card_grid(ui, *list, all ? std::optional<size_t>(1) : std::nullopt), ctx);
    }

    if (songs_view && res.radio)
        app.artist_sections(ui, "search_like_song", HomeShelf{HomeShelf::Songs{res.radio->first, res.radio->second}});

    if (all && !res.users.empty()) {
        section_heading(ui, "Profiles");
        const size_t n = std::min<size_t>(8, res.users.size());
        std::vector<std::string> labels;
        std::vector<float> pill_widths;
        for (size_t i = 0; i < n; ++i) {
            labels.push_back("@" + res.users[i].username);
            // The extra 50 points leave room for the icon and the padding around the measured
            // name.
            pill_widths.push_back(gui::text_size(ctx, labels.back(), font(family_medium, 13)).x + 50);
        }
        // The click is only noted inside the row and acted on once all the pills are laid out.
        std::optional<std::string> opened;
        wrapped_row(ui, pill_widths, 34, 10, [&](gui::Ui& row, size_t i) {
            if (pill_button(row, icon(0xE4C2), labels[i]).clicked)
                opened = res.users[i].username;
        });
        if (opened)
            app.navigate(Page::user(*opened), ctx);
    }

    if ((all || filter == F::Playlists) && !res.playlists.empty()) {
        section_heading(ui, "Playlists");
        act_on_cards(app, playlist_card_grid(ui, res.playlists, all), ctx);
    }
}

} // namespace vorna::pages
