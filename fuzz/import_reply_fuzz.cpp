// Every import page and reply reader and the link classifiers over arbitrary bytes: none may
// crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/imports/import.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/import_spotify.h"
#include "online/imports/import_youtube.h"
#include "online/imports/itunes.h"
#include "online/imports/song_search.h"

using namespace vorna;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)import_link_kind(body);
    (void)is_youtube_link(body);
    (void)soundcloud_page_address(body);
    (void)spotify_link_kind(body);
    (void)spotify_track_ids(body);
    (void)split_artist_title(body, "fallback");
    (void)text_between(body, "<", ">");
    (void)import_spotify_embed(body);
    (void)spotify_description_count(body);
    (void)read_soundcloud_page(body);
    (void)read_soundcloud_oembed(body);
    if (auto list = parse_youtube_playlist(body))
        (void)youtube_playlist_songs(*list);
    if (auto items = parse_itunes_reply(body))
        (void)itunes_pick_cover(*items, "Artist", "Title");
    if (auto songs = parse_song_search_reply(body))
        (void)choose_account_song(*songs, "Artist feat. B", "Title", 200, true);
    // Raw JSON also inside the page frames the sources cut out.
    const std::string wrapped(body);
    (void)import_spotify_embed(R"(<script id="__NEXT_DATA__" type="application/json">)" + wrapped + "</script>");
    (void)read_soundcloud_page("window.__sc_hydration = " + wrapped + ";</script>");
    return 0;
}
