/*
 * Draws the account dialog in all its forms and acts on what the user did there. Each frame
 * account_dialog_step copies the dialog's mode and state, has account_dialog_ui draw the form from
 * the tables at the top, and then reads the flags it set. Drawing only edits the AccountDialog and
 * raises flags; submitting, signing out and closing happen after the modal is done.
 * app.account_jobs tells whether a request is running, and while it isn't zero the dialog can be
 * neither submitted nor closed.
 */
#include "ui/dialogs/account_dialog.h"

#include <algorithm>
#include <utility>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/layers.h"
#include "gui/modal.h"
#include "gui/text_mask.h"
#include "ui/dialogs/account_forms.h"
#include "ui/dialogs/host.h"
#include "widgets/focus.h"
#include "widgets/text.h"

#ifndef VORNA_PRIVACY_PAGE
// A build can define its own address before this point.
#define VORNA_PRIVACY_PAGE "https://vorna.app/privacy/"
#endif

namespace vorna {

namespace {

// Compares directly, so the result doesn't depend on the locale and no byte of a UTF-8 sequence
// passes.
bool is_ascii_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Used for the modal's frame, for the layout inside it and as the wrapping width, which must
// agree.
constexpr float body_width = 420;
// Escape pressed while a field was being edited ends the editing there; the dialog still takes it
// as a close request (UI thread only).
bool escape_in_field = false;
constexpr Color white = Color::rgb(255, 255, 255);
constexpr Color error_fill = Color::rgb(58, 21, 32);
constexpr Color error_text = Color::rgb(255, 180, 194);

// One row of a form. Labels and hints are the English texts, translated only when the field is
// drawn, and text points to a member so that the table needs no dialog at hand.
struct FieldSpec {
    const char* label;
    std::string AccountDialog::*text;
    // Names the text box and is matched against first_field. Forms that use the same id, such as
    // "user", also share the box's identity.
    const char* id;
    const char* hint; // null: none
    bool masked;
    // Enter in this field submits the form. It is set on the last field of each form except the
    // profile's, which is sent with the button alone.
    bool submits;
    size_t max_chars = 1000;
    bool digits_only = false;
};

constexpr size_t bio_chars = 300;
constexpr size_t code_digits = 6;

// The fields of each form, top to bottom.
std::vector<FieldSpec> fields_of(AccountMode mode, bool english) {
    using D = AccountDialog;
    // The same strings serve several forms in different roles: pass is the current password in
    // ChangePassword but the new one in ResetPassword, where pass2 repeats it. Code that reads
    // them has to go by the mode.
    switch (mode) {
    case AccountMode::SignIn:
        return {{"Username or email", &D::user, "user", nullptr, false, false},
                {"Password", &D::pass, "pass", nullptr, true, true}};
    case AccountMode::SignUp:
        return {{"Username", &D::user, "user", "3–20 letters, numbers, _ or .", false, false},
                {"Birthday", &D::birthday, "birthday", english ? "MM/DD/YYYY" : "DD/MM/YYYY", false, false},
                {"Email", &D::email, "email", "Only for resetting your password. Never shown.", false, false},
                {"Password", &D::pass, "pass", "At least 8 characters", true, false},
                {"Password again", &D::pass2, "pass2", nullptr, true, true}};
    case AccountMode::ChangePassword:
        return {{"Current password", &D::pass, "old", nullptr, true, false},
                {"New password", &D::pass2, "new", "At least 8 characters", true, true}};
    case AccountMode::DeleteAccount:
        return {{"Your password", &D::pass, "del", "To make sure it's you", true, true}};
    case AccountMode::PublicProfile:
        return {{"About you", &D::bio, "bio", "Up to 300 characters", false, false, bio_chars}};
    case AccountMode::ForgotPassword:
        return {{"Username or email", &D::user, "user", nullptr, false, true}};
    case AccountMode::ResetPassword:
        return {{"Code", &D::code, "code", "6 digits", false, false, code_digits, true},
                {"New password", &D::pass, "new", "At least 8 characters", true, false},
                {"New password again", &D::pass2, "new2", nullptr, true, true}};
    case AccountMode::Email:
        return {{"Email", &D::email, "email", "you@example.com", false, false},
                {"Your password", &D::pass, "pass", "To make sure it's you", true, true}};
    }
    return {};
}

// The field that takes the focus back while it is empty, if the form has one.
const char* first_field(AccountMode mode) {
    // The names must match an id in fields_of for the same mode, or no field asks for the focus.
    switch (mode) {
    case AccountMode::SignIn:
    case AccountMode::SignUp:
    case AccountMode::ForgotPassword:
        return "user";
    case AccountMode::ResetPassword:
        return "code";
    case AccountMode::Email:
        return "email";
    default:
        return nullptr;
    }
}

struct Texts {
    const char* heading;
    const char* sub;
};

// welcome changes only the sign-up texts and needs_email only those of the email form. The strings
// are in English and go through tr() in the caller.
Texts texts_of(AccountMode mode, bool welcome, bool needs_email) {
    switch (mode) {
    case AccountMode::SignIn:
        return {"Sign in to Vorna", "Welcome back."};
    case AccountMode::SignUp:
        if (welcome)
            return {"Welcome to Vorna", "Create a free account to share playlists and have a profile. It's optional: "
                                        "your music and library work without one."};
        return {"Create a Vorna account",
                "Share playlists and have a public profile. Your library stays on this computer."};
    case AccountMode::ChangePassword:
        return {"Change password", "You'll stay signed in here and be signed out everywhere else."};
    case AccountMode::DeleteAccount:
        return {"Delete your account", "This deletes your account, your public profile and every playlist you made "
                                       "public. Your library on this computer stays. This can't be undone."};
    case AccountMode::PublicProfile:
        return {"Edit your public profile", "A few words about you. Anyone can see this."};
    case AccountMode::ForgotPassword:
        return {"Forgot your password?",
                "Enter your username or email. We'll email you a 6-digit code to choose a new password."};
    case AccountMode::ResetPassword:
        return {"Choose a new password", "Enter the code from the email and a new password. Not in your inbox? "
                                         "Check your spam folder. You'll be signed out on your other computers."};
    case AccountMode::Email:
        if (needs_email)
            return {"Add your email", "Your account needs an email address, so you can get back in if you forget "
                                      "your password. It's never shown to anyone."};
        return {"Change your email", "Password reset codes go to this address. It's never shown to anyone."};
    }
    return {"", ""};
}

// The label also becomes part of the button's id in footer_button.
const char* primary_label(AccountMode mode) {
    switch (mode) {
    case AccountMode::SignIn:
        return "Sign in";
    case AccountMode::SignUp:
        return "Create account";
    case AccountMode::ChangePassword:
        return "Change password";
    case AccountMode::DeleteAccount:
        return "Delete account";
    case AccountMode::PublicProfile:
    case AccountMode::Email:
        return "Save";
    case AccountMode::ForgotPassword:
        return "Send code";
    case AccountMode::ResetPassword:
        return "Set password";
    }
    return "";
}

struct ModeLink {
    const char* text;
    AccountMode target;
};

// The forms for a signed-in user have no link to another form; their way out is the second footer
// button.
std::optional<ModeLink> mode_link(AccountMode mode) {
    switch (mode) {
    case AccountMode::SignIn:
        return ModeLink{"New here? Create an account", AccountMode::SignUp};
    case AccountMode::SignUp:
        return ModeLink{"Have an account? Sign in", AccountMode::SignIn};
    case AccountMode::ForgotPassword:
        return ModeLink{"Back to sign in", AccountMode::SignIn};
    case AccountMode::ResetPassword:
        return ModeLink{"Send a new code", AccountMode::ForgotPassword};
    default:
        return std::nullopt;
    }
}

// A text link: the medium family in the light accent colour, the pointing hand on hover.
bool link(gui::Ui& ui, std::string_view salt, std::string_view text, float size) {
    // The width limit is so large that the text is in practice never shortened. The id comes from
    // the salt, so it stays the same when the language changes.
    const gui::Galley g =
        gui::layout_elided(ui.ctx(), tr(text), font(family_medium, size), look().colors.button_active, 1e6f);
    gui::Response r = ui.allocate(g.size, gui::SenseClick | gui::SenseFocus, ui.make_id(salt));
    report_button(ui, r, g.text);
    focus_ring(ui, r, RingLook{.text_room = text_ring_room});
    ui.painter().text(r.rect.Min, g);
    hand_on_hover(ui, r);
    return r.clicked;
}

// A boxed, wrapped message (the notice and the error): measured once unseen, then the box and the
// text over it.
void message_box(gui::Ui& ui, std::string_view text, Color fill, Color colour) {
    // The fill has to be painted before the text but depends on its height, hence two layouts of
    // the same text in the same area.
    const ImVec2 start = ui.cursor();
    const float w = ui.available_width();
    // Insets of 12 at the sides and 9 at the top, with a height that no message reaches. Text 32
    // points tall gives a box of 9 + 32 + 9 = 50.
    const ImRect area(ImVec2(start.x + 12, start.y + 9), ImVec2(start.x + w - 12, start.y + 1e5f));
    gui::Ui measure = ui.child(area, gui::Dir::TopDown, false, "message-size");
    measure.set_item_spacing_y(0);
    // Fully transparent, so this pass gives only the height.
    measure.multiply_opacity(0);
    ui::dialog_text(measure, tr(text), colour, 12.5f);
    const float h = measure.min_rect().Max.y - start.y + 9;
    ui.painter().rect_filled(ImRect(start, ImVec2(start.x + w, start.y + h)), 8, fill);
    gui::Ui inner = ui.child(area, gui::Dir::TopDown, false, "message");
    inner.set_item_spacing_y(0);
    ui::dialog_text(inner, tr(text), colour, 12.5f);
    // Takes up the whole box in the parent's layout, so that what follows starts below it.
    ui.reserve(ImVec2(w, h));
}

// The pill buttons of the footer: at least 96 × 36, corner radius 18, semibold 13.5.
gui::Response footer_button(gui::Ui& ui, std::string_view label, bool primary, bool enabled) {
    // The id is built from the label, so two buttons in one footer need different labels. A label
    // 50 points wide gets the minimum of 96, one of 80 gets 80 + 36 = 116.
    const LookColors& c = look().colors;
    const gui::Galley g =
        gui::layout_elided(ui.ctx(), label, font(family_semibold, 13.5f), primary ? white : c.text, 1e6f);
    // A dimmed button takes no click, no key and no place in the Tab order.
    gui::Response r = ui.allocate(ImVec2(std::max(96.0f, g.size.x + 36), 36),
                                  enabled ? gui::SenseClick | gui::SenseFocus : gui::SenseHover,
                                  ui.make_id(std::string("footer-") + std::string(label)));
    // The log tells what the button does: a dimmed one takes no click whatever the region allows.
    gui::WidgetInfo info;
    info.role = gui::Role::Button;
    info.enabled = ui.enabled() && enabled;
    info.label = std::string(label);
    ui.widget_info(r, std::move(info));
    focus_ring(ui, r);
    gui::Painter p = ui.painter();
    Color fill = primary ? c.button : c.highlight;
    if (!enabled)
        fill = fill.scaled(0.5f);
    p.rect_filled(r.rect, 18, fill);
    // With no override the text keeps the colour it was laid out in; a dimmed button passes the
    // same colour at half strength.
    p.text(ImVec2(r.rect.GetCenter().x - g.size.x / 2, r.rect.GetCenter().y - g.size.y / 2), g,
           enabled ? std::nullopt : std::optional<Color>((primary ? white : c.text).scaled(0.5f)));
    if (enabled)
        hand_on_hover(ui, r);
    return r;
}

} // namespace

// The plain form for callers that need only the response: it never asks for the focus and leaves
// the length limit and the character filter at their defaults.
gui::Response account_field(gui::Ui& ui, std::string_view label, std::string& text, bool masked,
                            std::string_view id, std::optional<std::string_view> hint) {
    return account_field_with_focus(ui, label, text, masked, id, hint, false).response;
}

// Lays out the label, then the frame with the text box inside. The fill goes under the text, while
// the border is drawn afterwards because only the field's result tells whether it has the focus.
gui::TextFieldResult account_field_with_focus(gui::Ui& ui, std::string_view label, std::string& text, bool masked,
                                              std::string_view id, std::optional<std::string_view> hint,
                                              bool request_focus, size_t max_chars,
                                              std::function<bool(char32_t)> accept) {
    const LookColors& c = look().colors;
    const gui::Galley l = gui::layout_elided(ui.ctx(), tr(label), font(family_semibold, 12.5f), c.subtext, 1e6f);
    ImRect lr = ui.reserve(l.size);
    ui.painter().text(lr.Min, l);
    ui.add_space(6);
    const gui::Id box_id = gui::make_id(gui::make_id(0, "account_field"), id);
    const FontId f = font(family_proportional, 13.5f);
    // The box is as tall as one line plus 18, which are the 9 points above and below that inner
    // takes off again. A line of 16 gives a frame of 34.
    const float line = gui::text_size(ui.ctx(), "Ag", f).y;
    const ImRect frame = ui.reserve(ImVec2(ui.available_width(), line + 18));
    gui::TextFieldOptions o;
    o.hint = hint ? std::string(tr(*hint)) : std::string();
    o.font = f;
    o.hint_color = c.text_faint;
    // The keyboard is asked for on the frame the field appears only, and in the topmost dialog:
    // asking on every frame would take each press from the controls beside the field.
    o.request_focus = gui::appearing(ui.ctx(), box_id) && request_focus && gui::in_topmost_modal(ui);
    o.label = std::string(tr(label));
    o.char_limit = max_chars;
    // An empty function means that no filter was given.
    o.accept_char = std::move(accept);
    const ImRect inner(frame.Min.x + 12, frame.Min.y + 9, frame.Max.x - 12, frame.Max.y - 9);
    gui::Painter p = ui.painter();
    p.rect_filled(frame, 10, c.main);
    // Applies to the next text field drawn, so nothing that draws a field may come between this
    // and the call below.
    if (masked)
        gui::mask_next_text_field();
    gui::TextFieldResult r = gui::text_field(ui, box_id, inner, text, o);
    if (r.has_focus)
        p.rect_stroke(frame, 10, gui::Stroke{1.5f, c.button}, gui::StrokeKind::Inside);
    else
        p.rect_stroke(frame, 10, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    ui.add_space(14);
    return r;
}

// mode is the caller's copy: a link that changes d.mode leaves the rest of this frame on the old
// form, and the new one appears on the next. The flags are only ever raised here, so the caller
// must pass them in cleared.
void account_dialog_ui(AccountDialog& d, AccountMode mode, bool welcome, bool needs_email, bool busy,
                       AccountDialogFlags& flags, gui::Ui& ui) {
    const LookColors& c = look().colors;
    gui::Ctx& ctx = ui.ctx();
    // Decides only the order of day and month in the birthday hint.
    const bool english = ui_language.load(std::memory_order_relaxed) == 0;
    ui.set_item_spacing(ImVec2(0, 0));
    // Equal minimum and maximum fix the width, so the dialog doesn't change size with its texts.
    ui.set_min_width(body_width);
    ui.set_max_width(body_width);

    if (welcome) {
        const ImRect badge = ui.reserve(ImVec2(44, 44));
        ui.painter().rect_filled(badge, 12, c.button);
        ui.painter().icon_text(badge.GetCenter(), icon(0xE802), font(family_icon_regular, 24), white);
        ui.add_space(14);
    }
    const Texts t = texts_of(mode, welcome, needs_email);
    const gui::Galley heading = gui::layout_elided(ctx, tr(t.heading), font(family_bold, 22), c.text, body_width);
    ImRect hr = ui.reserve(heading.size);
    ui.painter().text(hr.Min, heading);
    ui.add_space(8);
    ui::dialog_text(ui, tr(t.sub), c.subtext, 13.5f);
    ui.add_space(20);

    if (d.notice) {
        message_box(ui, *d.notice, c.button.scaled(0.16f), c.text);
        ui.add_space(14);
    }

    // Text put in by the program (not typed) follows the same rules as the fields.
    if (mode == AccountMode::PublicProfile && char_count(d.bio) > bio_chars) {
        // Steps through whole characters to find the byte position of the cut. With 301 letters of
        // two bytes each, pos ends at 600 and the resize drops the last letter without splitting
        // one.
        size_t pos = 0;
        for (size_t n = 0; n < bio_chars; ++n)
            (void)next_char(d.bio, pos);
        d.bio.resize(pos);
    }
    if (mode == AccountMode::ResetPassword) {
        // Keeps the first six digits and drops everything else, so "12 34-567" becomes "123456".
        std::string digits;
        for (char ch : d.code)
            if (is_ascii_digit(ch) && digits.size() < code_digits)
                digits += ch;
        d.code = digits;
    }

    const char* first = first_field(mode);
    for (const FieldSpec& f : fields_of(mode, english)) {
        std::string& text = d.*(f.text);
        // Only an empty field asks, so text already there isn't disturbed, and none does while a
        // request is running. account_field_with_focus narrows this further to the frame the box
        // appears.
        const bool take_focus = first && std::string_view(first) == f.id && text.empty() && !busy;
        std::function<bool(char32_t)> accept;
        // The range is tested before the cast because narrowing would drop the upper bits: U+0131
        // would turn into 0x31, the digit 1.
        if (f.digits_only)
            accept = [](char32_t ch) { return ch < 0x80 && is_ascii_digit(static_cast<char>(ch)); };
        const gui::TextFieldResult r = account_field_with_focus(
            ui, f.label, text, f.masked, f.id, f.hint ? std::optional<std::string_view>(f.hint) : std::nullopt,
            take_focus, f.max_chars, std::move(accept));
        // Set even while a request is running; account_dialog_step ignores it then.
        if (f.submits && r.enter_pressed)
            flags.submit = true;
        // Kept outside the flags; account_dialog_step looks at it once the modal is drawn.
        if (r.escape_pressed)
            escape_in_field = true;
        if (mode == AccountMode::SignIn && std::string_view(f.id) == "pass") {
            // Takes back part of the 14 points below the field, leaving a gap of 6 above the link.
            ui.add_space(-8);
            if (link(ui, "forgot", "Forgot password?", 12.5f)) {
                // The user name stays, since the next form edits the same string. The password is
                // cleared because ResetPassword would otherwise offer it as the new one.
                d.mode = AccountMode::ForgotPassword;
                d.error.reset();
                d.pass.clear();
            }
            ui.add_space(14);
        }
    }

    if (mode == AccountMode::SignUp) {
        // Longer than the body in some languages: it wraps rather than losing its end.
        for (const gui::Galley& note :
             wrapped_lines(ctx, tr("Your username and the playlists you make public can be seen by anyone."),
                           font(family_proportional, 12), c.text_faint, body_width))
            ui.painter().text(ui.reserve(note.size).Min, note);
        ui.add_space(4);
        if (link(ui, "privacy", "Privacy Policy", 12))
            ctx.open_url(VORNA_PRIVACY_PAGE);
        ui.add_space(14);
    }

    // Read after the fields, so an error the link above has just reset is already gone in this
    // frame.
    if (d.error) {
        message_box(ui, *d.error, error_fill, error_text);
        ui.add_space(14);
    }

    ui.add_space(6);
    ui.row(36, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        if (auto ml = mode_link(mode)) {
            // Error and notice belong to the form being left and go with it. The typed fields
            // stay, so a user name carries over to the next form.
            if (link(row, "mode-link", ml->text, 12.5f)) {
                d.mode = ml->target;
                d.error.reset();
                d.notice.reset();
            }
        }
        // Filled from the right: the first item, the main button, stands at the outer edge and the
        // second to its left.
        gui::Ui right = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "footer");
        right.set_item_spacing(ImVec2(10, 0));
        // The spinner takes the button's place at its minimum size, so while a request runs there
        // is nothing to press a second time.
        if (busy) {
            const ImRect spot = right.reserve(ImVec2(96, 36));
            gui::spinner(right, spot.GetCenter(), 9, 2, c.text);
        } else if (footer_button(right, tr(primary_label(mode)), true, true).clicked) {
            flags.submit = true;
        }
        // needs_email comes before welcome, because leaving that form means signing out.
        const char* second = needs_email ? "Sign out" : welcome ? "Not now" : "Cancel";
        if (footer_button(right, tr(second), false, !busy).clicked) {
            flags.close = true;
            if (needs_email)
                flags.sign_out = true;
        }
    });
}

// Runs once a frame and does nothing without an open dialog. The order after drawing matters:
// submit first, then sign out, then close.
void account_dialog_step(App& app, gui::Ctx& ctx) {
    if (!app.account_dialog)
        return;
    // Taken before drawing, so the buttons and the submit check below go by the same answer.
    const bool busy = app.account_jobs != 0;
    AccountDialogFlags flags;
    // Copied because the body may change the dialog's mode while it draws.
    const AccountMode mode = app.account_dialog->mode;
    const bool welcome = app.account_dialog->welcome;
    const bool needs_email = app.account_dialog->needs_email;

    constexpr gui::Id account_dialog_id = 0x61636374; // "acct"
    const gui::ModalResponse modal = ui::dialog_modal(ctx, account_dialog_id, ui::DialogFrame::Standard, body_width,
                                                      [&](gui::Ui& ui) {
                                                          if (app.account_dialog)
                                                              account_dialog_ui(*app.account_dialog, mode, welcome,
                                                                                needs_email, busy, flags, ui);
                                                      });
    // Over the first-run setup (a sign-in there may ask for the address): drawn and clicked above it.
    if (app.setup)
        gui::keep_modal_above_overlays(ctx, account_dialog_id);
    // A click beside the frame, Escape, or Escape that ended a field's editing.
    const bool outside = gui::should_close(ctx, modal) || std::exchange(escape_in_field, false);

    // Enter can raise the flag during a request, and the second test keeps that from starting
    // another.
    if (flags.submit && !busy)
        account_forms_ui(app, ctx);
    if (flags.sign_out) {
        // The dialog goes first: the sign-out's result has no dialog to land in.
        app.account_dialog.reset();
        app.sign_out(ctx);
        // Leaves at once: the dialog is gone, and the offer of a profile below isn't meant for a
        // sign-out.
        return;
    }
    // The job count is read again instead of using busy, since the submit above may have changed
    // it, and the dialog is tested again for the same reason. When the address is needed, Escape
    // or a click outside doesn't close; the footer's button goes through the sign-out above.
    if ((flags.close || (outside && !needs_email)) && app.account_jobs == 0 && app.account_dialog) {
        // Read before the reset destroys the dialog. It is separate from the mode, so it still
        // holds if the user went from sign-up to sign-in.
        const bool was_welcome = app.account_dialog->welcome;
        app.account_dialog.reset();
        const Profile& profile = app.saved.profile;
        // Whoever closes the welcome without having created or skipped a profile gets the profile
        // editor next.
        if (was_welcome && profile.created == 0 && !profile.skipped)
            app.profile_edit = ProfileEdit{{}, {}, std::nullopt, true};
    }
}

} // namespace vorna
