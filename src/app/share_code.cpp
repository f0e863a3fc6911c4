// Writing playlist share codes.
#include "app/share_code.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

#include "app/pages/page.h"
#include "base/base64.h"

namespace vorna {

namespace {

// How one song is shared: left out (a local file), by its catalogue number, or by its details.
enum class ShareForm { Left, Number, Details };

// Sets `number` only when it returns Number, so callers must not read it for the other forms. The
// local test comes first, so a local file never reaches the other two forms.
ShareForm share_form(const Track& song, uint64_t& number) {
    if (song.id.starts_with("local:"))
        return ShareForm::Left;
    if (const auto n = song_catalog_number(song.id)) {
        number = *n;
        return ShareForm::Number;
    }
    return ShareForm::Details;
}

} // namespace

std::vector<ShareEntry> shareable_songs_iter(std::span<const Track> songs) {
    std::vector<ShareEntry> entries;
    // An upper bound, since local files add no entry.
    entries.reserve(songs.size());
    for (const Track& song : songs) {
        uint64_t number = 0;
        switch (share_form(song, number)) {
        case ShareForm::Left: break;
        case ShareForm::Number: entries.emplace_back(number); break;
        case ShareForm::Details:
            entries.emplace_back(ShareSong{song.title, song.artist.name, song.duration, song.cover_big});
        }
    }
    return entries;
}

// Must choose each song's form through share_form, as shareable_songs_iter does, or the two would
// disagree on what is shared.
std::string share_code_json(std::string_view name, std::string_view owner, std::span<const Track> songs) {
    // The ordered form keeps the keys in the order the readers expect.
    using Json = nlohmann::ordered_json;
    // The same walk as shareable_songs_iter, without copying every song's texts twice.
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(songs.size());
    for (const Track& song : songs) {
        uint64_t number = 0;
        switch (share_form(song, number)) {
        case ShareForm::Left: break;
        case ShareForm::Number: list.push_back(number); break;
        case ShareForm::Details: {
            Json item = Json::object();
            // The ordered object keeps its members in a vector, so room for the four keys avoids
            // moving them as it grows.
            item.get_ref<Json::object_t&>().reserve(4);
            item["t"] = song.title;
            item["a"] = song.artist.name;
            item["d"] = song.duration;
            item["c"] = song.cover_big ? Json(*song.cover_big) : Json(nullptr);
            list.push_back(std::move(item));
        }
        }
    }
    Json shared = Json::object();
    shared["n"] = std::string(name);
    shared["o"] = std::string(owner);
    shared["t"] = std::move(list);
    return shared.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::string> deflate_raw(std::string_view bytes) {
    z_stream z{};
    // Negative window bits select raw DEFLATE, so a reader has to inflate with the raw setting
    // too.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(std::string("The share code could not be made."));
    // Asked after deflateInit2, because the bound depends on the stream's settings. With this much
    // room, a single Z_FINISH call can complete the stream.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    // avail_out has dropped by the bytes produced: a 100-byte buffer with 40 left holds 60.
    const size_t written = out.size() - z.avail_out;
    // Runs before the status is checked, so the failure path frees zlib's state as well.
    deflateEnd(&z);
    // Z_OK here would mean the output is still incomplete, so only Z_STREAM_END counts as success.
    if (status != Z_STREAM_END)
        return fail(std::string("The share code could not be made."));
    out.resize(written);
    return out;
}

Result<std::string> share_code(const LocalPlaylist& playlist, std::string_view owner) {
    auto packed = deflate_raw(share_code_json(playlist.name, owner, playlist.tracks));
    if (!packed)
        return fail(std::move(packed.error()));
    // The prefix stays outside the Base64, readable without decoding. Five packed bytes become
    // seven characters, which makes a code of 14.
    return std::string(share_code_prefix) + base64url_encode(*packed);
}

} // namespace vorna
