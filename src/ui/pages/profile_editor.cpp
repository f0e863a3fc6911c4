/*
 * Draws the profile editor's form and checks the display name; it saves nothing itself.
 * profile_editor_step owns the modal and calls profile_editor_ui each frame with the working copy,
 * which the text fields and the Remove button change in place. Everything else leaves as a flag:
 * save, choose, or open set to false. The two columns are drawn first, then the name is checked,
 * then the buttons, so the primary button and the save flag reflect what was typed in the same
 * frame. Escape pressed in a field travels through the file-wide escape_in_field, which is cleared
 * just before the fields are drawn and read right after.
 */
#include "ui/pages/profile_editor.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "widgets/artwork.h"
#include "widgets/focus.h"

namespace vorna {

namespace {

constexpr Color white = Color::rgb(255, 255, 255);
// Escape while a field is being edited ends the editing there and closes the editor as well.
bool escape_in_field = false;

// One line of text that takes up layout space but no input. The default width is large enough to
// act as no limit; pass a real width where long text must be elided.
void label(gui::Ui& ui, std::string_view text, const FontId& f, Color c, float width = 1e6f) {
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, c, width);
    ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
}

// A plain text button: an optional fill, the label centred.
gui::Response text_button(gui::Ui& ui, std::string_view salt, std::string_view text, const FontId& f, Color colour,
                          std::optional<Color> fill, ImVec2 min_size, float radius, bool enabled) {
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, colour, 1e6f);
    // The text gets at least 14 points of padding left and right and 6 above and below, and
    // min_size wins when larger: with a minimum width of 84, a 40 point text gives 84 and a 70
    // point text gives 98.
    const ImVec2 size(std::max(min_size.x, g.size.x + 28), std::max(min_size.y, g.size.y + 12));
    // A disabled button takes no click, no key and no place in the Tab order.
    gui::Response r =
        ui.allocate(size, enabled ? gui::SenseClick | gui::SenseFocus : gui::SenseHover, ui.make_id(salt));
    report_button(ui, r, text, enabled);
    focus_ring(ui, r);
    gui::Painter p = ui.painter();
    // A filled button always shows its fill, at half strength when disabled. One without a fill
    // gets a background only while hovered and enabled.
    if (fill)
        p.rect_filled(r.rect, radius, enabled ? *fill : fill->scaled(0.5f));
    else if (enabled && r.hovered && hover_effects_on())
        p.rect_filled(r.rect, radius, look().colors.highlight);
    // Without an override colour the text keeps the one it was laid out with; a disabled button
    // passes that colour at half strength.
    p.text(ImVec2(r.rect.GetCenter().x - g.size.x / 2, r.rect.GetCenter().y - g.size.y / 2), g,
           enabled ? std::nullopt : std::optional<Color>(colour.scaled(0.5f)));
    if (enabled)
        hand_on_hover(ui, r);
    return r;
}

// Edits `text` in place and returns the focus and key results for the caller to act on. `hint` is
// the English text and is translated here.
gui::TextFieldResult field(gui::Ui& ui, std::string_view id, std::string& text, std::string_view hint, size_t limit,
                           bool request_focus) {
    const LookColors& c = look().colors;
    const FontId f = font(family_proportional, 14);
    // Measured from a fixed sample with a tall and a descending letter, so the box keeps its
    // height whatever is typed, even when empty. The extra 18 points below are the 9 point insets
    // at top and bottom.
    const float line = gui::text_size(ui.ctx(), "Ag", f).y;
    const ImRect frame = ui.reserve(ImVec2(ui.available_width(), line + 18));
    gui::Painter p = ui.painter();
    p.rect_filled(frame, 10, c.main);
    const gui::Id box = gui::make_id(ui.make_id("profile-field"), id);
    gui::TextFieldOptions o;
    o.hint = std::string(tr(hint));
    o.font = f;
    o.hint_color = c.text_faint;
    o.char_limit = limit;
    // The keyboard is asked for on the frame the field appears only, and in the topmost dialog:
    // asking on every frame would take each press from the controls beside the field.
    o.request_focus = gui::appearing(ui.ctx(), box) && request_focus && gui::in_topmost_modal(ui);
    const gui::TextFieldResult r = gui::text_field(ui, box,
                                                   ImRect(frame.Min.x + 12, frame.Min.y + 9, frame.Max.x - 12,
                                                          frame.Max.y - 9),
                                                   text, o);
    // Drawn after the text field because the border's width and colour depend on the focus that
    // call returns.
    p.rect_stroke(frame, 10, gui::Stroke{r.has_focus ? 1.5f : 1.0f, r.has_focus ? c.button : c.border},
                  gui::StrokeKind::Inside);
    return r;
}

// A 112 point square drawn as a circle, hence the radius of 56 throughout. A click only raises
// `choose`; the host runs the picker, and the cropped result arrives in edit.picture on a later
// frame.
void picture_column(gui::Ui& ui, ProfileEdit& edit, ProfileEditFlags& flags) {
    const LookColors& c = look().colors;
    gui::Response r = ui.allocate(ImVec2(112, 112), gui::SenseClick | gui::SenseFocus, ui.make_id("choose-picture"));
    report_button(ui, r, tr("Choose picture"));
    hand_on_hover(ui, r);
    gui::Painter p = ui.painter();
    const ImVec2 centre = r.rect.GetCenter();
    if (edit.picture) {
        cover_image(ui, r.rect, file_uri(*edit.picture), 56);
    } else {
        p.circle_filled(centre, 56, c.highlight_elevated);
        p.icon_text(centre, icon(0xE4C2), font(family_proportional, 40), c.subtext);
    }
    if (r.hovered && hover_effects_on()) {
        p.circle_filled(centre, 56, Color{0, 0, 0, 110});
        p.icon_text(centre, icon(0xE10E), font(family_proportional, 26), white);
    }
    p.circle_stroke(centre, 56, gui::Stroke{1, c.border});
    // Round as the picture; under the badge, which sits on it.
    focus_ring(ui, r, RingLook{RingShape::Round, std::nullopt, std::nullopt});
    const ImVec2 badge(r.rect.Max.x - 16, r.rect.Max.y - 16);
    p.circle_filled(badge, 15, c.button);
    // The ring in the card's colour sets the badge apart from the picture beneath it.
    p.circle_stroke(badge, 15, gui::Stroke{3, c.card});
    p.icon_text(badge, icon(0xE3B4), font(family_proportional, 14), white);
    if (r.clicked)
        flags.choose = true;
    // Removing clears the picture in the working copy only, so cancelling the editor keeps the
    // saved one. The circle above is already painted by then and shows the icon from the next
    // frame.
    if (edit.picture) {
        ui.add_space(6);
        gui::Ui row = ui.child(ImRect(ui.cursor(), ImVec2(ui.cursor().x + 112, ui.cursor().y + 30)),
                               gui::Dir::TopDown, true, "remove");
        if (text_button(row, "remove", tr("Remove"), font(family_medium, 12.5f), c.subtext, std::nullopt,
                        ImVec2(0, 24), 12, true)
                .clicked)
            edit.picture.reset();
        // Drawing into a child does not move this column's cursor, so the used height is claimed
        // here; otherwise the column would be measured without the button.
        ui.reserve(ImVec2(112, row.min_rect().Max.y - ui.cursor().y));
    }
}

void fields_column(gui::Ui& ui, ProfileEdit& edit, ProfileEditFlags& flags) {
    const LookColors& c = look().colors;
    label(ui, tr("Username"), font(family_medium, 12.5f), c.subtext);
    ui.add_space(2);
    // Only a first-run form with an empty name asks for the keyboard, and not while a picture is
    // being processed.
    const bool take_focus = edit.first_run && edit.name.empty() && !flags.busy;
    const auto name = field(ui, "name", edit.name, "What should we call you?", 30, take_focus);
    // Enter asks for the same save as the primary button. The request is dropped at the end of
    // profile_editor_ui if the name is invalid, and by profile_editor_step while a picture is
    // busy.
    if (name.enter_pressed)
        flags.save = true;
    escape_in_field = escape_in_field || name.escape_pressed;
    // An empty name is invalid too, but shows no message, so a new user is not met by an error
    // before typing; the disabled primary button is the only sign.
    if (auto error = check_display_name(edit.name); error && !edit.name.empty()) {
        ui.add_space(3);
        label(ui, tr(*error), font(family_proportional, 12), c.button_active, ui.available_width());
    }
    ui.add_space(12);
    ui.row(16, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        label(row, tr("About you (optional)"), font(family_medium, 12.5f), c.subtext);
        // Covers the same row rectangle but fills it from the right, which puts the counter
        // opposite the title.
        gui::Ui right = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "counter");
        label(right, fmt::format("{}/120", char_count(edit.bio)), font(family_proportional, 11.5f), c.subtext);
    });
    ui.add_space(2);
    // The limit of 120 is repeated in the counter's text above; change both together.
    const auto bio = field(ui, "bio", edit.bio, "A line about you or your music", 120, false);
    if (bio.enter_pressed)
        flags.save = true;
    escape_in_field = escape_in_field || bio.escape_pressed;
}

} // namespace

// Judges the name without its surrounding white space, so "  Al  " passes with 2 characters while
// "  J  " fails. Length is tested before content, and the first problem found is returned in
// English; the caller translates it.
std::optional<std::string> check_display_name(const std::string& name) {
    const std::string_view t = trim_white_space(name);
    const size_t n = char_count(t);
    if (n < 2)
        return "Pick a name with at least 2 characters.";
    if (n > 30)
        return "Names can be up to 30 characters.";
    size_t pos = 0;
    while (pos < t.size()) {
        const char32_t ch = next_char(t, pos);
        // Spaces are allowed inside the name, but other white space such as a tab is refused, as
        // is "Al!".
        if (!(is_letter_or_digit(ch) || ch == U' ' || ch == U'_' || ch == U'.' || ch == U'-'))
            return "Use letters, numbers, spaces, _ . or -";
    }
    return std::nullopt;
}

void profile_editor_ui(gui::Ui& ui, ProfileEdit& edit, ProfileEditFlags& flags, bool& skipped) {
    const LookColors& c = look().colors;
    ui.set_item_spacing(ImVec2(0, 0));
    ui.set_max_width(440);
    if (edit.first_run) {
        // The height is not known before drawing, so the child gets far more than it needs; what
        // it really used is reserved on the parent afterwards. The two columns below work the same
        // way.
        gui::Ui head = ui.child(ImRect(ui.cursor(), ImVec2(ui.max_rect().Max.x, ui.cursor().y + 1e5f)),
                                gui::Dir::TopDown, true, "welcome");
        head.set_item_spacing_y(0);
        const ImRect badge = head.reserve(ImVec2(56, 56));
        head.painter().rect_filled(badge, 14, c.button);
        head.painter().icon_text(badge.GetCenter(), icon(0xE802), font(family_icon_fill, 30), white);
        head.add_space(8);
        label(head, tr("Welcome to Vorna"), font(family_bold, 24), c.text);
        label(head, tr("Create your profile. It's saved on this computer only: no email or password."),
              font(family_proportional, 13), c.subtext, ui.available_width());
        ui.reserve(ImVec2(0, head.min_rect().Max.y - ui.cursor().y));
    } else {
        label(ui, tr("Edit profile"), font(family_bold, 20), c.text);
        label(ui, tr("How you appear on your profile and to friends."), font(family_proportional, 13), c.subtext,
              ui.available_width());
    }
    ui.add_space(18);
    // Kept so that both columns start at the same height. The second begins 130 points in, which
    // leaves an 18 point gap after the 112 point picture.
    const ImVec2 top = ui.cursor();
    gui::Ui pic = ui.child(ImRect(top, ImVec2(top.x + 112, top.y + 1e5f)), gui::Dir::TopDown, true, "picture");
    pic.set_item_spacing_y(0);
    picture_column(pic, edit, flags);
    gui::Ui fields = ui.child(ImRect(ImVec2(top.x + 130, top.y), ImVec2(ui.max_rect().Max.x, top.y + 1e5f)),
                              gui::Dir::TopDown, false, "fields");
    fields.set_item_spacing_y(0);
    escape_in_field = false;
    fields_column(fields, edit, flags);
    // Escape is ignored while a picture is being opened or cropped. Leaving the first-run form
    // this way counts as "Later", and the host stores `skipped` in the saved profile.
    if (escape_in_field && !flags.busy) {
        flags.open = false;
        if (edit.first_run)
            skipped = true;
    }
    // The taller column decides where the buttons go: if they end 148 and 130 points below `top`,
    // 148 is reserved.
    ui.reserve(ImVec2(0, std::max(pic.min_rect().Max.y, fields.min_rect().Max.y) - top.y));

    const bool valid = !check_display_name(edit.name).has_value();
    ui.add_space(20);
    // The row fills from the right, so the primary button, drawn first, ends up outermost with the
    // secondary one to its left.
    ui.row(34, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(8, 0));
        if (text_button(row, "primary", tr(edit.first_run ? "Create profile" : "Save"), font(family_medium, 14),
                        white, c.button, ImVec2(84, 34), 16, valid)
                .clicked)
            flags.save = true;
        const bool secondary = text_button(row, "secondary", tr(edit.first_run ? "Later" : "Cancel"),
                                           font(family_medium, 14), c.text, std::nullopt, ImVec2(0, 34), 16, true)
                                   .clicked;
        if (secondary) {
            flags.open = false;
            if (edit.first_run)
                skipped = true;
        }
    });
    // The disabled button cannot raise `save`, but Enter in a field can, so the flag is cleared
    // here for an invalid name.
    if (!valid)
        flags.save = false;
}

} // namespace vorna
