#pragma once
// The profile editor's working copy (App::profile_edit): what the local profile becomes on save.
#include <filesystem>
#include <optional>
#include <string>

namespace vorna {

struct ProfileEdit {
    std::string name; // at most 30 characters by the field
    std::string bio;  // at most 120 characters by the field
    std::optional<std::filesystem::path> picture;
    bool first_run = false;
    bool operator==(const ProfileEdit&) const = default;
};

} // namespace vorna
