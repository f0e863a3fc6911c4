/*
 * Draws the page title and the rounded dialog button, and turns release dates and loading stages
 * into display text. The text functions keep no state and fall back on bad input: the date comes
 * back unchanged, the loading line loses its percentage. The drawing functions take fonts and
 * colours from the current look on each call. page_title translates its texts itself, while
 * dialog_button shows its label as given.
 */
#include "ui/parts/helpers.h"

#include <array>
#include <charconv>

#include "base/tr.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

// Accepts digits with at most one leading '+': "05" and "+5" give 5, while "", "+", "-5" and "5 "
// give nothing.
std::optional<uint64_t> read_unsigned(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Tested before multiplying, so v * 10 + 9 can't wrap around. The limit ignores the actual
        // digit, so the last few values below UINT64_MAX are refused as well.
        if (v > (UINT64_MAX - 9) / 10)
            return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

void label(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    for (const gui::Galley& g : wrapped_lines(ui.ctx(), text, f, color, std::max(ui.available_width(), 1.0f))) {
        const ImRect r = ui.reserve(ImVec2(g.size.x, g.size.y));
        ui.painter().text(r.Min, g);
    }
}

} // namespace

void page_title(gui::Ui& ui, std::string_view title, std::optional<std::string_view> subtitle) {
    // With the vertical spacing at 0 the gaps are exactly the 12, 2 and 8 points added here. The
    // caller's spacing has to be put back at the end, or the rest of the page would be packed
    // together.
    const ImVec2 spacing = ui.item_spacing();
    ui.set_item_spacing_y(0);
    ui.add_space(12);
    label(ui, tr(title), font(family_bold, 30), look().colors.text);
    if (subtitle) {
        ui.add_space(2);
        label(ui, tr(*subtitle), font(family_proportional, 13), look().colors.subtext);
    }
    ui.add_space(8);
    ui.set_item_spacing(spacing);
}

std::string format_release_date(std::string_view text) {
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const size_t a = text.find('-');
    if (a == std::string_view::npos)
        return std::string(text);
    const size_t b = text.find('-', a + 1);
    // Exactly two dashes are required, so "2021" and "2021-03" come back as they are.
    if (b == std::string_view::npos || text.find('-', b + 1) != std::string_view::npos)
        return std::string(text);
    // For "2021-03-05" the dashes are at 4 and 7, giving month 3 and day 5. A time after the day
    // makes the day unreadable, and the text is returned unchanged. The year is copied without
    // being read as a number.
    const auto month = read_unsigned(text.substr(a + 1, b - a - 1));
    const auto day = read_unsigned(text.substr(b + 1));
    if (!month || *month < 1 || *month > 12 || !day || *day > UINT32_MAX)
        return std::string(text);
    return std::string(months[*month - 1]) + " " + std::to_string(*day) + ", " + std::string(text.substr(0, a));
}

std::string loading_label(std::string_view stage) {
    std::string out(tr("Loading…"));
    const size_t blank = stage.rfind(' ');
    // "Fetching 45%" gives "Loading… 45%". A stage of "45%" alone has no blank before it and adds
    // nothing.
    if (blank != std::string_view::npos && blank + 1 < stage.size() && stage.ends_with('%'))
        out += " " + std::string(stage.substr(blank + 1));
    return out;
}

// An overload of dialog_frame's dialog_button, told apart by its fourth argument. With three
// arguments the other one is called, and the bool then means enabled, not primary.
gui::Response dialog_button(gui::Ui& ui, std::string_view text, bool primary, bool enabled) {
    const LookColors& c = look().colors;
    const FontId f = font(family_semibold, 13.5f);
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, primary ? Color::rgb(255, 255, 255) : c.text, 1e6f);
    // A 50-point label gets the minimum of 96, an 80-point one 116. The corner radius of 18 below
    // is half the height, which makes the ends fully round.
    const ImVec2 size(std::max(96.0f, g.size.x + 36), 36);
    gui::Response r = ui.allocate(size, enabled ? gui::SenseClick | gui::SenseFocus : gui::SenseHover);
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = enabled;
    info.label = std::string(text);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    gui::Painter p = ui.painter();
    const float fade = enabled ? 1.0f : 0.5f;
    p.rect_filled(r.rect, 18, (primary ? c.button : c.highlight).scaled(fade));
    p.text(ImVec2(r.rect.GetCenter().x - g.size.x / 2, r.rect.GetCenter().y - g.size.y / 2), g,
           g.color.scaled(fade));
    if (enabled)
        hand_on_hover(ui, r);
    return r;
}

} // namespace vorna::ui
