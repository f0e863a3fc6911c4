/*
 * Sets up the two programs YouTube playback needs, yt-dlp and Deno, and keeps yt-dlp up to date.
 * ensure_youtube_tools decides between the app's own copies, a first set-up, and the system's
 * yt-dlp when the own one can't be had. Each download is compared with the checksum published
 * beside it before it is unpacked, and reaches its final place by a rename. Callers of
 * ensure_youtube_tools wait for each other on the tools lock; ytdlp_install has a lock of its own,
 * which the detached update thread takes as well.
 */
#include "online/ytdlp/ytdlp_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "base/clock.h"
#include "base/fileops.h"
#include "base/paths.h"
#include "base/playback_log.h"
#include "base/unicode.h"
#include "net/net.h"
#include "net/progress_download.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {
namespace fs = std::filesystem;
namespace {

// 1 GiB, applied to the sizes the yt-dlp archive declares, to the bytes really unpacked from it,
// and to the unpacked Deno program.
constexpr uint64_t unpack_byte_limit = 1ull << 30;
constexpr uint64_t unpack_entry_limit = 100000;
// The stored checksum is one line of 64 hex digits.
constexpr uint64_t stored_checksum_limit = 64 * 1024;

std::string system_text(const std::error_code& ec) {
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}
std::string errno_text(int error) {
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// check_sha256 compares with lower-case digits as plain text, so published checksums are brought
// to that form first. Adding 32 turns "A" (65) into "a" (97).
std::string lower_hex(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c + 32);
    return out;
}

// The first words of a line, split at white space as split_white_space splits, without splitting the
// rest: a reply of one long line of words then costs no list of its words. Returns how many it found.
size_t first_words(std::string_view line, std::span<std::string_view> words) {
    // With two slots, "ab  cd ef" fills them with "ab" and "cd" and the loop ends at the space
    // after "cd"; "ef" is not looked at.
    size_t found = 0, start = std::string_view::npos;
    for (size_t pos = 0; pos < line.size() && found < words.size();) {
        const size_t at = pos;
        if (is_white_space(next_char(line, pos))) {
            if (start != std::string_view::npos)
                words[found++] = line.substr(start, at - start);
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    // A word that reaches the end of the line has no white space after it to close it, so it is
    // taken here.
    if (found < words.size() && start != std::string_view::npos)
        words[found++] = line.substr(start);
    return found;
}

// A ZIP archive opened from memory; the bytes must outlive it.
struct ZipArchive {
    zip_t* zip = nullptr;
    ~ZipArchive() {
        // Discard closes the archive without writing anything back and frees the source it took
        // over.
        if (zip)
            zip_discard(zip);
    }
};

// Every path releases the error object, and its text is copied out first because the string
// belongs to it.
Result<void> open_zip(std::string_view bytes, ZipArchive& out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    out.zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!out.zip) {
        // The archive takes the source over only when the open succeeds; after a failure it must
        // be freed here.
        zip_source_free(source);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(text);
    }
    zip_error_fini(&error);
    return {};
}

// The stored name as a relative path that stays inside the destination, or none.
std::optional<fs::path> enclosed_name(std::string_view name) {
    std::string n(name);
    // Backslashes count as separators too, so that "..\x" is caught by the same test as "../x".
    for (char& c : n)
        if (c == '\\')
            c = '/';
    if (n.empty() || n.front() == '/' || n.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path out;
    size_t at = 0;
    while (at <= n.size()) {
        size_t end = n.find('/', at);
        std::string part = n.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Any ".." refuses the whole name, even one such as "a/../b" that would stay inside. Empty
        // parts and "." are just dropped, so "a//./b" becomes "a/b".
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            out /= part;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // A name like "./" leaves nothing, and joining it would give the destination folder itself.
    if (out.empty())
        return std::nullopt;
    return out;
}

// Errors are dropped on purpose: the path is often not there, and clearing up must not hide the
// result of the install.
void remove_tree(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// The Unix mode of an entry, when the archive was made on Unix.
std::optional<uint32_t> unix_mode(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX)
        return std::nullopt;
    // The upper 16 bits hold the mode with its file type: 0x81ED0000 gives 0x81ED, octal 100755, a
    // regular file that may be executed.
    return attributes >> 16;
}

// Adds to total, which all entries of one archive share, so the byte limit holds for the archive
// and not for each file. A failure can leave a partial file, which goes when the caller drops the
// staging folder.
Result<void> copy_entry(zip_t* zip, zip_uint64_t index, const fs::path& target, unsigned mode,
                        uint64_t& total) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        return fail("Bad yt-dlp download (" + std::string(zip_strerror(zip)) + ")");
    // O_NOFOLLOW refuses to write through a symbolic link at the target. The file stays private to
    // the user until it is complete.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is saved first, as closing the entry could change it.
        int e = errno;
        zip_fclose(file);
        return fail("Couldn't unpack yt-dlp (" + errno_text(e) + ")");
    }
    std::vector<char> buffer(1 << 16);
    Result<void> result;
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            result = fail("Couldn't unpack yt-dlp (" + std::string(zip_file_strerror(file)) + ")");
            break;
        }
        if (n == 0)
            break;
        // Counts the bytes that really come out, because the sizes in the archive's directory are
        // only claims.
        total += static_cast<uint64_t>(n);
        if (total > unpack_byte_limit) {
            result = fail("Bad yt-dlp download (too large to unpack)");
            break;
        }
        const char* p = buffer.data();
        size_t left = static_cast<size_t>(n);
        // One write may take only part of the buffer, so p and left move on until it is all out.
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                result = fail("Couldn't unpack yt-dlp (" + errno_text(errno) + ")");
                left = 0;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        if (!result)
            break;
    }
    zip_fclose(file);
    // The final mode is set through fchmod since the mode given to open is narrowed by the umask,
    // and only when the content is complete.
    if (result && ::fchmod(fd, mode) != 0)
        result = fail("Couldn't unpack yt-dlp (" + errno_text(errno) + ")");
    ::close(fd);
    return result;
}

// Takes the paths by value, so the detached thread has its own copy after the caller has returned.
void ytdlp_update_body(ToolPaths paths) {
    ytdlp_update_if_needed(paths);
}

// The system's yt-dlp when it is a regular executable that nobody else can change.
bool system_program_usable(const fs::path& path) {
    struct stat st {};
    // stat follows links, so the type, mode and owner judged here are those of the real file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    // The owner must be root or the user running the program.
    return st.st_uid == 0 || st.st_uid == ::geteuid();
}

// Keeps the own folder and Deno path and swaps only the program. With Deno present it runs yt-dlp
// once to learn about its options, so the result is worth remembering, as choose_system_ytdlp
// does.
ToolPaths system_paths(const ToolPaths& own) {
    ToolPaths p = own;
    p.ytdlp = system_ytdlp_path();
    p.system_program = true;
    // Off unless the probe below succeeds, so a missing Deno or a yt-dlp that refuses the option
    // leaves it off.
    p.js_runtime = false;
    if (is_executable_file(own.deno)) {
        // yt-dlp answers --version before it checks the other options, so the probe asks for
        // something that needs them parsed: a yt-dlp without --js-runtimes exits 2 here. The user's
        // configuration is left out as in every run, so that it can't change the answer.
        auto out = run_ytdlp_args(
            p, {"--ignore-config", "--js-runtimes", "deno:" + own.deno.native(), "--dump-user-agent"},
            ytdlp_version_limit);
        p.js_runtime = static_cast<bool>(out);
    }
    return p;
}

} // namespace

std::string ytdlp_release_prefix() {
    return "https://github.com/yt-dlp/yt-dlp/releases/latest/download";
}
std::string deno_release_prefix() {
    return "https://github.com/denoland/deno/releases/latest/download";
}

// The name serves both as the file to download and as the entry looked up in the checksum list, so
// the two always speak of the same file.
std::string_view ytdlp_asset_name() {
#if defined(__aarch64__)
    return "yt-dlp_linux_aarch64.zip";
#else
    return "yt-dlp_linux.zip";
#endif
}

std::string_view deno_asset_name() {
#if defined(__aarch64__)
    return "deno-aarch64-unknown-linux-gnu.zip";
#else
    return "deno-x86_64-unknown-linux-gnu.zip";
#endif
}

// expected_hex must be 64 lower-case digits with nothing around them; the parsers of both checksum
// files give it in that form.
Result<void> check_sha256(std::string_view data, std::string_view expected_hex, std::string_view label) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string hex;
    for (unsigned char b : digest)
        hex += fmt::format("{:02x}", b);
    if (hex == expected_hex)
        return {};
    return fail(fmt::format(
        "The {} download was damaged or tampered with, so Vorna didn't use it. Try again.", label));
}

// Each line holds a checksum and a file name. Lines with another name or a malformed checksum are
// passed over, and the search goes on after them.
Result<std::string> ytdlp_checksum_from_list(std::string_view list, std::string_view asset) {
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find('\n', at);
        std::string_view line =
            list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        std::string_view words[2];
        if (first_words(line, words) == 2) {
            std::string_view hash = words[0], name = words[1];
            // Checksum lists mark files read in binary mode with "*" before the name; it is not
            // part of the name.
            while (!name.empty() && name.front() == '*')
                name.remove_prefix(1);
            if (name == asset && hash.size() == 64 && std::all_of(hash.begin(), hash.end(), is_hex))
                return lower_hex(hash);
        }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return fail("yt-dlp's checksum list is missing this file");
}

Result<std::string> fetch_ytdlp_checksum() {
    auto list = net_get_bytes(ytdlp_release_prefix() + "/SHA2-256SUMS");
    if (!list)
        return fail(list.error());
    return ytdlp_checksum_from_list(*list, ytdlp_asset_name());
}

// Finds the first run of exactly 64 hex digits, whatever text stands around it. A run of 65 is
// skipped whole rather than cut, since the search goes on after the end of each run.
Result<std::string> deno_checksum_from_text(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && is_hex(text[end]))
            ++end;
        if (end - at == 64)
            return lower_hex(text.substr(at, 64));
        at = end + 1;
    }
    return fail("Deno's checksum file is unreadable");
}

// Goes over the archive twice: first the number of entries and their declared sizes, before
// anything touches the disk, then the unpacking itself.
Result<void> unpack_ytdlp(std::string_view archive, const fs::path& staging) {
    ZipArchive zip;
    if (auto opened = open_zip(archive, zip); !opened)
        return fail("Bad yt-dlp download (" + opened.error() + ")");
    zip_int64_t count = zip_get_num_entries(zip.zip, 0);
    if (count < 0 || static_cast<uint64_t>(count) > unpack_entry_limit)
        return fail("Bad yt-dlp download (too large to unpack)");
    uint64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.zip, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            return fail("Bad yt-dlp download (" + std::string(zip_strerror(zip.zip)) + ")");
        if (st.valid & ZIP_STAT_SIZE)
            declared += st.size;
        if (declared > unpack_byte_limit)
            return fail("Bad yt-dlp download (too large to unpack)");
    }
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec)
        return fail(system_text(ec));
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(zip.zip, index, ZIP_FL_ENC_RAW);
        if (!raw)
            return fail("Bad yt-dlp download (" + std::string(zip_strerror(zip.zip)) + ")");
        std::string_view name(raw);
        auto relative = enclosed_name(name);
        auto mode = unix_mode(zip.zip, index);
        // A link is refused because a later entry could be written through it to a place outside
        // staging.
        if (!relative || (mode && S_ISLNK(*mode)))
            return fail("Bad yt-dlp download (unsafe file name)");
        fs::path out = staging / *relative;
        // Folder entries end in a separator, and a backslash counts as one here just as in
        // enclosed_name.
        if (name.ends_with('/') || name.ends_with('\\')) {
            fs::create_directories(out, ec);
            if (ec)
                return fail(system_text(ec));
            continue;
        }
        // An archive need not list its folders, or not before the files in them, so the parent is
        // made for each file.
        fs::create_directories(out.parent_path(), ec);
        if (ec)
            return fail(system_text(ec));
        // Only the question of execution is taken from the archive: 0100755 becomes 0755 and
        // 0100600 becomes 0644, and special bits such as setuid are left out.
        unsigned file_mode = mode && (*mode & 0111) != 0 ? 0755 : 0644;
        if (auto copied = copy_entry(zip.zip, index, out, file_mode, total); !copied)
            return copied;
    }
    // Checked while everything is still in staging, so an archive without the program can't
    // replace a working install.
    if (!is_executable_file(staging / ytdlp_program_name()))
        return fail("Bad yt-dlp download (the program is missing from it)");
    return {};
}

// The order keeps the present yt-dlp usable for as long as possible: checksum, download,
// comparison and unpacking come first, then two renames. The stored checksum is written only after
// the swap, so a failed install keeps the earlier one.
Result<void> ytdlp_install(const ToolPaths& paths, const std::function<void(double)>& progress) {
    if (paths.system_program)
        return fail("Couldn't install yt-dlp (the system's yt-dlp is not Vorna's to change)");
    // One install at a time: two would share ytdlp.new and ytdlp.old, and the first to end would
    // clear the busy flag in the middle of the other's swap.
    std::lock_guard install(ytdlp_install_lock());
    ytdlp_install_busy().store(true);
    // Declared after the lock and so destroyed before it: the flag is cleared while the lock is
    // still held, on every way out.
    struct Clear {
        ~Clear() { ytdlp_install_busy().store(false); }
    } clear;
    auto expected = fetch_ytdlp_checksum();
    if (!expected)
        return fail(expected.error());
    auto archive = download_with_progress(ytdlp_release_prefix() + "/" + std::string(ytdlp_asset_name()),
                                          [&](uint64_t bytes) {
                                              // Reported in millions of bytes; an empty progress
                                              // function is allowed.
                                              if (progress)
                                                  progress(static_cast<double>(bytes) / 1000000.0);
                                          });
    if (!archive)
        return fail(archive.error());
    if (auto checked = check_sha256(*archive, *expected, "yt-dlp"); !checked)
        return checked;

    // A warm process was started from the folder that is about to be moved away, so it is given up
    // before the swap.
    ytdlp_drop_prewarmed();

    fs::path target = paths.ytdlp.has_parent_path() ? paths.ytdlp.parent_path() : paths.dir;
    // Staging and old lie beside the target, which lets the swap be done with renames instead of
    // copies.
    fs::path staging = fs::path(target).replace_extension("new");
    fs::path old = fs::path(target).replace_extension("old");
    // An install that was interrupted may have left its staging folder behind, and its files must
    // not mix with the new ones.
    remove_tree(staging);
    // The staging folder exists only while the install runs: whatever fails, it goes (after a
    // swap it is no longer there).
    struct DropStaging {
        const fs::path& path;
        ~DropStaging() { remove_tree(path); }
    } drop_staging{staging};
    if (auto unpacked = unpack_ytdlp(*archive, staging); !unpacked)
        return unpacked;
    // A leftover old folder with files in it would make the rename onto it fail.
    remove_tree(old);
    std::error_code ec;
    // Looks at the entry itself and not at what a link leads to, so even a dangling link is moved
    // out of the way.
    bool had_target = fs::symlink_status(target, ec).type() != fs::file_type::not_found && !ec;
    auto move = [](const fs::path& from, const fs::path& to) -> std::optional<std::string> {
        // Cleared first so that an old errno isn't reported for this rename; if the failure sets
        // none, EIO stands in.
        errno = 0;
        if (rename_file(from, to))
            return std::nullopt;
        return errno_text(errno ? errno : EIO);
    };
    if (had_target)
        if (auto failed = move(target, old))
            return fail("Couldn't replace yt-dlp (" + *failed + "); it may be busy");
    if (auto failed = move(staging, target)) {
        // Never leave the user without yt-dlp: the previous one goes back.
        if (had_target)
            (void)move(old, target);
        return fail("Couldn't install yt-dlp (" + *failed + ")");
    }
    remove_tree(old);
    fs::remove(paths.dir / "yt-dlp", ec);
    (void)write_file_atomic(paths.dir / "yt-dlp.sha256", *expected, ".tmp");
    return {};
}

std::string stored_ytdlp_checksum(const fs::path& dir) {
    // A small regular file only: a FIFO there would hold the update check for ever. What doesn't read
    // counts as no checksum, so yt-dlp is installed afresh and the file written anew.
    return read_data_file(dir / "yt-dlp.sha256", stored_checksum_limit).value_or(std::string());
}

// Works silently: without a reachable checksum list the present yt-dlp stays. An empty stored
// checksum differs from the published one and so leads to an install.
void ytdlp_update_if_needed(const ToolPaths& paths) {
    if (paths.system_program)
        return;
    const std::string stored = stored_ytdlp_checksum(paths.dir);
    auto expected = fetch_ytdlp_checksum();
    if (!expected)
        return;
    if (trim_white_space(stored) == trim_white_space(*expected))
        return;
    (void)ytdlp_install(paths, [](double) {});
}

void ytdlp_update_job(ToolPaths paths) {
    ytdlp_update_if_needed(paths);
}

std::string first_setup_text(double percent) {
    return fmt::format("First-time setup\u2026 {}%", static_cast<int>(std::lround(percent)));
}

// Shows megabytes as a share of 67, the total that install_deno uses too: 12 MB gives 17.9 and is
// shown as 18%. The cap at 99 avoids showing 100% while work remains.
void first_setup_progress(const StatusSink& status, double megabytes) {
    double percent = std::clamp(megabytes / 67.0 * 100.0, 0.0, 99.0);
    if (status)
        status(first_setup_text(percent));
}

// Unpacks the one entry named "deno" into memory, not to disk, so the caller holds the whole
// program before it saves anything.
Result<std::string> unpack_deno(std::string_view archive) {
    ZipArchive zip;
    if (auto opened = open_zip(archive, zip); !opened)
        return fail("Bad Deno download (" + opened.error() + ")");
    zip_int64_t index = zip_name_locate(zip.zip, "deno", ZIP_FL_ENC_RAW);
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that is absent and one that can't be opened both leave file null and share one
    // message.
    zip_file_t* file = index < 0 ? nullptr : zip_fopen_index(zip.zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return fail("deno is missing from the Deno download");
    std::string out;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            std::string text = zip_file_strerror(file);
            zip_fclose(file);
            return fail("Couldn't unpack Deno (" + text + ")");
        }
        if (n == 0)
            break;
        // Tested before the append, so the string never grows past the limit.
        if (out.size() + static_cast<uint64_t>(n) > unpack_byte_limit) {
            zip_fclose(file);
            return fail("Couldn't unpack Deno (too large to unpack)");
        }
        out.append(buffer.data(), static_cast<size_t>(n));
    }
    zip_fclose(file);
    return out;
}

// Writes "deno.download" beside the target and renames it. The other functions take an executable
// file at the path as an installed tool, so a half-written one must never stand there.
Result<void> save_tool_download(const fs::path& path, std::string_view data) {
    fs::path temp = fs::path(path).replace_extension("download");
    DurableWriteOptions options;
    options.mode = 0755;
    options.keep_temp_on_failure = true;
    auto written = write_then_rename(temp, path, data, options);
    if (!written)
        return fail(fmt::format("Couldn't save {} ({})", path.string(), errno_text(written.error().error)));
    return {};
}

Result<void> install_deno(const ToolPaths& paths, const StatusSink& status) {
    std::string asset(deno_asset_name());
    auto sums = net_get_bytes(deno_release_prefix() + "/" + asset + ".sha256sum");
    if (!sums)
        return fail(sums.error());
    auto expected = deno_checksum_from_text(*sums);
    if (!expected)
        return fail(expected.error());
    auto archive = download_with_progress(deno_release_prefix() + "/" + asset, [&](uint64_t bytes) {
        // Adding 24 lets the display go on from yt-dlp's part: Deno starts at 24/67, shown as 36%,
        // and 20 MB gives 44/67, shown as 66%.
        double percent = std::min(99.0, (static_cast<double>(bytes) / 1000000.0 + 24.0) / 67.0 * 100.0);
        if (status)
            status(first_setup_text(percent));
    });
    if (!archive)
        return fail(archive.error());
    if (auto checked = check_sha256(*archive, *expected, "Deno"); !checked)
        return checked;
    auto program = unpack_deno(*archive);
    if (!program)
        return fail(program.error());
    return save_tool_download(paths.deno, *program);
}

// The lock is held for the whole set-up, so a second caller waits and then finds the tools ready
// instead of downloading them again.
Result<ToolPaths> ensure_youtube_tools(const StatusSink& status) {
    std::lock_guard lock(tools_lock());
    ToolPaths own = tool_paths_in(tools_dir());
    const uint64_t now = unix_now();
    if (tools_ready_in(own)) {
        // With the own tools in place, a system yt-dlp chosen earlier is forgotten.
        choose_system_ytdlp(std::nullopt);
        // The stamp is written before the thread starts, so later calls see no check due and start
        // no second one. The check runs apart from this call, which returns the present tools at
        // once.
        if (update_check_due_in(own.dir, now)) {
            (void)write_update_stamp(own.dir);
            try {
                std::thread(ytdlp_update_body, own).detach();
            } catch (const std::system_error&) {
            }
        }
        return own;
    }
    if (auto made = ensure_private_folder(own.dir); !made)
        return fail(fmt::format("Couldn't create {} ({})", own.dir.string(), made.error()));

    const bool ytdlp_missing = !is_executable_file(own.ytdlp);
    // The system's program is considered only when the own yt-dlp is missing; a missing Deno alone
    // leads to its download below.
    const bool fallback = ytdlp_missing && system_program_usable(system_ytdlp_path());
    if (fallback && !update_check_due_in(own.dir, now)) {
        // The last install failed less than a day ago: use the system's yt-dlp until then.
        if (auto chosen = chosen_system_ytdlp())
            return *chosen;
        ToolPaths sys = system_paths(own);
        choose_system_ytdlp(sys);
        return sys;
    }

    if (status)
        status(first_setup_text(0));
    if (ytdlp_missing) {
        auto installed = ytdlp_install(own, [&](double mb) { first_setup_progress(status, mb); });
        if (!installed) {
            // Without a usable system program the failed install is the caller's error; with one,
            // playback goes on and the reason is only logged.
            if (!fallback)
                return fail(installed.error());
            ToolPaths sys = system_paths(own);
            playback_debug_log(
                fmt::format("yt-dlp: set-up failed ({}), using {}", installed.error(), sys.ytdlp.string()));
            (void)write_update_stamp(own.dir);
            choose_system_ytdlp(sys);
            return sys;
        }
    }
    // A failure here writes no stamp, and the next call tries again; yt-dlp is already in place by
    // then, so only Deno is fetched.
    if (!is_executable_file(own.deno))
        if (auto deno = install_deno(own, status); !deno)
            return fail(deno.error());
    (void)write_update_stamp(own.dir);
    // Reached only when both own programs are installed, so they take the place of any system
    // yt-dlp chosen before.
    choose_system_ytdlp(std::nullopt);
    return own;
}

} // namespace vorna
