#pragma once
// A large, realistic library shared by the benchmarks: 50,000 songs, 200 playlists, 10,000 history
// entries and the maps, with every kind of field set.
#include <optional>
#include <string>

#include "library/saved.h"

namespace vorna::bench {

Track make_track(int i);
Saved make_library();
// The text of `s` past the first-run setup and the intro, with `song` loaded but not playing.
std::string started_library_text(Saved s, const std::optional<Track>& song);

} // namespace vorna::bench
