#pragma once
// The queue's next song opened while the current one still plays, so that a crossfade, a gapless
// change or the user's move to it starts without a network wait. Silent: its only traces are
// lines in the playback log.
#include "audio/player.h"

namespace vorna {

// The thread body: resolves and opens the song, and keeps it as the player's `ahead` song while
// it is still wanted and still the queue's next one.
void open_next_song(NextOpening opening);
// Runs open_next_song on a thread of its own that nobody joins; the player's NextOpeningStarter.
void start_open_next_song(NextOpening opening);

} // namespace vorna
