#pragma once
// The per-user data folder, the folders that can be moved elsewhere, and small file helpers.
// Nothing here creates a folder: whoever writes into one creates it first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace vorna {

// VORNA_DATA_DIR when set and not empty (unchanged); else the roaming application-data folder
// followed by "vorna-player"; the temporary folder only when there is none.
std::filesystem::path data_dir();

// The roaming application-data folder: APPDATA when set, else $XDG_DATA_HOME, else ~/.local/share.
std::optional<std::filesystem::path> roaming_data_dir();

// Where the GUI toolkit keeps app.ron.
std::optional<std::filesystem::path> ui_state_path();

// VORNA_TOOLS_DIR when set, not empty and valid UTF-8, else data_dir()/"tools".
std::filesystem::path tools_dir();

// USERPROFILE followed by "Music"; else the desktop's music folder (XDG_MUSIC_DIR in
// user-dirs.dirs of XDG_CONFIG_HOME or ~/.config); else HOME followed by "Music"; none when neither
// USERPROFILE nor HOME is set.
std::optional<std::filesystem::path> music_dir();

// tools_dir()/"cache" and data_dir()/"cache", in this order.
std::vector<std::filesystem::path> cache_folders();

// Byte count of a whole tree; links are never followed; unreadable parts count 0.
uint64_t folder_size(const std::filesystem::path& folder);

// Trims a flat cache folder to 8/10 of the limit, oldest files first, once it is over the limit.
void prune_folder(const std::filesystem::path& folder, uint64_t limit);

// "file:///" followed by the path without its leading slashes; nothing is percent-encoded.
std::string file_uri(const std::filesystem::path& path);

// A byte count for display: "B", "KB", "MB" whole, "GB" with one decimal (1024-based).
std::string format_bytes(uint64_t bytes);

// Creates the folder (mode 0700) or checks one that exists: a real folder (not a link), owned by this
// user; group and other access is taken away. A folder owned by anyone else is refused.
Result<void> ensure_private_folder(const std::filesystem::path& folder);

// Makes the data folder (with its parents) or checks the one there: it and what the program writes
// in it are the user's alone, so it gets mode 0700 and an existing one of this user loses group and
// other access. A link the user put in its place is followed.
Result<void> ensure_data_folder(const std::filesystem::path& folder);

// An environment variable's value, if it exists (also when empty).
std::optional<std::string> env_var(const char* name);

} // namespace vorna
