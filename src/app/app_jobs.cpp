// How the App starts its background jobs, and the channels they report on.
#include <thread>

#include "app/app.h"
#include "base/clock.h"

namespace vorna {

// Sets up the App's background work, letting options_ replace the job calls, the thread starter,
// the clock and the sleep, with a default for each. The channel pairs made here are shared by jobs
// and the drain pass, so this has to run before a job copies a sender.
void App::make_job_channels() {
    job_calls_ = options_.job_calls ? *options_.job_calls : default_job_calls();
    std::tie(ahead_tx, ahead_rx) = make_channel<std::string>();
    std::tie(details_tx, details_rx) = make_channel<TrackDetailsMessage>();
    std::tie(lyrics_tx, lyrics_rx) = make_channel<LyricsMessage>();
    std::tie(account_tx, account_rx) = make_channel<AccountMessage>();
    std::tie(download_tx, download_rx) = make_channel<DownloadMessage>();
    std::tie(youtube_lookup_tx, youtube_lookup_rx) = make_channel<YoutubeLookupResult>();
}

bool App::start_job(std::string label, std::function<void()> body) {
    if (options_.start_job)
        return options_.start_job(std::move(label), std::move(body));
    return start_detached(std::move(label), std::move(body));
}

uint64_t App::unix_now() const {
    // The qualifier is needed: a plain unix_now() would find this member again and recurse without
    // end.
    return options_.unix_now ? options_.unix_now() : vorna::unix_now();
}

std::function<void(std::chrono::milliseconds)> App::job_sleeper() const {
    if (options_.job_sleep)
        return options_.job_sleep;
    return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

} // namespace vorna
