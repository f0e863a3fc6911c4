// Stand-ins for App methods that other parts of the program build, so that the queue links and runs
// on its own. Each one goes when the real one arrives.
#include "app/app.h"

namespace vorna {

// Pauses or resumes the loaded song; without one, starts the current song.
void App::toggle_play_pause(gui::Ctx& ctx) {
    if (!player->has_output())
        return;
    if (playback_ended || player->load_status().kind != LoadStatus::Kind::Ready) {
        if (playback_ended)
            play_current(ctx);
        return;
    }
    std::lock_guard lock(player->state->mutex);
    PlayerState& s = player->state->state;
    s.paused = !s.paused;
    for (auto& sink : s.sinks)
        if (s.paused)
            sink->pause();
        else
            sink->play();
}

} // namespace vorna
