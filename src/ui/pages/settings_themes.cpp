/*
 * Paints the theme cards, each with a miniature window in the theme's own colours, then the folder
 * buttons and the theme's notes, and does the file work behind "Make a copy". The picker applies
 * nothing: it hands a clicked name back to its caller, which passes the current theme and scheme
 * in again on the next call. A copy runs from the stored texts of a built-in theme through
 * make_theme_copy, and then the new folder is opened; failures reach the user as a toast. The
 * notes alone keep something between frames, their measured positions, held in the gui context's
 * memory.
 */
#include "ui/pages/settings_themes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "platform/desktop.h"
#include "themes/theme_list.h"
#include "ui/pages/settings_rows.h"
#include "widgets/focus.h"

namespace vorna::pages {

namespace {

// Folds A to Z only; other bytes must match exactly, so accented letters stay case-sensitive. The
// size check must come first, because std::equal reads b for the whole length of a.
bool ascii_equal_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto l = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return l(x) == l(y);
           });
}

// A plain sum of the channels against half of 3 × 256, with alpha ignored: (128, 128, 128) gives
// 384 and counts as light, (127, 128, 128) gives 383 and counts as dark.
bool dark(Color c) {
    return static_cast<int>(c.r) + c.g + c.b < 384;
}

// Compared exactly and only for built-in themes, so a user's own theme of this name is neither
// hidden nor marked as secret.
constexpr std::string_view hidden_theme_name = "Wobble";

} // namespace

// Offsets are fixed pixels from the rectangle's edges; only the two text bars on the right scale
// with the width. Shapes are painted back to front, so moving a call changes what covers what.
void paint_theme_preview(gui::Ui& ui, const ImRect& rect, const ColorScheme& s) {
    gui::Painter p = ui.painter();
    const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x, y1 = rect.Max.y;
    const float R = look().radius_md;
    // A rectangle narrower than the row's fixed parts gets no row texts, never inverted ones.
    const float W = std::max(0.0f, x1 - x0 - 118);
    // The max turns a rectangle that would be inverted into an empty one. The highlight row, for
    // instance, runs from x0 + 110 to x1 - 8 and would turn inside out below a width of 118.
    auto rect_at = [&](float l, float t, float r, float b, float radius, Color c) {
        p.rect_filled(ImRect(l, t, std::max(l, r), std::max(t, b)), radius, c);
    };
    rect_at(x0, y0, x1, y1, R, s.main);
    // The sidebar rounds only its left corners: a square strip covers the right ones.
    rect_at(x0, y0, x0 + 44, y1, R, s.sidebar);
    rect_at(x0 + 44 - R, y0, x0 + 44, y1, 0, s.sidebar);
    rect_at(x0 + 8, y0 + 16, x0 + 34, y0 + 21, 2, s.button_active);
    rect_at(x0 + 8, y0 + 28, x0 + 34, y0 + 33, 2, s.subtext);
    rect_at(x0 + 8, y0 + 40, x0 + 34, y0 + 45, 2, s.subtext);
    rect_at(x0, y1 - 18, x1, y1, R, s.player);
    // Squares the bar's top corners in the same way as the sidebar's right ones. The min keeps the
    // strip inside the 18 px bar when the radius is larger.
    rect_at(x0, y1 - 18, x1, y1 - 18 + std::min(R, 18.0f), 0, s.player);
    p.circle_filled(ImVec2((x0 + x1) / 2, y1 - 9), 5, s.text);
    rect_at(x0 + 54, y0 + 10, x0 + 102, y0 + 62, 4, s.card);
    // Scales a channel to 70 % and rounds to the nearest whole number, so 200 becomes 140. Alpha
    // goes through it too, so the cover square is also more see-through than the button colour.
    auto ch = [](uint8_t v) { return static_cast<uint8_t>(std::clamp(std::floor(v * 0.7f + 0.5f), 0.0f, 255.0f)); };
    rect_at(x0 + 59, y0 + 15, x0 + 97, y0 + 43, 3, Color{ch(s.button.r), ch(s.button.g), ch(s.button.b), ch(s.button.a)});
    rect_at(x0 + 59, y0 + 48, x0 + 89, y0 + 52, 2, s.text);
    rect_at(x0 + 110, y0 + 14, x1 - 8, y0 + 28, 3, s.highlight);
    // On a card 176 px wide W is 58, so this bar is 34.8 px long and the one below it 26.1 px.
    rect_at(x0 + 114, y0 + 18.5f, x0 + 114 + 0.6f * W, y0 + 23.5f, 2, s.text);
    rect_at(x0 + 114, y0 + 36, x0 + 114 + 0.45f * W, y0 + 41, 2, s.subtext);
    p.circle_filled(ImVec2(x1 - 16, y0 + 56), 9, s.button);
}

// The result points into the caller's themes, so it is good only while that storage stays
// unchanged.
const Theme* current_theme(std::span<const Theme> themes, std::string_view name) {
    for (const Theme& t : themes)
        if (ascii_equal_ci(t.name, name))
            return &t;
    return themes.empty() ? nullptr : &themes.front();
}

std::optional<std::string> theme_picker_ui(gui::Ui& ui, std::string_view scheme, bool found_secret_theme,
                                           std::span<const Theme> themes, std::string_view theme) {
    std::optional<std::string> picked;
    const ThemeLook& lk = look();
    const LookColors& c = lk.colors;
    constexpr float card_w = 176, card_h = 136, gap = 12;
    // At least one card wide, so a very narrow page still gets a single column.
    const float width = std::max(ui.available_width(), card_w);
    const ImVec2 start = ui.cursor();
    float x = start.x, y = start.y;
    for (const Theme& t : themes) {
        // Both the preview and scheme_index's fallback of 0 need a first scheme to exist.
        if (t.schemes.empty())
            continue;
        // The hidden theme gets a card once it has been found, and also while it is the current
        // theme, so the choice in use doesn't vanish from the list.
        if (t.builtin && t.name == hidden_theme_name && !found_secret_theme && t.name != theme)
            continue;
        // The first card of a row never wraps, which the x > start.x test ensures. With a width of
        // 376, the second card ends at 364 and fits; the third would end at 552 and starts a new
        // row 148 px lower.
        if (x > start.x && x + card_w > start.x + width) {
            x = start.x;
            y += card_h + gap;
        }
        const ImRect card(x, y, x + card_w, y + card_h);
        x += card_w + gap;
        const bool selected = t.name == theme;
        // The id comes from the theme's name and not its position, so a card keeps its id when the
        // cards before it change or the rows wrap differently.
        const gui::Id id = gui::make_id(ui.make_id("theme_card"), t.name);
        // Cards out of view are only reported (the Tab order keeps them); nothing is painted.
        gui::Response r = ui.interact(card, id, gui::SenseClick | gui::SenseFocus);
        gui::WidgetInfo info;
        info.role = gui::Role::RadioButton;
        info.enabled = ui.enabled();
        info.selected = selected;
        info.label = t.name;
        ui.widget_info(r, std::move(info));
        if (r.clicked && !selected)
            picked = t.name;
        if (!ui.is_visible(card))
            continue;
        focus_ring(ui, r);
        // The current theme is previewed in the scheme in use, the others in their first one. An
        // unknown scheme name gives index 0, which is valid because empty themes were skipped
        // above.
        const ColorScheme& shown = selected ? t.schemes[scheme_index(t, scheme)] : t.schemes.front();
        const ImRect preview(card.Min, ImVec2(card.Max.x, card.Min.y + 100));
        paint_theme_preview(ui, preview, shown);
        gui::Painter p = ui.painter();
        if (selected)
            p.rect_stroke(preview, lk.radius_md, gui::Stroke{2.5f, c.button_active}, gui::StrokeKind::Outside);
        else
            p.rect_stroke(preview, lk.radius_md, gui::Stroke{1, r.hovered && hover_effects_on() ? c.subtext : c.border},
                          gui::StrokeKind::Outside);
        std::string title = t.name;
        Color title_color = c.text;
        if (!t.builtin) {
            title += fmt::format("  \u00b7  {}", tr("custom"));
        } else if (t.name == hidden_theme_name) {
            title += fmt::format(" \u2013 {}", tr("Secret"));
            title_color = c.button_active;
            // Looks for the accent of the first scheme that is as dark or as light as the page,
            // since the title is drawn on the page's background. Without a match the applied
            // look's accent stays.
            for (const ColorScheme& s : t.schemes)
                if (dark(s.main) == dark(c.main)) {
                    title_color = s.button_active;
                    break;
                }
        }
        p.text(ImVec2(card.Min.x + 2, card.Min.y + 108),
               gui::layout_elided(ui.ctx(), title, font(family_semibold, 13), title_color, 172));
        const std::string sub = t.schemes.size() == 1 ? "1 scheme" : fmt::format("{} schemes", t.schemes.size());
        p.text(ImVec2(card.Min.x + 2, card.Min.y + 124),
               gui::layout_elided(ui.ctx(), sub, font(family_proportional, 11.5f), c.subtext, 172));
        if (r.hovered)
            ui.set_hand_cursor();
    }
    // The cards were placed by hand from the starting cursor, so their space is claimed here in
    // one block. y is the top of the last row: two rows give 148 + 136 = 284 px.
    if (!themes.empty())
        ui.reserve(ImVec2(width, y + card_h - start.y));
    return picked;
}

// The stored texts are copied into strings, so the result owns its contents.
std::optional<ThemeTexts> builtin_theme_files(std::string_view name) {
    for (const BuiltinThemeText& t : builtin_theme_texts())
        if (t.name == name)
            return ThemeTexts{std::string(t.color_ini), std::string(t.user_css), std::string(t.theme_toml)};
    return std::nullopt;
}

Result<std::filesystem::path> make_theme_copy(const std::filesystem::path& themes_folder, std::string_view name,
                                              const ThemeTexts& texts) {
    namespace fs = std::filesystem;
    auto failed = [](const std::string& why) { return fail(fmt::format("Couldn't make the copy ({})", why)); };
    std::error_code ec;
    fs::create_directories(themes_folder, ec);
    if (ec)
        return failed(ec.message());
    // An earlier copy holds the user's edits: a new copy goes beside it.
    std::string copy_name;
    fs::path folder;
    for (int n = 1; n < 1000; ++n) {
        copy_name = n == 1 ? fmt::format("{} (my copy)", name) : fmt::format("{} (my copy {})", name, n);
        folder = themes_folder / copy_name;
        // The creation itself is the test for a free name. It returns false without an error when
        // the folder is already there, which means trying the next number; false with an error
        // ends the search.
        if (fs::create_directory(folder, ec))
            break;
        if (ec)
            return failed(ec.message());
        // An empty folder path is the sign that no name was free: after 999 taken names the loop
        // ends with it still empty.
        folder.clear();
    }
    if (folder.empty())
        return failed("too many copies");
    // A copy, so the caller's texts stay as they were. Without a name line in exactly this form,
    // the text is written as it came.
    std::string toml = texts.theme_toml;
    const std::string from = fmt::format("name = \"{}\"", name);
    if (size_t at = toml.find(from); at != std::string::npos)
        toml.replace(at, from.size(), fmt::format("name = \"{}\"", copy_name));
    for (auto [file, text] : {std::pair<std::string_view, const std::string*>{"color.ini", &texts.color_ini},
                              {"user.css", &texts.user_css},
                              {"theme.toml", &toml}}) {
        if (auto w = write_file_atomic(folder / std::string(file), *text); !w)
            return failed(w.error());
    }
    return folder;
}

void theme_files_buttons_ui(gui::Ui& ui, const std::filesystem::path& themes_folder, const Theme& theme,
                            const std::function<void(std::string)>& toast) {
    ui.set_item_spacing(ImVec2(8, ui.item_spacing().y));
    if (settings_button(ui, tr("Open themes folder"))) {
        // The folder may not exist before the first copy is made. A failure here is ignored and
        // opening is tried regardless.
        std::error_code ec;
        std::filesystem::create_directories(themes_folder, ec);
        (void)open_folder(themes_folder);
    }
    // Only built-in themes have stored texts to copy from.
    if (!theme.builtin)
        return;
    const gui::Response r = gui::text_button(ui, tr("Make a copy"));
    gui::tooltip(ui, r, tr("Copies this theme into the themes folder so you can edit it."));
    if (!r.clicked)
        return;
    std::optional<ThemeTexts> texts = builtin_theme_files(theme.name);
    if (!texts) {
        toast(tr_fill("Couldn't make the copy ({})", tr("Not a built-in theme")));
        return;
    }
    auto made = make_theme_copy(themes_folder, theme.name, *texts);
    if (!made) {
        // The reason comes from the file system; the frame around it is translated.
        const std::string& e = made.error();
        // Must match the wording in make_theme_copy. "Couldn't make the copy (too many copies)" is
        // cut down to "too many copies", the final -1 dropping the bracket, and goes into the
        // translated frame. A message of another shape is shown as it is.
        const std::string prefix = "Couldn't make the copy (";
        toast(e.starts_with(prefix) && e.ends_with(")")
                  ? tr_fill("Couldn't make the copy ({})", e.substr(prefix.size(), e.size() - prefix.size() - 1))
                  : e);
        return;
    }
    (void)open_folder(*made);
}

namespace {
// Each note's top below the first's (the whole height last), kept while the notes, the width and
// the fonts stay, so that a frame lays out only the notes in view.
struct NotesLayout {
    std::vector<std::string> notes;
    // No real width is negative, so a fresh entry fails the comparison and is measured on its
    // first frame.
    float width = -1;
    float spacing = 0;
    uint64_t fonts = 0;
    // One entry more than there are notes. Heights of 20, 40 and 20 with a spacing of 4 give 0,
    // 24, 68, 92.
    std::vector<float> tops;
};

std::string note_text(std::string_view problem) {
    return "\u2022 " + std::string(problem);
}
} // namespace

// Draws the notes in view and reserves blank blocks for those above and below, so the section's
// total height doesn't change while scrolling.
void theme_notes_ui(gui::Ui& ui, const std::vector<std::string>& problems) {
    gui::Ctx& ctx = ui.ctx();
    const FontId f = font(family_proportional, 12);
    const float width = std::max(ui.available_width(), 1.0f);
    const float spacing = ui.item_spacing().y;
    NotesLayout& m = ctx.memory().get_or_transient<NotesLayout>(ui.make_id("theme_notes_layout"), NotesLayout{},
                                                                ctx.time());
    const uint64_t fonts = ctx.fonts().generation();
    // Everything the heights depend on is compared; a change to one of them measures all the notes
    // again.
    if (m.width != width || m.spacing != spacing || m.fonts != fonts || m.notes != problems) {
        m = NotesLayout{problems, width, spacing, fonts, {0.0f}};
        for (const std::string& p : problems)
            m.tops.push_back(m.tops.back() + wrapped_label_height(ctx, note_text(p), f, width) + spacing);
    }
    const size_t n = problems.size();
    const float top = ui.cursor().y;
    const ImRect clip = ui.clip_rect();
    // The first note whose bottom reaches the view, and the first after it that starts below it.
    const size_t first = static_cast<size_t>(
        std::lower_bound(m.tops.begin() + 1, m.tops.end(), clip.Min.y - top + spacing) - (m.tops.begin() + 1));
    // With tops 0, 24, 68, 92, a spacing of 4 and a view starting 30 px down, the search looks for
    // 34 from the second entry on and finds 68, so first is 1: note 0 ends at 20, note 1 at 64.
    size_t last = first;
    while (last < n && top + m.tops[last] <= clip.Max.y)
        ++last;
    // The layout adds its own spacing after a reserved block, so one spacing is taken off. With
    // first at 1 this reserves 20 px and the next note starts at 24, its measured top.
    if (first > 0)
        ui.reserve(ImVec2(width, m.tops[first] - spacing));
    // Text, font and width must be the ones measured above, or the drawn notes drift away from
    // their tops.
    for (size_t i = first; i < last; ++i)
        wrapped_label(ui, note_text(problems[i]), f, look().colors.subtext);
    // Stands for the notes below the view, again less the trailing spacing: with last at 2 in the
    // same example, 92 - 68 - 4 = 20 px.
    if (last < n)
        ui.reserve(ImVec2(width, m.tops[n] - m.tops[last] - spacing));
}

} // namespace vorna::pages
