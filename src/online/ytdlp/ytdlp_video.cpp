/*
 * Turns yt-dlp's reply for one video into a stream to load, or into one user text. The reply is
 * parsed, a near release time is waited out on the calling thread, and then the link, the audio
 * kind and the headers are picked, with the first failure ending the work. The clock and the sleep
 * go through replaceable functions under one mutex; the real ones are used when none are set.
 */
#include "online/ytdlp/ytdlp_video.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "net/net.h"
#include "online/ytdlp/ytdlp_reply.h"

namespace vorna {
namespace {

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

bool is_web_link(std::string_view url) {
    auto scheme_is = [&](std::string_view s) { return url.size() > s.size() && ascii_iequal(url.substr(0, s.size()), s); };
    return scheme_is("https://") || scheme_is("http://");
}

} // namespace

Result<ResolvedStream> stream_from_ytdlp_reply(std::string_view output) {
    auto info = parse_ytdlp_video_info(output);
    if (!info)
        return fail("Unexpected YouTube reply (" + info.error() + ")");
    if (info->available_at) {
        int64_t now = static_cast<int64_t>(release_clock_now());
        // Signed, so a release time in the past gives a negative number and no wait. For a release
        // at 1000, now 980 waits 20 s, while now 960 is 40 s ahead and fails at once.
        int64_t ahead = *info->available_at - now;
        if (ahead > 30)
            return fail("YouTube won't release this song's audio yet. Try again in a minute.");
        if (ahead > 0)
            release_wait(std::chrono::seconds(ahead));
    }
    // The format at the top of the reply wins when it has a link; otherwise only the first
    // requested download is considered.
    const YtFormat* chosen = nullptr;
    if (info->format.url)
        chosen = &info->format;
    else if (!info->requested_downloads.empty())
        chosen = &info->requested_downloads.front();
    // Only a web link: a "file://" or other link from yt-dlp's reply must never reach the loader.
    if (!chosen || !chosen->url || !is_web_link(*chosen->url))
        return fail("YouTube didn't give an audio link for this song.");
    ResolvedStream s;
    if (chosen->ext && (*chosen->ext == "m4a" || *chosen->ext == "mp4"))
        s.kind = AudioKind::Mp4;
    else if (chosen->ext && *chosen->ext == "mp3")
        s.kind = AudioKind::Mp3;
    else
        return fail(fmt::format("YouTube only has this song in a format Vorna can't play yet ({}).",
                                chosen->ext ? *chosen->ext : std::string("unknown")));
    // A line break in a header from the reply would add headers to every request for the song.
    for (const auto& [name, value] : chosen->http_headers)
        if (!ascii_iequal(name, "accept-encoding") && header_is_safe(name, value))
            s.headers.emplace_back(name, value);
    // The exact size is preferred over the estimate, which may be absent too.
    s.size = chosen->filesize ? chosen->filesize : chosen->filesize_approx;
    s.url = *chosen->url;
    // A missing, infinite, NaN, zero or negative duration leaves the stream's default in place.
    if (info->duration && std::isfinite(*info->duration) && *info->duration > 0)
        s.duration = *info->duration;
    return s;
}

namespace {
std::mutex release_mutex;
ReleaseSeams release_seams; // guarded by release_mutex
} // namespace

uint64_t release_clock_now() {
    std::function<uint64_t()> f;
    {
        std::lock_guard lock(release_mutex);
        f = release_seams.unix_now;
    }
    return f ? f() : unix_now();
}

void release_wait(std::chrono::seconds wait) {
    // Copied under the lock and called after it is released, so a wait of many seconds doesn't
    // block the clock or set_release_seams.
    std::function<void(std::chrono::seconds)> f;
    {
        std::lock_guard lock(release_mutex);
        f = release_seams.sleep;
    }
    if (f)
        f(wait);
    else
        std::this_thread::sleep_for(wait);
}

void set_release_seams(ReleaseSeams seams) {
    std::lock_guard lock(release_mutex);
    release_seams = std::move(seams);
}

} // namespace vorna
