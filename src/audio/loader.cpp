/*
 * Carries one picked song from its link to output sink 0 on a detached thread. song_loader either
 * takes a song that was opened ahead or runs the resolver and passes the link to open_stream_link,
 * which maps a file or starts a stream reader that fills a buffer while the decoder reads it. Both
 * ways end in a DecodedCore, which is wrapped by Dsp and installed under the player's mutex. A
 * newer pick can overtake a load at any moment, so the generation is compared again after the slow
 * steps and a last time under that mutex.
 */
#include "audio/loader.h"

#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/perf.h"
#include "base/playback_log.h"
#include "net/ranged.h"

namespace vorna {

namespace {

using Clock = std::chrono::steady_clock;

uint64_t ms_since(Clock::time_point t) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    return d > 0 ? static_cast<uint64_t>(d) : 0;
}

// Zero when b is not after a, so stage instants out of order cannot give a negative length.
float secs_between(Clock::time_point a, Clock::time_point b) {
    return b > a ? seconds_f(std::chrono::duration_cast<Duration>(b - a)) : 0.0f;
}

const char* format_name(SongFormat f) {
    switch (f) {
    case SongFormat::Mp3:
        return "Mp3";
    case SongFormat::Mp4:
        return "Mp4";
    case SongFormat::Flac:
        return "Flac";
    case SongFormat::Wav:
        return "Wav";
    case SongFormat::Ogg:
        return "Ogg";
    }
    return "?";
}

// A regular file, mapped rather than copied, so only the parts the decoder reads come into memory.
// Anything else (a device, a pipe, a folder) is refused: reading /dev/zero or waiting on a pipe
// would eat memory or hang the load.
Result<std::shared_ptr<StreamBuffer>> map_regular_file(const std::string& path) {
    // The error number comes in as an argument, read before the formatting or the closing of the
    // descriptor can overwrite errno.
    auto fail_with = [&](int err) {
        return fail(fmt::format("Couldn't open {} ({})", path, std::system_category().message(err)));
    };
    // Without O_NONBLOCK, opening a pipe that has no writer would block right here, before the
    // type test below could refuse it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail_with(errno);
    // Closes the descriptor on each way out from here, success included. A mapping made by mmap
    // stays valid after its descriptor is closed.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor rather than the path, so the type and size belong to the very file
    // that gets mapped, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        return fail_with(errno);
    if (!S_ISREG(st.st_mode))
        return fail(fmt::format("Couldn't open {} (not a regular file)", path));
    auto mapped = StreamBuffer::map_file(fd, static_cast<uint64_t>(st.st_size));
    if (!mapped)
        return fail(fmt::format("Couldn't open {} ({})", path, mapped.error()));
    return std::move(*mapped);
}

// The resampler takes over the decoder and converts to the rate that resample_target_rate gives at
// this moment. A reopen is passed only for an MP4 that was opened while its download was still
// running.
DecodedCore make_core(std::unique_ptr<Decoder> decoder, std::optional<Reopen> reopen,
                      const ResolvedStream& link, const char* label) {
    DecodedCore core;
    core.reopen = std::move(reopen);
    core.resampler = std::make_unique<Resampler>(std::move(decoder), resample_target_rate());
    core.base_position = Duration::zero();
    // Used by choose_duration when the decoder itself reports no length.
    if (link.duration)
        core.fallback_duration = duration_from_secs(*link.duration);
    core.samples_out = 0;
    core.start_label = label;
    return core;
}

Result<DecodedCore> open_from_disk(const ResolvedStream& link, const char* label,
                                   DownloadFraction& fraction) {
    const auto t0 = Clock::now();
    const std::string path = link.url.substr(7);
    auto slash = path.find_last_of("/\\");
    playback_debug_log(
        fmt::format("{}: from disk ({})", label, slash == std::string::npos ? path : path.substr(slash + 1)));
    auto mapped = map_regular_file(path);
    if (!mapped)
        return fail(mapped.error());
    std::shared_ptr<StreamBuffer> buffer = std::move(*mapped);
    const uint64_t length = buffer->held();
    // The whole file is at hand, and a fraction of 1 lets seek_is_due accept each seek at once.
    fraction.set(1.0f);
    const SongFormat format = song_format_of(link.kind);
    // Each open_decoder call in this file has its own count_reader call just before it; a further
    // attempt on the same buffer needs another one.
    buffer->count_reader();
    auto decoder = open_decoder(buffer, format, length, true);
    if (!decoder)
        return fail(decoder.error());
    playback_debug_log(fmt::format("{}: read {} KB from disk and decoder ready in {} ms", label,
                                   length / 1024, ms_since(t0)));
    return make_core(std::move(*decoder), std::nullopt, link, label);
}

// The first reply is awaited on this thread; after that a reader thread fills the buffer while the
// decoder is opened on it. Failures before the reader starts leave no thread behind.
Result<DecodedCore> open_over_http(const ResolvedStream& link, const char* label, WantedTest still_wanted,
                                   std::shared_ptr<DownloadFraction> fraction) {
    const auto t0 = Clock::now();
    const SongFormat format = song_format_of(link.kind);
    playback_debug_log(
        fmt::format("{}: HTTP request to {} ({})", label, song_host(link.url), format_name(format)));
    // The range is inclusive, so 0 to 1048575 asks for exactly one piece of 1 MiB. A server that
    // ignores ranges answers 200 with the whole song, and ranges_ok then stays false.
    auto first = opened_or_fail(net_get_from(link.url, link.headers, 0, piece_size - 1));
    if (!first) {
        playback_debug_log(fmt::format("{}: request failed: {}", label, first.error()));
        return fail(first.error());
    }
    playback_debug_log(fmt::format("{}: first response in {} ms ({}, size {})", label, ms_since(t0),
                                   first->partial ? "206, pieces allowed" : "200, one piece",
                                   first->total ? fmt::format("{} KB", *first->total / 1024) : "unknown"));
    // An empty test counts as wanted. In song_loader the "cancelled" text does not reach the user,
    // because by then the status belongs to another generation.
    if (still_wanted && !still_wanted())
        return fail("cancelled");

    // The size from the reply goes before the one the link came with; with neither, the length
    // stays unknown to the buffer, the job and the decoder alike.
    const std::optional<uint64_t> total = first->total ? first->total : link.size;
    auto buffer = StreamBuffer::make();
    if (total)
        buffer->set_total_len(*total);

    // Held until the decoder's outcome is known, so a failed first attempt cannot abort the buffer.
    auto opening_hold = make_stream_reader(buffer, total, true);

    StreamJob job;
    job.total = total;
    job.link = link.url;
    job.headers = link.headers;
    job.cache_path = link.cache_copy;
    job.buffer = buffer;
    job.still_wanted = still_wanted;
    // Moves out the body alone; the reply's partial flag is still read below.
    job.first_reply = std::move(first->body);
    job.fraction = fraction;
    job.ranges_ok = first->partial;
    // Has to come before open_decoder, since the decoder reads from the buffer that this thread
    // fills.
    start_stream_reader(std::move(job));

    const auto t1 = Clock::now();
    // An MP4 may carry its index at the end, so it gets two attempts: one on what arrives first
    // and, if that fails, one that waits for the whole file. For the other formats the first
    // failure is final.
    const bool mp4 = format == SongFormat::Mp4;
    buffer->count_reader();
    auto decoder = open_decoder(buffer, format, total, !mp4);
    if (decoder) {
        playback_debug_log(
            fmt::format("{}: decoder ready in {} ms (with {} KB here), {} ms after the request", label,
                        ms_since(t1), buffer->held() / 1024, ms_since(t0)));
        // Stays empty for other formats and for an MP4 that needed the whole file, so only a core
        // from the early attempt carries a Reopen.
        std::optional<Reopen> reopen;
        if (mp4)
            reopen = Reopen{total, buffer, format};
        return make_core(std::move(*decoder), std::move(reopen), link, label);
    }
    if (!mp4)
        return fail(decoder.error());
    playback_debug_log(fmt::format("{}: index at the end of the file, waiting for all of it", label));
    buffer->count_reader();
    decoder = open_decoder(buffer, format, total, true);
    if (!decoder)
        return fail(decoder.error());
    // Counted from t1, so the time includes the failed first attempt and the wait for the rest of
    // the file.
    playback_debug_log(fmt::format("{}: decoder ready in {} ms (whole file)", label, ms_since(t1)));
    return make_core(std::move(*decoder), std::nullopt, link, label);
}

// One load's own view of the shared status: writes only while the status still carries its
// generation, and asks for a repaint either way.
void set_load_status(const SongLoad& load, LoadStatus status) {
    std::lock_guard lock(load.load_status->mutex);
    // Compares with the generation stored in the status, under its lock, so a late load cannot
    // overwrite what a newer load or AudioPlayer::stop has put there.
    if (load.load_status->value.generation == load.generation) {
        status.generation = load.generation;
        load.load_status->value = std::move(status);
    }
    // The status mutex is still held during this call, so the callback must not lock it.
    if (load.ui)
        load.ui();
}

// The answer can be out of date as soon as it is given. It saves needless work between steps; the
// check that decides is the one under the player's mutex.
bool is_current(const SongLoad& load) {
    return load.load_generation->load() == load.generation;
}

void put_text(const std::shared_ptr<SharedText>& slot, std::string text) {
    if (!slot)
        return;
    std::lock_guard lock(slot->mutex);
    slot->value = std::move(text);
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Keeps the log short: of the setup texts only one ending in " 0%" is logged. "First-time setup
// 0%" passes, "First-time setup 40%" is skipped, and so is "First-time setup 10%", because the
// space before the 0 is part of the test. The stage record and the user's status still get them
// all.
bool is_setup_progress_to_skip(std::string_view t) {
    return t.size() >= 16 && starts_with(t, "First-time setup") &&
           !(t.size() >= 3 && t.substr(t.size() - 3) == " 0%");
}

} // namespace

SongFormat song_format_of(AudioKind kind) {
    switch (kind) {
    case AudioKind::Mp3:
        return SongFormat::Mp3;
    case AudioKind::Mp4:
        return SongFormat::Mp4;
    case AudioKind::Flac:
        return SongFormat::Flac;
    case AudioKind::Wav:
        return SongFormat::Wav;
    case AudioKind::Ogg:
        return SongFormat::Ogg;
    }
    // Reached only by a value outside the enumerators above.
    return SongFormat::Mp4;
}

Result<DecodedCore> open_stream_link(const ResolvedStream& link, const char* label, WantedTest still_wanted,
                                     std::shared_ptr<DownloadFraction> fraction) {
    // Both openers write to the fraction or pass it on without a null test, so a missing one is
    // replaced here.
    if (!fraction)
        fraction = std::make_shared<DownloadFraction>();
    if (link.url.size() >= 7 && starts_with(link.url, "file://"))
        return open_from_disk(link, label, *fraction);
    // The reader thread goes on after this call returns, so it shares ownership of the fraction
    // and gets the wanted test. The disk way needs neither.
    return open_over_http(link, label, std::move(still_wanted), std::move(fraction));
}

// A length of zero counts as not known at each step: a decoder that reports 0 s and a link that
// says 215 s give 215 s. The last resort, unknown_length, is recognised by
// AudioPlayer::duration_of and not shown as a measured length.
Duration choose_duration(const DecodedCore& core, Duration queue_duration) {
    if (core.resampler) {
        if (auto d = core.resampler->decoder().total_duration(); d && *d > Duration::zero())
            return *d;
    }
    if (core.fallback_duration && *core.fallback_duration > Duration::zero())
        return *core.fallback_duration;
    if (queue_duration > Duration::zero())
        return queue_duration;
    return player_timing::unknown_length;
}

// Goes by the beginning of the text, except for "audio", which song_loader passes itself and which
// must match whole. The results are string literals, so LoadStages can keep the bare pointers.
const char* stage_name_of(std::string_view t) {
    if (t.size() >= 16 && starts_with(t, "First-time setup"))
        return "first-time setup";
    if (t.size() >= 7 && starts_with(t, "Finding"))
        return "finding";
    if (t.size() >= 13 && starts_with(t, "Loading audio"))
        return "link";
    if (t.size() >= 8 && starts_with(t, "Updating"))
        return "updating yt-dlp";
    if (t == "audio")
        return "audio";
    return "other";
}

void load_stage_name(LoadStages& stages, std::string_view status) {
    const char* name = stage_name_of(status);
    std::lock_guard lock(stages.mutex);
    // Compares the text, not the pointer. Repeated progress texts of one stage thus keep the
    // instant the stage began, while a stage that returns after another one gets a new entry.
    if (!stages.entries.empty() && std::string_view(stages.entries.back().first) == name)
        return;
    stages.entries.emplace_back(name, LoadStages::Clock::now());
}

std::string start_summary(const std::vector<std::pair<const char*, LoadStages::Clock::time_point>>& entries,
                          LoadStages::Clock::time_point start, LoadStages::Clock::time_point now,
                          LoadStages::Clock::time_point total_end) {
    std::string pieces;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto end = i + 1 < entries.size() ? entries[i + 1].second : now;
        float length = secs_between(entries[i].second, end);
        if (length < 0.05f)
            continue;
        // Tests the text rather than the index, because the first stages may have been left out.
        if (!pieces.empty())
            pieces += " \u00b7 ";
        pieces += fmt::format("{} {:.1f} s", entries[i].first, length);
    }
    return fmt::format("Started in {:.1f} s: {}", secs_between(start, total_end), pieces);
}

void song_loader(SongLoad load) {
    const auto start = Clock::now();
    LoadStages load_stages;
    load_stages.entries.emplace_back("getting ready", start);
    const bool prepared = load.prepared.has_value();
    playback_debug_log(
        fmt::format("--- picked {}{}", load.id, prepared ? " (already opened ahead of time)" : ""));

    std::optional<DecodedCore> core;
    std::shared_ptr<DownloadFraction> fraction;
    if (prepared) {
        core = std::move(load.prepared->core);
        // A prepared song without a fraction counts as fully downloaded, so seeks in it do not
        // wait.
        fraction =
            load.prepared->fraction ? load.prepared->fraction : std::make_shared<DownloadFraction>(1.0f);
        load.prepared.reset();
    } else {
        // Holds references to this function's locals, so the resolver must have made its last call
        // before song_loader returns. Calls may come from other threads, which is why the stages
        // have a lock.
        StatusCallback stage_callback = [&load_stages, &load](const std::string& t) {
            if (!is_setup_progress_to_skip(t))
                playback_debug_log(fmt::format("status: {}", t));
            load_stage_name(load_stages, t);
            if (is_current(load))
                set_load_status(load, LoadStatus::stage(t, load.generation));
        };
        auto resolver = std::move(load.resolver);
        auto link =
            resolver ? resolver(stage_callback) : Result<ResolvedStream>(fail("The song has no link."));
        if (!link) {
            playback_debug_log(fmt::format("link: failed: {}", link.error()));
            set_load_status(load, LoadStatus::failed(link.error(), load.generation));
            return;
        }
        playback_debug_log(fmt::format("link: ready in {} ms", ms_since(start)));
        // Resolving can take long; a load overtaken meanwhile stops here, before it sends a
        // request for the song.
        if (!is_current(load))
            return;
        load_stage_name(load_stages, "audio");
        set_load_status(load, LoadStatus::loading(load.generation));
        fraction = std::make_shared<DownloadFraction>();
        // Captures the shared counter and the number by value, not the load itself: the stream
        // reader keeps calling this test after song_loader has returned.
        auto loaded = [gen = load.load_generation, mine = load.generation] { return gen->load() == mine; };
        auto opened = open_stream_link(*link, "song", loaded, fraction);
        if (!opened) {
            set_load_status(load, LoadStatus::failed(opened.error(), load.generation));
            return;
        }
        core = std::move(*opened);
        if (link->note)
            put_text(load.toast_text, *link->note);
    }

    if (!is_current(load))
        return;
    playback_debug_log(
        fmt::format("player: song handed to the player, {} ms after it was picked", ms_since(start)));
    if (prepared) {
        put_text(load.start_timing,
                 fmt::format("Started in {:.1f} s (found ahead of time)", secs_between(start, Clock::now())));
    } else {
        std::string summary;
        {
            std::lock_guard lock(load_stages.mutex);
            auto now = Clock::now();
            summary = start_summary(load_stages.entries, start, now, Clock::now());
        }
        // Never under the stages' lock: the two locks are not nested.
        put_text(load.start_timing, std::move(summary));
    }

    // Must be worked out before the next lines move the core into the Dsp chain.
    const Duration duration = choose_duration(*core, load.duration);
    auto ramp = std::make_shared<GainRamp>();
    // Built before the player's mutex is taken, so the player thread and the UI are not held up by
    // it. The gain begins at 1, as a picked song does not fade in.
    std::unique_ptr<SongSource> source = Dsp::create(std::move(*core), load.dsp, ramp, 1.0f, false);
    {
        std::unique_lock lock(load.player->mutex);
        // AudioPlayer::stop raises the generation before it takes this mutex. So either the new
        // number is seen here and nothing is installed, or the song is installed first and stop
        // then clears it.
        if (!is_current(load)) {
            lock.unlock();
            return; // the source, the ramp and the fraction go here, outside the lock
        }
        PlayerState& s = load.player->state;
        // Has to be fetched before the source is moved into the sink.
        auto link = source->link(); // lets a gapless successor join without a seam
        if (!s.sinks.empty()) {
            auto& sink = s.sinks[0];
            sink->clear();
            sink->append(std::move(source));
            // A song picked while the player is paused is put in place but stays silent until
            // resume.
            if (s.paused)
                sink->pause();
            else
                sink->play();
        }
        s.fraction = fraction;
        // Set even when there is no output and the source was not queued. The 0 is the sink index,
        // from which crossfade_step works out the other sink.
        s.current = CurrentSong{load.id, duration, ramp, 0, link};
    }
    // Comes last: song_finished looks at the sink only once the status is Ready, so it cannot take
    // the sink emptied above for the end of this song.
    set_load_status(load, LoadStatus::ready(load.generation));
}

void song_loader_thread(SongLoad load) {
    song_loader(std::move(load));
}

void start_song_loader(SongLoad load) {
    // The lambda is mutable so that the load can be moved on instead of copied. If the system
    // refuses a thread, std::system_error goes to the caller.
    std::thread([load = std::move(load)]() mutable { song_loader_thread(std::move(load)); }).detach();
}

} // namespace vorna
