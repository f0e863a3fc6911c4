/*
 * Finds a song on SoundCloud through yt-dlp and downloads it as a local file to play.
 * soundcloud_fallback searches with several texts, scores the entries and hands the best link to
 * soundcloud_download, which takes a lock for that link and then reuses or fetches the file. Files
 * are named after a hash of the link, and this name ties the lock, the reuse and the clean-up
 * together. A file that turns out to be another song or an unplayable form must be deleted,
 * because a later call may reuse whatever lies under that name.
 */
#include "online/soundcloud/soundcloud.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "base/hash.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "base/playback_log.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_calls.h"
#include "online/youtube/youtube_video.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace fs = std::filesystem;
namespace {

using json::Field;
using json::Reader;
using json::Record;

template <class T> bool read_opt(Reader& r, std::optional<T>& out) {
    return json::read_optional(r, out, [](Reader& rr, T& v) { return rr.read(v); });
}

const Field<SoundcloudEntry> entry_fields[] = {
    {"title", [](Reader& r, SoundcloudEntry& e) { return r.read(e.title); }},
    {"uploader", [](Reader& r, SoundcloudEntry& e) { return read_opt(r, e.uploader); }},
    {"duration", [](Reader& r, SoundcloudEntry& e) { return read_opt(r, e.duration); }},
    {"webpage_url", [](Reader& r, SoundcloudEntry& e) { return read_opt(r, e.webpage_url); }},
};
const Record<SoundcloudEntry> entry_record{"struct Entry", entry_fields};

const Field<SoundcloudFound> found_fields[] = {
    {"entries",
     [](Reader& r, SoundcloudFound& f) {
         // A null in the list is kept as an empty optional, so one missing entry doesn't fail the
         // whole reply. soundcloud_fallback skips these.
         return json::read_list(r, f.entries, [](Reader& rr, std::optional<SoundcloudEntry>& e) {
             if (rr.take_null()) {
                 e.reset();
                 return true;
             }
             e.emplace();
             return json::read_record(rr, entry_record, *e);
         });
     }},
};
const Record<SoundcloudFound> found_record{"struct Found", found_fields};

struct Saved {
    std::optional<std::string> filepath;
};
const Field<Saved> saved_fields[] = {
    {"filepath", [](Reader& r, Saved& s) { return read_opt(r, s.filepath); }},
};
const Record<Saved> saved_record{"struct Saved", saved_fields};

// The part of yt-dlp's download reply that is read here. parse_soundcloud_done turns it into the
// flat SoundcloudDone.
struct Done {
    std::optional<double> duration;
    std::vector<Saved> requested_downloads;
};
const Field<Done> done_fields[] = {
    {"duration", [](Reader& r, Done& d) { return read_opt(r, d.duration); }},
    {"requested_downloads",
     [](Reader& r, Done& d) {
         return json::read_list(r, d.requested_downloads,
                                [](Reader& rr, Saved& s) { return json::read_record(rr, saved_record, s); });
     }},
};
const Record<Done> done_record{"struct Done", done_fields};

// Measured from a file's last write time, in prune_old_files.
constexpr auto keep_files_for = std::chrono::hours(72);

// One lock per track link, so two downloads of one track run one after the other and the second
// finds the first one's file.
std::shared_ptr<std::mutex> link_lock(const std::string& stem) {
    // Both statics are allocated and never freed, so they stay valid for a thread that is still
    // running while the program exits.
    static auto* locks_mutex = new std::mutex;
    // Weak pointers, so a lock lives only as long as some caller holds it.
    static auto* locks = new std::map<std::string, std::weak_ptr<std::mutex>>;
    // Covers the map only and is released on return, before the caller waits for the track's own
    // lock. Waiting for one track therefore doesn't hold up another.
    std::lock_guard lock(*locks_mutex);
    auto& slot = (*locks)[stem];
    auto held = slot.lock();
    if (!held) {
        held = std::make_shared<std::mutex>();
        slot = held;
    }
    // Drops the slots of finished downloads so the map doesn't grow with every link. The slot for
    // this stem stays, since held keeps its mutex alive.
    for (auto it = locks->begin(); it != locks->end();)
        it = it->second.expired() ? locks->erase(it) : std::next(it);
    return held;
}

// yt-dlp reads "%" in an output template as the start of a field, so a literal one is doubled:
// "a%b" becomes "a%%b".
std::string escape_template(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

// A file of this track: a non-empty regular file directly in the cache folder, named after the stem.
std::optional<fs::path> trusted_track_file(const fs::path& candidate, const std::string& stem) {
    std::error_code ec;
    // Resolves symbolic links and fails for a missing file. A link in the cache folder that points
    // elsewhere therefore fails the parent check below.
    fs::path real = fs::canonical(candidate, ec);
    if (ec)
        return std::nullopt;
    // The folder is resolved as well, or a symbolic link in its own path would make the comparison
    // fail for every file.
    fs::path folder = fs::weakly_canonical(soundcloud_cache_dir(), ec);
    if (ec || real.parent_path() != folder)
        return std::nullopt;
    std::string name = real.filename().string();
    if (!name.starts_with(stem + "."))
        return std::nullopt;
    // ec is tested last because file_size reports an error through it and not through a size of 0.
    if (!fs::is_regular_file(real, ec) || fs::file_size(real, ec) == 0 || ec)
        return std::nullopt;
    return real;
}

void remove_stem_files(const std::string& stem) {
    std::error_code ec;
    for (fs::directory_iterator it(soundcloud_cache_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        // The dot after the stem limits the match to this track's files, whatever their extension.
        std::string name = it->path().filename().string();
        if (name.starts_with(stem + ".")) {
            // A separate error code, so a file that can't be removed doesn't end the walk, which
            // stops when ec is set.
            std::error_code e;
            fs::remove(it->path(), e);
        }
    }
}

void prune_old_files() {
    std::error_code ec;
    auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(soundcloud_cache_dir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        auto written = it->last_write_time(e);
        // A write time in the future is left alone. A file written 73 hours ago goes, one written
        // 71 hours ago stays.
        if (!e && written < now && now - written > keep_files_for)
            fs::remove(it->path(), e);
    }
}

// The caller must hold the lock for this stem: looking for the file, writing it and removing it
// are separate steps that a second download of the same link could disturb.
Result<ResolvedStream> download_locked(const ToolPaths& paths, const std::string& link, const std::string& song_title,
                                       const std::string& stem) {
    const fs::path folder = soundcloud_cache_dir();
    // An earlier file is used without running yt-dlp, so no duration is known for it and the title
    // isn't checked again.
    for (const char* ext : {"m4a", "mp3"})
        if (auto reused = trusted_track_file(folder / (stem + "." + ext), stem))
            return soundcloud_file_stream(*reused, std::nullopt);

    std::error_code ec;
    fs::create_directories(folder, ec);
    prune_old_files();

    // "-J" alone would only print the reply, and "--no-simulate" makes yt-dlp download as well.
    // "--" ends the options, so the link can't be read as one. The folder is escaped, but the stem
    // needs none, as it holds only "sc-" and hex digits.
    std::vector<std::string> args = ytdlp_common_args(paths);
    args.insert(args.end(), {"--no-playlist", "--no-part", "-J", "--no-simulate", "-f",
                             "bestaudio[ext=m4a]/bestaudio[ext=mp3]/bestaudio", "-o",
                             escape_template(folder.native()) + "/" + stem + ".%(ext)s", "--", link});
    auto out = run_ytdlp_args(paths, args, soundcloud_download_limit);
    if (!out) {
        // A run cut off at its limit leaves a partial file under its final name.
        remove_stem_files(stem);
        playback_debug_log(fmt::format("soundcloud: {}: {}", link, out.error()));
        return fail("This SoundCloud track can't be played right now.");
    }
    // An unreadable reply isn't reported separately: file stays empty and the check below fails
    // the call.
    auto done = parse_soundcloud_done(*out);
    std::optional<fs::path> file;
    std::optional<double> duration;
    if (done) {
        duration = done->duration;
        // The reported path is taken only if it names a non-empty file of this stem in the cache
        // folder.
        if (done->filepath)
            file = trusted_track_file(*done->filepath, stem);
    }
    if (!file)
        return fail("SoundCloud didn't give a file for this track.");
    // The file has to go, or the next call for this link would reuse it without this check.
    if (ytdlp_reply_is_other_song(song_title, *out)) {
        fs::remove(*file, ec);
        return fail("That SoundCloud track isn't this song.");
    }
    auto stream = soundcloud_file_stream(*file, duration);
    // The last format choice accepts any audio, so the file may have an extension that can't be
    // played. It is removed for the same reason.
    if (!stream)
        fs::remove(*file, ec);
    return stream;
}

} // namespace

Result<SoundcloudFound> parse_soundcloud_found(std::string_view bytes) {
    SoundcloudFound found;
    auto read = json::read_text(bytes, [&](Reader& r) { return json::read_record(r, found_record, found); });
    if (!read)
        return fail(read.error());
    return found;
}

Result<SoundcloudDone> parse_soundcloud_done(std::string_view bytes) {
    Done done;
    auto read = json::read_text(bytes, [&](Reader& r) { return json::read_record(r, done_record, done); });
    if (!read)
        return fail(read.error());
    SoundcloudDone out;
    out.duration = done.duration;
    // Only the first download counts. An empty list leaves the path unset and isn't a failure
    // here.
    if (!done.requested_downloads.empty())
        out.filepath = done.requested_downloads.front().filepath;
    return out;
}

fs::path soundcloud_cache_dir() { return data_dir() / "cache" / "soundcloud"; }

// Zero-padded to 16 hex digits. The same link text gives the same stem in every run, which is what
// lets a file be found again.
std::string soundcloud_stem(std::string_view link) { return fmt::format("sc-{:016x}", fnv1a64(link)); }

bool is_soundcloud_track_link(std::string_view link) {
    // The slash belongs to the prefix, so a longer host name that merely begins like the site
    // doesn't pass. The prefix with nothing after it is refused too.
    std::string prefix = std::string(soundcloud_site) + "/";
    if (!link.starts_with(prefix) || link.size() == prefix.size())
        return false;
    size_t pos = 0;
    while (pos < link.size()) {
        char32_t c = next_char(link, pos);
        // Refuses control characters (both ranges), white space and U+FFFD, the replacement
        // character.
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || is_white_space(c) || c == 0xFFFD)
            return false;
    }
    return true;
}

// The keys must already be in match_key form and not empty, since an empty key would be found in
// any text.
bool mentions_artist(const std::vector<std::string>& keys, std::string_view text) {
    std::string k = match_key(text);
    if (k.empty() || keys.empty())
        return false;
    for (const std::string& key : keys) {
        if (k.find(key) != std::string::npos)
            return true;
        // The reverse test accepts a shortened name: "daft" lies in the key "daftpunk". It needs
        // at least 4 bytes, so very short texts don't match by chance.
        if (k.size() >= 4 && key.find(k) != std::string::npos)
            return true;
    }
    return false;
}

// Gives none for an entry that must not be used, otherwise 60 to 100. An artist found in the
// uploader name gives 80, one found only in the title 60. With a song of 200 seconds, an entry of
// 206 seconds is 6 off and adds 10, so an uploader match scores 90; an entry of 226 seconds is 26
// off and is refused.
std::optional<int> score_soundcloud_entry(const Track& song, const SoundcloudEntry& entry) {
    if (!entry.webpage_url || !is_soundcloud_track_link(*entry.webpage_url))
        return std::nullopt;
    if (!youtube_calls().titles_match(song.title, entry.title) || has_version_mismatch(song.title, entry.title))
        return std::nullopt;
    std::vector<std::string> keys;
    auto add = [&](const std::string& name) {
        std::string key = match_key(name);
        if (!key.empty())
            keys.push_back(std::move(key));
    };
    add(song.artist.name);
    for (const ArtistRef& a : song.featured)
        add(a.name);
    int score;
    if (mentions_artist(keys, entry.uploader.value_or("")))
        score = 80;
    else if (mentions_artist(keys, entry.title))
        score = 60;
    else
        return std::nullopt;
    // For a song under 60 seconds, or an entry without a duration, length neither adds to the
    // score nor rules the entry out.
    if (song.duration >= 60 && entry.duration) {
        double d = std::fabs(*entry.duration - static_cast<double>(song.duration));
        if (d > 25)
            return std::nullopt;
        if (d <= 3)
            score += 20;
        else if (d <= 8)
            score += 10;
    }
    return score;
}

Result<ResolvedStream> soundcloud_file_stream(const fs::path& path, std::optional<double> duration) {
    std::string name = path.filename().string();
    size_t dot = name.rfind('.');
    // A name without a dot, or with its only dot at the start, has no extension and is refused
    // below. The comparison is case-sensitive.
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    ResolvedStream s;
    if (ext == "m4a" || ext == "mp4")
        s.kind = AudioKind::Mp4;
    else if (ext == "mp3")
        s.kind = AudioKind::Mp3;
    else
        return fail("SoundCloud has this track in a form Vorna can't play.");
    s.url = "file://" + path.string();
    // A zero, negative or non-finite duration is left out, so the stream carries none instead of a
    // false one.
    if (duration && std::isfinite(*duration) && *duration > 0)
        s.duration = duration;
    return s;
}

// Gives the texts from narrow to wide: artist and title, the artist written without spaces and
// title, then the title alone. For "Daft Punk" the second begins with "DaftPunk".
std::vector<std::string> soundcloud_search_texts(const Track& song) {
    std::string t = cut_at_feat_marker(song.title);
    std::string packed;
    size_t pos = 0;
    const std::string& name = song.artist.name;
    while (pos < name.size()) {
        size_t from = pos;
        char32_t c = next_char(name, pos);
        if (!is_white_space(c))
            packed.append(name, from, pos - from);
    }
    std::vector<std::string> texts;
    for (std::string text : {name + " " + t, packed + " " + t, t})
        if (texts.empty() || texts.back() != text)
            texts.push_back(std::move(text));
    return texts;
}

Result<ResolvedStream> soundcloud_download(const ToolPaths& paths, const std::string& link,
                                           const std::string& song_title) {
    if (!is_soundcloud_track_link(link))
        return fail("This SoundCloud track can't be played right now.");
    std::string stem = soundcloud_stem(link);
    // Declared before the guard, so the guard unlocks the mutex before this pointer lets go of it.
    auto lock = link_lock(stem);
    std::lock_guard guard(*lock);
    return download_locked(paths, link, song_title, stem);
}

Result<OnlineSong> soundcloud_fallback(const Track& song, const ToolPaths& paths, const ResolveStatus& status) {
    status("Switching to SoundCloud");
    std::optional<std::string> picked;
    std::string failure = "Couldn't find this song on SoundCloud.";
    for (const std::string& text : soundcloud_search_texts(song)) {
        std::vector<std::string> args = ytdlp_common_args(paths);
        // Asks for up to eight results, listed without opening each one's page.
        args.insert(args.end(), {"--flat-playlist", "-J", "--", "scsearch8:" + text});
        auto out = run_ytdlp_args(paths, args, soundcloud_search_limit);
        Result<SoundcloudFound> found = out ? parse_soundcloud_found(*out) : Result<SoundcloudFound>(fail(out.error()));
        // Only a reply that arrived but couldn't be read gets this prefix; a failed run keeps its
        // own error.
        if (out && !found)
            found = fail("Unexpected SoundCloud search result (" + found.error() + ")");
        if (!found) {
            playback_debug_log("soundcloud: search failed: " + found.error());
            // A failed search also stops the wider texts. The caller gets the general "couldn't
            // find" text, and the reason goes to the debug log.
            break;
        }
        std::optional<int> best;
        // Points into found, which ends with this round of the loop, so the chosen link is copied
        // into picked.
        const SoundcloudEntry* best_entry = nullptr;
        for (const auto& entry : found->entries) {
            if (!entry)
                continue;
            auto score = score_soundcloud_entry(song, *entry);
            // Among equal scores the later entry wins.
            if (score && (!best || *score >= *best)) {
                best = score;
                best_entry = &*entry;
            }
        }
        // The next, wider text is tried only if no entry was acceptable. The first text with one
        // ends the search, even if its score is low.
        if (!best_entry)
            continue;
        if (best_entry->webpage_url && is_soundcloud_track_link(*best_entry->webpage_url))
            picked = *best_entry->webpage_url;
        break;
    }
    if (picked) {
        // The song's title goes along for the check after the download. If the download fails, its
        // message replaces the general one and no other entry is tried.
        auto stream = soundcloud_download(paths, *picked, song.title);
        if (stream)
            return OnlineSong{std::move(*stream), "sc:" + *picked};
        failure = stream.error();
    }
    playback_debug_log("soundcloud: " + failure);
    return fail(failure);
}

} // namespace vorna
