// The searches' catalogue calls, answered by the Deezer client and the accounts server.
#include "online/deezer/deezer.h"
#include "online/search/search.h"
#include "online/search/youtube_entry.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

// A reply may hold far more records than the request's "limit" asked for: only that many are
// converted (and only their preview lengths asked for).
template <class T> void cut_to_limit(std::vector<T>& list, const QueryPairs& query) {
    // Fewer than ten digits means at most 999999999, which std::stoul converts without throwing. A
    // query without a usable limit leaves the list at its full length.
    for (const auto& [key, value] : query)
        if (key == "limit" && is_all_digits(value) && value.size() < 10) {
            const size_t limit = std::stoul(value);
            if (list.size() > limit)
                list.resize(limit);
        }
}

// The lambdas capture nothing and keep no state of their own between calls, which matters because
// a search calls the one client from several workers at once. Where the Deezer call reports a
// failure, its error is passed on unchanged.
CatalogClient make_deezer_catalog() {
    CatalogClient c;
    c.track_list = [](const std::string& path, const QueryPairs& query) -> Result<std::vector<Track>> {
        auto list = deezer_get_track_list(path, query);
        if (!list)
            return tl::unexpected(list.error());
        cut_to_limit(list->data, query);
        return tracks_from_dz(std::move(list->data));
    };
    c.artist_list = [](const std::string& path, const QueryPairs& query) -> Result<std::vector<ArtistInfo>> {
        auto list = deezer_get_artist_list(path, query);
        if (!list)
            return tl::unexpected(list.error());
        cut_to_limit(list->data, query);
        std::vector<ArtistInfo> out;
        out.reserve(list->data.size());
        for (DzArtist& a : list->data)
            out.push_back(artist_info_from_dz(std::move(a)));
        return out;
    };
    c.album_list = [](const std::string& path, const QueryPairs& query) -> Result<std::vector<AlbumInfo>> {
        auto list = deezer_get_album_list(path, query);
        if (!list)
            return tl::unexpected(list.error());
        cut_to_limit(list->data, query);
        // An album can come out of this with an empty artist; search_artist_details fills that in
        // from the artist's own record.
        std::vector<AlbumInfo> out;
        out.reserve(list->data.size());
        for (DzAlbum& a : list->data)
            out.push_back(album_info_from_dz(std::move(a)));
        return out;
    };
    // The client's playlist search asks for "/search/playlist" with the text and its own limit.
    c.playlist_list = [](const std::string&, const QueryPairs& query) -> Result<std::vector<PlaylistInfo>> {
        // If "q" occurs more than once, the last value counts; without one the text stays empty.
        // The playlist call hands back a plain list, so this member has no failure to report.
        std::string q;
        for (const auto& [key, value] : query)
            if (key == "q")
                q = value;
        std::vector<PlaylistInfo> out;
        for (const DzPlaylist& p : deezer_search_playlists(q))
            out.push_back(playlist_info_from_dz(p));
        return out;
    };
    c.artist = [](const std::string& id) -> Result<CatalogArtist> {
        auto a = deezer_get_artist("/artist/" + id);
        if (!a)
            return tl::unexpected(a.error());
        // The reference is made first, while the reply is still whole; the next line moves the
        // reply away.
        ArtistRef ref = artist_ref_from_dz(*a);
        return CatalogArtist{artist_info_from_dz(std::move(*a)), std::move(ref)};
    };
    c.related_and_top = [](const ArtistInfo& artist) { return deezer_related_and_top(artist); };
    c.artist_fanout = [](const Track& seed) { return deezer_artist_fanout(seed); };
    c.user_search = [](std::string_view query) { return accounts_user_search(query); };
    return c;
}

} // namespace

const CatalogClient& deezer_catalog() {
    // Built on the first call, once even when several threads arrive together, and kept until the
    // program ends, so searches can hold the returned reference while they run.
    static const CatalogClient client = make_deezer_catalog();
    return client;
}

// The form without a client: it hands the query and the real client to the overload with two
// parameters.
Result<CatalogResults> youtube_search_entry(std::string_view query) {
    return youtube_search_entry(query, deezer_catalog());
}

} // namespace vorna
