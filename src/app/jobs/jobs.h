#pragma once
// The bodies of the App's background jobs. Each gets its inputs by value and its outside calls
// (catalogue, resolver, downloader) as parameters, sends on its channel and asks for a repaint;
// none of them touches the App. A body that throws still sends its failure where its channel
// expects one message.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/jobs/job_messages.h"
#include "base/result.h"
#include "library/records.h"
#include "library/settings.h"
#include "library/track.h"
#include "net/resolved_stream.h"
#include "online/recs/radio.h"

namespace vorna {

// A repaint request: after that many seconds, 0 for at once.
using JobRepaint = std::function<void(double)>;
using JobSleep = std::function<void(std::chrono::milliseconds)>;

// A catalogue track's main artist and its contributing artists, in the reply's order.
struct TrackArtists {
    ArtistRef main;
    std::vector<ArtistRef> contributors;
};

// A stream resolved for a song, with the video it came from (empty when none).
struct ResolvedSong {
    ResolvedStream stream;
    std::string video;
};

// The outside services the jobs call. An empty entry means the service is not there yet: the
// jobs that need it are not started, or count it as a failure, as each says.
struct JobCalls {
    // GET "/track/{}": the main artist and the contributors.
    std::function<Result<TrackArtists>(uint64_t number)> track_artists;
    // The credits dialog's data of one catalogue track.
    std::function<CreditsResult(uint64_t number)> track_credits;
    // The catalogue id of an artist name; none for no hit.
    std::function<Result<std::optional<std::string>>(const std::string& name)> find_artist;
    // The genre names of one album ("/album/{}").
    std::function<Result<std::vector<std::string>>(const std::string& album_id)> album_genres;
    // A catalogue match for (artist, title, seconds); none for no match.
    std::function<Result<std::optional<Track>>(const std::string& artist, const std::string& title,
                                               uint32_t seconds)>
        search_track;
    // A cover picture for (artist, title); none for no hit.
    std::function<std::optional<std::string>(const std::string& artist, const std::string& title)> cover_lookup;
    // Related artist ids of one artist, at most `limit`, in the catalogue's order; empty on failure.
    std::function<std::vector<std::string>(const std::string& artist_id, uint32_t limit)> related_artists;
    // Songs like the seed with their videos.
    std::function<std::vector<std::pair<Track, std::optional<std::string>>>(
        const Track& seed, const std::optional<std::string>& video, const RadioContext& context)>
        build_radio;
    // Resolves a song as playback does (SoundCloud fallback allowed, statuses ignored).
    std::function<Result<ResolvedSong>(const Track& song, const std::optional<std::string>& video, Quality quality)>
        resolve_song;
    // The replay cache's file of a song.
    std::function<std::optional<std::filesystem::path>(const std::string& id)> cache_open;
    // Downloads a stream to its final path through a temporary sibling; the bytes written.
    std::function<Result<uint64_t>(const ResolvedStream& stream, const std::filesystem::path& target,
                                   const std::function<void(float)>& progress)>
        download_to;
    // The YouTube look-up of one song; sends its one message itself.
    std::function<void(Sender<YoutubeLookupResult> tx, Track song, const std::function<void()>& repaint)> youtube_lookup;
    // yt-dlp and Deno are both installed.
    std::function<bool()> youtube_tools_ready;
    // Keeps one yt-dlp process warm for the quality.
    std::function<void(Quality)> ytdlp_prewarm;
    // Whether the replay cache holds the song.
    std::function<bool(const std::string& id)> cache_has;
};

// The calls this build has: the replay cache and the downloader; the rest come with their modules.
JobCalls default_job_calls();

// A YouTube video id fit to put into a link: eleven of A-Z, a-z, 0-9, "_" and "-".
bool valid_youtube_id(std::string_view id);

// A stored video entry fit to hand on: a YouTube id, or "sc:" and an https link on SoundCloud.
bool usable_video_entry(std::string_view entry);

// A song id "dz:" and an unsigned 64-bit decimal number (one leading "+" taken); none otherwise.
std::optional<uint64_t> catalog_number(std::string_view id);

// A failure that says the network or the catalogue can't be had right now (no connection, a
// time-out, busy or rate-limiting): a background walk waits and asks again instead of giving up.
bool failed_for_now(std::string_view error);

// How long a background result that changes little or nothing on screen may wait for its frame:
// one that comes anyway shows it sooner.
inline constexpr double background_result_secs = 4.0;

// Contributing artists as featured artists: no id 0 or empty name, not the main artist, each once.
std::vector<ArtistRef> featured_from(const TrackArtists& artists);

// Waits 250 ms, asks for the track and sends its featured artists (none on failure). Only featured
// artists or a failed connection ask for a frame at once; anything else waits for one.
void track_details_job(uint64_t number, Sender<TrackDetailsMessage> tx, JobRepaint repaint, JobSleep sleep,
                       const JobCalls& calls);

inline constexpr const char* credits_catalog_only_text = "Credits are only available for songs from the catalog.";
void credits_lookup_job(std::optional<uint64_t> number, Sender<CreditsResult> tx, JobRepaint repaint,
                        const JobCalls& calls);

void artist_lookup_job(std::string name, Sender<ArtistLookupMessage> tx, JobRepaint repaint, const JobCalls& calls);

// Runs the page's task once and sends its outcome under the key; a counted prefetch leaves the
// counter before the send.
using PageTask = std::function<PageOutcome()>;
void page_data_job(Sender<PageDataMessage> tx, std::string key, PageTask task,
                   std::shared_ptr<std::atomic<uint64_t>> prefetches, bool counted, JobRepaint repaint);

// One message per album, 150 ms apart; stops at the first send nobody receives and after the first
// album that failed for want of a network (its message says so).
void album_genres_job(Sender<AlbumGenresMessage> tx, std::vector<std::string> album_ids, JobRepaint repaint,
                      JobSleep sleep, const JobCalls& calls);

// One message per song, 250 ms apart: artist and title, then swapped, then a cover.
void track_search_job(Sender<SongListMessage> tx, std::vector<Track> songs, JobRepaint repaint, JobSleep sleep,
                      const JobCalls& calls);

// The inputs of one song download.
struct DownloadJob {
    Track song;
    std::filesystem::path folder;
    std::optional<std::string> known_video;
    std::shared_ptr<SharedFraction> progress; // the App's entry's
    Quality quality = Quality::High;
};
// Raises a shared fraction; never lowers it (a NaN is always replaced).
void raise_progress(SharedFraction& progress, float fraction);
void song_download_job(DownloadJob job, Sender<DownloadMessage> tx, JobRepaint repaint, const JobCalls& calls);

// What the radio builder leaves out and leans toward.
void add_radio_artist_weight(std::unordered_map<std::string, uint32_t>& weights, std::string_view name,
                             uint32_t weight);
// The seed's known video, except a SoundCloud entry ("sc:…"), which is no YouTube video.
std::optional<std::string> known_video_filter(const std::optional<std::string>& entry);
void autoplay_radio_job(Sender<AutoplayRadioMessage> tx, Track seed, std::optional<std::string> known_video,
                        RadioContext context, JobRepaint repaint, const JobCalls& calls);

// Scores the seeds' related artists (best 120, no seed), 150 ms between requests.
void related_artists_job(std::vector<std::string> seeds, Sender<RelatedArtistsMessage> tx, JobRepaint repaint,
                         JobSleep sleep, const JobCalls& calls);
void add_artist_weight(std::unordered_map<std::string, double>& weights, const std::string& id, double weight);
void remember_artist_id(std::unordered_map<std::string, ArtistInfo>& known, const std::string& id,
                        const std::string& name, const std::optional<std::string>& picture);

} // namespace vorna
