// The import dialog's content.
#include "ui/dialogs/import_dialog.h"

#include "gui/modal.h"
#include "ui/dialogs/host.h"
#include "ui/dialogs/steps.h"

#include <fmt/format.h>

#include "app/app.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "gui/input.h"
#include "gui/layers.h"
#include "gui/link_field.h"
#include "online/imports/import_spotify.h"
#include "ui/parts/helpers.h"
#include "ui/parts/shell.h"
#include "widgets/focus.h"
#include "widgets/text.h"

namespace vorna::ui {

namespace {

// Shared by the modal, the link box, the hint card and the progress bar, so their edges line up.
constexpr float content_width = 500;
constexpr std::string_view icon_youtube = "\xEE\x93\xBC";    // U+E4FC
constexpr std::string_view icon_spotify = "\xEE\x99\xAE";    // U+E66E
constexpr std::string_view icon_soundcloud = "\xEE\xA3\x9E"; // U+E8DE

// Remembers the last text counted together with its count. The defaults agree with each other:
// empty text has the count 0 without a scan.
struct LinkCount {
    std::string text;
    size_t count = 0;
};
// The body is drawn anew each frame, so what the link box must know about the frame before is kept
// in the context's memory under its own id.
struct LinkBoxMemory {
    bool focused = false;     // at the end of the previous frame
    bool was_empty = false;   // the link, as last drawn
    bool wants_focus = false; // opened or emptied, and the field has not had the focus since
};

// One line of text taking its size.
ImRect label(gui::Ui& ui, std::string_view text, const FontId& f, Color color) {
    // The width limit of a million points keeps ordinary text from being elided, so the reserved
    // size is the text's natural one.
    const gui::Galley g = gui::layout_elided(ui.ctx(), text, f, color, 1e6f);
    const ImRect r = ui.reserve(g.size);
    ui.painter().text(r.Min, g);
    return r;
}

// Wrapped lines of one size, taking their height; painted as they were broken.
float wrapped_height(gui::Ctx& ctx, const std::vector<gui::Galley>& lines, const FontId& f) {
    // Must use the same line height as wrapped(), or the hint card would not fit the text painted
    // in it. Two lines at size 12.5 take at least 2 x 15.625 = 31.25 points.
    return static_cast<float>(lines.size()) * std::max(gui::text_size(ctx, "Ag", f).y, f.size * 1.25f);
}
void wrapped(gui::Ui& ui, const std::vector<gui::Galley>& lines, const FontId& f) {
    // Adds one item per line, so the total equals wrapped_height() only while the Ui's item
    // spacing is zero; both callers' Uis have it set so.
    const float lh = std::max(gui::text_size(ui.ctx(), "Ag", f).y, f.size * 1.25f);
    for (const gui::Galley& line : lines)
        ui.painter().text(ui.reserve(ImVec2(ui.available_width(), lh)).Min, line);
}

// An icon glyph, two spaces and a name.
void source_label(gui::Ui& ui, std::string_view glyph, std::string_view name, Color color) {
    const FontId text_font = font(family_proportional, 12.5f);
    const FontId icon_font = font(family_icon_regular, 12.5f);
    const float h = std::max(gui::text_size(ui.ctx(), "Ag", text_font).y, 14.0f);
    const float space = gui::text_size(ui.ctx(), "  ", text_font).x;
    const ImRect icon = ui.reserve(ImVec2(h, h));
    ui.painter().icon_text(icon.GetCenter(), glyph, icon_font, color);
    ui.add_space(space);
    label(ui, name, text_font, color);
}

void idle_body(App& app, gui::Ui& ui, ImportDialogRequests& req) {
    gui::Ctx& ctx = ui.ctx();
    const LookColors& c = look().colors;
    const gui::Id field_id = ui.make_id("import-link");
    LinkBoxMemory& box_mem = ctx.memory().get_or<LinkBoxMemory>(ui.make_id("import-link-box"), LinkBoxMemory{});
    // Counted before the field below takes this frame's input, so a pasted list grows the box and
    // changes the source row one frame later.
    const size_t spotify_links = spotify_link_count(ctx, app.import_link);

    // 5. The link box.
    const FontId field_font = font(family_proportional, 13.5f);
    const float line_h = std::max(gui::text_size(ctx, "Ag", field_font).y, 13.5f * 1.25f);
    const float rows = spotify_links >= 2 ? 4 : 1;
    // One line of at least 16.875 points gives a box of about 37. Four give 67.5, so a box of
    // 87.5; the cap of 84 only matters once a line is taller than 21.
    const float field_h = std::min(rows * line_h, 84.0f);
    const ImRect box = ui.reserve(ImVec2(content_width, field_h + 20));
    gui::Painter p = ui.painter();
    p.rect_filled(box, 10, c.main);
    // The border is painted before the field runs, so it has to go by the focus recorded in the
    // previous frame.
    if (box_mem.focused)
        p.rect_stroke(box, 10, gui::Stroke{1.5f, c.button}, gui::StrokeKind::Inside);
    else
        p.rect_stroke(box, 10, gui::Stroke{1, c.border}, gui::StrokeKind::Inside);
    // The insets of 10 above and below take back the 20 added to the box, leaving the field
    // exactly field_h high.
    const ImRect field(ImVec2(box.Min.x + 12, box.Min.y + 10), ImVec2(box.Max.x - 12, box.Max.y - 10));
    gui::LinkFieldOptions o;
    o.placeholder = std::string(import_link_placeholder);
    o.font = field_font;
    o.text_color = c.text;
    o.placeholder_color = c.text_faint;
    o.frame = box;
    // 6. The field takes the focus when the dialog opens with no link and whenever the link has been
    // emptied; asking in every frame would keep Tab from ever leaving an empty field.
    const bool opened = gui::appearing(ctx, field_id);
    const bool empty = app.import_link.empty();
    // A dialog opened with a link in it does not ask. The wish is stored, not acted on at once,
    // because the request below may have to wait several frames.
    if (empty && (opened || !box_mem.was_empty))
        box_mem.wants_focus = true;
    if (!empty)
        box_mem.wants_focus = false;
    // While the pointer is busy or another modal lies on top, the request is held back;
    // wants_focus stays set, so it is made in a later frame.
    o.request_focus =
        box_mem.wants_focus && !box_mem.focused && !gui::pointer_busy() && gui::in_topmost_modal(ui);
    const gui::LinkFieldResult field_result = gui::link_field(ui, field_id, field, app.import_link, o);
    box_mem.focused = field_result.has_focus;
    if (field_result.has_focus)
        box_mem.wants_focus = false;
    // Read after the field ran, so deleting the last character by hand does not count as an
    // emptying in the next frame. Text cleared after this point does, such as blanks trimmed away
    // by Enter below.
    box_mem.was_empty = app.import_link.empty();
    // The ring shows on the field's stop as on the buttons'.
    focus_ring(ui, field_result.response);
    // 7. Enter trims the text (the key's line break with it) and asks to start.
    bool enter = false;
    if (field_result.enter_pressed) {
        gui::end_link_editing(ui, field_id);
        app.import_link = std::string(trim_white_space(app.import_link));
        enter = true;
    }
    ui.add_space(10);

    // 9. The source row.
    ui.row(18, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        // A single Spotify link still shows the plain source names; only two or more are treated
        // as a pasted list. The return inside leaves just this row, and the rest of the body is
        // still drawn.
        if (spotify_links >= 2) {
            const Color ring = c.button_active;
            const FontId f = font(family_medium, 12.5f);
            const ImRect icon = row.reserve(ImVec2(14, 14));
            row.painter().icon_text(icon.GetCenter(), icon_spotify, font(family_icon_regular, 12.5f), ring);
            label(row, fmt::format(" {} {}", spotify_links, tr("Spotify songs ready to import")), f, ring);
            return;
        }
        source_label(row, icon_youtube, "YouTube", c.text_faint);
        row.add_space(16);
        source_label(row, icon_spotify, "Spotify", c.text_faint);
        row.add_space(16);
        source_label(row, icon_soundcloud, "SoundCloud", c.text_faint);
    });
    ui.add_space(16);

    // 11. The Spotify hint, whatever the box holds.
    const FontId head_font = font(family_semibold, 12.5f);
    const FontId hint_font = font(family_proportional, 12.5f);
    // The card's inner width: 500 less the 14 points of margin on each side, 472. Lines broken at
    // another width would not fit the child Ui made below.
    const float inner = content_width - 28;
    const auto head = wrapped_lines(ctx, tr("Spotify playlist with more than 100 songs?"), head_font, c.text, inner);
    const auto hint = wrapped_lines(ctx,
                                    tr("A Spotify link only shares the first 100. For all of them: open the playlist "
                                       "in the Spotify app, click a song, press Ctrl+A, then Ctrl+C, and paste here."),
                                    hint_font, c.subtext, inner);
    // The card's fill is painted before its text, so the height has to be known first. With one
    // heading line and two hint lines of 15.625 points it is 12 + 15.625 + 4 + 31.25 + 12 =
    // 74.875.
    const float hint_h = 12 + wrapped_height(ctx, head, head_font) + 4 + wrapped_height(ctx, hint, hint_font) + 12;
    const ImRect card = ui.reserve(ImVec2(content_width, hint_h));
    ui.painter().rect_filled(card, 10, c.card);
    gui::Ui inside = ui.child(ImRect(ImVec2(card.Min.x + 14, card.Min.y + 12), ImVec2(card.Max.x - 14, card.Max.y - 12)),
                              gui::Dir::TopDown, false, "import-hint");
    inside.set_item_spacing(ImVec2(0, 0));
    wrapped(inside, head, head_font);
    inside.add_space(4);
    wrapped(inside, hint, hint_font);
    ui.add_space(22);

    // 13. The buttons.
    const bool has_text = !trim_white_space(app.import_link).empty();
    // Laid out from the right, so Import, added first, sits at the right edge with Cancel to its
    // left.
    ui.row(34, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
        row.set_item_spacing(ImVec2(10, 0));
        // Enter obeys the same condition as the button: in an empty box it starts nothing.
        if (dialog_button(row, tr("Import"), true, has_text).clicked || (enter && has_text))
            req.start = true;
        if (dialog_button(row, tr("Cancel"), false, true).clicked)
            req.close = true;
    });
}

// Needs app.import_rx to be set, as it reads the progress through it; import_dialog_ui checks that
// before calling.
void running_body(App& app, gui::Ui& ui) {
    const LookColors& c = look().colors;
    // One copy serves the whole frame, so the numbers and the bar agree, and nothing below reads
    // import_rx again after Cancel.
    const ImportProgressCopy progress = copy_progress(*app.import_rx->progress);
    const FontId f = font(family_medium, 13.5f);
    std::string text(tr(progress.text));
    // Without a known total neither the count nor the bar is shown, which also keeps the division
    // below from dividing by zero.
    if (progress.total > 0)
        text += fmt::format("  {} / {}", progress.done, progress.total);
    ui.row(20, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const ImRect spin = row.reserve(ImVec2(18, 18));
        gui::spinner(row, spin.GetCenter(), 8, 2, c.button);
        row.add_space(4);
        label(row, text, f, c.text);
    });
    ui.add_space(12);
    if (progress.total > 0) {
        const ImRect bar = ui.reserve(ImVec2(content_width, 6));
        gui::Painter p = ui.painter();
        p.rect_filled(bar, 3, c.highlight);
        // 30 of 120 gives 0.25, so 125 of the 500 points are filled. The limit keeps the bar
        // inside its track should done exceed total.
        const float share = std::min(1.0f, static_cast<float>(progress.done) / static_cast<float>(progress.total));
        if (share > 0)
            p.rect_filled(ImRect(bar.Min, ImVec2(bar.Min.x + bar.GetWidth() * share, bar.Max.y)), 3, c.button);
    }
    ui.add_space(22);
    ui.row(34, gui::Dir::RightToLeft, true, [&](gui::Ui& row) {
        // Cancelling acts on the App from here, since ImportDialogRequests has no field for it and
        // its close is ignored while an import runs.
        if (dialog_button(row, tr("Cancel"), false, true).clicked)
            app.cancel_import(); // idle again from the next frame, the link kept
    });
}

} // namespace

size_t spotify_link_count(gui::Ctx& ctx, std::string_view text) {
    // The id is made from a fixed parent, not from a Ui, so all callers share one memo. Calls
    // alternating between two texts would count again each time.
    LinkCount& memo = ctx.memory().get_or<LinkCount>(gui::make_id(0, "import-spotify-count"), LinkCount{});
    if (memo.text != text) {
        memo.text.assign(text);
        memo.count = spotify_track_ids(text).size();
    }
    return memo.count;
}

ImportDialogRequests import_dialog_ui(App& app, gui::Ui& ui) {
    ImportDialogRequests req;
    const LookColors& c = look().colors;
    ui.set_item_spacing(ImVec2(0, 0));
    label(ui, tr("Import a playlist"), font(family_bold, 22), c.text);
    ui.add_space(8);
    const FontId intro = font(family_proportional, 13.5f);
    wrapped(ui,
            wrapped_lines(ui.ctx(), tr("Paste a link to a playlist or album. Vorna finds each song and makes a playlist of it."),
                          intro, c.subtext, std::min(content_width, ui.available_width())),
            intro);
    ui.add_space(18);
    // Only the idle body can fill in the requests; while an import runs they come back all false.
    if (app.import_rx)
        running_body(app, ui);
    else
        idle_body(app, ui, req);
    return req;
}

void import_dialog_step(App& app, gui::Ui& body) {
    const ImportDialogRequests req = import_dialog_ui(app, body);
    if (req.start && !app.import_rx)
        app.start_import(body.ctx());
    // import_rx is read again after the start, so if an import is now running, a close asked for
    // in the same frame is dropped.
    if (req.close && !app.import_rx)
        app.import_dialog_open = false;
}

void import_step(App& app, gui::Ctx& ctx) {
    if (!app.import_dialog_open)
        return;
    constexpr gui::Id import_dialog_id = 0x696d7074; // "impt"
    const gui::ModalResponse r = dialog_modal(ctx, import_dialog_id, DialogFrame::Standard, content_width,
                                              [&](gui::Ui& body) { import_dialog_step(app, body); });
    // While an import runs, Escape and outside clicks leave the dialog open.
    if (!app.import_rx && gui::should_close(ctx, r))
        app.import_dialog_open = false;
}

} // namespace vorna::ui
