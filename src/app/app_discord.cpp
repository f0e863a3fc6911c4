// The Discord step of the per-frame logic: hands the status the player shows to the presence.
#include "app/app.h"
#include "app/discord_step.h"

namespace vorna {

void App::discord_step(gui::Ctx& ctx) {
    if (!saved.settings.discord_status) {
        discord_presence_tick(discord, false, std::nullopt);
        presence_idle_since.reset();
        return;
    }
    DiscordFrameInputs in;
    in.song = now_playing ? &*now_playing : nullptr;
    in.ended = playback_ended;
    in.paused = player->is_paused();
    in.position = player->position();
    in.ui_time = ctx.time();
    in.unix_ms = options_.unix_now_ms ? options_.unix_now_ms() : unix_now_ms();
    const DiscordWanted wanted = discord_wanted_status(in, presence_idle_since);
    if (wanted.repaint_later)
        ctx.request_repaint_after(121);
    discord_presence_tick(discord, true, wanted.status);
}

} // namespace vorna
