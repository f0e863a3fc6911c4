#pragma once
// A large, realistic library shared by the benchmarks: 50,000 songs, 200 playlists, 10,000 history
// entries and the maps, with every kind of field set.
#include "library/saved.h"

namespace vorna::bench {

Track make_track(int i);
Saved make_library();

} // namespace vorna::bench
