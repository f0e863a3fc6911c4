// The program's radio for autoplay: a request from the queue's end goes to the radio builder, and
// its songs come back with the videos found for them.
#include "app/app.h"
#include "online/recs/radio.h"

namespace vorna {

AutoplayRadioMessage program_radio(const RadioRequest& request) {
    RadioContext context;
    context.exclude_ids = request.exclude_ids;
    context.exclude_keys = request.exclude_keys;
    context.recent_artists = request.recent_artists;
    context.artist_weights = request.artist_weights;
    AutoplayRadioMessage message;
    message.seed = request.seed;
    for (RadioSong& s : build_radio(request.seed, request.seed_video, context))
        message.songs.emplace_back(std::move(s.song), std::move(s.video_id));
    return message;
}

} // namespace vorna
