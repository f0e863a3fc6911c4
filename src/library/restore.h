#pragma once
// Restoring a backup into the library: what comes from the backup and what stays from this computer.
#include <filesystem>
#include <optional>

#include "library/saved.h"

namespace vorna {

// The restore dialog's merge. The library (songs, playlists, history, profile, catalogue items)
// comes from `restored`; the settings, volume, modes, queue and position, downloads and the
// featured check stay from `current`; youtube_ids, views and album genres are joined, the current
// entry winning on an equal key. `current` holds the merged record afterwards.
void library_from_saved(Saved& current, Saved restored);

// The start-up recovery merge, when there is no usable current library: the same merge against
// the default record, except that the backup's own settings, volume and modes are kept.
Saved library_from_backup_at_start(Saved restored);

// Start-up recovery: the backups of the folder newest modification first; the first one that reads
// becomes the library, merged as above. None when no backup reads.
std::optional<Saved> recover_library_from_backups(const std::filesystem::path& folder);

} // namespace vorna
