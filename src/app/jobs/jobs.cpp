/*
 * Runs the background jobs: each does its work inside run_guarded, sends the outcome on its
 * channel and only then asks for a repaint, so that the frame finds the message waiting. The jobs
 * reach the catalogue, resolver and downloader through the JobCalls they are handed, which
 * default_job_calls fills with adapters to the real services; a page job runs the task it was
 * given instead. Jobs that walk a list send one message per item, pause between requests and stop
 * when nobody receives any more. Errors travel as texts, and failed_for_now tells from the text
 * whether asking again later makes sense.
 */
#include "app/jobs/jobs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <system_error>

#include <fmt/format.h>

#include "app/jobs/youtube_lookup.h"
#include "audio/download.h"
#include "base/fileops.h"
#include "base/unicode.h"
#include "net/net.h"
#include "net/replay_cache.h"
#include "online/deezer/deezer_convert.h"
#include "online/deezer/deezer_fetch.h"
#include "online/deezer/deezer_request.h"
#include "online/imports/itunes.h"
#include "online/resolver/resolver.h"
#include "online/search/search.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "online/ytdlp/ytdlp_warm.h"
#include "services/crash.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

void repaint_now(const JobRepaint& repaint) {
    if (repaint)
        repaint(0.0);
}

// An empty sleep means no pause at all, not some default one.
void sleep_for(const JobSleep& sleep, std::chrono::milliseconds d) {
    if (sleep)
        sleep(d);
}

// The extension of a file name when it has one that is valid text: after the last dot, the dot
// not being the name's first character.
std::optional<std::string> extension_of(const fs::path& path) {
    std::string name = path.filename().string();
    if (name == "..")
        return std::nullopt;
    // "a.b.mp3" gives "mp3"; ".mp3", "song." and "song" give none.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size())
        return std::nullopt;
    std::string ext = name.substr(dot + 1);
    // The result becomes part of a new file name built as text, so bytes that are not UTF-8 count
    // as no extension and the caller falls back to its own.
    if (!is_valid_utf8(ext))
        return std::nullopt;
    return ext;
}

// Copies a file to target through a temporary sibling, so target is whole or untouched.
bool copy_whole(const fs::path& from, const fs::path& target) {
    // "x.m4a" is first written as "x.m4a.part" in the same folder, so the final step is a rename
    // and not a second copy. A leftover ".part" file is overwritten, and both failure paths remove
    // the temporary file.
    fs::path temp = target;
    temp += ".part";
    std::error_code ec;
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        remove_file(temp);
        return false;
    }
    if (!rename_file(temp, target)) {
        remove_file(temp);
        return false;
    }
    sync_folder(target.parent_path());
    return true;
}

} // namespace

// Fills the table the jobs call through. The catalogue adapters hand error texts on unchanged,
// because failed_for_now compares whole texts. build_radio stays empty here, and
// autoplay_radio_job then sends a message with no songs.
JobCalls default_job_calls() {
    JobCalls calls;
    calls.cache_open = [](const std::string& id) { return audio_cache_open(id); };
    calls.cache_has = [](const std::string& id) { return audio_cache_has(id); };
    calls.track_artists = [](uint64_t number) -> Result<TrackArtists> {
        auto track = deezer_get_track(fmt::format("/track/{}", number));
        if (!track)
            return tl::unexpected(track.error());
        TrackArtists out{artist_ref_from_dz(track->artist), {}};
        for (const DzArtist& a : track->contributors)
            out.contributors.push_back(artist_ref_from_dz(a));
        return out;
    };
    calls.track_credits = [](uint64_t number) -> CreditsResult {
        auto credits = deezer_get_track_full(number);
        if (!credits)
            return tl::unexpected(credits.error());
        // Moved into a shared const record, so handing the message on copies a pointer and nobody
        // can change the credits afterwards.
        return std::make_shared<const SongCredits>(std::move(*credits));
    };
    calls.album_genres = [](const std::string& album_id) -> Result<std::vector<std::string>> {
        auto album = deezer_get_album_label(fmt::format("/album/{}", album_id));
        if (!album)
            return tl::unexpected(album.error());
        std::vector<std::string> names;
        for (DzGenre& g : album->genres.data)
            names.push_back(std::move(g.name));
        return names;
    };
    calls.related_artists = [](const std::string& artist_id, uint32_t limit) {
        std::vector<std::string> ids;
        for (ArtistInfo& a : deezer_related_artists(artist_id, limit))
            ids.push_back(std::move(a.id));
        return ids;
    };
    calls.find_artist = [](const std::string& name) { return find_catalog_artist(name); };
    calls.search_track = [](const std::string& artist, const std::string& title, uint32_t seconds) {
        return deezer_search_track(artist, title, seconds);
    };
    calls.cover_lookup = [](const std::string& artist, const std::string& title) {
        return itunes_cover_lookup(artist, title);
    };
    calls.resolve_song = [](const Track& song, const std::optional<std::string>& video,
                            Quality quality) -> Result<ResolvedSong> {
        auto resolved = play_online_song_for_job(song, video, quality);
        if (!resolved)
            return tl::unexpected(resolved.error());
        // No video from the resolver becomes an empty string, which is how ResolvedSong and
        // DownloadedFile both say "none".
        return ResolvedSong{std::move(resolved->first), resolved->second.value_or("")};
    };
    calls.youtube_lookup = [](Sender<YoutubeLookupResult> tx, Track song,
                              const std::function<void()>& repaint) {
        youtube_lookup_job(std::move(tx), std::move(song), repaint);
    };
    calls.youtube_tools_ready = [] { return youtube_tools_ready(); };
    calls.ytdlp_prewarm = [](Quality quality) { ytdlp_prewarm(quality); };
    calls.download_to = [](const ResolvedStream& stream, const fs::path& target,
                           const std::function<void(float)>& progress) {
        return download_song_to(stream.url, stream.headers, stream.size, target, progress);
    };
    return calls;
}

// Compares against fixed ASCII ranges, so neither the locale nor the signedness of char plays a
// part. A ":" is refused, which keeps an "sc:" entry from ever passing as a video id.
bool valid_youtube_id(std::string_view id) {
    if (id.size() != 11)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

// The prefix decides which rule applies: an "sc:" entry is judged as a link only and is never
// tried as a video id. Blanks, tabs and line breaks are refused anywhere in the link, so the entry
// stays one unbroken word.
bool usable_video_entry(std::string_view entry) {
    if (entry.starts_with("sc:")) {
        std::string_view link = entry.substr(3);
        return link.starts_with("https://soundcloud.com/") &&
               link.find_first_of("\r\n\t ") == std::string_view::npos;
    }
    return valid_youtube_id(entry);
}

// "dz:42" and "dz:+42" both give 42; "dz:", "dz:-1", "dz:++4" and "dz:4a" give none.
std::optional<uint64_t> catalog_number(std::string_view id) {
    if (id.size() < 3 || id.substr(0, 3) != "dz:")
        return std::nullopt;
    std::string_view digits = id.substr(3);
    // from_chars takes no leading plus sign itself, so the one allowed here is cut off first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The digits are already checked, so what can still fail here is the range:
    // 18446744073709551616 is one too large for 64 bits and gives none.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::vector<ArtistRef> featured_from(const TrackArtists& artists) {
    std::vector<ArtistRef> out;
    // Starting the set with the main artist's id lets one test drop both the main artist and
    // repeats. With main 5 and contributors 5, 7, 0, 7, 9 the result is 7, 9 in the reply's order.
    std::unordered_set<std::string> taken{artists.main.id};
    for (const ArtistRef& a : artists.contributors) {
        if (a.id.empty() || a.id == "0" || a.name.empty())
            continue;
        if (!taken.insert(a.id).second)
            continue;
        out.push_back(a);
    }
    return out;
}

// Matches the whole error text against the wordings the network and catalogue code produce, so a
// caller that adds a prefix or rewords an error turns a passing failure into a final one. The list
// is built on the first call and shared by all threads after that.
bool failed_for_now(std::string_view error) {
    static const std::string texts[] = {
        net_error_text(NetError{NetError::Kind::Connect, 0, {}}),
        net_error_text(NetError{NetError::Kind::Timeout, 0, {}}),
        net_error_text(NetError{NetError::Kind::Status, 429, {}}),
        deezer_busy_text,
    };
    return std::find(std::begin(texts), std::end(texts), error) != std::end(texts);
}

void track_details_job(uint64_t number, Sender<TrackDetailsMessage> tx, JobRepaint repaint, JobSleep sleep,
                       const JobCalls& calls) {
    // Built before the guarded part, so a look-up that throws still sends its song id with no
    // artists. In that case, and when the service is absent, unreachable stays false.
    TrackDetailsMessage message{fmt::format("dz:{}", number), std::nullopt};
    run_guarded([&] {
        sleep_for(sleep, std::chrono::milliseconds(250));
        if (!calls.track_artists)
            return;
        Result<TrackArtists> artists = calls.track_artists(number);
        if (artists)
            message.featured = featured_from(*artists);
        else
            message.unreachable = failed_for_now(artists.error());
    });
    // Most songs have no featured artists and change nothing on screen: a frame for each would keep
    // an untouched window drawing while the walk goes through the list. A failed connection is
    // taken at once, so that the walk's pause starts.
    const bool shows = message.featured && !message.featured->empty();
    // Worked out before the send, which moves the message away.
    const bool now = shows || message.unreachable;
    (void)tx.send(std::move(message));
    if (repaint)
        repaint(now ? 0.0 : background_result_secs);
}

// Sends one result: the credits, the look-up's own error, or a fixed text when the song has no
// catalogue number or the service is absent. Without a number no request is made.
void credits_lookup_job(std::optional<uint64_t> number, Sender<CreditsResult> tx, JobRepaint repaint,
                        const JobCalls& calls) {
    if (!run_guarded([&] {
            CreditsResult result = tl::unexpected(std::string(credits_catalog_only_text));
            if (number) {
                if (calls.track_credits)
                    result = calls.track_credits(*number);
                else
                    result = tl::unexpected(std::string("Credits can't be looked up right now."));
            }
            (void)tx.send(std::move(result));
        }))
        return; // the entry is found disconnected: the dialog shows the failure
    repaint_now(repaint);
}

void artist_lookup_job(std::string name, Sender<ArtistLookupMessage> tx, JobRepaint repaint,
                       const JobCalls& calls) {
    run_guarded([&] {
        ArtistLookupMessage message;
        if (calls.find_artist) {
            auto found = calls.find_artist(name);
            // Two layers are opened here: the call may fail, or succeed without a hit. Both leave
            // the message empty, so the receiver cannot tell them apart.
            if (found && *found)
                message = **found;
        }
        (void)tx.send(std::move(message));
    });
    repaint_now(repaint);
}

// The result starts as the general failure text, which is what gets sent when the task is empty or
// throws. The key goes back with the outcome, since one channel serves many pages.
void page_data_job(Sender<PageDataMessage> tx, std::string key, PageTask task,
                   std::shared_ptr<std::atomic<uint64_t>> prefetches, bool counted, JobRepaint repaint) {
    PageOutcome result = tl::unexpected(std::string(page_job_failed_text));
    run_guarded([&] {
        if (task)
            result = task();
    });
    // Drops the task and all it captured before the message goes out, so the receiver does not
    // meet objects this job still holds.
    task = nullptr;
    // Lowered before the send, so whoever reads the message already sees this prefetch as
    // finished. The caller must have raised the counter for a counted job: it is unsigned and
    // would wrap below zero.
    if (counted && prefetches)
        prefetches->fetch_sub(1);
    (void)tx.send(PageDataMessage{std::move(key), std::move(result)});
    repaint_now(repaint);
}

// Works through the albums in order. An ordinary failure sends a message without genres and the
// walk goes on; only a failure that failed_for_now recognises ends the batch, leaving the later
// albums without a message.
void album_genres_job(Sender<AlbumGenresMessage> tx, std::vector<std::string> album_ids, JobRepaint repaint,
                      JobSleep sleep, const JobCalls& calls) {
    for (size_t i = 0; i < album_ids.size(); ++i) {
        std::string& id = album_ids[i];
        AlbumGenresMessage message{id, std::nullopt};
        run_guarded([&] {
            if (!calls.album_genres)
                return;
            auto genres = calls.album_genres(id);
            if (!genres) {
                message.unreachable = failed_for_now(genres.error());
                return;
            }
            std::vector<std::string> names;
            for (std::string& g : *genres)
                if (!g.empty())
                    names.push_back(std::move(g));
            // An album whose genre names are all empty still gets a list, an empty one. That is an
            // answer, unlike the missing list of a failed request.
            message.genres = std::move(names);
        });
        // A failed album adds nothing to draw: offline every album fails, and a frame for each
        // would keep the window drawing while the job walks thousands. Found genres wait a few
        // seconds for their frame (the requests are joined), the last answer asks, so that the
        // page starts the next batch, and a failed connection ends the batch at once.
        const bool unreachable = message.unreachable;
        // Read before the send moves the message. In a batch of three where only the first album
        // has genres, the first and the third ask for a frame and the second does not.
        const bool wants_frame = message.genres.has_value() || i + 1 == album_ids.size();
        if (!tx.send(std::move(message)))
            return;
        if (unreachable) {
            repaint_now(repaint);
            return;
        }
        if (repaint && wants_frame)
            repaint(background_result_secs);
        sleep_for(sleep, std::chrono::milliseconds(150));
    }
}

// Makes up to three requests per song, each tried only if the one before found nothing. A message
// goes out for every song reached, even with no match and no cover, so the receiver can tick it
// off by its id.
void track_search_job(Sender<SongListMessage> tx, std::vector<Track> songs, JobRepaint repaint,
                      JobSleep sleep, const JobCalls& calls) {
    for (Track& song : songs) {
        SongListMessage message{song.id, std::nullopt, std::nullopt};
        run_guarded([&] {
            auto search = [&](const std::string& artist, const std::string& title) -> std::optional<Track> {
                if (!calls.search_track)
                    return std::nullopt;
                auto hit = calls.search_track(artist, title, song.duration);
                // A failed search counts as no match, so an error also leads on to the next
                // attempt.
                return hit ? *hit : std::nullopt;
            };
            message.matched = search(song.artist.name, song.title);
            // Catches songs whose artist and title are stored the wrong way round.
            if (!message.matched)
                message.matched = search(song.title, song.artist.name);
            if (!message.matched && calls.cover_lookup)
                message.cover = calls.cover_lookup(song.artist.name, song.title);
        });
        if (!tx.send(std::move(message)))
            return;
        repaint_now(repaint);
        sleep_for(sleep, std::chrono::milliseconds(250));
    }
}

void raise_progress(SharedFraction& progress, float fraction) {
    std::lock_guard lock(progress.mutex);
    // Every comparison with NaN is false, so without the second test a stored NaN would stay for
    // good. For the same reason a NaN passed in does not replace a real number.
    if (fraction > progress.fraction || std::isnan(progress.fraction))
        progress.fraction = fraction;
}

namespace {

// Tries the replay cache first and the network second. The folder comes before both, since either
// way writes into it. Errors come back as texts for the user, and anything thrown is caught by
// song_download_job.
Result<DownloadedFile> download_one(const DownloadJob& job, const std::function<void(float)>& report,
                                    const JobCalls& calls) {
    std::error_code ec;
    fs::create_directories(job.folder, ec);
    if (ec || !fs::is_directory(job.folder))
        return tl::unexpected(fmt::format("Couldn't create {} ({})", job.folder.string(),
                                          ec ? ec.message() : std::string("not a folder")));

    // A cached song needs no request at all. If the copy fails, control falls through to a normal
    // download instead of ending in an error.
    if (calls.cache_open)
        if (auto cached = calls.cache_open(job.song.id)) {
            std::string ext = extension_of(*cached).value_or("m4a");
            fs::path target = job.folder / download_file_name(job.song, ext);
            if (copy_whole(*cached, target)) {
                report(1.0f);
                return DownloadedFile{target, job.known_video.value_or("")};
            }
        }

    if (!calls.resolve_song || !calls.download_to)
        return tl::unexpected(std::string("Downloading isn't available right now."));
    Result<ResolvedSong> resolved = calls.resolve_song(job.song, job.known_video, job.quality);
    if (!resolved)
        return tl::unexpected(resolved.error());
    // The name follows the kind of stream that was resolved, so the target is only known after
    // resolving and can differ from the cached file's extension.
    const char* ext = resolved->stream.kind == AudioKind::Mp4 ? "m4a" : "mp3";
    fs::path target = job.folder / download_file_name(job.song, ext);
    Result<uint64_t> written = calls.download_to(resolved->stream, target, report);
    if (!written)
        return tl::unexpected(written.error());
    // A download that reports success with no bytes is treated as a failure, and its empty file is
    // removed so that it does not pass for a song.
    if (*written == 0) {
        remove_file(target);
        return tl::unexpected(std::string(download_empty_text));
    }
    report(1.0f);
    return DownloadedFile{target, resolved->video};
}

} // namespace

void song_download_job(DownloadJob job, Sender<DownloadMessage> tx, JobRepaint repaint,
                       const JobCalls& calls) {
    auto progress = job.progress;
    // Holds its own references to the fraction and the repaint, so it does not depend on the job's
    // fields. Progress asks for a frame within 0.2 seconds, not at once, as reports can come thick
    // and fast.
    auto report = [progress, repaint](float fraction) {
        if (progress)
            raise_progress(*progress, fraction);
        if (repaint)
            repaint(0.2);
    };
    // Stands as the result if download_one throws, so the receiver still gets its one message. The
    // song is moved out only after the download, which reads it throughout.
    Result<DownloadedFile> result = tl::unexpected(std::string("The download stopped unexpectedly."));
    run_guarded([&] { result = download_one(job, report, calls); });
    (void)tx.send(DownloadMessage{std::move(job.song), std::move(result)});
    repaint_now(repaint);
}

void add_radio_artist_weight(std::unordered_map<std::string, uint32_t>& weights, std::string_view name,
                             uint32_t weight) {
    // Lowercasing joins spellings of one name: "Nova" with 2 and "NOVA" with 3 end as "nova" with
    // 5. Look-ups in this map need the same lowercase form.
    std::string key = lowercase_text(name);
    if (key.empty())
        return;
    weights[key] += weight;
}

// Turns an "sc:" entry into none, so the radio starts from the song alone; other entries pass
// unchecked.
std::optional<std::string> known_video_filter(const std::optional<std::string>& entry) {
    if (entry && entry->size() >= 3 && entry->compare(0, 3, "sc:") == 0)
        return std::nullopt;
    return entry;
}

// Hands the known video to the builder just as it came: known_video_filter is not applied here.
// The seed travels back in the message so the receiver can tell which song the list belongs to.
void autoplay_radio_job(Sender<AutoplayRadioMessage> tx, Track seed, std::optional<std::string> known_video,
                        RadioContext context, JobRepaint repaint, const JobCalls& calls) {
    run_guarded([&] {
        AutoplayRadioMessage message{seed, {}};
        if (calls.build_radio)
            message.songs = calls.build_radio(seed, known_video, context);
        (void)tx.send(std::move(message));
    });
    repaint_now(repaint);
}

// Gathers all scores first and sends a single list at the end. If the work throws before the list
// is filled, an empty one is sent.
void related_artists_job(std::vector<std::string> seeds, Sender<RelatedArtistsMessage> tx, JobRepaint repaint,
                         JobSleep sleep, const JobCalls& calls) {
    RelatedArtistsMessage list;
    run_guarded([&] {
        std::unordered_map<std::string, double> scores;
        const double n = static_cast<double>(seeds.size());
        for (size_t i = 0; i < seeds.size(); ++i) {
            std::vector<std::string> related;
            if (calls.related_artists)
                related = calls.related_artists(seeds[i], 12);
            for (size_t r = 0; r < related.size(); ++r) {
                // Closeness falls with the place in the reply and with the seed's own place. With
                // two seeds, the seventh artist (r = 6) of the second seed (i = 1) gets (1 - 6/24)
                // * (1 - 1/3) = 0.5. With 12 artists per seed both factors stay above zero. No
                // seeds means no pass through the loop, so n is never a zero divisor.
                double score =
                    (1.0 - static_cast<double>(r) / 24.0) * (1.0 - static_cast<double>(i) / (1.5 * n));
                auto [it, added] = scores.try_emplace(related[r], score);
                // An artist related to several seeds keeps its best score; the scores are not
                // added up.
                if (!added)
                    it->second = std::max(it->second, score);
            }
            sleep_for(sleep, std::chrono::milliseconds(150));
        }
        // Done after all requests, because one seed can turn up among the artists related to
        // another.
        for (const std::string& s : seeds)
            scores.erase(s);
        list.assign(scores.begin(), scores.end());
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            // A total order over doubles keeps the sort well defined for any value. Equal scores
            // fall back to the id, so the cut at 120 does not depend on the hash map's order.
            if (auto order = std::strong_order(b.second, a.second); order != 0)
                return order < 0;
            return a.first < b.first;
        });
        if (list.size() > 120)
            list.resize(120);
    });
    (void)tx.send(std::move(list));
    repaint_now(repaint);
}

// Weights for one id add up, starting from zero. Ids are used as they are, without the lowercasing
// that add_radio_artist_weight does for names.
void add_artist_weight(std::unordered_map<std::string, double>& weights, const std::string& id,
                       double weight) {
    weights[id] += weight;
}

void remember_artist_id(std::unordered_map<std::string, ArtistInfo>& known, const std::string& id,
                        const std::string& name, const std::optional<std::string>& picture) {
    // The empty id needs its own test, since all_of is true for an empty range. Prefixed ids such
    // as "dz:7" are refused; plain "7" is taken.
    if (id.empty() || name.empty() ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    // The first entry for an id wins: a later call with another name or a picture changes nothing.
    if (known.contains(id))
        return;
    known.emplace(id, ArtistInfo{id, name, picture, std::nullopt, 0, 0});
}

} // namespace vorna
