// The library load at start: which copy to use, keeping a damaged file, and what to tell the user.
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "app/app.h"
#include "base/clock.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "library/backup_json.h"
#include "library/restore.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// damaged-library-{seconds}.ron; a name already taken moves on to the next free second, so an
// earlier kept copy is never replaced.
void keep_damaged_copy(const fs::path& backups, std::string_view bytes, uint64_t now) {
    std::error_code ec;
    fs::create_directories(backups, ec);
    for (uint64_t t = now; t < now + 1000; ++t) {
        fs::path target = backups / fmt::format("damaged-library-{}.ron", t);
        if (fs::exists(fs::symlink_status(target, ec)))
            continue;
        (void)write_file_atomic(target, bytes);
        return;
    }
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
    // 1. The storage copy.
    if (sources.stored_text)
        if (auto saved = Saved::parse(*sources.stored_text))
            return {std::move(*saved), std::nullopt};

    // 2. Any trace of a stored library in app.ron.
    std::string app_ron_bytes;
    if (sources.app_ron)
        if (auto bytes = read_bytes(*sources.app_ron))
            app_ron_bytes = std::move(*bytes);
    const bool never_stored =
        !sources.stored_text && app_ron_bytes.find(library_storage_key) == std::string::npos;

    // 3. The spare copy.
    const fs::path spare_path = sources.data_folder / "library.ron";
    std::optional<Saved> spare;
    std::optional<std::string> spare_bytes = read_bytes(spare_path);
    if (spare_bytes && is_valid_utf8(*spare_bytes))
        if (auto saved = Saved::parse(*spare_bytes))
            spare = std::move(*saved);
    // A library.ron that is there but can't be read as a library is damage too: the next save
    // would replace it, so it is never taken for a first start.
    std::error_code ec;
    const bool spare_damaged = !spare && fs::exists(fs::symlink_status(spare_path, ec));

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
    // library.ron is the one worth keeping, not an empty storage file.
    const bool keep_spare = spare_damaged && spare_bytes;
    if (!never_stored || !keep_spare)
        keep_damaged_copy(backups, app_ron_bytes, sources.now);
    if (keep_spare)
        keep_damaged_copy(backups, *spare_bytes, sources.now);

    // 7. The record to start with.
    if (spare)
        return {std::move(*spare),
                "Your library file was damaged, so Vorna opened its spare copy. Nothing was lost."};
    for (const auto& file : list)
        if (auto saved = read_backup_file(file.path))
            return {library_from_backup_at_start(std::move(*saved)),
                    fmt::format("Your library file was damaged, so Vorna restored the backup from {}.",
                                backup_age_text(file.modified, sources.now))};
    return {Saved::defaults(), "Your library file was damaged and there was no backup to restore. A copy of "
                               "it was kept in the backups folder."};
}

LibraryLoad load_library(const gui::KvStore* storage) {
    LibrarySources sources;
    if (storage)
        sources.stored_text = storage->get(library_storage_key);
    sources.app_ron = ui_state_path();
    sources.data_folder = data_dir();
    sources.now = unix_now();
    return load_library(sources);
}

} // namespace vorna
