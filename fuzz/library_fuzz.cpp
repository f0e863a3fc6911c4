// libFuzzer target for the library reader: any input either fails to read or reads whole; a library
// that reads is written and read back to the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "library/saved.h"

namespace {

void forget_artwork(std::vector<vorna::Track>& tracks) {
    for (auto& t : tracks)
        t.artwork.reset();
}

// The legacy artwork is read but never written.
void forget_artwork(vorna::Saved& s) {
    forget_artwork(s.liked);
    forget_artwork(s.recent);
    forget_artwork(s.last_queue);
    for (auto& p : s.playlists)
        forget_artwork(p.tracks);
    if (s.last_track)
        s.last_track->artwork.reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto first = vorna::Saved::parse(text);
    if (!first)
        return 0;
    auto written = vorna::Saved::write_text(*first);
    if (!written) {
        std::fprintf(stderr, "a library that was read could not be written: %s\n", written.error().c_str());
        std::abort();
    }
    auto second = vorna::Saved::parse(*written);
    if (!second) {
        std::fprintf(stderr, "the written library does not read: %s\n", second.error().c_str());
        std::abort();
    }
    forget_artwork(*first);
    if (!(*first == *second)) {
        std::fprintf(stderr, "read -> write -> read changed the library\n");
        std::abort();
    }
    return 0;
}
