#pragma once
// Backup files in the data folder's "backups": daily, saved by the user, and written before a
// restore; their names, pruning, listing and counting.
#include "base/clock.h"
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "library/saved.h"

namespace vorna {

enum class BackupKind : uint8_t { Daily = 0, Saved = 1, BeforeRestore = 2 };

// "library-day-", "library-saved-", "library-before-restore-".
std::string_view backup_prefix(BackupKind kind);

struct BackupFile {
    std::filesystem::path path;
    uint64_t modified = 0; // Unix seconds
    uint64_t liked = 0;
    uint64_t playlists = 0;
    BackupKind kind = BackupKind::Daily;
    bool operator==(const BackupFile&) const = default;
};

struct BackupCounts {
    uint64_t liked = 0;
    uint64_t playlists = 0;
    bool operator==(const BackupCounts&) const = default;
};

// data_dir()/"backups".
std::filesystem::path backups_dir();

// Writes one backup of the kind and prunes that kind (newest 7 daily, newest 5 before-restore,
// saved ones never). Returns the file's path; every failure is an error, never a path.
Result<std::filesystem::path> write_backup(const Saved& saved, BackupKind kind);
// The same in a given folder at a given time.
Result<std::filesystem::path> write_backup(const Saved& saved, BackupKind kind,
                                           const std::filesystem::path& folder, uint64_t now);

// Body of the daily backup thread: writes today's daily file unless one exists. Failures are dropped.
void write_daily_backup(Saved saved);
void write_daily_backup(Saved saved, const std::filesystem::path& folder, uint64_t now);

// A backup file's kind, time and counts, or none when it is not a readable backup.
std::optional<BackupFile> classify_backup_file(const std::filesystem::path& path);
// The next backup of a folder listing, or none at its end.
std::optional<BackupFile> backup_files_next(std::filesystem::directory_iterator& it);
// The next (stamp, path) of one kind whose stamp is a number, or none at the end of the listing.
std::optional<std::pair<uint64_t, std::filesystem::path>>
backups_of_kind_next(std::filesystem::directory_iterator& it, BackupKind kind);

// The lengths of the document's `liked` and `playlists` arrays, reading nothing else into memory.
Result<BackupCounts> read_backup_counts(std::string_view text);

// Every backup of a folder, newest modification first (empty when the folder can't be listed).
std::vector<BackupFile> list_backups(const std::filesystem::path& folder);

// Body of the backup-list job: sends the list of backups_dir() once, then asks for a repaint.
void list_backups_job(Sender<std::vector<BackupFile>> done, std::function<void()> repaint);

} // namespace vorna
