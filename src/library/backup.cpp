/*
 * Writes library backups as JSON files in one folder, thins out old ones, and lists what is there
 * with counts read from the contents. A file name is a kind's prefix, a number and ".json";
 * writing builds it, and both scanners match on the prefix. Writing saves the new file first and
 * prunes older ones of its kind only once that succeeded. Scanning moves a caller's directory
 * iterator along one match at a time, so a loop can go on calling until it gets nothing. Pruning
 * goes by the number in the name, while the list goes by modification time.
 */
#include "library/backup.h"
#include "library/writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "library/backup_json.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view json_ending = ".json";

// Walks the name one sequence at a time: the lead byte gives the length, then the following bytes
// are checked. Empty text passes, so callers test for that themselves.
bool valid_utf8_name(std::string_view s) {
    // A name that cannot be shown is never a backup of ours.
    std::string_view rest = s;
    while (!rest.empty()) {
        unsigned char c = static_cast<unsigned char>(rest[0]);
        // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 lie past U+10FFFF,
        // so they get length 0 like a stray continuation byte.
        size_t len = c < 0x80                 ? 1
                     : c >= 0xC2 && c <= 0xDF ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
        if (len == 0 || rest.size() < len)
            return false;
        for (size_t i = 1; i < len; ++i)
            if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80)
                return false;
        // The second byte settles what the lead byte can't: it rules out overlong forms (E0, F0),
        // surrogates (ED) and values above U+10FFFF (F4).
        if (len >= 3) {
            unsigned char d = static_cast<unsigned char>(rest[1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
                (c == 0xF4 && d >= 0x90))
                return false;
        }
        rest.remove_prefix(len);
    }
    return true;
}

// Accepts an optional single plus sign and then digits only: "+12" and "012" both give 12, while
// "", "+" and "1a" give nothing.
std::optional<uint64_t> stamp_number(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A number too large for 64 bits ends here with an error instead of wrapping round.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Advances a listing by one entry; a failing step ends the listing.
void advance(fs::directory_iterator& it) {
    std::error_code ec;
    it.increment(ec);
    if (ec)
        it = fs::directory_iterator();
}

// Keeps the newest `keep` backups of a kind, the one just written always among them. Only files that
// read as backups count; anything else with a backup's name is left alone. A stamp from the future
// (a clock that once ran ahead) counts as newest, but never at the cost of the one just written.
void prune(const fs::path& folder, BackupKind kind, size_t keep, const fs::path& just_written) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A keep of 0 must stop here, since keep - 1 below would wrap to a huge number.
    if (ec || keep == 0)
        return;
    std::vector<std::pair<uint64_t, fs::path>> found;
    // The whole listing is gathered before anything is removed, so the folder isn't changed by
    // this function while it is being walked.
    while (auto next = backups_of_kind_next(it, kind))
        if (next->second != just_written && classify_backup_file(next->second))
            found.push_back(std::move(*next));
    std::stable_sort(found.begin(), found.end());
    // The file just written isn't in found, so keep - 1 others may stay. With keep 7 and 9 others,
    // i runs over 0 to 2: the three lowest stamps go, and six stay beside the new one.
    for (size_t i = 0; i + (keep - 1) < found.size(); ++i)
        remove_file(found[i].second); // a failure still counts as removed
}

} // namespace

// No prefix is the beginning of another, so a name matches one kind at most and the order of tests
// doesn't matter.
std::string_view backup_prefix(BackupKind kind) {
    switch (kind) {
    case BackupKind::Daily:
        return "library-day-";
    case BackupKind::Saved:
        return "library-saved-";
    case BackupKind::BeforeRestore:
        return "library-before-restore-";
    }
    return "library-day-";
}

fs::path backups_dir() {
    return data_dir() / "backups";
}

Result<fs::path> write_backup(const Saved& saved, BackupKind kind) {
    return write_backup(saved, kind, backups_dir(), unix_now());
}

Result<fs::path> write_backup(const Saved& saved, BackupKind kind, const fs::path& folder, uint64_t now) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(fmt::format("Couldn't make the backups folder ({})", ec.message()));
    // Daily backups are numbered by whole days since the epoch, so every time within one UTC day
    // gives the same name: 172800 to 259199 all give 2. The other kinds use the second itself.
    uint64_t stamp = kind == BackupKind::Daily ? now / 86400 : now;
    auto path_for = [&](uint64_t s) { return folder / fmt::format("{}{}.json", backup_prefix(kind), s); };
    fs::path path = path_for(stamp);
    if (kind != BackupKind::Daily) {
        // A second backup within the same second must not replace the first: take the next free second.
        for (int tries = 0; tries < 1000 && fs::exists(fs::symlink_status(path, ec)); ++tries)
            path = path_for(++stamp);
    }
    if (auto written = write_library_json(saved, path); !written)
        return fail(written.error());
    // Backups of the Saved kind are never pruned.
    if (kind == BackupKind::Daily)
        prune(folder, kind, 7, path);
    else if (kind == BackupKind::BeforeRestore)
        prune(folder, kind, 5, path);
    return path;
}

void write_daily_backup(Saved saved) {
    write_daily_backup(std::move(saved), backups_dir(), unix_now());
}

// Thread bodies own what they were handed.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void write_daily_backup(Saved saved, const fs::path& folder, uint64_t now) {
    if (library_writes_held.load())
        return;
    fs::path today = folder / fmt::format("{}{}.json", backup_prefix(BackupKind::Daily), now / 86400);
    // Any entry with today's name, even a dangling link, means the day is done.
    struct stat st {};
    if (::lstat(today.c_str(), &st) == 0)
        return;
    (void)write_backup(saved, BackupKind::Daily, folder, now); // tried again on the next day or start
}

// Returns the next entry whose name fits the kind, with its stamp. The contents aren't read here;
// prune does that through classify_backup_file.
std::optional<std::pair<uint64_t, fs::path>> backups_of_kind_next(fs::directory_iterator& it,
                                                                  BackupKind kind) {
    const std::string_view prefix = backup_prefix(kind);
    for (; it != fs::directory_iterator(); advance(it)) {
        fs::path path = it->path();
        const std::string name = path.filename().native();
        if (!valid_utf8_name(name) || name.size() < prefix.size() + json_ending.size() ||
            !name.starts_with(prefix) || !name.ends_with(json_ending))
            continue;
        auto stamp = stamp_number(
            std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - json_ending.size()));
        if (!stamp)
            continue;
        // Step on before returning, or the next call would find the same entry again.
        advance(it);
        return std::pair{*stamp, std::move(path)};
    }
    return std::nullopt;
}

// Counts the elements of the two arrays without keeping them: {"liked":[1,2],"playlists":[{}]}
// adds 2 and 1. Other keys are skipped, and an absent array leaves its count untouched.
Result<BackupCounts> read_backup_counts(std::string_view text) {
    BackupCounts counts;
    bool seen_liked = false, seen_playlists = false;
    json::Reader r(text);
    auto count = [&](uint64_t& n) {
        return r.read_array([&](json::Reader& rr) {
            ++n;
            return rr.skip();
        });
    };
    bool ok = r.read_object(
        [&](json::Reader& rr, std::string_view key) {
            if (key == "liked" || key == "playlists") {
                bool& seen = key == "liked" ? seen_liked : seen_playlists;
                if (seen)
                    return rr.fail(fmt::format("duplicate field `{}`", key));
                seen = true;
                return count(key == "liked" ? counts.liked : counts.playlists);
            }
            return rr.skip();
        },
        "struct Saved");
    if (!ok || !r.finish())
        return fail(r.error());
    return counts;
}

// Checks the name, then the file's times, then the contents, so that other files are turned away
// before being read. The part after the prefix needn't be a number: "library-day-old.json" can be
// listed, though prune won't touch it.
std::optional<BackupFile> classify_backup_file(const fs::path& path) {
    const std::string name = path.filename().native();
    if (name.empty() || !valid_utf8_name(name) || !name.ends_with(json_ending))
        return std::nullopt;
    BackupFile file;
    if (name.starts_with(backup_prefix(BackupKind::Daily)))
        file.kind = BackupKind::Daily;
    else if (name.starts_with(backup_prefix(BackupKind::Saved)))
        file.kind = BackupKind::Saved;
    else if (name.starts_with(backup_prefix(BackupKind::BeforeRestore)))
        file.kind = BackupKind::BeforeRestore;
    else
        return std::nullopt;
    struct stat st {};
    // stat follows links, so the time is the target's. A time before 1970 is refused because the
    // cast to unsigned would make it enormous.
    if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0)
        return std::nullopt;
    file.modified = static_cast<uint64_t>(st.st_mtim.tv_sec);
    auto text = read_data_file(path, max_backup_bytes);
    if (!text)
        return std::nullopt;
    auto counts = read_backup_counts(*text);
    if (!counts)
        return std::nullopt;
    file.path = path;
    file.liked = counts->liked;
    file.playlists = counts->playlists;
    return file;
}

std::optional<BackupFile> backup_files_next(fs::directory_iterator& it) {
    for (; it != fs::directory_iterator(); advance(it)) {
        fs::path path = it->path();
        auto file = classify_backup_file(path);
        if (file) {
            advance(it);
            return file;
        }
    }
    return std::nullopt;
}

// Newest modification first, with ties in listing order. A folder that can't be opened gives an
// empty list.
std::vector<BackupFile> list_backups(const fs::path& folder) {
    std::vector<BackupFile> list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return list;
    while (auto file = backup_files_next(it))
        list.push_back(std::move(*file));
    std::stable_sort(list.begin(), list.end(),
                     [](const BackupFile& a, const BackupFile& b) { return a.modified > b.modified; });
    return list;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void list_backups_job(Sender<std::vector<BackupFile>> done, std::function<void()> repaint) {
    // The list is sent before the repaint is asked for, so that it is already on its way when the
    // redraw comes.
    done.send(list_backups(backups_dir()));
    if (repaint)
        repaint();
}

} // namespace vorna
