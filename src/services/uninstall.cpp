/*
 * Describes the three groups of user data, measures what each takes on disk, and turns the ticked
 * groups into bits and the bits into an exit code. The table in uninstall_groups drives the
 * measuring, and its order is also the order of the sizes.
 */
#include "services/uninstall.h"

#include <cmath>

#include <fmt/format.h>

namespace vorna {
namespace fs = std::filesystem;

const std::array<UninstallGroup, 3>& uninstall_groups() {
    // The bits must match those in uninstall_bits. A list that fills all six places, like the last
    // one, has no null at its end.
    static const std::array<UninstallGroup, 3> groups = {{
        {"Temporary files",
         "Cover art, downloaded tools and logs. Vorna makes these again when needed.",
         {"cache", "tools", "logs", "crash-reports", "update", nullptr},
         1},
        {"Downloaded songs",
         "Songs in Vorna's own downloads folder. A folder you picked yourself is kept.",
         {"offline", nullptr},
         2},
        {"Your library",
         "Likes, playlists, profile, themes, backups and settings. Keep it if you might come back.",
         {"data", "covers", "themes", "backups", "library.ron", "account.json"},
         4},
    }};
    return groups;
}

uint64_t uninstall_path_size(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found)
        return 0;
    if (status.type() != fs::file_type::directory) {
        if (status.type() == fs::file_type::symlink) {
            std::error_code lec;
            // A link counts the length of its target's path: one to "/mnt/music" adds 10.
            const fs::path target = fs::read_symlink(path, lec);
            return lec ? 0 : target.native().size();
        }
        const auto size = fs::file_size(path, ec);
        return ec ? 0 : size;
    }
    uint64_t total = 0;
    fs::directory_iterator it(path, ec), end;
    if (ec)
        return 0;
    // If reading the folder fails part-way, the sum so far is kept.
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        total += uninstall_path_size(it->path());
    }
    return total;
}

GroupSizes measure_uninstall_groups(const fs::path& data) {
    GroupSizes sizes{};
    const auto& groups = uninstall_groups();
    for (size_t g = 0; g < groups.size(); ++g)
        for (const char* part : groups[g].parts)
            if (part)
                sizes[g] += uninstall_path_size(data / part);
    return sizes;
}

std::string uninstall_size_text(uint64_t bytes) {
    if (bytes == 0)
        return "empty";
    // Rounding up makes a single byte show as 1 KB, not 0 KB.
    if (bytes < (1ull << 20))
        return fmt::format("{} KB", (bytes + 1023) / 1024);
    if (bytes < (1ull << 30))
        return fmt::format("{:.0f} MB", static_cast<double>(bytes) / (1 << 20));
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / (1 << 30));
}

uint8_t uninstall_bits(bool keep_all, bool temporary, bool downloads, bool library) {
    if (keep_all)
        return 0;
    return static_cast<uint8_t>((temporary ? 1 : 0) | (downloads ? 2 : 0) | (library ? 4 : 0));
}

// No answer gives 16, the same as keeping everything. Temporary files and the library make 1 + 4 =
// 5, so 21; the mask holds the code within 16 to 23.
int uninstall_exit_code(const std::optional<uint8_t>& bits) {
    return 16 + (bits ? (*bits & 7) : 0);
}

} // namespace vorna
