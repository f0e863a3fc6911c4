/*
 * Works out the program's folders from environment variables, and measures, trims and creates
 * folders. The look-ups build on one another: the tools and cache folders rest on data_dir, which
 * rests on roaming_data_dir. Nothing is kept between calls, so a changed variable shows at the
 * next call. Look-ups with no last resort give nullopt, the size and pruning helpers pass over
 * what they can't read, and the two ensure functions return an error text.
 */
#include "base/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/unicode.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

// Treats a variable set to nothing as unset, so callers fall through to their next choice instead
// of building a relative path from "".
std::optional<std::string> non_empty_env(const char* name) {
    auto v = env_var(name);
    if (v && v->empty())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<std::string> env_var(const char* name) {
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    // Copied at once, because a later change to the environment may invalidate the pointer getenv
    // gave.
    return std::string(v);
}

std::optional<fs::path> roaming_data_dir() {
    // APPDATA keeps its Windows meaning (tests and portable set-ups use it), used even when empty.
    if (auto appdata = env_var("APPDATA"))
        return fs::path(*appdata);
    // XDG: only an absolute value counts.
    if (auto xdg = non_empty_env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg);
    // Also reached when XDG_DATA_HOME is relative. An empty HOME gives no folder at all, which
    // sends data_dir to the temporary folder.
    if (auto home = non_empty_env("HOME"))
        return fs::path(*home) / ".local" / "share";
    return std::nullopt;
}

fs::path data_dir() {
    if (auto dir = non_empty_env("VORNA_DATA_DIR"))
        return fs::path(*dir);
    if (auto roaming = roaming_data_dir())
        return *roaming / "vorna-player";
    std::error_code ec;
    // The error_code form doesn't throw when the temporary folder is missing or isn't a directory;
    // the fixed path then takes over.
    fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    return temp / "vorna-player";
}

// Follows the same choices as data_dir but has no temporary fallback, so callers must handle
// nullopt. Both branches must stay in step with data_dir for the file to lie under the same
// folder.
std::optional<fs::path> ui_state_path() {
    if (auto dir = non_empty_env("VORNA_DATA_DIR"))
        return fs::path(*dir) / "data" / "app.ron";
    if (auto roaming = roaming_data_dir())
        return *roaming / "vorna-player" / "data" / "app.ron";
    return std::nullopt;
}

fs::path tools_dir() {
    // An empty value would make the tools folder relative to wherever the program was started.
    if (auto dir = env_var("VORNA_TOOLS_DIR"); dir && !dir->empty() && is_valid_utf8(*dir))
        return fs::path(*dir);
    return data_dir() / "tools";
}

namespace {

// user-dirs.dirs holds a handful of lines.
constexpr uint64_t user_dirs_limit = 64 * 1024;

// Gives nullopt when there is no config folder, no readable file or no usable line. `home` may be
// empty: an absolute XDG_CONFIG_HOME and an absolute entry still give an answer.
std::optional<fs::path> xdg_music_dir(const std::string& home) {
    fs::path config;
    if (auto xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute())
        config = *xdg;
    else if (!home.empty())
        config = fs::path(home) / ".config";
    else
        return std::nullopt;
    // A small regular file only: a FIFO there would hold the start for ever, and the desktop writes a
    // few lines. Anything else is no answer, as a missing file is.
    const auto text = read_data_file(config / "user-dirs.dirs", user_dirs_limit);
    if (!text)
        return std::nullopt;
    // Read as the desktop's own look-up reads it: XDG_MUSIC_DIR="$HOME/..." or an absolute path in
    // double quotes, backslash escaping the next character; the last such line counts.
    std::optional<fs::path> found;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t at = 0; at < text->size();) {
        // A last line without a newline makes find return npos, which min cuts to the text's size;
        // `at` then passes the end and the loop stops.
        const size_t end = std::min(text->find('\n', at), text->size());
        std::string_view p = std::string_view(*text).substr(at, end - at);
        at = end + 1;
        while (!p.empty() && blank(p.front()))
            p.remove_prefix(1);
        if (!p.starts_with("XDG_MUSIC_DIR"))
            continue;
        p.remove_prefix(13);
        while (!p.empty() && blank(p.front()))
            p.remove_prefix(1);
        // Demanding "=" right after the name and blanks turns away longer names that merely begin
        // the same, such as XDG_MUSIC_DIRS.
        if (p.empty() || p.front() != '=')
            continue;
        p.remove_prefix(1);
        while (!p.empty() && blank(p.front()))
            p.remove_prefix(1);
        if (p.empty() || p.front() != '"')
            continue;
        p.remove_prefix(1);
        bool relative = false;
        if (p.starts_with("$HOME/")) {
            p.remove_prefix(6);
            relative = true;
        } else if (p.empty() || p.front() != '/') {
            continue;
        }
        std::string value;
        // Stops at the first unescaped quote or at the end of the line. For example, "$HOME/My
        // \"Hits\"" gives My "Hits" under the home folder. A backslash that ends the line has
        // nothing to escape and is kept.
        while (!p.empty() && p.front() != '"') {
            if (p.front() == '\\' && p.size() > 1)
                p.remove_prefix(1);
            value += p.front();
            p.remove_prefix(1);
        }
        // The line is passed over without clearing `found`, so an earlier usable line still
        // counts.
        if (relative && home.empty())
            continue;
        found = relative ? fs::path(home + "/" + value) : fs::path(value);
    }
    return found;
}

} // namespace

std::optional<fs::path> music_dir() {
    // USERPROFILE keeps its Windows meaning, as APPDATA does.
    if (auto profile = env_var("USERPROFILE"))
        return fs::path(*profile) / "Music";
    // Without HOME the answer is none, even if XDG_CONFIG_HOME is set.
    auto home = env_var("HOME");
    if (!home)
        return std::nullopt;
    if (auto xdg = xdg_music_dir(*home))
        return xdg;
    return fs::path(*home) / "Music";
}

std::vector<fs::path> cache_folders() {
    return {tools_dir() / "cache", data_dir() / "cache"};
}

// Recurses one level per subfolder. Errors on one entry go to `e`, apart from the iteration's
// `ec`, so a bad entry is skipped and the rest still counts.
uint64_t folder_size(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return 0;
    uint64_t total = 0;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code e;
        // symlink_status looks at the link itself; status would report a linked folder as a
        // folder, and a link to a parent would recurse without end.
        fs::file_status st = it->symlink_status(e);
        if (e)
            continue;
        if (fs::is_directory(st)) {
            total += folder_size(it->path());
        } else if (fs::is_symlink(st)) {
            // A link counts with its own size and is never followed.
            struct stat lst {};
            if (::lstat(it->path().c_str(), &lst) == 0)
                total += static_cast<uint64_t>(lst.st_size);
        } else {
            // On error file_size returns the largest value, so `e` is checked before adding.
            uint64_t size = it->file_size(e);
            if (!e)
                total += size;
        }
    }
    return total;
}

// Subfolders, links and files whose size or time can't be read are neither counted nor removed.
// The list is complete before the first removal, so the folder doesn't change while it is being
// walked.
void prune_folder(const fs::path& folder, uint64_t limit) {
    struct Entry {
        fs::path path;
        uint64_t size;
        fs::file_time_type modified;
    };
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    std::vector<Entry> files;
    uint64_t total = 0;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code e;
        if (!fs::is_regular_file(it->symlink_status(e)) || e)
            continue;
        uint64_t size = it->file_size(e);
        if (e)
            continue;
        auto modified = it->last_write_time(e);
        if (e)
            continue;
        files.push_back({it->path(), size, modified});
        total += size;
    }
    if (total <= limit)
        return;
    std::stable_sort(files.begin(), files.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    // Going below the limit leaves room, so the next few files don't trigger another pass. With
    // limit 100 and files of 50, 40 and 30, oldest first, the total 120 exceeds 100; removing the
    // 50 leaves 70, under the target 80, and the loop stops.
    const uint64_t target = limit * 8 / 10;
    for (const Entry& f : files) {
        if (total <= target)
            break;
        // Only a removal that succeeded lowers the total; after a failure the next newer file goes
        // instead.
        if (remove_file(f.path))
            total -= f.size;
    }
}

std::string file_uri(const fs::path& path) {
    // Backslashes are ordinary name characters here, so they stay.
    std::string text = path.string();
    size_t start = text.find_first_not_of('/');
    return "file:///" + (start == std::string::npos ? std::string() : text.substr(start));
}

std::string format_bytes(uint64_t bytes) {
    constexpr uint64_t kib = 1024, mib = kib * 1024, gib = mib * 1024;
    // Printf-style rounding: to nearest, exact ties to even.
    if (bytes < kib)
        return fmt::format("{} B", bytes);
    // The unit is chosen before rounding, so 1048575 bytes show as "1024 KB". Ties: 1536 bytes
    // (1.5) and 2560 bytes (2.5) both show as "2 KB".
    if (bytes < mib)
        return fmt::format("{:.0f} KB", static_cast<double>(bytes) / static_cast<double>(kib));
    if (bytes < gib)
        return fmt::format("{:.0f} MB", static_cast<double>(bytes) / static_cast<double>(mib));
    return fmt::format("{:.1f} GB", static_cast<double>(bytes) / static_cast<double>(gib));
}

Result<void> ensure_data_folder(const fs::path& folder) {
    std::error_code ec;
    // `ec` isn't examined: if a parent couldn't be made, the mkdir below fails and reports it. The
    // parents get default permissions, not 0700.
    if (folder.has_parent_path())
        fs::create_directories(folder.parent_path(), ec);
    // Creating first and accepting EEXIST leaves no gap between a check and the creation. EEXIST
    // also covers a plain file or a dangling link, which the checks below turn into errors.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(fmt::format("Couldn't create {} ({})", folder.string(), std::strerror(errno)));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return fail(fmt::format("Couldn't read {} ({})", folder.string(), std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return fail(fmt::format("{} is not a folder", folder.string()));
    // 077 masks the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and
    // isn't touched. Another user's folder is accepted as it is, unlike in ensure_private_folder.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(fmt::format("Couldn't make {} private ({})", folder.string(), std::strerror(errno)));
    return {};
}

// Parents aren't created, so a missing one is an error.
Result<void> ensure_private_folder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(fmt::format("Couldn't create {} ({})", folder.string(), std::strerror(errno)));
    struct stat st {};
    // lstat describes a link itself, so a link to a folder fails the directory test below.
    if (::lstat(folder.c_str(), &st) != 0)
        return fail(fmt::format("Couldn't read {} ({})", folder.string(), std::strerror(errno)));
    if (!S_ISDIR(st.st_mode))
        return fail(fmt::format("{} is not a folder", folder.string()));
    if (st.st_uid != ::geteuid())
        return fail(fmt::format("{} belongs to another user", folder.string()));
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return fail(fmt::format("Couldn't make {} private ({})", folder.string(), std::strerror(errno)));
    return {};
}

} // namespace vorna
