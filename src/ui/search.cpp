// The search box behind the top bar's field: whether its dropdown is open, the one suggestion
// request for the typed text, the rows and their keyboard selection, the panel's fade and slide,
// and what a picked row does. It never runs a search itself: the drain runs the typed text 0.35 s
// after the last edit, and the instant results come from that search's cache entry.
#include "ui/search.h"

#include "base/tr.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "base/perf.h"
#include "base/unicode.h"
#include "library/changes.h"
#include "online/deezer/deezer_pages.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr gui::Id popup_rect_key_salt = 1, popup_selection_salt = 2, popup_opened_salt = 3,
                  popup_rest_salt = 4;
constexpr float searching_line_height = 22;

size_t char_count(std::string_view text) {
    size_t n = 0;
    for (unsigned char ch : text)
        n += (ch & 0xC0) != 0x80;
    return n;
}

bool debug_dropdown() {
    return std::getenv("VORNA_DEBUG_DROPDOWN") != nullptr;
}

void carry_out_toggle(App& app, const SearchHit& hit, gui::Ctx& ctx) {
    std::visit(
        [&](const auto& h) {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                app.toast(toggle_follow(app.saved, h), ctx);
            else if constexpr (std::is_same_v<T, AlbumInfo>)
                app.toast(std::string(tr(toggle_like_album(app.saved, h))), ctx);
            else if constexpr (std::is_same_v<T, PlaylistInfo>)
                app.toast(std::string(tr(toggle_like_playlist(app.saved, h))), ctx);
            else
                app.toggle_like(h, ctx);
        },
        hit);
}

void open_hit(App& app, const SearchHit& hit, gui::Ctx& ctx) {
    std::visit(
        [&](const auto& h) {
            using T = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<T, ArtistInfo>)
                app.navigate(Page::artist(h.id), ctx);
            else if constexpr (std::is_same_v<T, AlbumInfo>)
                app.navigate(Page::album(h.id), ctx);
            else if constexpr (std::is_same_v<T, PlaylistInfo>)
                app.navigate(Page::playlist(h.id), ctx);
            else
                app.open_song_album(h, ctx);
        },
        hit);
}

} // namespace

gui::Id search_popup_id() {
    return 0x73647264; // "sdrd"
}

bool search_box(App& app, gui::Ui& ui, const ImRect& box, const gui::TextFieldResult& field) {
    gui::Ctx& ctx = ui.ctx();
    gui::Memory& mem = ctx.memory();
    const gui::Id popup = search_popup_id();
    const gui::Id rect_key = gui::make_id(popup, popup_rect_key_salt);
    const gui::Id selection_key = gui::make_id(popup, popup_selection_salt);
    const gui::Id opened_key = gui::make_id(popup, popup_opened_salt);
    const gui::Id rest_key = gui::make_id(popup, popup_rest_salt);

    // 1. Open while the field has the focus, or while the pointer is over the panel it left.
    const ImRect* remembered = mem.get<ImRect>(rect_key);
    bool over = false;
    if (remembered) {
        ImRect r = *remembered;
        r.ClipWithFull(ui.clip_rect());
        const std::optional<ImVec2> m = gui::pointer_position();
        over = m && r.Contains(*m);
    }
    // The frame in which Enter ends the editing still belongs to the open dropdown.
    const bool field_focus = field.has_focus || field.lost_focus;
    if (!over && !field_focus && !debug_dropdown()) {
        mem.remove(rect_key);
        mem.remove(opened_key);
        mem.remove(rest_key);
        return false;
    }

    // 2. The texts.
    const std::string query(trim_white_space(app.search_text));
    const std::string lower = lowercase_text(query);

    // 3. One suggestion request for the lower-cased text, only in the normal mode.
    if (char_count(lower) >= 2 && !app.suggestion_cache.contains(lower) && perf_mode() == Mode::Normal &&
        (!app.suggestions_rx || app.suggestions_rx->query != lower))
        (void)app.ask_suggestions(lower, ctx);

    // 4 and 5. The rows from the cached completions and the loaded results of exactly this text.
    const std::shared_ptr<const TasteProfile> profile = app.load_home_feed(ctx);
    const std::vector<std::string>* suggestions = nullptr;
    if (auto it = app.suggestion_cache.find(lower); it != app.suggestion_cache.end())
        suggestions = &it->second;
    const CatalogResults* results = nullptr;
    const PageEntry* entry = nullptr;
    if (!query.empty()) {
        if (auto key = page_cache_key(Page::search(query), app.chart_genre)) {
            if (auto it = app.page_cache.find(*key); it != app.page_cache.end()) {
                entry = &it->second;
                if (const PageData* data = entry->data())
                    if (const auto* search = data->get<PageData::Search>(); search && search->results)
                        results = search->results.get();
            }
        }
    }
    DropdownState s;
    s.field_rect = box;
    s.query = query;
    s.popup_id = popup;
    {
        DropdownRows built = build_dropdown_rows(query, app.saved.recent_searches, suggestions, results, *profile);
        s.rows = std::move(built.rows);
        s.in_library = std::move(built.in_library);
    }

    // 6. Shown or not, and searching.
    const bool any_hit = std::any_of(s.rows.begin(), s.rows.end(),
                                     [](const SearchRow& r) { return r.kind == SearchRow::Kind::Hit; });
    bool shown;
    if (query.empty()) {
        shown = !s.rows.empty();
    } else if (any_hit) {
        shown = true;
    } else {
        s.searching = app.paste_changed_at.has_value() || (entry && entry->loading());
        shown = s.searching || !s.rows.empty();
    }
    if (!shown)
        return false;

    // 7. The keyboard selection; arrows only while the field has the focus. Where the pointer stood
    // as the list opened or the arrows last moved: the row under it takes the light only once the
    // pointer moves from there.
    std::optional<size_t> selected;
    if (const auto* kept = mem.get<std::optional<size_t>>(selection_key))
        selected = *kept;
    if (const auto* rest = mem.get<std::optional<ImVec2>>(rest_key))
        s.pointer_rest = *rest;
    else
        s.pointer_rest = gui::pointer_position();
    if (field.has_focus) {
        gui::InputFrame& in = ctx.input();
        const std::optional<size_t> before = selected;
        for (int n = in.consume_shortcut(SDL_SCANCODE_DOWN, 0, gui::ModCtrl); n > 0; --n) {
            if (!selected || *selected >= s.rows.size())
                selected = s.rows.empty() ? std::nullopt : std::optional<size_t>(0);
            else if (*selected + 1 < s.rows.size())
                ++*selected;
        }
        for (int n = in.consume_shortcut(SDL_SCANCODE_UP, 0, gui::ModCtrl); n > 0; --n) {
            if (selected && *selected < s.rows.size())
                selected = *selected == 0 ? std::nullopt : std::optional<size_t>(*selected - 1);
        }
        if (selected != before)
            s.pointer_rest = gui::pointer_position();
    }
    if (selected && *selected >= s.rows.size())
        selected.reset();
    s.selected = selected;
    if (field.enter_pressed)
        s.chosen = selected;

    // 8. The panel, fading in while it slides down 6 points.
    const double now = ctx.time();
    const double opened = mem.get_or<double>(opened_key, now);
    const double t = std::clamp((now - opened) / 0.14, 0.0, 1.0);
    float e = static_cast<float>(1 - std::pow(1 - t, 3));
    if (motion_off.load())
        e = 1;
    if (e < 1)
        ctx.request_repaint();
    const float list_h = dropdown_list_height(s, searching_line_height);
    const ImRect panel(box.Min.x, box.Max.y + 8 - 6 * (1 - e), box.Max.x, box.Max.y + 8 - 6 * (1 - e) + list_h + 2 * dropdown_margin);
    const LookColors& c = look().colors;
    // The area, room for the shadow included, starts below the box: over it, it would take the
    // pointer from the field.
    const ImRect room(panel.Min.x - 32, std::max(panel.Min.y - 32, box.Max.y), panel.Max.x + 32, panel.Max.y + 48);
    gui::area(ctx, "search_dropdown", room, gui::Layer::Foreground, true, [&](gui::Ui& area) {
                  area.multiply_opacity(e);
                  gui::Painter p = area.painter();
                  p.shadow(ImRect(panel.Min.x, panel.Min.y + 12, panel.Max.x, panel.Max.y + 12), 14, 32, Color{0, 0, 0, 110});
                  p.rect_filled(panel, 14, c.card);
                  p.rect_stroke(panel, 14, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
                  const ImRect inner(panel.Min.x + dropdown_margin, panel.Min.y + dropdown_margin,
                                     panel.Max.x - dropdown_margin, panel.Max.y - dropdown_margin);
                  gui::Ui list = area.child(inner, gui::Dir::TopDown, false, "list");
                  search_dropdown_ui(list, s);
              });
    mem.insert(rect_key, panel);
    mem.insert(selection_key, s.selected);
    mem.insert(rest_key, s.pointer_rest);

    // 9. What was picked.
    if (s.clear_history)
        app.saved.recent_searches.clear();
    if (s.forget && *s.forget < s.rows.size() && s.rows[*s.forget].kind == SearchRow::Kind::Recent) {
        const std::string text = s.rows[*s.forget].text;
        std::erase(app.saved.recent_searches, text);
        return false;
    }
    if (s.toggle_library && *s.toggle_library < s.rows.size() && s.rows[*s.toggle_library].hit) {
        carry_out_toggle(app, *s.rows[*s.toggle_library].hit, ctx);
        return false;
    }
    if (!s.chosen || *s.chosen >= s.rows.size())
        return false;

    // 10. Opening a row closes the dropdown on the next frame.
    const SearchRow row = s.rows[*s.chosen];
    mem.insert(selection_key, std::optional<size_t>());
    mem.remove(rect_key);
    if (ctx.focus().has(search_field_id()) || field.has_focus) {
        gui::end_text_editing(ui, search_field_id());
        ctx.focus().surrender(search_field_id());
    }
    if (row.kind == SearchRow::Kind::Hit && row.hit) {
        app.remember_search(query);
        open_hit(app, *row.hit, ctx);
    } else {
        gui::end_text_editing(ui, search_field_id());
        app.search_text = row.text;
        app.paste_changed_at.reset();
        app.remember_search(row.text);
        app.open_pasted_link(ctx);
    }
    return true;
}

} // namespace vorna::ui
