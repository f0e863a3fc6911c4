#pragma once
// What the uninstaller asks before it removes the program: three groups of the user's data, their
// sizes on disk, and the answer as an exit code (16 + the ticked groups' bits, 1 when the window
// cannot start). The program deletes nothing itself.
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vorna {

struct UninstallGroup {
    const char* name;
    const char* description;
    std::array<const char*, 6> parts; // inside the data folder; null ends the list
    uint8_t bit;
};
// Temporary files, downloaded songs, the library, in this order.
const std::array<UninstallGroup, 3>& uninstall_groups();

using GroupSizes = std::array<uint64_t, 3>;

// The user's answer; empty until they choose.
struct UninstallChoice {
    std::mutex mutex;
    std::optional<uint8_t> bits;
};

// Byte count of a path: links and non-folders count their own length, folders the sum of what they
// hold. Links are never followed, so loops cannot occur; what cannot be read counts 0.
uint64_t uninstall_path_size(const std::filesystem::path& path);
GroupSizes measure_uninstall_groups(const std::filesystem::path& data);

// "empty", "{} KB" (rounded up), "{:.0} MB", "{:.1} GB".
std::string uninstall_size_text(uint64_t bytes);

// The bits of a choice (0 when everything is kept), and the exit code of an answer or of none.
uint8_t uninstall_bits(bool keep_all, bool temporary, bool downloads, bool library);
int uninstall_exit_code(const std::optional<uint8_t>& bits);

} // namespace vorna
