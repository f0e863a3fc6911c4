/*
 * Merges a backup into a library record and picks the backup to use at start-up.
 * recover_library_from_backups passes the first readable one to library_from_backup_at_start,
 * which runs the ordinary merge of library_from_saved against a default record and then puts the
 * backup's own settings and modes back.
 */
#include "library/restore.h"

#include "library/backup.h"
#include "library/backup_json.h"

namespace vorna {

// The result is built inside `restored`, so a field of Saved that is not named here comes from the
// backup.
void library_from_saved(Saved& current, Saved restored) {
    restored.settings = current.settings;
    restored.volume = current.volume;
    restored.repeat = current.repeat;
    restored.shuffle = current.shuffle;
    restored.light_mode = current.light_mode;
    restored.autoplay = current.autoplay;
    restored.last_queue_pos = current.last_queue_pos;
    restored.last_position = current.last_position;
    restored.last_track = std::move(current.last_track);
    restored.last_queue = std::move(current.last_queue);
    restored.downloads = std::move(current.downloads);
    restored.featured_checked = std::move(current.featured_checked);
    // For example, restored {a:1, b:2} joined with current {a:9, c:3} gives {a:9, b:2, c:3}.
    auto join = [](auto& into, auto&& from) {
        for (auto& [key, value] : from)
            into.insert_or_assign(key, std::move(value));
    };
    join(restored.youtube_ids, std::move(current.youtube_ids));
    join(restored.views, std::move(current.views));
    join(restored.album_genres, std::move(current.album_genres));
    // Has to come last, as the steps above still read from `current`.
    current = std::move(restored);
}

Saved library_from_backup_at_start(Saved restored) {
    // The backup carries the user's own settings and modes; a default record has nothing better.
    Saved kept;
    kept.settings = restored.settings;
    kept.volume = restored.volume;
    kept.repeat = restored.repeat;
    kept.shuffle = restored.shuffle;
    kept.light_mode = restored.light_mode;
    kept.autoplay = restored.autoplay;
    Saved merged;
    library_from_saved(merged, std::move(restored));
    // The merge has just replaced these with the defaults, such as volume 0.8, so they are set
    // again from the copies taken before `restored` was moved away.
    merged.settings = std::move(kept.settings);
    merged.volume = kept.volume;
    merged.repeat = kept.repeat;
    merged.shuffle = kept.shuffle;
    merged.light_mode = kept.light_mode;
    merged.autoplay = kept.autoplay;
    return merged;
}

std::optional<Saved> recover_library_from_backups(const std::filesystem::path& folder) {
    for (const auto& file : list_backups(folder))
        if (auto saved = read_backup_file(file.path))
            return library_from_backup_at_start(std::move(*saved));
    return std::nullopt;
}

} // namespace vorna
