// The lyrics readers over arbitrary bytes: LRC text, LRCLIB replies, cache files (written, read and
// written again: equal) and the AZLyrics page functions. None may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/lyrics/azlyrics.h"
#include "online/lyrics/lyrics.h"

using namespace vorna;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    lyrics::Record as_lrc;
    as_lrc.synced_lyrics = std::string(body);
    (void)parse_synced_lyrics(as_lrc);
    if (auto r = lyrics::read_record(body))
        (void)parse_synced_lyrics(*r);
    if (auto list = lyrics::read_records(body))
        (void)lyrics::choose_record(*list, 200);
    if (auto saved = lyrics::read_saved(body)) {
        const std::string once = lyrics::write_saved(*saved);
        auto again = lyrics::read_saved(once);
        if (!again || lyrics::write_saved(*again) != once)
            std::abort();
    }
    (void)decode_html_entities(body);
    (void)azlyrics_lyrics_text(body);
    auto names = page_song_names(body);
    if (names)
        (void)azlyrics_names_match(names->first, names->second, "Artist", "Song");
    (void)page_names_text(names);
    (void)azlyrics_key(body);
    (void)azlyrics_artist_key(body);
    return 0;
}
