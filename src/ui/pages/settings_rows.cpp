/*
 * Draws the building blocks of the settings page in immediate mode: wrapped paragraphs, rows with
 * text on the left and a control on the right, and the controls that go into those rows. A row
 * needs its height before its control has drawn, so settings_row works from the size the control
 * had last time, kept in the context's memory, and asks for another frame when that size turns out
 * different. Most controls take a reference to the caller's value and write it on a click or pick;
 * the account, update and folder rows act through App and the hooks in settings_links.
 */
#include "ui/pages/settings_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "gui/fonts.h"
#include "net/account.h"
#include "themes/theme.h"
#include "ui/pages/settings_links.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"
#include "widgets/toggle_slider.h"

namespace vorna::pages {

namespace {

// Folds A to Z alone, so "Dark" equals "dark", while bytes outside ASCII must match exactly. The
// length test comes first because the loop indexes b by the size of a.
bool ascii_equal_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct WrappedCache {
    std::string text;
    // No real width is negative, so a fresh entry fails the comparison in wrapped and gets its
    // lines on first use.
    float width = -1;
    float size = 0;
    uint64_t fonts = 0;
    std::vector<gui::Galley> lines;
};

// Wrapping a paragraph costs a measure per word; the rows keep their lines while text, width and
// fonts stay. A bake changes the glyphs' advances, so lines measured before it are laid out again.
const std::vector<gui::Galley>& wrapped(gui::Ctx& ctx, std::string_view text, const FontId& f, float width) {
    // Width is not part of the key: one entry serves a text in a given font, and asking for it at
    // another width replaces its lines. Callers that measure and then paint should pass the same
    // width both times, which makes the second call a plain lookup.
    const gui::Id key = gui::make_id(gui::make_id(0x77726170u, text), f.family + std::to_string(f.size));
    WrappedCache& c = ctx.memory().get_or<WrappedCache>(key, WrappedCache{});
    const uint64_t fonts = ctx.fonts().generation();
    // The text is compared as well as hashed into the key, so two texts whose ids collide cannot
    // show each other's lines.
    if (c.width != width || c.size != f.size || c.fonts != fonts || c.text != text) {
        c.text = std::string(text);
        c.width = width;
        c.size = f.size;
        c.fonts = fonts;
        // The colour is left at its default because the cached lines carry none that matters;
        // paint_lines supplies it when painting, so a change of theme needs no new wrap.
        c.lines = wrapped_lines(ctx, text, f, Color{}, std::max(width, 1.0f));
    }
    return c.lines;
}

// Every line counts as tall as "Ag", whatever letters it holds. paint_lines steps by the same
// measure, so the reserved block and the painted lines agree; change both together.
float lines_height(gui::Ctx& ctx, size_t n, const FontId& f) {
    const float line = gui::text_size(ctx, "Ag", f).y;
    return line * static_cast<float>(n);
}

// The lines exactly as the wrap made them: each was measured to fit, so none is cut here.
void paint_lines(gui::Ui& ui, ImVec2 at, const std::vector<gui::Galley>& lines, const FontId& f, Color color,
                 float width) {
    const float line = gui::text_size(ui.ctx(), "Ag", f).y;
    for (const gui::Galley& l : lines) {
        const ImRect r(at, ImVec2(at.x + width, at.y + line));
        // An invisible line is skipped but still moves the position down, so the lines after it
        // keep their places.
        if (ui.is_visible(r))
            ui.painter().text(at, l, color);
        at.y += line;
    }
}

gui::TextButtonStyle choice_style(bool selected) {
    gui::TextButtonStyle s;
    s.selected = selected;
    return s;
}

// Buttons are drawn in array order and each compares itself with the value as it stands at that
// moment. With 100 selected and 300 clicked, 100 is still drawn selected in this frame; the next
// frame shows 300. A value that matches no choice leaves all buttons unselected and stays as it is
// until a click.
template <typename T, size_t N>
void choice_row(gui::Ui& ui, T& value, const std::array<std::pair<T, std::string>, N>& choices) {
    ui.set_item_spacing(ImVec2(8, ui.item_spacing().y));
    for (const auto& [v, text] : choices)
        if (gui::text_button(ui, text, choice_style(value == v)).clicked)
            value = v;
}

} // namespace

// The result can exceed the space available, since the minimum wins in a narrow window;
// settings_row compares it with the real room beside the control.
float settings_label_width(float available) {
    return std::max(available - settings_control_reserve, settings_min_label_width);
}

void wrapped_label(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    // The floor of one pixel keeps the reserved width and the wrap width positive when the parent
    // has no room left.
    const float w = std::max(ui.available_width(), 1.0f);
    const auto& lines = wrapped(ui.ctx(), text, f, w);
    const ImRect r = ui.reserve(ImVec2(w, lines_height(ui.ctx(), lines.size(), f)));
    paint_lines(ui, r.Min, lines, f, color, w);
}

// Wraps the text anew on each call instead of using the cache, so it costs a measure per word but
// leaves the cached lines of the same text alone.
float wrapped_label_height(gui::Ctx& ctx, std::string_view text, const FontId& f, float width) {
    return lines_height(ctx, wrapped_lines(ctx, text, f, Color{}, std::max(width, 1.0f)).size(), f);
}

// The width must be the one settings_row measured with, and the fonts must match its tf and df, or
// the text would not fill the height reserved for it. Title and description are two separate
// items, which is why settings_row counts one vertical item spacing between them.
void settings_row_label(gui::Ui& ui, float width, std::string_view title, std::string_view description) {
    const LookColors& c = look().colors;
    const FontId tf = font(family_medium, 14), df = font(family_proportional, 12.5f);
    const auto& tl = wrapped(ui.ctx(), title, tf, width);
    const auto& dl = wrapped(ui.ctx(), description, df, width);
    const ImRect t = ui.reserve(ImVec2(width, lines_height(ui.ctx(), tl.size(), tf)));
    paint_lines(ui, t.Min, tl, tf, c.text, width);
    const ImRect d = ui.reserve(ImVec2(width, lines_height(ui.ctx(), dl.size(), df)));
    paint_lines(ui, d.Min, dl, df, c.subtext, width);
}

ImRect settings_row(gui::Ui& ui, std::string_view title, std::string_view description,
                    const std::function<void(gui::Ui&)>& control) {
    gui::Ctx& ctx = ui.ctx();
    const float avail = std::max(ui.available_width(), 1.0f);
    const float gap = ui.item_spacing().x;
    // The title doubles as the id of the row, so two rows under the same parent need different
    // titles. A title that changes, for instance with the language, starts with a fresh control
    // size.
    const std::string salt = std::string(title) + "/control";
    // The text is laid out before the control draws, so it goes by the control's size as last drawn;
    // a row not drawn yet counts on the control fitting the reserve.
    ImVec2& control_size = ctx.memory().get_or<ImVec2>(gui::make_id(ui.make_id(salt), "size"),
                                                       ImVec2(settings_control_reserve - gap, 28));
    const float control_h = std::max(control_size.y, 28.0f);
    // The text wraps beside the control; when that leaves it narrower than its least width, it
    // goes under the control as a block of the full width.
    const float beside = std::min(settings_label_width(avail), avail - control_size.x - gap);
    const bool under = beside < settings_min_label_width;
    const float w = under ? avail : beside;
    const FontId tf = font(family_medium, 14), df = font(family_proportional, 12.5f);
    // Both wraps stay cached at width w, and settings_row_label asks for the same ones when the
    // row draws.
    const float label_h = lines_height(ctx, wrapped(ctx, title, tf, w).size(), tf) + ui.item_spacing().y +
                          lines_height(ctx, wrapped(ctx, description, df, w).size(), df);
    // With a control of 28, a spacing of 6 and text of 40, a stacked row is 74 high and a side by
    // side row 40. The space is reserved before the culling, so the rows below stay put whether or
    // not this one draws.
    const float h = under ? control_h + ui.item_spacing().y + label_h : std::max(label_h, control_h);
    const ImRect row = ui.reserve(ImVec2(avail, h));
    // Rows out of view are not drawn; their size is known from the text and the control's last size.
    gui::culled_part(ui, gui::make_id(ui.make_id(title), "part"), row, [&] {
        // Stacked text is measured up from the bottom edge, below the control; beside the control
        // it is centred on the row, which matters when the control is the taller of the two.
        const float label_top = under ? row.Max.y - label_h : row.GetCenter().y - label_h / 2;
        gui::Ui label =
            ui.child(ImRect(row.Min.x, label_top, row.Min.x + w, row.Max.y), gui::Dir::TopDown, false, title);
        settings_row_label(label, w, title, description);
        const ImRect line = under ? ImRect(row.Min, ImVec2(row.Max.x, row.Min.y + control_h)) : row;
        gui::Ui area = ui.child(line, gui::Dir::RightToLeft, true, salt);
        control(area);
        const ImRect used = area.min_rect();
        // The area fills from right to left, so the width runs from the row's right edge to the
        // leftmost point used.
        const ImVec2 drawn(row.Max.x - used.Min.x, used.GetHeight());
        // This frame was already laid out with the old size, so the new one takes effect in the
        // repaint requested here. The half pixel of tolerance keeps rounding differences from
        // requesting frames without end.
        if (std::abs(drawn.x - control_size.x) > 0.5f || std::abs(drawn.y - control_size.y) > 0.5f) {
            control_size = drawn;
            ctx.request_repaint();
        }
    });
    ui.add_space(settings_row_gap);
    return row;
}

// Takes the English title and translates it here, unlike settings_row, which shows the title it is
// given.
gui::Response setting_toggle(gui::Ui& ui, bool& value, std::string_view title) {
    const LookColors& c = look().colors;
    return toggle_switch(ui, value, tr(title), c.button, c.text_faint);
}

// The length itself is the switch: zero, negative and NaN all count as off. It is written only
// when the switch flips, so a length of 7 survives redrawing, but switching off stores 0 and
// switching on again gives 5.
void crossfade_toggle(gui::Ui& ui, float& secs) {
    const bool was_on = secs > 0;
    bool on = was_on;
    setting_toggle(ui, on, "Crossfade songs");
    if (on != was_on)
        secs = on ? 5.0f : 0.0f;
}

void crossfade_length_ui(gui::Ui& ui, float& secs) {
    const LookColors& c = look().colors;
    ui.row(28, gui::Dir::LeftToRight, true, [&](gui::Ui& line) {
        line.add_space(4);
        const FontId small = font(family_proportional, 12);
        // The extra pixel of width keeps rounding from eliding a text that was measured to fit
        // exactly.
        auto text = [&](std::string_view t, const FontId& f, Color col) {
            const ImVec2 sz = gui::text_size(line.ctx(), t, f);
            const ImRect r = line.reserve(sz);
            line.painter().text(r.Min, gui::layout_elided(line.ctx(), t, f, col, sz.x + 1));
        };
        text("1 s", small, c.subtext);
        // A hand-edited length outside the slider's range is shown at its end; only a drag writes it.
        float shown = std::isfinite(secs) ? std::clamp(secs, 1.0f, 10.0f) : 1.0f;
        if (gui::slider(line, line.make_id("crossfade_len"), 260, shown, 1, 10, 1, tr("Crossfade songs")).changed)
            secs = shown;
        text("10 s", small, c.subtext);
        line.add_space(8);
        // Prints the stored length, not the slider's: a stored 15 puts the slider at 10 while the
        // figure reads "15 s". It comes after the slider so that a drag shows in the same frame.
        text(fmt::format("{:.0f} s", std::isfinite(secs) ? std::round(secs) : 0.0f), font(family_medium, 13), c.text);
    });
    ui.add_space(8);
}

void language_picker(gui::Ui& ui, Language& language) {
    // The index is cast to and from Language, so the order must follow the enum. The names skip
    // tr, so each language stays readable in its own spelling whatever the current one is.
    static constexpr std::array<std::string_view, 5> names = {"English", "Español", "Português", "Français",
                                                              "Deutsch"};
    // A stored value past the end of the list is shown as the last entry instead of reading
    // outside the array.
    const size_t current = std::min<size_t>(static_cast<size_t>(language), names.size() - 1);
    const auto r = gui::combo(ui, ui.make_id("language_combo"), 170, names[current], names.size(),
                              [](size_t i) { return std::string(names[i]); }, current);
    if (r.picked && *r.picked != current)
        language = static_cast<Language>(*r.picked);
}

// An unknown name gives 0, the first scheme, and so does an empty list; callers must rule out the
// empty list before indexing, as scheme_picker does.
size_t scheme_index(const Theme& theme, std::string_view scheme) {
    for (size_t i = 0; i < theme.schemes.size(); ++i)
        if (ascii_equal_ci(theme.schemes[i].name, scheme))
            return i;
    return 0;
}

void scheme_picker(gui::Ui& ui, const Theme& theme, std::string& scheme) {
    if (theme.schemes.empty())
        return;
    const size_t current = scheme_index(theme, scheme);
    const auto r = gui::combo(ui, ui.make_id("scheme_combo"), 170, theme.schemes[current].name, theme.schemes.size(),
                              [&](size_t i) { return theme.schemes[i].name; }, current);
    // The name as the theme spells it, also when the current one is picked again.
    if (r.picked)
        scheme = theme.schemes[*r.picked].name;
}

// The id is the caller's, so several of these can share one parent. As in language_picker, the
// names follow the order of the enum and an out of range value shows as the last.
gui::Response quality_combo(gui::Ui& ui, std::string_view id, Quality& quality) {
    static constexpr std::array<std::string_view, 4> names = {"Automatic", "Low", "Medium", "High"};
    const size_t current = std::min<size_t>(static_cast<size_t>(quality), names.size() - 1);
    const auto r = gui::combo(ui, ui.make_id(id), 150, tr(names[current]), names.size(),
                              [](size_t i) { return std::string(tr(names[i])); }, current);
    if (r.picked && *r.picked != current)
        quality = static_cast<Quality>(*r.picked);
    return r.response;
}

std::string size_choice_text(uint64_t mb) {
    // Counts 1000 MB to the GB and drops the remainder: 3000 gives "3 GB", but 1500 would give "1
    // GB". Choices from 1000 up should be whole thousands.
    return mb < 1000 ? fmt::format("{} MB", mb) : fmt::format("{} GB", mb / 1000);
}

void art_cache_choices(gui::Ui& ui, uint64_t& mb) {
    const std::array<std::pair<uint64_t, std::string>, 3> c = {
        {{100, size_choice_text(100)}, {300, size_choice_text(300)}, {1000, size_choice_text(1000)}}};
    choice_row(ui, mb, c);
}

void replay_cache_choices(gui::Ui& ui, uint64_t& mb) {
    // Off is stored as 0 MB, not as a separate flag.
    const std::array<std::pair<uint64_t, std::string>, 4> c = {{{0, std::string(tr("Off"))},
                                                                {500, size_choice_text(500)},
                                                                {1000, size_choice_text(1000)},
                                                                {3000, size_choice_text(3000)}}};
    choice_row(ui, mb, c);
}

void perf_mode_choices(gui::Ui& ui, Mode& mode) {
    const std::array<std::pair<Mode, std::string>, 3> c = {{{Mode::Normal, std::string(tr("Off"))},
                                                            {Mode::Gaming, std::string(tr("Gaming Mode"))},
                                                            {Mode::UltraLow, std::string(tr("Ultra-low resource"))}}};
    choice_row(ui, mode, c);
}

void discord_status_line(gui::Ui& ui, std::string_view text, Color color) {
    ui.add_space(4);
    wrapped_label(ui, text, font(family_proportional, 12.5f), color);
}

bool settings_button(gui::Ui& ui, std::string_view label) {
    return gui::text_button(ui, label).clicked;
}

// Works on the settings held by App, not on a value passed in. Change location just starts the
// folder chooser with the purpose "offline"; the picked folder is not written here. Reset exists
// only while a folder of the user's own is set, and clears it.
void offline_location_buttons(gui::Ui& ui, App& app) {
    Settings& s = app.saved.settings;
    ui.set_item_spacing(ImVec2(8, ui.item_spacing().y));
    if (settings_button(ui, tr("Change location"))) {
        ChooserRequest request;
        request.kind = ChooserKind::Folder;
        request.purpose = "offline";
        request.start_folder = s.offline_folder();
        app.start_chooser(request, ui.ctx());
    }
    if (s.offline_dir && settings_button(ui, tr("Reset")))
        s.offline_dir.reset();
}

void update_controls(gui::Ui& ui, App& app, bool can_install) {
    if (can_install) {
        gui::TextButtonStyle st;
        st.fill = look().colors.button;
        st.text_color = Color::rgb(255, 255, 255);
        st.radius = 14;
        if (gui::text_button(ui, tr("Update now"), st).clicked && settings_links().start_update_install)
            settings_links().start_update_install(app, ui.ctx());
        return;
    }
    // A child Ui of its own confines the disabling to this button. It starts at the parent's
    // cursor so that the button lands where the parent would have put it.
    gui::Ui area = ui.child(ui.max_rect(), gui::Dir::RightToLeft, true, "check_now");
    area.set_cursor(ui.cursor());
    area.set_enabled(!app.update.rx.has_value());
    // The button call stands first in the condition because it also draws; behind the other tests
    // it would vanish during a check.
    if (settings_button(area, tr("Check now")) && !app.update.rx && settings_links().start_update_check)
        settings_links().start_update_check(app, ui.ctx());
    // Taken in the row's own area too: the row lays its text out by what its area holds.
    const ImRect used = area.min_rect();
    // The cursor stands at the right end: at x 800 with a button starting at 700, 100 px are
    // reserved, and settings_row then measures the button as part of its control.
    ui.reserve(ImVec2(ui.cursor().x - used.Min.x, used.GetHeight()));
}

void account_rows(gui::Ui& ui, App& app) {
    SettingsLinks& links = settings_links();
    // The hook may be unset, in which case a click does nothing.
    auto open = [&](AccountOpen mode, const std::string& email) {
        if (links.open_account)
            links.open_account(app, mode, email);
    };
    // Loaded again on each call, so signing in or out switches the rows the next time they are
    // drawn.
    const std::optional<Session> session = load_account_session();
    if (!session) {
        settings_row(ui, tr("Vorna account"),
                     tr("Make playlists public and have a profile people can find. Optional: everything else "
                        "works without one."),
                     [&](gui::Ui& c) {
                         c.set_item_spacing(ImVec2(8, c.item_spacing().y));
                         if (settings_button(c, tr("Create account")))
                             open(AccountOpen::SignUp, "");
                         if (settings_button(c, tr("Sign in")))
                             open(AccountOpen::SignIn, "");
                     });
        return;
    }
    settings_row(ui, fmt::format("{} @{}", tr("Signed in as"), session->username),
                 tr("Your library stays on this computer. Only playlists you make public are online."),
                 [&](gui::Ui& c) {
                     // The row's area runs from right to left, so the button drawn first, Sign
                     // out, ends up rightmost.
                     c.set_item_spacing(ImVec2(8, c.item_spacing().y));
                     if (settings_button(c, tr("Sign out")) && links.sign_out)
                         links.sign_out(app, c.ctx());
                     if (settings_button(c, tr("Your profile")))
                         app.navigate(Page(Page::Kind::Profile), c.ctx());
                 });
    // An empty address means none is set: it changes both the description and the button's label,
    // and is passed on as it is to the email form.
    const std::string email = session->email;
    settings_row(ui, tr("Email"),
                 email.empty() ? std::string(tr("None yet. Add one so you can reset your password.")) : email,
                 [&](gui::Ui& c) {
                     if (settings_button(c, email.empty() ? tr("Add email") : tr("Change email")))
                         open(AccountOpen::Email, email);
                 });
    settings_row(ui, tr("Password"), tr("Change the password you sign in with."), [&](gui::Ui& c) {
        if (settings_button(c, tr("Change password")))
            open(AccountOpen::ChangePassword, "");
    });
    settings_row(ui, tr("Delete account"),
                 tr("Deletes your account and everything you made public. Your library on this computer stays."),
                 [&](gui::Ui& c) {
                     gui::TextButtonStyle st;
                     st.text_color = Color::rgb(255, 140, 160);
                     if (gui::text_button(c, tr("Delete account"), st).clicked)
                         open(AccountOpen::DeleteAccount, "");
                 });
}

} // namespace vorna::pages
