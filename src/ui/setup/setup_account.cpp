// The setup's account step: log in or make an account (checked on the UI thread, sent from a job of
// its own), or skip. The job's sign-in is applied by the App even when it ends after the setup.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/layers.h"
#include "ui/parts/dialog_seams.h"
#include "ui/parts/shell.h"
#include "ui/setup/setup_blocks.h"
#include "ui/setup/setup_wizard.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

constexpr Color error_red{252, 165, 165, 255};
constexpr int key_enter = 40, key_keypad_enter = 88;

bool english_ui(const App& app) {
    return app.saved.settings.language == Language::English;
}

// Marks the form busy and hands the request to a job that owns copies of the fields, so later
// edits to the form do not reach it. The answer travels through the channel to
// take_setup_account_result. The birthdate is empty for a log-in. If the needed seam is not set,
// the job sends the preset failure.
void start_job(App& app, SetupState& s, gui::Ctx& ctx, std::string birthdate) {
    s.busy = true;
    s.error.reset();
    auto [tx, rx] = make_channel<SetupAccountMessage>();
    s.account_rx = std::move(rx);
    const auto& seams = dialog_seams();
    auto job = [log_in = s.log_in, user = std::string(trim_white_space(s.username)), pass = s.password,
                email = std::string(trim_white_space(s.email)), birthdate = std::move(birthdate), tx = std::move(tx),
                repaint = ctx.repaint(), login = seams.login, signup = seams.signup]() {
        SetupAccountMessage m = fail(std::string("Couldn't reach the accounts server."));
        if (log_in && login)
            m = login(user, pass);
        else if (!log_in && signup)
            m = signup(user, email, pass, birthdate);
        (void)tx.send(std::move(m));
        // Comes after the send, so that the frame it asks for can find the answer in the channel.
        repaint.request_repaint();
    };
    // A job that did not start will send no answer, so busy and the receiver are undone here;
    // otherwise the form would stay locked.
    if (!app.start_job("setup-account", std::move(job))) {
        s.busy = false;
        s.account_rx.reset();
        s.error = "Couldn't reach the accounts server.";
    }
}

// Checks run in order and the first failure sets the error and returns before anything is sent.
// Logging in needs only the username check here; signing up goes on to the birthday, the email and
// the repeated password.
void submit(App& app, SetupState& s, gui::Ctx& ctx) {
    if (!setup_username_ok(trim_white_space(s.username))) {
        s.error = "Usernames are 3–20 letters, numbers or _.";
        return;
    }
    if (s.log_in) {
        start_job(app, s, ctx, {});
        return;
    }
    const auto& check = dialog_seams().check_signup_age;
    Result<std::string> date = check ? check(s.birthday, english_ui(app)) : Result<std::string>(fail(std::string("Enter your birthday.")));
    if (!date) {
        s.error = date.error();
        return;
    }
    if (s.email.find('@') == std::string::npos) {
        s.error = "Enter your email address.";
        return;
    }
    if (s.password != s.password_again) {
        s.error = "The passwords don't match.";
        return;
    }
    // What goes to the job is the text the age check returned, not the birthday as typed.
    start_job(app, s, ctx, std::move(*date));
}

void apply_sign_in(App& app, const Session& session, gui::Ctx& ctx) {
    if (const auto& apply = dialog_seams().apply_sign_in)
        apply(app, session, ctx);
}

} // namespace

// The length is counted in bytes. The cast to unsigned char is needed because isalnum is undefined
// for negative values, which bytes above 127 can have as plain char.
bool setup_username_ok(std::string_view name) {
    if (name.size() < 3 || name.size() > 20)
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_')
            return false;
    return true;
}

void setup_account_step(gui::Ui& ui, SetupState& s, App& app) {
    gui::Ctx& ctx = ui.ctx();
    const bool enter = ctx.input().key_pressed(key_enter) || ctx.input().key_pressed(key_keypad_enter);
    setup_title(ui, s.log_in ? "Log in" : "Make an account");
    ui.add_space(6);
    setup_subtitle(ui, s.log_in ? "Welcome back. Your playlists and profile come with you."
                                : "Optional: it gives you a profile, public playlists and your name in the app.");
    ui.add_space(20);
    // Set when a field loses focus in a frame where Enter was pressed, so leaving a field by Tab
    // or a click does not submit the form.
    bool lost_with_enter = false;
    auto field = [&](gui::Ui& in, std::string_view label, std::string& value, bool masked, std::string_view id) {
        const gui::TextFieldResult r = setup_field(in, label, value, masked, id);
        lost_with_enter |= r.lost_focus && enter;
    };
    // Where the card has no room for the sign-up form's five fields one under another (a low
    // window), the birthday and email share a row, as do the two passwords, so that the buttons
    // under them stay inside the card with their rings, an error line of two rows too.
    const float field_pitch = std::round(13 * 1.3f) + 4 + 36 + 12;
    const float below_fields = 2 * 17 + 4 + 19 + 22 + 40 + 4;
    const float room = ui.max_rect().Max.y - 32 - ui.cursor().y; // the card keeps 32 below its step
    // One field takes 17 + 4 + 36 + 12 = 69, so five take 345, and with the 123 below them the
    // form needs 468. With less room than that the fields pair up into three rows, 207 high.
    const bool pairs = !s.log_in && 5 * field_pitch + below_fields > room;
    auto fields = [&](std::string_view a, std::string& a_value, bool a_masked, std::string_view a_id,
                      std::string_view b, std::string& b_value, bool b_masked, std::string_view b_id) {
        if (!pairs) {
            field(ui, a, a_value, a_masked, a_id);
            field(ui, b, b_value, b_masked, b_id);
            return;
        }
        constexpr float gap = 16;
        const ImVec2 at = ui.cursor();
        // Rounding down keeps the halves on whole widths and leaves the remainder to the gap: for
        // w = 401 both are 192 wide, the right one starts at 209 and the gap is 17. The reserve at
        // the end moves ui past the taller half.
        const float w = ui.available_width(), half = std::floor((w - gap) / 2);
        gui::Ui left = ui.child(ImRect(at.x, at.y, at.x + half, at.y + 4 * field_pitch), gui::Dir::TopDown, false, "left");
        gui::Ui right =
            ui.child(ImRect(at.x + w - half, at.y, at.x + w, at.y + 4 * field_pitch), gui::Dir::TopDown, false, "right");
        field(left, a, a_value, a_masked, a_id);
        field(right, b, b_value, b_masked, b_id);
        ui.reserve(ImVec2(w, std::max(left.cursor().y, right.cursor().y) - at.y));
    };
    if (!s.log_in) {
        // submit passes the same english_ui answer to the age check, so the hinted date order and
        // the one the check is told about change together.
        const std::string hint(english_ui(app) ? std::string_view("MM/DD/YYYY") : tr("DD/MM/YYYY"));
        const std::string label = std::string(tr("Birthday")) + " (" + hint + ")";
        fields(label, s.birthday, false, "setup_birthday", "Email", s.email, false, "setup_email");
        field(ui, "Username", s.username, false, "setup_user");
        fields("Password", s.password, true, "setup_pass", "Password again", s.password_again, true, "setup_pass2");
    } else {
        field(ui, "Username", s.username, false, "setup_user");
        field(ui, "Password", s.password, true, "setup_pass");
    }
    // s.error holds untranslated text and is translated as it is drawn. Each wrapped line takes
    // 17, the same figure below_fields counts twice.
    if (s.error) {
        const FontId f = font(family_medium, 13);
        for (const gui::Galley& g : wrapped_lines(ctx, tr(*s.error), f, error_red, ui.available_width()))
            ui.painter().text(ui.reserve(ImVec2(ui.available_width(), 17)).Min, g);
    }
    if (s.busy) {
        ui.row(24, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            const ImRect r = row.reserve(ImVec2(20, 20));
            gui::spinner(row, r.GetCenter(), 8, 2, setup_muted);
            const gui::Galley g = gui::layout_elided(ctx, tr(s.log_in ? "Logging in…" : "Making your account…"),
                                                     font(family_proportional, 13), setup_muted, 400);
            row.painter().text(row.reserve(g.size).Min, g);
        });
    }
    ui.add_space(4);
    {
        const std::string_view link = tr(s.log_in ? "New here? Make an account" : "Already have an account? Log in");
        const FontId f = font(family_medium, 13);
        const gui::Galley g = gui::layout_elided(ctx, link, f, setup_lilac, ui.available_width());
        const ImRect line = ui.reserve(ImVec2(ui.available_width(), g.size.y + 2));
        const ImRect r(ImVec2(std::round(line.GetCenter().x - g.size.x / 2), line.Min.y),
                       ImVec2(std::round(line.GetCenter().x + g.size.x / 2), line.Max.y));
        // A Tab stop like the buttons under it: Space or Return switches the form.
        const gui::Response resp = ui.interact(r, ui.make_id("mode"), gui::SenseClick | gui::SenseFocus);
        ui.painter().text(r.Min, g);
        gui::WidgetInfo info;
        info.role = gui::Role::Link;
        info.label = std::string(link);
        ui.widget_info(resp, std::move(info));
        setup_focus_ring(ui, resp, 6, text_ring_room);
        if (resp.hovered)
            ui.set_hand_cursor();
        // Switching keeps what was typed and drops the error, which belonged to the other form. A
        // job already running is unaffected, as it holds its own copy of log_in.
        if (resp.clicked) {
            s.log_in = !s.log_in;
            s.error.reset();
        }
    }
    const NavClicks nav = setup_nav_row(ui, s.log_in ? "Log in" : "Create account", !s.busy, "Skip");
    // The busy test covers Enter as well as the button, so a second job cannot start while one is
    // running. Skip works even then: it moves on and leaves the receiver in place for the answer.
    if (!s.busy && (nav.main || lost_with_enter))
        submit(app, s, ctx);
    else if (nav.second)
        setup_go(s, setup_artists);
}

// Polls without waiting. An empty channel leaves the state as it is for a later call; any other
// outcome drops the receiver and unlocks the form, so one request is answered once. Disconnected
// means the sender went away without leaving a message.
void take_setup_account_result(App& app, SetupState& s, gui::Ctx& ctx) {
    if (!s.account_rx)
        return;
    SetupAccountMessage m = fail(std::string());
    const RecvStatus got = s.account_rx->try_recv(m);
    if (got == RecvStatus::Empty)
        return;
    s.account_rx.reset();
    s.busy = false;
    if (got == RecvStatus::Disconnected) {
        s.error = "Couldn't reach the accounts server.";
        return;
    }
    if (!m) {
        s.error = m.error();
        return;
    }
    s.signed_in_name = m->username;
    // The passwords are wiped only after a success; a refused attempt returns earlier and keeps
    // the fields for another try.
    s.password.clear();
    s.password_again.clear();
    s.error.reset();
    apply_sign_in(app, *m, ctx);
    // A late answer never sends the user back through the steps already done.
    if (s.step <= setup_account)
        setup_go(s, setup_artists);
}

// Same polling for a receiver held by the App instead of the setup's state. A failure or a lost
// sender just drops the receiver without a message, and only a real session is applied.
void take_late_setup_sign_in(App& app, gui::Ctx& ctx) {
    if (!app.setup_account_rx)
        return;
    SetupAccountMessage m = fail(std::string());
    const RecvStatus got = app.setup_account_rx->try_recv(m);
    if (got == RecvStatus::Empty)
        return;
    app.setup_account_rx.reset();
    if (got == RecvStatus::Value && m)
        apply_sign_in(app, *m, ctx);
}

} // namespace vorna::ui
