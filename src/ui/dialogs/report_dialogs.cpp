// The crash notice of the last run and the problem report form. Sending is the system services'
// report job; its result is announced by the App's poll.
#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/modal.h"
#include "ui/dialogs/host.h"
#include "ui/parts/dialog_seams.h"
#include "ui/dialogs/steps.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna::ui {

namespace {

constexpr gui::Id crash_notice_id = 0x63726173; // "cras"
constexpr gui::Id report_form_id = 0x72657072;  // "repr"
// The most characters the report field accepts; the technical details are added separately and do
// not count towards it.
constexpr size_t report_limit = 3000;

// With no hook set, nothing counts as being sent.
bool in_flight(const App& app) {
    const auto& f = dialog_seams().report_in_flight;
    return f && f(app);
}

// The crash notice passes problem as false with an empty message and its report as the details;
// the form passes true with the typed text as the message. With no hook set the call does nothing.
void send(App& app, bool problem, std::string_view message, std::string_view details, gui::Ctx& ctx) {
    if (const auto& s = dialog_seams().send_report)
        s(app, problem, message, details, ctx);
}

} // namespace

void report_result_step(App&, gui::Ctx&) {
    // The App's own poll announces the result, whether or not a dialog is open.
}

void crash_notice_step(App& app, gui::Ctx& ctx) {
    if (!app.crash_notice)
        return;
    // The body reads app.crash_notice while it draws, so the buttons only set these flags.
    // Resetting the notice inside the body would destroy the text being shown.
    bool close = false, send_now = false, copy = false;
    const LookColors& c = look().colors;
    // Read once, so the button's label, its enabled state and the check before sending agree
    // within the frame.
    const bool sending = in_flight(app);
    dialog_modal(ctx, crash_notice_id, DialogFrame::Standard, 440, [&](gui::Ui& ui) {
        const bool escape = dialog_escape(ui);
        ui.set_item_spacing_y(0);
        dialog_title(ui, tr("Vorna closed unexpectedly last time"), 19);
        ui.add_space(8);
        dialog_text(
            ui,
            tr("Sorry about that. A report of what went wrong was saved on your PC. Send it to the Vorna "
               "team so it can be fixed: only this report is sent, with your Linux user name and home "
               "folder blanked out."),
            c.subtext);
        ui.add_space(10);
        gui::bounded_scroll_area(ui, ui.make_id("report"), ui.available_width(), 160, [&](gui::Ui& area) {
            // Long reports are shown by their lines: where each line starts is found once per
            // report (as it is read, or here for a notice made without), the whole height is
            // reserved at once and only the lines in view are laid out.
            const FontId f = font(family_monospace, 11.5f);
            const std::string& text = app.crash_notice->text;
            // A reference into the notice, so line starts found here are kept for the following
            // frames.
            std::vector<size_t>& starts = app.crash_notice->line_starts;
            // A start beyond the text would make substr throw, so offsets that don't fit the text
            // are found anew. Checking the last one is enough as long as they ascend; a start
            // equal to the size is valid and gives an empty line.
            if (starts.empty() || starts.back() > text.size())
                starts = report_line_starts(text);
            constexpr float line_h = 15;
            const size_t n = starts.size();
            const ImRect all = area.reserve(ImVec2(area.available_width(), line_h * static_cast<float>(n)));
            const ImRect clip = area.clip_rect();
            const float first = std::floor((clip.Min.y - all.Min.y) / line_h);
            const size_t from = first > 0 ? static_cast<size_t>(first) : 0;
            for (size_t i = from; i < n; ++i) {
                const float y = all.Min.y + line_h * static_cast<float>(i);
                if (y > clip.Max.y)
                    break;
                const size_t start = starts[i];
                // The next start less one leaves out the line break: in "ab\ncd" with starts 0 and
                // 3, the first line is characters 0 to 2 and the last runs to the end of the text.
                const size_t end = i + 1 < n ? starts[i + 1] - 1 : text.size();
                // A long line is cut, not wrapped, because finding lines by position needs each
                // one to be exactly line_h high.
                const gui::Galley g = gui::layout_elided(area.ctx(), std::string_view(text).substr(start, end - start), f,
                                                         c.subtext, area.available_width());
                area.painter().text(ImVec2(all.Min.x, y), g);
            }
        });
        ui.add_space(14);
        ui.row(34, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            if (pill_button(row, icon(0xE1CA), "Copy report").clicked)
                copy = true;
            // Laid over the same row but filled from the right, so Send and "Not now" sit opposite
            // the copy button.
            gui::Ui right = row.child(row.max_rect(), gui::Dir::RightToLeft, true, "right");
            if (dialog_main_button(right, sending ? tr("Sending…") : tr("Send report"), !sending).clicked)
                send_now = true;
            if (dialog_button(right, tr("Not now")).clicked)
                close = true;
        });
        if (escape)
            close = true;
    });
    // Copying leaves the notice open. It comes before the close below, which discards the text it
    // needs.
    if (copy) {
        ctx.copy_text(app.crash_notice->text);
        app.toast(std::string(tr("Report copied")), ctx);
    }
    if (send_now && !sending) {
        // The report is passed as a view of the notice's own text, so the notice may only be
        // dropped after this call returns.
        send(app, false, "", app.crash_notice->text, ctx);
        close = true;
    }
    // "Not now", Escape and sending all end here, so each marks the crash as seen. The report must
    // be read before the reset.
    if (close) {
        mark_crash_seen(app.crash_notice->report);
        app.crash_notice.reset();
    }
}

void report_form_step(App& app, gui::Ctx& ctx) {
    if (!app.report_form)
        return;
    // The form is out of the App while it is drawn and edited; each way out of this step that does
    // not put it back closes the dialog.
    ReportForm form = std::move(*app.report_form);
    app.report_form.reset();
    bool keep_open = true, send_now = false;
    const LookColors& c = look().colors;
    // Surrounding blanks don't count and characters are counted, not bytes: "crash" is enough, "
    // ok  " is not. This is the text before the frame's typing, so the Send button follows one
    // frame behind.
    const bool enough = gui::char_count(trim_white_space(form.text)) >= 5;
    dialog_modal(ctx, report_form_id, DialogFrame::Standard, 460, [&](gui::Ui& ui) {
        const bool escape = dialog_escape(ui);
        ui.set_item_spacing_y(0);
        dialog_title(ui, tr("Report a problem"), 19);
        ui.add_space(8);
        dialog_text(ui,
                    tr("What happened, and what were you doing just before? It goes to the Vorna team (only the "
                       "developer can read it)."),
                    c.subtext);
        ui.add_space(10);
        gui::MultilineOptions o;
        o.hint = std::string(tr("For example: the song stops after a few seconds when I skip quickly"));
        o.font = font(family_proportional, 13);
        o.text_color = c.text;
        o.hint_color = c.text_faint;
        o.fill = c.highlight;
        o.border = c.border;
        o.char_limit = report_limit;
        gui::multiline_edit(ui, ui.make_id("text"), ImVec2(ui.available_width(), 5 * 17 + 16), form.text, o);
        ui.add_space(8);
        ui.row(24, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
            // The whole row takes the click and the focus, so the label toggles the option as well
            // as the box does.
            const gui::Response r = row.allocate(ImVec2(row.available_width(), 22), gui::SenseClick | gui::SenseFocus);
            // Toggled before the painting, so the mark shows the new state in the same frame.
            if (r.clicked)
                form.include_details = !form.include_details;
            const ImRect box(r.rect.Min.x, r.rect.GetCenter().y - 8, r.rect.Min.x + 16, r.rect.GetCenter().y + 8);
            gui::Painter p = row.painter();
            p.rect_stroke(box, 4, gui::Stroke{1, c.subtext}, gui::StrokeKind::Inside);
            if (form.include_details)
                p.rect_filled(ImRect(box.Min.x + 4, box.Min.y + 4, box.Max.x - 4, box.Max.y - 4), 2, c.button);
            const std::string_view label = tr("Include technical details (versions, graphics card, recent problems)");
            // The 24 points are the box's 16 and the gap of 8 before the label.
            const gui::Galley g = gui::layout_elided(row.ctx(), label, font(family_proportional, 13), c.text,
                                                     r.rect.GetWidth() - 24);
            p.text(ImVec2(box.Max.x + 8, r.rect.GetCenter().y - g.size.y / 2), g);
            // The checkbox is painted by hand, so its role, state and label have to be given
            // explicitly.
            gui::WidgetInfo info;
            info.role = gui::Role::Checkbox;
            info.selected = form.include_details;
            info.label = std::string(label);
            row.widget_info(r, std::move(info));
            focus_ring(row, r);
        });
        ui.add_space(4);
        dialog_text(
            ui, tr("Your Linux user name, home folder and email addresses are blanked out before it's sent."),
            c.text_faint, 12);
        ui.add_space(14);
        dialog_button_row(ui, [&](gui::Ui& row) {
            if (dialog_main_button(row, tr("Send"), enough).clicked)
                send_now = true;
            if (dialog_button(row, tr("Cancel")).clicked)
                keep_open = false;
        });
        if (escape)
            keep_open = false;
    });
    // Counted again because the field may have changed the text since the button's state was
    // decided. If it is now too short, nothing is sent and the form stays open unless it was also
    // cancelled.
    if (send_now && gui::char_count(trim_white_space(form.text)) >= 5) {
        const auto& details = dialog_seams().diagnostics_text;
        // The details are gathered only when the box is ticked and a hook exists; otherwise an
        // empty text goes along. The temporary string lives until send returns, so passing a view
        // of it is valid.
        send(app, true, form.text, form.include_details && details ? details(app) : std::string(), ctx);
        // Leaving without putting the form back closes the dialog, even if Escape or Cancel came
        // in the same frame.
        return;
    }
    if (keep_open)
        app.report_form = std::move(form);
}

} // namespace vorna::ui
