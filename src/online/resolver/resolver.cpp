/*
 * Finds a playable stream for a song while keeping each look-up inside a deadline.
 * play_online_song gets the tool paths and runs resolve_online_song, which calls search_candidates
 * only when the known video gives nothing and no fix is stored. The searches run on detached
 * threads and report over one channel; the deadline is read before they start and each job
 * installs it again for itself. Failures travel as texts, and the beginnings of those texts decide
 * whether SoundCloud is tried and whether an update and second pass follow. The candidate wait and
 * the SoundCloud note are shared by the whole process.
 */
#include "online/resolver/resolver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/channel.h"
#include "base/playback_log.h"
#include "net/net.h"
#include "online/accounts/fixes.h"
#include "online/soundcloud/soundcloud.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_calls.h"
#include "online/youtube/youtube_video.h"
#include "online/ytdlp/ytdlp_install.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view not_found_text = "Couldn't find this song on YouTube.";

// Bounds the wait for one message, not for the whole search. It is atomic because searches may
// read it while set_candidate_wait changes it.
std::atomic<int64_t> candidate_wait_ms{40000};

std::mutex& switch_mutex() {
    // Allocated and never freed, like the note below, so a callback that still runs while static
    // objects are destroyed at exit finds both intact.
    static std::mutex* m = new std::mutex;
    return *m;
}
std::optional<std::string>& switch_note() {
    static auto* note = new std::optional<std::string>;
    return *note;
}

void music_candidates_job(Sender<CandidateMessage> sender, YoutubeCalls calls, std::string query,
                          std::string link, ToolPaths paths, YtdlpDeadline deadline) {
    ScopedYtdlpDeadline guard(deadline);
    // A failed or empty music search falls back to a yt-dlp search of the link. The first error is
    // dropped, and only the fallback's result or error is sent. Either way the message is marked
    // as music, which lets it end the wait early.
    auto found = calls.music_search(query);
    if (found && !found->empty()) {
        sender.send(CandidateMessage{true, std::move(found)});
        return;
    }
    sender.send(CandidateMessage{true, ytdlp_search(paths, std::move(link), 6)});
}

void web_candidates_job(Sender<CandidateMessage> sender, YoutubeCalls calls, std::string query,
                        ToolPaths paths, YtdlpDeadline deadline) {
    ScopedYtdlpDeadline guard(deadline);
    sender.send(CandidateMessage{false, calls.web_search(paths, query, 8)});
}

template <class F> void start_search_thread(F body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        body(); // no thread to be had: search on this one
    }
}

// The candidate ids of the three searches, best first, or the error to report.
Result<std::vector<std::string>> search_candidates(const Track& song, const ToolPaths& paths) {
    const auto start = Clock::now();
    YoutubeCalls calls = youtube_calls();
    auto [first, second] = youtube_queries_for_song(song);
    std::string link = youtube_music_search_link(second);

    const YtdlpDeadline deadline = ytdlp_deadline();
    auto [sender, receiver] = make_channel<CandidateMessage>();
    // The jobs own copies of everything they use, because the caller can return while they are
    // still running.
    start_search_thread([s = sender, calls, q = second, link, paths, deadline]() mutable {
        music_candidates_job(std::move(s), std::move(calls), std::move(q), std::move(link), std::move(paths),
                             deadline);
    });
    start_search_thread([s = sender, calls, q = first, paths, deadline]() mutable {
        web_candidates_job(std::move(s), std::move(calls), std::move(q), std::move(paths), deadline);
    });
    start_search_thread([s = sender, calls, q = second, paths, deadline]() mutable {
        web_candidates_job(std::move(s), std::move(calls), std::move(q), std::move(paths), deadline);
    });
    // The jobs hold their own senders. With this one gone as well, the end of the last job leaves
    // the channel without senders, so the loop need not sit out a full wait.
    sender = Sender<CandidateMessage>();

    std::vector<SearchEntry> collected;
    std::optional<std::string> error;
    for (;;) {
        // The wait for each message, and never past the look-up's end.
        auto wait = std::chrono::milliseconds(candidate_wait_ms.load());
        // Example: with 12 s left, a 40 s wait becomes 12 s; past the deadline it becomes 0.
        // Rounding up keeps the wait from ending a fraction of a millisecond before the deadline,
        // when ytdlp_deadline_passed would still say no.
        if (deadline)
            wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*deadline - process_clock_now()),
                              std::chrono::milliseconds(0), wait);
        CandidateMessage message;
        auto status = receiver.recv_timeout(message, wait);
        // Running out of time or of senders ends only the waiting; whatever was collected is still
        // ranked below.
        if (status != RecvStatus::Value) {
            if (ytdlp_deadline_passed())
                error = std::string(ytdlp_timeout_text);
            break;
        }
        if (!message.result) {
            // One failed search does not stop the others. The latest error is kept and matters
            // only if nothing at all was collected.
            error = message.result.error();
            continue;
        }
        collected.insert(collected.end(), message.result->begin(), message.result->end());
        // Only the music message can end the search early, judged together with any web results
        // that came before it. Web results alone never do, however good they are.
        if (message.from_music) {
            auto ranked = calls.rank(song, collected);
            if (!ranked.empty() && calls.confident(song, ranked.front()))
                break;
        }
    }
    // Ranked again because web results may have arrived since the check in the loop.
    auto ranked = calls.rank(song, collected);
    std::vector<std::string> ids;
    for (const SearchEntry& e : ranked)
        ids.push_back(e.id);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    playback_debug_log(fmt::format("search: {} results, best {}, in {} ms", collected.size(),
                                   ids.empty() ? std::string("none") : ids.front(), ms));
    if (ids.empty()) {
        if (collected.empty() && error)
            return fail(*error);
        return fail(std::string(not_found_text));
    }
    return ids;
}

// These beginnings are matched against error texts made elsewhere, so rewording such an error also
// changes whether the update and second pass happen.
bool asks_for_update(const std::string& error) {
    return error.starts_with("YouTube playback failed") || error.starts_with("Unexpected");
}

} // namespace

std::pair<std::string, std::string> youtube_queries_for_song(const Track& song) {
    std::string title = cut_at_feat_marker(song.title);
    // Quotes inside the title would end the quoted phrase early. Title Say "Yes" by Band gives
    // Band "Say Yes" and Band - Say Yes.
    std::erase(title, '"');
    return {song.artist.name + " \"" + title + "\"", song.artist.name + " - " + title};
}

std::string youtube_music_search_link(std::string_view query) {
    // Encoding keeps a & or # in a title from cutting the q parameter short.
    return std::string(youtube_music_site) + "/search?q=" + url_encode(query) + "#songs";
}

bool known_video_is_usable(std::string_view video) {
    if (video.starts_with("sc:"))
        return is_soundcloud_track_link(video.substr(3));
    return is_youtube_id(video);
}

Result<OnlineSong> resolve_online_song(const std::optional<std::string>& known_video, const ToolPaths& paths,
                                       const Track& song, Quality quality, const Track* check,
                                       bool allow_soundcloud, const ResolveStatus& status) {
    // An odd stored value (from an old library, a share code, the accounts server) is no video.
    std::optional<std::string> known;
    if (known_video && known_video_is_usable(*known_video))
        known = known_video;

    if (known && known->starts_with("sc:")) {
        status("Loading audio from SoundCloud\u2026");
        if (auto stream = soundcloud_download(paths, known->substr(3), song.title)) {
            stream->note = "Playing from SoundCloud";
            // The video goes back with its "sc:" prefix, the form known_video_is_usable expects
            // when it is passed in again.
            return OnlineSong{std::move(*stream), *known};
        }
    } else if (known) {
        status("Loading audio\u2026");
        // A failure here is not reported; the road goes on to the fix or the search, and the final
        // error comes from there.
        if (auto stream = resolve_video(paths, *known, quality, check))
            return OnlineSong{std::move(*stream), *known};
    }
    status("Finding song on YouTube\u2026");

    Result<std::vector<std::string>> ids = fail(std::string(not_found_text));
    // A stored fix replaces the search entirely: its id is the only candidate.
    if (auto fixed = fixed_video_for_song(song.id))
        ids = std::vector<std::string>{*fixed};
    else
        ids = search_candidates(song, paths);

    std::string error;
    if (!ids) {
        error = ids.error();
    } else {
        status("Loading audio\u2026");
        std::optional<std::string> first_failure;
        int tries = 0;
        for (const std::string& id : *ids) {
            if (tries == 3)
                break;
            // The known video has already failed above, so it is passed over before the counter
            // and costs no try. With known K and ids K, a, b, c, d, the tries are a, b and c.
            if (known && id == *known)
                continue;
            ++tries;
            auto stream = resolve_video(paths, id, quality, check);
            if (stream)
                return OnlineSong{std::move(*stream), id};
            // The first failure belongs to the best-ranked candidate tried. It is the one
            // reported, and so the one asks_for_update gets to see.
            if (!first_failure)
                first_failure = stream.error();
        }
        error = first_failure.value_or(std::string(not_found_text));
    }

    // Past the look-up's end nothing more is tried, and the failure says why.
    if (ytdlp_deadline_passed())
        return fail(std::string(ytdlp_timeout_text));
    // An error that begins this way skips SoundCloud as well.
    if (error.starts_with("Couldn't reach") || !allow_soundcloud)
        return fail(error);
    if (auto found = soundcloud_fallback(song, paths, status))
        return found;
    // The fallback can itself use up the remaining time, so the deadline is tested again before
    // the YouTube error is returned.
    if (ytdlp_deadline_passed())
        return fail(std::string(ytdlp_timeout_text));
    return fail(error);
}

Result<OnlineSong> play_online_song(const Track& song, const std::optional<std::string>& known_video,
                                    Quality quality, bool allow_soundcloud, const ResolveStatus& status) {
    auto paths = ensure_youtube_tools(status);
    if (!paths)
        return fail(paths.error());
    const Track* check = fixed_video_for_song(song.id) ? nullptr : &song;
    // Each pass has its own deadline: the update between them is a download of its own, and a pass
    // that ran out of time never asks for one.
    auto pass = [&] {
        ScopedYtdlpDeadline deadline(process_clock_now() + run_limit(song_lookup_limit));
        return resolve_online_song(known_video, *paths, song, quality, check, allow_soundcloud, status);
    };
    auto result = pass();
    // There is at most one second pass, and its result is final even if it fails in the same way.
    if (!result && asks_for_update(result.error())) {
        status("Updating YouTube support\u2026");
        // With a system program the update is left out, but the second pass still runs.
        if (!paths->system_program) {
            (void)write_update_stamp(paths->dir);
            ytdlp_update_if_needed(*paths);
        }
        result = pass();
    }
    return result;
}

Result<std::pair<ResolvedStream, std::optional<std::string>>> play_online_song_for_job(
    const Track& song, const std::optional<std::string>& known_video, Quality quality) {
    // The callback does nothing but must be callable, as the look-up calls status without testing
    // it.
    auto found = play_online_song(song, known_video, quality, true, [](const std::string&) {});
    if (!found)
        return fail(found.error());
    return std::pair<ResolvedStream, std::optional<std::string>>(std::move(found->stream), std::move(found->video));
}

ResolveStatus note_soundcloud_switch(ResolveStatus inner) {
    return [inner = std::move(inner)](const std::string& text) {
        // The whole text must match, so a reworded status would no longer be kept. The lock is
        // released before inner runs, so inner may call take_soundcloud_switch_note without
        // blocking itself.
        if (text == "Switching to SoundCloud") {
            std::lock_guard lock(switch_mutex());
            switch_note() = text;
        }
        if (inner)
            inner(text);
    };
}

std::optional<std::string> take_soundcloud_switch_note() {
    std::lock_guard lock(switch_mutex());
    std::optional<std::string> note = std::move(switch_note());
    // Moving from an optional leaves it holding a moved-from string; without the reset the next
    // call would return that instead of nothing.
    switch_note().reset();
    return note;
}

// The wait must not be negative: it is the upper bound of a clamp whose lower bound is 0.
void set_candidate_wait(std::chrono::milliseconds wait) { candidate_wait_ms.store(wait.count()); }

} // namespace vorna
