#pragma once
// The per-song YouTube look-up: one web search, ranked, the best hit with a known view count
// becomes the song's video before it is played. No yt-dlp run for a stream link.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/channel.h"
#include "library/track.h"

namespace vorna {

struct YoutubeLookupResult {
    std::string song_id;
    std::optional<std::string> video_id;
    uint64_t view_count = 0; // meaningless without video_id
};

// Sends exactly one result, then asks for a repaint.
void youtube_lookup_job(Sender<YoutubeLookupResult> sender, Track song, const std::function<void()>& repaint);

// The look-up itself (what the job sends).
YoutubeLookupResult youtube_lookup(const Track& song);

// The job for a channel of the App's own message record, built from (song id, video, view count).
template <class Message, class Repaint>
void youtube_lookup_job_into(Sender<Message> sender, Track song, const Repaint& repaint) {
    YoutubeLookupResult r = youtube_lookup(song);
    sender.send(Message{std::move(r.song_id), std::move(r.video_id), r.view_count});
    repaint(0.0);
}

} // namespace vorna
