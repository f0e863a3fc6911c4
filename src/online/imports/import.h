#pragma once
// Playlist import: the records every source shares, the classification of a pasted text, the
// matching of read songs to the catalogue and the job that turns one text into one ImportResult.
//
// Files: import.cpp (records, link kinds, title cleanup), import_match.cpp (matching),
// import_job.cpp (the job and its ticker); the sources are import_youtube, import_spotify,
// import_soundcloud and share_code; the look-ups song_search and itunes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "library/track.h"
#include "online/imports/import_result.h"

namespace vorna {

enum class ImportLinkKind { YouTube, Spotify, SoundCloud, ShareCode };

// "YouTube", "Spotify", "SoundCloud" (and "share code").
std::string_view import_kind_name(ImportLinkKind kind);

// One song as a source reads it, before matching.
struct ImportedSong {
    std::string title;
    std::string artist; // the credit as given, featured names possibly in it
    std::optional<std::string> cover;
    std::optional<std::string> youtube_id; // the YouTube source only, and only a valid id
    uint32_t duration = 0;                 // seconds; 0 unknown
    bool operator==(const ImportedSong&) const = default;
};

// What the dialog shows while an import runs; the job is the only writer.
struct ImportProgress {
    std::mutex mutex; // guards text, done, total
    std::string text; // English; the dialog translates it
    uint64_t done = 0;
    uint64_t total = 0;
};

struct ImportProgressCopy {
    std::string text;
    uint64_t done = 0;
    uint64_t total = 0;
};
ImportProgressCopy copy_progress(ImportProgress& progress);

// Replaces the whole progress record.
void import_progress(ImportProgress& progress, std::string_view text, uint64_t done, uint64_t total);

// The part between the first `start` and the first `end` after it; none when either is missing.
std::optional<std::string_view> text_between(std::string_view text, std::string_view start,
                                             std::string_view end);

inline constexpr std::string_view import_not_a_link_text =
    "Paste a link to a YouTube, Spotify or SoundCloud playlist, or a Vorna share code.";
inline constexpr std::string_view import_cancelled_text = "Import cancelled.";
inline constexpr std::string_view import_empty_text = "That playlist is empty, private, or couldn't be read.";
inline constexpr std::string_view import_problem_text =
    "The import hit a problem partway through. Please try again; if it keeps happening, send a bug report.";
inline constexpr std::string_view import_stopped_text = "The import stopped unexpectedly. Please try again.";

// A share code by its exact prefix, else the first service address found in the lower-cased text.
Result<ImportLinkKind> import_link_kind(std::string_view text);

// An http(s) address whose host is one of `hosts` (lower-cased, no user part); the host it names.
std::optional<std::string> link_host_in(std::string_view link, std::initializer_list<std::string_view> hosts,
                                        bool https_only);

// clean_import_title (artist and title read from a video's title and channel) is in
// online/youtube/youtube.h.

// Only http(s) picture links come in from outside, and none longer than outside_link_limit bytes (a
// link cut short leads nowhere).
std::optional<std::string> web_link_only(std::optional<std::string> link);
// The text with every `from` (not empty), left to right and not overlapping, replaced by `to`.
std::string replace_each(std::string_view text, std::string_view from, std::string_view to);
inline constexpr size_t outside_link_limit = 2048;

// The most songs one share code may hold: each catalogue number is a request 120 ms after the last,
// so 10,000 is about twenty minutes.
inline constexpr size_t import_song_limit = 10000;
// The most characters (code points) a playlist name, an owner, a title or an artist name taken from
// outside keeps; the library stores them whole.
inline constexpr size_t outside_text_limit = 200;
// The text cut to outside_text_limit characters, at the last whole character cluster (an accent
// stays with its letter); a text within the limit comes back as it is.
std::string cut_outside_text(std::string_view text);

// The outside calls and waits of an import; empty members are the real ones.
struct ImportEnv {
    // Every pause between requests (220, 120, 600 and 1200 ms, the 100 ms progress refresh).
    std::function<void(std::chrono::milliseconds)> sleep;
    // The repaint ticker's 300 ms wait; it returns early is fine.
    std::function<void(std::chrono::milliseconds)> ticker_sleep;
    std::function<Result<std::optional<Track>>(const std::string& artist, const std::string& title,
                                               uint32_t seconds)>
        search_track;
    std::function<Result<Track>(uint64_t number)> get_song;
    std::function<std::optional<std::string>(const std::string& artist, const std::string& title)>
        cover_lookup;

    void pause(std::chrono::milliseconds d) const;
};

using ImportMessage = Result<std::shared_ptr<ImportResult>>;
using MatchedSongs = std::vector<std::pair<Track, std::optional<std::string>>>;

// Each song matched to the catalogue, or kept as an "imp:" song; "Import cancelled." between songs.
Result<std::pair<MatchedSongs, uint64_t>>
match_imported_songs(ImportLinkKind kind, const std::vector<ImportedSong>& songs, ImportProgress& progress,
                     const std::atomic<bool>& cancel, const ImportEnv& env = {});

// An imported song's id from its names: the prefix, then the match keys of artist and title and
// the position, joined by "-".
std::string keyed_import_id(std::string prefix, std::string_view artist, std::string_view title,
                            size_t position);

// The unmatched song's track before the accounts server's details: "imp:{source}:{key}".
Track unmatched_import_track(ImportLinkKind kind, const ImportedSong& song, size_t position,
                             const std::optional<std::string>& cover);

// Classifies, reads, matches: the whole import on the calling thread.
Result<ImportResult> run_playlist_import(std::string_view link, ImportProgress& progress,
                                         const std::atomic<bool>& cancel, const ImportEnv& env = {});

// The job thread's body: the ticker, the import under a guard, one message, the end.
void import_job_thread(std::string link, Sender<ImportMessage> tx, std::function<void()> repaint,
                       std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<ImportProgress> progress,
                       ImportEnv env = {});

} // namespace vorna
