#pragma once
// The "Your data" section of the settings page: back up now, export, import, open the backups folder,
// and the list of kept backups with a "Restore" on each. Export and import ask a desktop chooser
// that runs beside the window; its answer is acted on in the frame it arrives (App::poll_choosers).
#include <cstdint>
#include <string>

#include "gui/ui.h"
#include "library/backup.h"

namespace vorna {
class App;
}

namespace vorna::pages {

// "YYYY-MM-DD HH:MM" of Unix seconds in UTC (any 64-bit value, years past 9999 included).
std::string backup_date_text(uint64_t unix_seconds);
// "Daily", "Saved by you", "Before a restore" (English).
std::string_view backup_kind_label(BackupKind kind);
// The file name shown for an imported file: its last part with bytes that aren't UTF-8 replaced.
std::string import_label(const std::filesystem::path& path);

void backup_buttons_ui(gui::Ui& ui, App& app);
void backup_row_ui(gui::Ui& ui, const BackupFile& file, App& app);
// Keeps App::backup_list fresh: starts the listing job when needed and takes its answer.
void refresh_backup_list(App& app, gui::Ctx& ctx);
// The list (or its empty text) with "Show all" from seven backups on.
void backup_list_ui(gui::Ui& ui, App& app);

// The actions, also used by the chooser answers.
void back_up_now(App& app, gui::Ctx& ctx);
void export_library_to(App& app, const std::filesystem::path& path, gui::Ctx& ctx);
void import_library_from(App& app, const std::filesystem::path& path, gui::Ctx& ctx);
void restore_backup_file(App& app, const BackupFile& file, gui::Ctx& ctx);

} // namespace vorna::pages
