#pragma once
// The lyrics of one song as the lyrics look-up finds them, their stored form, the look-up itself
// (cache file, LRCLIB, then AZLyrics) and its debug trace.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "library/track.h"

namespace vorna {

struct LyricLine {
    float at = 0; // seconds into the song
    std::string text;
    bool operator==(const LyricLine&) const = default;
};

struct Lyrics {
    std::vector<LyricLine> synced; // sorted by time
    std::optional<std::string> plain;
    bool instrumental = false;
    bool operator==(const Lyrics&) const = default;
};

// No timed lines, no plain text but white space, not instrumental.
bool lyrics_empty(const Lyrics& lyrics);

// The compact stored form: {"synced":[[t,"x"],...],"plain":...,"instrumental":...}.
void write_lyrics_json(std::string& out, const Lyrics& lyrics);
Result<Lyrics> read_lyrics_json(std::string_view text);

namespace lyrics {

// One LRCLIB record; every key optional.
struct Record {
    std::optional<std::string> synced_lyrics; // "syncedLyrics"
    std::optional<std::string> plain_lyrics;  // "plainLyrics"
    bool instrumental = false;
    float duration = 0;
};

Result<Record> read_record(std::string_view text);
Result<std::vector<Record>> read_records(std::string_view text);

inline constexpr uint32_t saved_version = 3;
inline constexpr uint64_t week_seconds = 604800;

// One cache file.
struct Saved {
    uint64_t at = 0;
    std::optional<Lyrics> lyrics;
    bool fallback = false;
    uint32_t v = 0;
    bool operator==(const Saved&) const = default;
};

std::string write_saved(const Saved& saved);
Result<Saved> read_saved(std::string_view text);

// The search choice over a "/search" reply; none when no record qualifies.
std::optional<size_t> choose_record(const std::vector<Record>& records, uint32_t song_duration);

// The same choice made one record at a time: a record offered beats every one offered before it.
class RecordChoice {
public:
    explicit RecordChoice(uint32_t song_duration);
    // Whether `r` qualifies and is the best so far (the earlier of two equal ones stays best).
    bool offer(const Record& r);

private:
    uint32_t song_duration_;
    bool any_ = false;
    float best_score_ = 0;
};

// The chosen record read straight from a "/search" reply, as choose_record over read_records but
// without holding every record: a reply of many small records holds many times its size as
// records. Fails as read_records does; none when no record qualifies.
Result<std::optional<Record>> read_chosen_record(std::string_view text, uint32_t song_duration);

} // namespace lyrics

inline constexpr const char* lrclib_base = "https://lrclib.net/api";

struct LyricsNone {};
struct LyricsError {
    std::string text;
};
using LyricsOutcome = std::variant<Lyrics, LyricsNone, LyricsError>;

Lyrics parse_synced_lyrics(const lyrics::Record& record);
std::string lyrics_summary(const std::optional<Lyrics>& lyrics);

// data_dir/cache/lyrics/{fnv1a64("id|title|artist") as 16 hex}.json
std::filesystem::path lyrics_cache_path(const Track& song);

// Blocks the calling (job) thread until the outcome is known.
LyricsOutcome lookup_lyrics(const std::filesystem::path& cache_file, uint64_t now, const Track& song);

// One "[unix seconds] text" line in logs/lyrics-debug.log; never fails.
void lyrics_debug_log(std::string_view text);

// The "--- lookup: ..." line a job opens with.
std::string lyrics_job_header(const Track& song);

} // namespace vorna

namespace vorna {

// A job's whole look-up: its opening log line, the song's cache file, the clock read once.
LyricsOutcome lyrics_job_lookup(const Track& song);

} // namespace vorna
