#include "audio/next_song.h"

#include <thread>

#include "audio/loader.h"

namespace vorna {

void open_next_song(NextOpening opening) {
    // Set once the song is stored: from then on its download goes on whatever the counter does,
    // until the stored song itself is dropped.
    auto ahead_keep = std::make_shared<std::atomic<bool>>(false);
    auto* opener = dynamic_cast<ResolverOpener*>(opening.opener.get());
    if (!opener || !opener->resolve || !opening.player || !opening.ahead_generation)
        return;
    LinkResolver resolve = std::move(opener->resolve);
    auto link = resolve([](const std::string&) {});
    if (!link)
        return;
    WantedTest wanted = [ahead_keep, counter = opening.ahead_generation, mine = opening.generation] {
        return ahead_keep->load() || counter->load() == mine;
    };
    if (!wanted())
        return;
    auto fraction = std::make_shared<DownloadFraction>();
    auto core = open_stream_link(*link, "next", wanted, fraction);
    if (!core)
        return;

    std::optional<AheadSong> replaced;
    {
        std::lock_guard lock(opening.player->mutex);
        PlayerState& s = opening.player->state;
        if (wanted() && s.next && s.next->id == opening.id) {
            Duration duration = choose_duration(*core, opening.duration);
            ahead_keep->store(true);
            replaced = std::move(s.ahead);
            s.ahead = AheadSong{std::move(*core), opening.id, duration, fraction};
        }
    }
    // Whatever is dropped here (the song no longer wanted, or an older song ahead) lets go of its
    // buffer outside the lock, which stops its download.
}

void start_open_next_song(NextOpening opening) {
    std::thread([opening = std::move(opening)]() mutable { open_next_song(std::move(opening)); }).detach();
}

} // namespace vorna
