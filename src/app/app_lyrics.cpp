// Lyrics requests: one job per song id, its outcome filed by the drain pass.
#include "app/app.h"
#include "app/drain_steps.h"
#include "base/unicode.h"
#include "online/lyrics/lyrics.h"

namespace vorna {

namespace {

// Keeps one lyrics state per song id in lyrics_cache. request_lyrics returns an existing state or
// marks the song as loading and starts a job, which sends its outcome as a message and asks for a
// repaint; lyrics_results then files that message under the same id. The job works on its own
// copies of the song and the sender and never touches the cache.
constexpr size_t lyrics_prune_above = 100;
constexpr const char* lyrics_no_thread_text = "Couldn't start the lyrics look-up.";

LyricsMessage message_of(std::string id, LyricsOutcome outcome) {
    LyricsMessage m;
    m.id = std::move(id);
    if (auto* l = std::get_if<Lyrics>(&outcome))
        m.outcome = std::make_shared<const Lyrics>(std::move(*l));
    else if (auto* e = std::get_if<LyricsError>(&outcome))
        m.outcome = LyricsFailed{std::move(e->text)};
    else
        m.outcome = LyricsNotFound{};
    return m;
}

} // namespace

const LyricsState& App::request_lyrics(const Track& song, gui::Ctx& ctx) {
    // Failed and NotFound entries are returned as well, so asking again starts no new job while
    // the entry exists.
    if (auto it = lyrics_cache.find(song.id); it != lyrics_cache.end())
        return it->second;
    // Loading entries survive the pruning: their answer is still to come, and without the entry
    // the same song could be requested a second time.
    if (lyrics_cache.size() > lyrics_prune_above)
        std::erase_if(lyrics_cache, [](const auto& entry) { return !entry.second.loading(); });
    LyricsState& state = lyrics_cache[song.id];
    state.state = LyricsState::Loading{};
    gui::RepaintHandle repaint = ctx.repaint();
    const bool started = start_job("lyrics", [song, tx = lyrics_tx, repaint] {
        LyricsMessage message;
        try {
            message = message_of(song.id, lyrics_job_lookup(song));
        } catch (...) {
            // A failed look-up must still send a message, or the song would stay loading.
            message = message_of(song.id, LyricsError{"Couldn't load the lyrics."});
        }
        tx.send(std::move(message));
        repaint.request_repaint();
    });
    // A refused thread must not leave the song loading for good.
    if (!started)
        state.state = LyricsState::Failed{lyrics_no_thread_text};
    return state;
}

namespace drain {

void lyrics_results(App& app) {
    while (auto message = app.lyrics_rx.try_recv()) {
        LyricsState& state = app.lyrics_cache[message->id];
        if (auto* failed = std::get_if<LyricsFailed>(&message->outcome)) {
            state.state = LyricsState::Failed{failed->text};
        } else if (auto* lyrics = std::get_if<std::shared_ptr<const Lyrics>>(&message->outcome);
                   lyrics && *lyrics && !lyrics_empty(**lyrics)) {
            state.state = LyricsState::Ready{*lyrics};
        } else {
            // Also reached when lyrics arrived but are empty, so Ready is set only with something
            // to show.
            state.state = LyricsState::NotFound{};
        }
    }
}

} // namespace drain

} // namespace vorna
