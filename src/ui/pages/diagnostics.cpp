/*
 * Draws the diagnostics page from App::diagnostics in one top-to-bottom pass per frame. Finished
 * jobs are taken in before the sections are drawn, so their results show in that same frame. Text
 * is measured first and painted second: wrapped supplies the lines, column turns them into a row
 * height, and draw_column or paint_lines puts those same lines on screen. The wrapped lines live
 * in the context's memory, where sections with equal text and font share an entry. Clicks in the
 * action row are gathered while it is laid out and carried out once it is complete.
 */
#include "ui/pages/diagnostics.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/problems.h"
#include "base/tr.h"
#include "base/version.h"
#include "gui/fonts.h"
#include "gui/layers.h"
#include "platform/desktop.h"
#include "services/crash.h"
#include "services/diag.h"
#include "ui/pages/seams.h"
#include "ui/parts/shell.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"
#include "widgets/scaffold.h"
#include "widgets/text.h"

namespace vorna::pages {

namespace {

constexpr Color failure_red = Color::rgb(229, 83, 75);
constexpr Color success_green = Color::rgb(46, 160, 67);
constexpr float cell_height = 20;
constexpr float button_height = 34;

// One cache entry of wrapped. The starting width of -1 can't equal a requested width, which is at
// least 1, so a new entry is filled on its first use.
struct Wrapped {
    std::string text;
    float width = -1;
    uint64_t fonts = 0;
    std::vector<gui::Galley> lines;
};

// Wrapping measures every word; the lines are kept while the text, the width and the fonts (whose
// advances a bake changes) stay the same.
const std::vector<gui::Galley>& wrapped(gui::Ctx& ctx, std::string_view text, const FontId& f, float width) {
    width = std::max(width, 1.0f);
    // The key covers the text and the font but not the width: a new width overwrites the entry
    // instead of adding one. Callers that use the same text and font in one frame must therefore
    // agree on the width, as the rows showing "Checking…" do, or each call would wrap again and
    // change the lines an earlier caller still refers to.
    const gui::Id key = gui::make_id(gui::make_id(0x64696167u, text), fmt::format("{}{}", f.family, f.size));
    Wrapped& w = ctx.memory().get_or_transient<Wrapped>(key, Wrapped{}, ctx.time());
    const uint64_t fonts = ctx.fonts().generation();
    // The text is compared as well, so that two texts whose ids happen to be equal don't show each
    // other's lines.
    if (w.width != width || w.fonts != fonts || w.text != text) {
        w.text = std::string(text);
        w.width = width;
        w.fonts = fonts;
        // The wrap gets an empty colour because colour isn't part of the key. paint_lines supplies
        // it when drawing, which lets one entry serve a red failure text and a grey status text
        // alike.
        w.lines = wrapped_lines(ctx, text, f, Color{}, width);
    }
    return w.lines;
}

// Measured on a fixed sample rather than on the text itself, so the height reserved for a block
// and the steps taken while painting it agree.
float line_height(gui::Ctx& ctx, const FontId& f) {
    return gui::text_size(ctx, "Ag", f).y;
}

// The lines exactly as the wrap made them: each was measured to fit, so none is cut here.
void paint_lines(gui::Ui& ui, ImVec2 at, const std::vector<gui::Galley>& lines, const FontId& f, Color color,
                 float width) {
    const float lh = line_height(ui.ctx(), f);
    for (const gui::Galley& l : lines) {
        // Lines outside the visible area are skipped one by one, but the position still moves down
        // for them, which keeps the later lines in their places.
        if (ui.is_visible(ImRect(at, ImVec2(at.x + width, at.y + lh))))
            ui.painter().text(at, l, color);
        at.y += lh;
    }
}

// A wrapping paragraph as wide as the region.
void paragraph(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    const float width = std::max(ui.available_width(), 1.0f);
    const auto& lines = wrapped(ui.ctx(), text, f, width);
    // The whole block is reserved before painting, at line count times line height: 3 lines of 16
    // points take 48.
    const ImRect r = ui.reserve(ImVec2(width, line_height(ui.ctx(), f) * static_cast<float>(lines.size())));
    paint_lines(ui, r.Min, lines, f, color, width);
}

// One line at the region's next place, centred on the row.
void label(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, color, std::max(ui.available_width(), 1.0f));
    const ImRect r = ui.reserve(g.size);
    if (ui.is_visible(r))
        ui.painter().text(r.Min, g);
}

// The value column of a row: wrapping beside a 20-point label cell, its first line level with it.
struct Column {
    // Borrowed from the cache entry that wrapped returned, not owned. A Column is built and drawn
    // within one call and shouldn't be stored for a later frame.
    const std::vector<gui::Galley>* lines;
    float height;
    float top;
};
Column column(gui::Ctx& ctx, std::string_view text, const FontId& f, float width) {
    const auto& lines = wrapped(ctx, text, f, width);
    const float lh = line_height(ctx, f);
    // Centres the first line in the 20-point cell, so it sits level with the label. With 16-point
    // lines, top is 2: one line gives max(20, 2 + 16) = 20, and three lines give 2 + 48 = 50.
    // Lines taller than the cell start at 0.
    const float top = std::max(0.0f, (cell_height - lh) / 2);
    return {&lines, std::max(cell_height, top + lh * static_cast<float>(lines.size())), top};
}

void draw_column(gui::Ui& row, const Column& c, const FontId& f, Color color) {
    // This width is for the reserved area and the visibility test; the lines keep the breaks that
    // column made. The caller must have measured with the space that remains here, which is the
    // row less the label cell and the spacing.
    const float width = std::max(row.available_width(), 1.0f);
    const ImRect r = row.reserve(ImVec2(width, c.height));
    paint_lines(row, ImVec2(r.Min.x, r.Min.y + c.top), *c.lines, f, color, width);
}

float copy_report_width(gui::Ctx& ctx) {
    // The text starts 36 points from the left edge in copy_report_button, and the remaining 16 are
    // the margin to its right. Change the two together.
    return gui::text_size(ctx, tr("Copy report"), font(family_medium, 13)).x + 52;
}

// The filled pill of "Copy report": the icon and the label in "medium" at 13 points.
bool copy_report_button(gui::Ui& ui) {
    const LookColors& c = look().colors;
    const Color white = Color::rgb(255, 255, 255);
    const std::string_view name = tr("Copy report");
    const gui::Galley g = gui::layout_elided(ui.ctx(), name, font(family_medium, 13), white, 1e6f);
    // The icon comes from the icon font: the text fonts have no glyph for it.
    const gui::Response r =
        ui.allocate(ImVec2(copy_report_width(ui.ctx()), button_height), gui::SenseClick | gui::SenseFocus);
    report_button(ui, r, name);
    focus_ring(ui, r);
    // Only the painting depends on visibility. The space, the button's report and the click result
    // are handled for a pill that is scrolled out of view too.
    if (ui.is_visible(r.rect)) {
        gui::Painter p = ui.painter();
        const float cy = r.rect.GetCenter().y;
        p.rect_filled(r.rect, button_height / 2, hover_effects_on() && r.hovered ? c.button_active : c.button);
        p.icon_text(ImVec2(r.rect.Min.x + 24, cy), icon(0xE1CA), font(family_proportional, 15), white);
        p.text(ImVec2(r.rect.Min.x + 36, cy - g.size.y / 2), g);
    }
    hand_on_hover(ui, r);
    return r.clicked;
}

// A pill in a scope of its own, so that turning it off leaves the row's other buttons alone.
bool scoped_pill(gui::Ui& row, bool enabled, char32_t glyph, std::string_view text, std::string_view salt) {
    const ImVec2 at = row.cursor();
    gui::Ui scope =
        row.child(ImRect(at, ImVec2(row.max_rect().Max.x, at.y + button_height)), row.dir(), true, salt);
    scope.set_enabled(enabled);
    if (!scope.enabled())
        scope.multiply_opacity(0.5f);
    const bool clicked = pill_button(scope, icon(glyph), text).clicked;
    // The child was placed by hand at the row's cursor, so the row is moved past it here. A pill
    // that runs from x = 100 to x = 230 reserves 130 points.
    row.reserve(ImVec2(scope.min_rect().Max.x - row.cursor().x, 0));
    return clicked && scope.enabled();
}

// Adapts App::start_job to the launcher type that the self-test and the storage scan take. It
// holds a reference to app, so a kept copy must not outlive it.
DiagJobLauncher app_jobs(App& app) {
    return [&app](std::string name, std::function<void()> body) { return app.start_job(std::move(name), std::move(body)); };
}

void action_row(App& app, gui::Ui& ui, const std::filesystem::path& downloads) {
    DiagnosticsState& d = app.diagnostics;
    gui::Ctx& ctx = ui.ctx();
    bool copy = false, report = false, self_test = false, refresh = false;
    // Measured before anything is drawn, and in the order of the switch below: index 0 is the copy
    // button and index 3, the default case, is Refresh. A new button needs both a width here and a
    // case there.
    const float widths[] = {copy_report_width(ctx), pill_width(ctx, icon(0xE16E), "Report a problem"),
                            pill_width(ctx, icon(0xE000), "Run self-test"),
                            pill_width(ctx, icon(0xE094), "Refresh")};
    pill_lines(ui, 8, widths, [&](gui::Ui& row, size_t i) {
        switch (i) {
        case 0:
            copy = copy_report_button(row);
            break;
        case 1:
            report = pill_button(row, icon(0xE16E), "Report a problem").clicked;
            break;
        case 2:
            // Disabled while d.self_test holds a run, so a second one can't be started from here.
            // Refresh follows d.storage_scan in the same way.
            self_test = scoped_pill(row, !d.self_test.has_value(), 0xE000, "Run self-test", "self-test");
            break;
        default:
            refresh = scoped_pill(row, !d.storage_scan.has_value(), 0xE094, "Refresh", "refresh");
            break;
        }
    });
    // Acting after the row is complete means that starting a job doesn't change the enabled state
    // of buttons still being drawn in it.
    if (copy) {
        ctx.copy_text(diagnostics_report_text(d));
        app.toast(std::string(tr("Report copied")), ctx);
    }
    if (report)
        app.report_form = ReportForm{}; // an empty text with the details included, replacing any open form
    if (self_test)
        start_self_test(d, ctx.repaint(), app_jobs(app));
    if (refresh)
        start_storage_scan(d.storage_scan, ctx.repaint(), downloads, app_jobs(app));
}

void service_row(gui::Ui& ui, std::string_view name, const std::optional<ServiceCheck>& state) {
    const LookColors& c = look().colors;
    const FontId status_font = font(family_proportional, 13);
    const std::string status = state ? service_check_text(*state) : std::string(tr("Not run yet"));
    const bool failed = state && std::holds_alternative<check::Failed>(*state);
    const float spacing = ui.item_spacing().x;
    // The row must be given its height up front, so the status text is wrapped before the row
    // opens. Its width is what the label column and one spacing leave over.
    const Column text = column(ui.ctx(), status, status_font,
                               std::max(ui.available_width(), 1.0f) - diag_label_width - spacing);
    ui.row(text.height, gui::Dir::LeftToRight, false, [&](gui::Ui& row) {
        const ImRect mark = row.reserve(ImVec2(16, cell_height));
        if (row.is_visible(mark)) {
            gui::Painter p = row.painter();
            const FontId icons = font(family_proportional, 16);
            // The empty state is tested first because the later tests read *state. The last branch
            // takes whatever is neither running nor failed as a success, so a new kind of result
            // would get the green mark unless it has a branch of its own.
            if (!state)
                p.icon_text(mark.GetCenter(), icon(0xE18A), icons, c.text_faint);
            else if (std::holds_alternative<check::Running>(*state))
                gui::spinner(row, mark.GetCenter(), 6.5f, 2, c.subtext);
            else if (failed)
                p.icon_text(mark.GetCenter(), icon(0xE4F8), icons, failure_red);
            else
                p.icon_text(mark.GetCenter(), icon(0xE184), icons, success_green);
        }
        // The status texts start where the key-value rows' values do.
        const float used = row.cursor().x - row.max_rect().Min.x;
        // The mark uses up part of the label column. With a spacing of 8 it takes 16 + 8 = 24
        // points, so the label gets 166 and the value starts at 190 + 8 = 198, as in
        // diag_key_value_row.
        diag_label_cell(row, std::max(diag_label_width - used, 1.0f), tr(name), font(family_medium, 13.5f), c.text);
        draw_column(row, text, status_font, failed ? failure_red : c.subtext);
    });
}

void storage_section(gui::Ui& ui, const DiagnosticsState& d) {
    diag_section_heading(ui, tr("Storage"));
    if (!d.storage) {
        skeleton_rows(ui, 4);
        return;
    }
    // Summed from the raw byte counts and formatted once, so the total doesn't gather the rounding
    // of the rows above it.
    uint64_t total = 0;
    for (const StorageGroup& g : d.storage->groups) {
        diag_key_value_row(ui, tr(g.caption), format_bytes(g.bytes));
        total += g.bytes;
    }
    ui.add_space(2);
    const LookColors& c = look().colors;
    const FontId bold = font(family_bold, 13.5f);
    ui.row(cell_height, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        diag_label_cell(row, diag_label_width, tr("Total"), bold, c.text);
        label(row, format_bytes(total), bold, c.text);
    });
}

void problems_section(gui::Ui& ui) {
    diag_section_heading(ui, tr("Recent problems"));
    const LookColors& c = look().colors;
    // The same local list is used for measuring and for painting, so a problem that is recorded in
    // between can't make the text outgrow its box.
    const std::vector<std::string> problems = recent_problems(); // oldest first
    if (problems.empty()) {
        label(ui, tr("No problems since Vorna started."), font(family_proportional, 13), c.subtext);
        return;
    }
    constexpr float margin = 12;
    const FontId mono = font(family_monospace, 12);
    const float width = std::max(ui.available_width(), 1.0f);
    const float inner = std::max(width - 2 * margin, 1.0f);
    const float lh = line_height(ui.ctx(), mono);
    // The card is painted behind the text, so its height must be known first. Problems of 1, 2 and
    // 1 lines at 15 points each give 24 + 60 = 84.
    float height = 2 * margin;
    for (const std::string& line : problems)
        height += lh * static_cast<float>(wrapped(ui.ctx(), line, mono, inner).size());
    const ImRect box = ui.reserve(ImVec2(width, height));
    if (ui.is_visible(box))
        ui.painter().rect_filled(box, look().radius_md, c.card);
    ImVec2 at(box.Min.x + margin, box.Min.y + margin);
    // Walked backwards to put the newest problem at the top.
    for (auto line = problems.rbegin(); line != problems.rend(); ++line) {
        const auto& lines = wrapped(ui.ctx(), *line, mono, inner);
        paint_lines(ui, at, lines, mono, c.subtext, inner);
        at.y += lh * static_cast<float>(lines.size());
    }
}

void crash_reports_line(gui::Ui& ui) {
    const size_t count = list_crash_reports().size();
    const LookColors& c = look().colors;
    // The row grows from 20 to 34 points when there is a folder button to hold.
    ui.row(count > 0 ? button_height : cell_height, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(10, 0));
        label(row, crash_reports_text(count), font(family_proportional, 13), c.subtext);
        if (count > 0 && pill_button(row, icon(0xE256), "Open folder").clicked)
            (void)open_folder(crash_reports_dir()); // a missing file manager changes nothing here
    });
}

} // namespace

std::string crash_reports_text(size_t count) {
    if (count == 0)
        return std::string(tr("No crash reports saved."));
    if (count == 1)
        return std::string(tr("1 crash report saved."));
    // The number is placed in front of a translated remainder, so a translation can't move it
    // within the sentence. The texts for zero and one are translated whole.
    return fmt::format("{} {}", count, tr("crash reports saved."));
}

void diag_section_heading(gui::Ui& ui, std::string_view title) {
    ui.add_space(24);
    label(ui, title, font(family_bold, 17), look().colors.text);
    ui.add_space(8);
}

void diag_label_cell(gui::Ui& ui, float width, std::string_view text, const FontId& f, Color color) {
    width = std::max(width, 1.0f);
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, color, width);
    // Reserves the full cell even for a short label, so that the values of successive rows line
    // up.
    const ImRect r = ui.reserve(ImVec2(std::max(width, g.size.x), cell_height));
    if (ui.is_visible(r))
        ui.painter().text(ImVec2(r.Min.x, r.GetCenter().y - g.size.y / 2), g);
}

void diag_key_value_row(gui::Ui& ui, std::string_view key, std::string_view value) {
    const LookColors& c = look().colors;
    const FontId value_font = font(family_medium, 13.5f);
    const Column text = column(ui.ctx(), value, value_font,
                               std::max(ui.available_width(), 1.0f) - diag_label_width - ui.item_spacing().x);
    ui.row(text.height, gui::Dir::LeftToRight, false, [&](gui::Ui& row) {
        diag_label_cell(row, diag_label_width, key, font(family_proportional, 13.5f), c.subtext);
        draw_column(row, text, value_font, c.text);
    });
    ui.add_space(3);
}

void diagnostics_page_ui(App& app, gui::Ui& page) {
    gui::Ctx& ctx = page.ctx();
    DiagnosticsState& d = app.diagnostics;
    const std::filesystem::path downloads = app.saved.settings.offline_folder();
    // A visit without figures measures by itself; later visits show the kept figures. Only the
    // visit's first frame starts it: a scan that keeps failing must not restart every frame.
    uint64_t& drawn_at = ctx.memory().get_or<uint64_t>(gui::make_id(0x64696167u, "visit"), 0);
    // A gap in the frame numbers marks a new visit. Last drawn in frame 100, frame 101 continues
    // the visit (101 > 101 is false), while a return in frame 150 starts another. The test must
    // come before drawn_at is updated.
    const bool visit_starts = drawn_at == 0 || ctx.frame() > drawn_at + 1;
    drawn_at = ctx.frame();
    if (visit_starts && !d.storage_scan && !d.storage)
        start_storage_scan(d.storage_scan, ctx.repaint(), downloads, app_jobs(app));
    // Polled ahead of the drawing and of the action row, so both work with the state after any job
    // that has just finished.
    poll_storage_scan(d);
    poll_self_test(d);

    page_title(page, "Diagnostics",
               "For when something isn't working. Nothing here leaves your PC unless you copy it or send a report.");
    const float width = std::min(std::max(page.available_width(), 1.0f), diag_page_width);
    gui::Ui ui = page.child(ImRect(page.cursor(), ImVec2(page.cursor().x + width, page.max_rect().Max.y)),
                            gui::Dir::TopDown, false, "diagnostics");
    // The vertical spacing is 0, which makes the add_space calls the whole gaps between blocks.
    // The horizontal 8 is read back through item_spacing when the value columns are measured.
    ui.set_item_spacing(ImVec2(8, 0));
    ui.add_space(6);
    action_row(app, ui, downloads);

    const LookColors& c = look().colors;
    const std::string checking(tr("Checking…"));
    // System, yt-dlp and Deno come with the storage report and wait for its scan, while Graphics
    // arrives on its own and may be filled in earlier or later.
    const StorageReport* report = d.storage ? &*d.storage : nullptr;
    diag_section_heading(ui, tr("About this PC"));
    diag_key_value_row(ui, "Vorna", program_version);
    diag_key_value_row(ui, tr("System"), report ? report->system : checking);
    diag_key_value_row(ui, tr("Graphics"), d.graphics ? *d.graphics : checking);
    diag_key_value_row(ui, "yt-dlp", report ? report->ytdlp : checking);
    diag_key_value_row(ui, "Deno", report ? report->deno : checking);

    diag_section_heading(ui, tr("Self-test"));
    paragraph(ui, tr("Checks that Vorna can reach the services it uses. It only asks each one for something small."),
              font(family_proportional, 13), c.subtext);
    ui.add_space(8);
    const auto probes = service_probes();
    for (size_t i = 0; i < probes.size(); ++i) {
        // checks[i] belongs to probes[i]. The list may be shorter than the probes, as before a
        // first run, and the services past its end are shown as not run yet.
        service_row(ui, probes[i].name, i < d.checks.size() ? std::optional<ServiceCheck>(d.checks[i]) : std::nullopt);
        ui.add_space(4);
    }

    storage_section(ui, d);
    ui.add_space(10);
    ui.row(button_height, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(10, 0));
        if (pill_button(row, icon(0xE256), "Open data folder").clicked)
            (void)open_folder(data_dir()); // a missing file manager changes nothing here
        label(row, tr("Clear the cache from Settings › Storage."), font(family_proportional, 12.5f), c.text_faint);
    });

    problems_section(ui);
    ui.add_space(10);
    crash_reports_line(ui);
    ui.add_space(30);
    // Drawing in the child left the page's own cursor at the top, so the difference between the
    // two cursors is the height used, which is claimed from the page here.
    page.reserve(ImVec2(width, std::max(ui.cursor().y - page.cursor().y, 1.0f)));
}

} // namespace vorna::pages
