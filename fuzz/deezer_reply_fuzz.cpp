// Every Deezer reply reader over arbitrary bytes: none may crash, hang or leak, whatever comes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/deezer/deezer_request.h"

using namespace vorna;

// Hands one input, unchanged, to parse_deezer_reply once per reply type, single records first and
// then lists, and last to DzError's own reader. Results are discarded because a reply that fails
// to parse is a normal outcome. The view isn't NUL-terminated, so a reader must go by its length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)parse_deezer_reply<DzArtist>(body);
    (void)parse_deezer_reply<DzAlbum>(body);
    (void)parse_deezer_reply<DzTrack>(body);
    (void)parse_deezer_reply<DzPlaylist>(body);
    (void)parse_deezer_reply<DzAlbumLabel>(body);
    (void)parse_deezer_reply<DzTrackCredits>(body);
    (void)parse_deezer_reply<DzChart>(body);
    (void)parse_deezer_reply<DzAlbumFull>(body);
    (void)parse_deezer_reply<List<DzTrack>>(body);
    (void)parse_deezer_reply<List<DzAlbum>>(body);
    (void)parse_deezer_reply<List<DzArtist>>(body);
    (void)parse_deezer_reply<List<DzPlaylist>>(body);
    (void)DzError::deserialize(body);
    return 0;
}
