// The songs a loaded page shows, for the walk over every copy of a song.
#include "app/song_copies.h"
#include "online/deezer_pages.h"

namespace vorna {

namespace {

void each(std::vector<Track>& list, const std::function<void(Track&)>& visit) {
    for (Track& t : list)
        visit(t);
}

} // namespace

void visit_page_songs(PageEntry& entry, const std::function<void(Track&)>& visit) {
    auto* ready = std::get_if<PageEntry::Ready>(&entry.state);
    if (!ready || !ready->data)
        return;
    // Page data is made on the heap as a changeable record and shared read-only with the pages;
    // they hold it only while drawing, on this same thread, so it can be changed in place here.
    auto& data = const_cast<PageData&>(*ready->data);
    std::visit(
        [&](auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, PageData::Home>) {
                each(v.tracks, visit);
                for (HomeShelf& shelf : v.shelves)
                    if (auto* songs = std::get_if<HomeShelf::Songs>(&shelf.shelf))
                        each(songs->songs, visit);
            } else if constexpr (std::is_same_v<V, PageData::Songs> || std::is_same_v<V, PageData::Playlist> ||
                                 std::is_same_v<V, PageData::Album>) {
                each(v.tracks, visit);
            } else if constexpr (std::is_same_v<V, PageData::Artist>) {
                each(v.songs, visit);
                each(v.similar_songs, visit);
            } else if constexpr (std::is_same_v<V, PageData::Song>) {
                if (v.page) {
                    visit(v.page->track);
                    each(v.page->artist_songs, visit);
                    if (v.page->album)
                        each(v.page->album->second, visit);
                }
            }
            // Search results belong to the catalogue search, whose songs are not reached yet.
        },
        data.value);
}

std::optional<std::string> resolved_artist_id(const PageData& data) {
    if (const auto* artist = data.get<PageData::Artist>(); artist && !artist->artist.id.empty())
        return artist->artist.id;
    return std::nullopt;
}

} // namespace vorna
