// Random playlists written as share codes and read back: the entries come back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/share_code.h"
#include "base/unicode.h"
#include "online/imports/share_code.h"

using namespace vorna;

namespace {
// Turns the fuzzer's bytes into a playlist and an owner, writes them with share_code, reads the
// code back and aborts on a difference. Bytes deals the input out from front to back, so the same
// input builds the same playlist again. Names, owner and the number of entries are compared first,
// then the entries in order.
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t take() {
        // Zeros past the end let a short input still build a playlist: texts come out empty and a
        // count read there is 0.
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::string text() {
        const size_t len = take() % 24;
        std::string s;
        for (size_t i = 0; i < len; ++i)
            s += static_cast<char>(take());
        return to_valid_utf8(s); // the writer writes ill-formed text as U+FFFD
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    LocalPlaylist playlist;
    playlist.name = in.text();
    const std::string owner = in.text();
    const size_t count = in.take() % 40;
    for (size_t i = 0; i < count; ++i) {
        Track t;
        switch (in.take() % 4) {
        // The shift is at most 56, so even 255 << 56 fits in 64 bits and no bit is lost.
        case 0: t.id = "dz:" + std::to_string(uint64_t{in.take()} << (in.take() % 57)); break;
        case 1: t.id = "local:/x" + in.text(); break;
        case 2: t.id = "dz:" + in.text(); break;
        default: t.id = "imp:x:" + in.text();
        }
        t.title = in.text();
        t.artist.name = in.text();
        // At most 255 << 24, which is 4278190080 and still fits in 32 bits.
        t.duration = uint32_t{in.take()} << (in.take() % 25);
        if (in.take() % 2)
            t.cover_big = "https://c/" + in.text();
        playlist.tracks.push_back(std::move(t));
    }
    auto code = share_code(playlist, owner);
    if (!code)
        std::abort();
    auto read = read_share_code(*code);
    if (!read || read->name != playlist.name || read->owner != owner)
        std::abort();
    // The expected entries come from shareable_songs_iter, not from the tracks: each is either a
    // bare number or a ShareSong with its fields.
    const auto written = shareable_songs_iter(playlist.tracks);
    if (read->entries.size() != written.size())
        std::abort();
    for (size_t i = 0; i < written.size(); ++i) {
        if (const uint64_t* n = std::get_if<uint64_t>(&written[i])) {
            const uint64_t* m = std::get_if<uint64_t>(&read->entries[i]);
            if (!m || *m != *n)
                std::abort();
            continue;
        }
        const ShareSong& w = std::get<ShareSong>(written[i]);
        const SharedSong* r = std::get_if<SharedSong>(&read->entries[i]);
        if (!r || r->title != w.title || r->artist != w.artist || r->duration != w.duration || r->cover != w.cover)
            std::abort();
    }
    return 0;
}
