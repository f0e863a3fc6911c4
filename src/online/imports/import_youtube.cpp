// The YouTube playlist source.
#include "online/imports/import_youtube.h"

#include <cmath>

#include "base/json_reader.h"
#include "online/youtube/youtube.h"
#include "online/ytdlp/ytdlp_install.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
using json::Field;
using json::Reader;
using json::Record;

namespace {

// Turns a playlist link into a list name and songs with one yt-dlp run. import_youtube checks the
// host, gets the tools ready, runs yt-dlp and hands its output to parse_youtube_playlist, which
// reads into RawPlaylist and moves the fields into a YtPlaylist. youtube_playlist_songs then maps
// the entries to songs in the same order, without a request of its own. A failure before that last
// step ends the import with an error text.
struct RawPlaylist {
    std::optional<std::string> title;
    std::vector<SearchEntry> entries; // as many as the import takes
};

constexpr Field<RawPlaylist> playlist_fields[] = {
    {"title",
     [](Reader& r, RawPlaylist& p) {
         return json::read_optional(r, p.title, [](Reader& rr, std::string& v) { return rr.read(v); });
     }},
    {"entries",
     [](Reader& r, RawPlaylist& p) { return read_search_entries(r, p.entries, youtube_playlist_most); }},
};
constexpr Record<RawPlaylist> playlist_record{"struct Playlist", playlist_fields};

// Cuts to whole seconds and does not round: 212.9 gives 212. A missing, zero, negative or NaN
// length gives 0; the test is written as !(> 0) because every ordered comparison with NaN is
// false.
uint32_t whole_seconds(const std::optional<double>& d) {
    if (!d || !(*d > 0))
        return 0;
    // Converting a double that does not fit uint32_t is undefined behaviour, so larger values and
    // infinity stop at the maximum here, before the cast.
    if (*d >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(std::floor(*d));
}

} // namespace

Result<YtPlaylist> parse_youtube_playlist(std::string_view bytes) {
    RawPlaylist raw;
    auto read = json::read_text(bytes, [&](Reader& r) { return json::read_record(r, playlist_record, raw); });
    if (!read)
        return fail(std::move(read.error()));
    YtPlaylist out;
    out.title = std::move(raw.title);
    out.entries = std::move(raw.entries);
    return out;
}

std::vector<ImportedSong> youtube_playlist_songs(const YtPlaylist& playlist) {
    std::vector<ImportedSong> songs;
    const size_t n = std::min(playlist.entries.size(), youtube_playlist_most);
    songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const SearchEntry& e = playlist.entries[i];
        // The channel wins over the uploader. With neither, the reference binds to an empty
        // temporary, which lives as long as the reference does.
        const std::string& raw_artist = e.channel ? *e.channel : e.uploader ? *e.uploader : std::string();
        auto [artist, title] = clean_import_title(e.title, raw_artist);
        ImportedSong s;
        s.artist = std::move(artist);
        s.title = std::move(title);
        if (is_youtube_id(e.id)) {
            s.cover = std::string(youtube_image_host) + "/vi/" + e.id + "/mqdefault.jpg";
            s.youtube_id = e.id;
        }
        s.duration = whole_seconds(e.duration);
        songs.push_back(std::move(s));
    }
    return songs;
}

bool is_youtube_link(std::string_view link) {
    return link_host_in(link,
                        {"youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com", "youtu.be"},
                        false)
        .has_value();
}

Result<std::pair<std::string, std::vector<ImportedSong>>> import_youtube(std::string_view link,
                                                                         ImportProgress& progress) {
    if (!is_youtube_link(link))
        return fail(std::string(import_not_a_link_text));
    auto paths =
        ensure_youtube_tools([&](const std::string& status) { import_progress(progress, status, 0, 0); });
    if (!paths)
        return fail(std::move(paths.error()));
    std::vector<std::string> args = ytdlp_common_args(*paths);
    // The 5000 equals youtube_playlist_most, so the two must change together. After "--" nothing
    // is read as an option, so the link has to stay last.
    args.insert(args.end(), {"--flat-playlist", "-J", "--playlist-end", "5000", "--", std::string(link)});
    auto out = run_ytdlp_args(*paths, args, ytdlp_playlist_limit);
    if (!out)
        return fail(std::move(out.error()));
    auto playlist = parse_youtube_playlist(*out);
    if (!playlist)
        return fail("Unexpected YouTube reply (" + playlist.error() + ")");
    std::string name = playlist->title ? *playlist->title : std::string("YouTube playlist");
    return std::pair{std::move(name), youtube_playlist_songs(*playlist)};
}

} // namespace vorna
