// Writing playlist share codes.
#include "app/share_code.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

#include "app/page.h"
#include "base/base64.h"

namespace vorna {

std::vector<ShareEntry> shareable_songs_iter(std::span<const Track> songs) {
    std::vector<ShareEntry> entries;
    entries.reserve(songs.size());
    for (const Track& song : songs) {
        if (song.id.starts_with("local:"))
            continue;
        if (const auto number = song_catalog_number(song.id))
            entries.emplace_back(*number);
        else
            entries.emplace_back(ShareSong{song.title, song.artist.name, song.duration, song.cover_big});
    }
    return entries;
}

std::string share_code_json(std::string_view name, std::string_view owner, std::span<const Track> songs) {
    // The ordered form keeps the keys in the order the readers expect.
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (ShareEntry& entry : shareable_songs_iter(songs)) {
        if (const auto* number = std::get_if<uint64_t>(&entry)) {
            list.push_back(*number);
            continue;
        }
        auto& song = std::get<ShareSong>(entry);
        Json item = Json::object();
        item["t"] = std::move(song.title);
        item["a"] = std::move(song.artist);
        item["d"] = song.duration;
        item["c"] = song.cover ? Json(std::move(*song.cover)) : Json(nullptr);
        list.push_back(std::move(item));
    }
    Json shared = Json::object();
    shared["n"] = std::string(name);
    shared["o"] = std::string(owner);
    shared["t"] = std::move(list);
    return shared.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::string> deflate_raw(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(std::string("The share code could not be made."));
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    const size_t written = out.size() - z.avail_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return fail(std::string("The share code could not be made."));
    out.resize(written);
    return out;
}

Result<std::string> share_code(const LocalPlaylist& playlist, std::string_view owner) {
    auto packed = deflate_raw(share_code_json(playlist.name, owner, playlist.tracks));
    if (!packed)
        return fail(std::move(packed.error()));
    return std::string(share_code_prefix) + base64url_encode(*packed);
}

} // namespace vorna
