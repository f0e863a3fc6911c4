#pragma once
// The per-user protected storage of small secrets (the sign-in token): the desktop's Secret Service
// when one answers, otherwise a file of mode 0600 in the data folder. Secrets are kept per data
// folder, so separate profiles have separate secrets.
//
// Developer switch VORNA_DEBUG_SECRET_STORE: "memory" keeps secrets in this process only (tests),
// "file" uses the 0600 file alone; anything else (or unset) is the normal order.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna {

std::optional<std::string> secret_load(std::string_view name);
// False when no storage could take it.
bool secret_save(std::string_view name, std::string_view secret);
void secret_erase(std::string_view name);

// The fallback file of a secret: data_dir()/"{name}.secret".
std::filesystem::path secret_file(std::string_view name);

// Writes a whole file that only its owner can read or write (mode 0600): a sibling temporary file
// made with that mode, flushed, renamed over the target, then the folder flushed.
Result<void> write_private_file(const std::filesystem::path& target, std::string_view bytes);

} // namespace vorna
