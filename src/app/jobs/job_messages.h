#pragma once
// What the background jobs send back to the App, one type per channel. Long-lived channels carry
// what each message is about (a song id, a page key); a one-shot channel's receiver is kept beside
// what its one job was started for.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/pages/page_load.h"
#include "app/jobs/youtube_lookup.h"
#include "base/channel.h"
#include "base/result.h"
#include "library/track.h"
#include "online/accounts/account_jobs.h"

namespace vorna {

struct PageData;      // the Deezer client's page records
struct SongCredits;   // the Deezer client's credits record
struct Lyrics;        // online/lyrics.h
struct ImportResult;  // online/import_result.h
struct ImportProgress;

// A download's share done, 0 to 1, written by its job and drawn by the UI.
struct SharedFraction {
    std::mutex mutex; // guards fraction
    float fraction = 0.0f;
};

// The featured artists of one catalogue song; none when the look-up failed (track-details job),
// and then `unreachable` when it failed for want of a network or a server that answers.
struct TrackDetailsMessage {
    std::string id;
    std::optional<std::vector<ArtistRef>> featured;
    bool unreachable = false;
};

// One lyrics look-up's outcome under its song id (lyrics job).
struct LyricsNotFound {};
struct LyricsFailed {
    std::string text;
};
struct LyricsMessage {
    std::string id;
    std::variant<std::shared_ptr<const Lyrics>, LyricsNotFound, LyricsFailed> outcome;
};

// One account call's result or its error text (account jobs).
using AccountMessage = AccountResult;

// A downloaded song: where the file is and the video it came from (empty when none).
struct DownloadedFile {
    std::filesystem::path path;
    std::string video;
};
struct DownloadMessage {
    Track song;
    Result<DownloadedFile> result;
};

// The credits dialog's data, or a text for the user (credits job).
using CreditsResult = Result<std::shared_ptr<const SongCredits>>;

// The catalogue artist id found for a name; none for no hit or a failed search.
using ArtistLookupMessage = std::optional<std::string>;

// One imported song's catalogue match, or a cover found for it (track-search job).
struct SongListMessage {
    std::string id;
    std::optional<Track> matched;
    std::optional<std::string> cover;
};

// One album's genre names; none when the request failed (album-genres job), and then `unreachable`
// when it failed for want of a network or a server that answers: the job ends with that message.
struct AlbumGenresMessage {
    std::string album_id;
    std::optional<std::vector<std::string>> genres;
    bool unreachable = false;
};

// The radio songs for a seed, each with the video the radio found for it (autoplay radio job).
struct AutoplayRadioMessage {
    Track seed;
    std::vector<std::pair<Track, std::optional<std::string>>> songs;
};

// Related artists with their scores, best first (related-artists job).
using RelatedArtistsMessage = std::vector<std::pair<std::string, double>>;

// Every song found in the music folder (local music scan).
using LocalScanMessage = std::vector<Track>;

// Suggestions for one search text.
using SuggestionsMessage = std::vector<std::string>;

// A pending one-shot entry with what its job was started for.
struct PendingSuggestions {
    std::string query;
    Receiver<SuggestionsMessage> rx;
};
struct PendingImport {
    Receiver<Result<std::shared_ptr<ImportResult>>> rx;
    std::shared_ptr<ImportProgress> progress;
    std::shared_ptr<std::atomic<bool>> cancel;
};

} // namespace vorna
