// The library load at start: which copy to use, keeping a damaged file, and what to tell the user.
#include <fmt/format.h>

#include "app/app.h"
#include "base/clock.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "library/backup_json.h"
#include "library/restore.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// damaged-library-{seconds}.ron; a name already taken moves on to the next free second, so an
// earlier kept copy is never replaced. True only when a copy was really written.
bool keep_damaged_copy(const fs::path& backups, std::string_view bytes, uint64_t now) {
    std::error_code ec;
    fs::create_directories(backups, ec);
    for (uint64_t t = now; t < now + 1000; ++t) {
        fs::path target = backups / fmt::format("damaged-library-{}.ron", t);
        if (fs::exists(fs::symlink_status(target, ec)))
            continue;
        return write_file_atomic(target, bytes).has_value();
    }
    return false;
}

// A library file's bytes, none when it is missing, or the reason it is there but can't be read.
struct LibraryFile {
    std::optional<std::string> bytes;
    std::optional<std::string> unreadable; // "{path}: {reason}"
};

LibraryFile read_library_file(const fs::path& path) {
    auto read = read_data_file(path);
    if (read)
        return {std::move(*read), std::nullopt};
    if (read.error().kind == ReadFailure::Kind::Missing)
        return {};
    return {std::nullopt, fmt::format("{}: {}", path.string(), read_failure_reason(read.error()))};
}

} // namespace

std::string backup_age_text(uint64_t backup_time, uint64_t now) {
    const uint64_t days = backup_time > now ? 0 : (now - backup_time) / 86400;
    if (days == 0)
        return "today";
    if (days == 1)
        return "yesterday";
    return fmt::format("{} days ago", days);
}

LibraryLoad load_library(const LibrarySources& sources) {
    // A storage copy that reads came out of app.ron just now: the file needn't be read a second time.
    std::optional<Saved> stored;
    if (sources.stored_text)
        if (auto saved = Saved::parse(*sources.stored_text))
            stored = std::move(*saved);
    LibraryFile app_ron;
    if (sources.app_ron && !stored)
        app_ron = read_library_file(*sources.app_ron);
    const fs::path spare_path = sources.data_folder / "library.ron";
    LibraryFile spare_file = read_library_file(spare_path);

    // A library file that is there but can't be read is neither damage nor a first start: nothing is
    // restored over it, nothing is copied, and nothing is saved in this run. A readable copy is still
    // shown.
    if (app_ron.unreadable || spare_file.unreadable) {
        LibraryLoad load{Saved::defaults(), std::string(unreadable_library_template),
                         app_ron.unreadable ? app_ron.unreadable : spare_file.unreadable, true, true};
        if (stored) {
            load.saved = std::move(*stored);
            return load;
        }
        // The parse fails on ill-formed UTF-8 itself.
        if (spare_file.bytes)
            if (auto saved = Saved::parse(*spare_file.bytes))
                load.saved = std::move(*saved);
        return load;
    }

    // 1. The storage copy.
    if (stored)
        return {std::move(*stored), std::nullopt};

    // 2. Any trace of a stored library in app.ron.
    const bool never_stored =
        !sources.stored_text &&
        (!app_ron.bytes || app_ron.bytes->find(library_storage_key) == std::string::npos);

    // 3. The spare copy. A library.ron that was read but isn't a library is damage too: the next save
    // would replace it, so it is never taken for a first start.
    std::optional<Saved> spare;
    if (spare_file.bytes)
        if (auto saved = Saved::parse(*spare_file.bytes))
            spare = std::move(*saved);
    const bool spare_damaged = !spare && spare_file.bytes;

    // A missing storage file is not damage: the spare copy is the library, silently.
    if (never_stored && spare)
        return {std::move(*spare), std::nullopt};

    // 4. The backups, newest first.
    const fs::path backups = sources.data_folder / "backups";
    std::vector<BackupFile> list = list_backups(backups);

    // 5. A first start on this computer.
    if (!spare && !spare_damaged && never_stored && list.empty())
        return {Saved::defaults(), std::nullopt};

    // 6. The damaged files are kept before any backup is read. Without any storage copy the damaged
    // library.ron is the one worth keeping. Only bytes that were really read are copied.
    bool kept = false;
    if ((!never_stored || !spare_damaged) && app_ron.bytes)
        kept = keep_damaged_copy(backups, *app_ron.bytes, sources.now);
    if (spare_damaged)
        kept = keep_damaged_copy(backups, *spare_file.bytes, sources.now) || kept;

    // 7. The record to start with.
    if (spare)
        return {std::move(*spare),
                "Your library file was damaged, so Vorna opened its spare copy. Nothing was lost."};
    for (const auto& file : list)
        if (auto saved = read_backup_file(file.path))
            return {library_from_backup_at_start(std::move(*saved)),
                    fmt::format("Your library file was damaged, so Vorna restored the backup from {}.",
                                backup_age_text(file.modified, sources.now))};
    if (!kept)
        return {Saved::defaults(), "Your library file was damaged and there was no backup to restore.",
                std::nullopt, false, true};
    return {Saved::defaults(),
            "Your library file was damaged and there was no backup to restore. A copy of it was kept in the "
            "backups folder.",
            std::nullopt, false, true};
}

LibraryLoad load_library(gui::KvStore* storage) {
    LibrarySources sources;
    // Taken, not copied: the store still has it in the file for its next write.
    if (storage)
        sources.stored_text = storage->take(library_storage_key);
    sources.app_ron = ui_state_path();
    sources.data_folder = data_dir();
    sources.now = unix_now();
    return load_library(sources);
}

} // namespace vorna
