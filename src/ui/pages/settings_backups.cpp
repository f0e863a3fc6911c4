/*
 * Writes, lists and reads backups of the library for the settings page. A background job fills
 * App::backup_list through a channel that refresh_backup_list polls, and backup_list_ui draws what
 * has arrived. Writing a backup marks the list as stale, so a later refresh lists the folder
 * again. Importing a file and restoring a kept backup take the same path: the file is read into a
 * record, which is handed to the restore entry of settings_links.
 */
#include "ui/pages/settings_backups.h"

#include <fmt/format.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "base/tr.h"
#include "gui/controls.h"
#include "library/backup_json.h"
#include "ui/pages/settings_links.h"
#include "ui/pages/settings_rows.h"
#include "widgets/buttons.h"
#include "widgets/focus.h"

namespace vorna::pages {

std::string backup_date_text(uint64_t t) {
    // Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm), in 64-bit arithmetic.
    const int64_t days = static_cast<int64_t>(t / 86400);
    const uint64_t secs = t % 86400;
    // The shift moves day 0 to 1 March of year 0, so a leap day comes last in its year. Worked
    // through for t = 951782400: days 11016, z 730484, era 4, doe 146096, yoe 399, doy 365, mp 11,
    // which gives day 29 and month 2.
    const int64_t z = days + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // The counted year starts in March, so January and February belong to the next civil year: the
    // example has y = 1999 here and prints 2000-02-29.
    if (m <= 2)
        ++y;
    // Seconds are cut off, not rounded: 45296 seconds into the day read 12:34.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", y, m, d, secs / 3600, secs % 3600 / 60);
}

std::string_view backup_kind_label(BackupKind kind) {
    switch (kind) {
    case BackupKind::Daily: return "Daily";
    case BackupKind::Saved: return "Saved by you";
    case BackupKind::BeforeRestore: return "Before a restore";
    }
    // Reached only by a value outside the enumerators.
    return "Daily";
}

std::string import_label(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return is_valid_utf8(name) ? name : to_valid_utf8(name);
}

void back_up_now(App& app, gui::Ctx& ctx) {
    auto written = write_backup(app.saved, BackupKind::Saved);
    app.toast(written ? std::string(tr("Library backed up")) : written.error(), ctx);
    // Set after a failed write too; the folder is then simply read again.
    app.backups_stale = true;
}

void export_library_to(App& app, const std::filesystem::path& path, gui::Ctx& ctx) {
    auto done = write_library_json(app.saved, path);
    app.toast(done ? std::string(tr("Library exported")) : done.error(), ctx);
}

// A failed read shows its error and stops, so the restore entry is never called without a record.
void import_library_from(App& app, const std::filesystem::path& path, gui::Ctx& ctx) {
    auto read = read_backup_file(path);
    if (!read) {
        app.toast(read.error(), ctx);
        return;
    }
    // Calling an empty std::function throws, so the entry is tested first. The record is moved
    // out, and read isn't used after that.
    if (settings_links().restore)
        settings_links().restore(app, import_label(path), std::move(*read));
}

// Works like an import, but the label is the backup's date instead of a file name.
void restore_backup_file(App& app, const BackupFile& file, gui::Ctx& ctx) {
    auto read = read_backup_file(file.path);
    if (!read) {
        app.toast(read.error(), ctx);
        return;
    }
    if (settings_links().restore)
        settings_links().restore(app, backup_date_text(file.modified), std::move(*read));
}

void backup_buttons_ui(gui::Ui& ui, App& app) {
    gui::Ctx& ctx = ui.ctx();
    const FileFilter filter{std::string(tr("Vorna backup")), {"json"}};
    struct Pill {
        char32_t glyph;
        std::string_view label;
    };
    // The position in this table picks the action in the handler below, so the pills and the
    // branches must keep the same order.
    static constexpr Pill pills[] = {
        {0xE248, "Back up now"}, {0xEAF0, "Export\u2026"}, {0xE20C, "Import\u2026"}, {0xE256, "Open folder"}};
    float widths[std::size(pills)];
    for (size_t i = 0; i < std::size(pills); ++i)
        widths[i] = pill_width(ctx, icon(pills[i].glyph), pills[i].label);
    pill_lines(ui, 8, widths, [&](gui::Ui& row, size_t i) {
        if (!pill_button(row, icon(pills[i].glyph), pills[i].label).clicked)
            return;
        if (i == 0) {
            back_up_now(app, ctx);
        } else if (i == 1) {
            app.start_chooser({ChooserKind::Save, "export", filter, "vorna-library.json", {}}, ctx);
        } else if (i == 2) {
            app.start_chooser({ChooserKind::Open, "import", filter, "", {}}, ctx);
        } else {
            // The folder is created first because it may not exist yet. Errors go into ec, which
            // keeps a failure from throwing.
            std::error_code ec;
            std::filesystem::create_directories(backups_dir(), ec);
            (void)open_folder(backups_dir());
        }
    });
}

void backup_row_ui(gui::Ui& ui, const BackupFile& file, App& app) {
    const LookColors& c = look().colors;
    ui.row(32, gui::Dir::LeftToRight, true, [&](gui::Ui& row) {
        const std::string date = backup_date_text(file.modified);
        const FontId df = font(family_medium, 13), sf = font(family_proportional, 12.5f);
        const ImVec2 ds = gui::text_size(row.ctx(), date, df);
        const ImRect dr = row.reserve(ds);
        row.painter().text(dr.Min, gui::layout_elided(row.ctx(), date, df, c.text, ds.x + 1));
        const std::string summary = fmt::format("{} \u00b7 {} {} \u00b7 {} {}", tr(backup_kind_label(file.kind)),
                                                file.liked, tr("liked"), file.playlists, tr("playlists"));
        // 110 px stay free for the button, and the summary is elided to the rest but gets at least
        // 20. With 500 px left after the date it gets 390.
        const float room = std::max(row.available_width() - 110, 20.0f);
        const gui::Galley g = gui::layout_elided(row.ctx(), summary, sf, c.subtext, room);
        const ImRect sr = row.reserve(g.size);
        row.painter().text(sr.Min, g);
        gui::Ui right = row.child(ImRect(row.cursor().x, row.max_rect().Min.y, row.max_rect().Max.x, row.max_rect().Max.y),
                                  gui::Dir::RightToLeft, true, "restore");
        gui::TextButtonStyle st;
        st.radius = 14;
        if (gui::text_button(right, tr("Restore"), st).clicked)
            restore_backup_file(app, file, row.ctx());
    });
}

void refresh_backup_list(App& app, gui::Ctx& ctx) {
    // Read before a job can start, so a job started in this call is first polled in the next one.
    const bool was_running = app.backup_list_rx.has_value();
    if (!was_running && (!app.backup_list || app.backups_stale)) {
        // Cleared before the job starts: a backup written while it runs sets the flag again, and
        // another listing follows once this one has ended.
        app.backups_stale = false;
        auto [tx, rx] = make_channel<std::vector<BackupFile>>();
        gui::RepaintHandle repaint = ctx.repaint();
        ++app.settings_disk_reads;
        if (app.start_job("backup-list", [tx = std::move(tx), repaint]() mutable {
                list_backups_job(std::move(tx), [repaint] { repaint.request_repaint(); });
            }))
            app.backup_list_rx = std::move(rx);
    }
    if (!was_running)
        return;
    std::vector<BackupFile> list;
    switch (app.backup_list_rx->try_recv(list)) {
    case RecvStatus::Value:
        app.backup_list = std::move(list);
        app.backup_list_rx.reset();
        break;
    // The job ended without an answer. An older list stays; with none, the next call starts a new
    // job.
    case RecvStatus::Disconnected:
        app.backup_list_rx.reset();
        break;
    default:
        break;
    }
}

void backup_list_ui(gui::Ui& ui, App& app) {
    // No list yet draws nothing, while an empty list gets the text below.
    if (!app.backup_list)
        return;
    const LookColors& c = look().colors;
    ui.add_space(10);
    const std::vector<BackupFile>& list = *app.backup_list;
    if (list.empty()) {
        wrapped_label(ui, tr("No backups yet. The first one is made today."), font(family_proportional, 12.5f),
                      c.text_faint);
        return;
    }
    // Kept in the context's memory, so the choice outlasts the frame. Six backups show in full
    // without a button; seven show six rows and "Show all (7)".
    bool& all = ui.ctx().memory().get_or<bool>(gui::make_id(0x62616b73u, "show_all_backups"), false);
    const size_t shown = all ? list.size() : std::min<size_t>(list.size(), 6);
    for (size_t i = 0; i < shown; ++i)
        backup_row_ui(ui, list[i], app);
    if (list.size() >= 7) {
        ui.add_space(4);
        const std::string label = all ? std::string(tr("Show fewer"))
                                      : fmt::format("{} ({})", tr("Show all"), list.size());
        gui::TextButtonStyle st;
        st.fill = Color{0, 0, 0, 0};
        st.text_color = c.subtext;
        if (gui::text_button(ui, label, st).clicked)
            all = !all;
    }
}

} // namespace vorna::pages
