/*
 * Edits the copies of songs that the App holds in its lists, its queue and its cached pages.
 * Changes are first recorded in SongChanges under a song id, numbered in one running order; flush
 * then walks the copies once, lets apply bring each one up to date, and forgets the changes.
 * Changes recorded since the last flush have not reached the copies yet. The walk hands out
 * references, so edits land in the App's own data.
 */
#include "app/song_copies.h"

#include <algorithm>

#include "app/app.h"
#include "online/deezer/deezer_pages.h"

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
    // The page kinds keep their songs under different member names, so the branch is picked at
    // compile time; a kind without a branch is left untouched.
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


// A song held in several places is visited once for each copy. The visitor may change a Track but
// must not add to or remove from these containers, as they are being iterated.
void walk_song_copies(App& app, const std::function<void(Track&)>& visit) {
    for (LocalPlaylist& p : app.saved.playlists)
        for (Track& t : p.tracks)
            visit(t);
    for (Track& t : app.saved.liked)
        visit(t);
    for (Track& t : app.saved.recent)
        visit(t);
    for (Track& t : app.queue)
        visit(t);
    if (app.unshuffled_queue)
        for (Track& t : *app.unshuffled_queue)
            visit(t);
    if (app.now_playing)
        visit(*app.now_playing);
    for (auto& [key, entry] : app.page_cache)
        visit_page_songs(entry, visit);
}

// Mixes the length and at most the last six bytes into an index; for an id of 8 characters the
// loop reads positions 2 to 7.
size_t SongChanges::quick_key(const std::string& id) {
    size_t h = id.size() * 0x9E3779B1u;
    const size_t n = std::min<size_t>(id.size(), 6);
    for (size_t i = id.size() - n; i < id.size(); ++i)
        h = (h ^ static_cast<unsigned char>(id[i])) * 0x01000193u;
    // The mask keeps 14 bits, 0 to 16383, which must match the size of maybe_.
    return (h ^ (h >> 15)) & ((1u << 14) - 1);
}

void SongChanges::add(const std::string& id, Change change) {
    change.seq = next_seq_++;
    // Two ids may share a flag. That only costs a lookup in by_id_, which decides.
    maybe_[quick_key(id)] = true;
    by_id_[id].push_back(std::move(change));
}

void SongChanges::set_covers(const std::string& id, std::optional<std::string> link) {
    Change c;
    c.kind = Kind::Covers;
    c.link = std::move(link);
    add(id, std::move(c));
}

void SongChanges::replace(const std::string& id, Track matched) {
    Change c;
    c.kind = Kind::Replace;
    c.song = std::move(matched);
    add(id, std::move(c));
}

void SongChanges::set_featured(const std::string& id, std::vector<ArtistRef> featured) {
    Change c;
    c.kind = Kind::Featured;
    c.featured = std::move(featured);
    add(id, std::move(c));
}

void SongChanges::set_thumbnail(const std::string& id, std::string link) {
    Change c;
    c.kind = Kind::Thumbnail;
    c.link = std::move(link);
    add(id, std::move(c));
}

// Follows a song through replacements. With covers for B (0), A replaced by B (1) and featured for
// B (2), a copy of A becomes B and then takes only 2, while a copy that was B already takes 0 and
// 2.
void SongChanges::apply(Track& copy) const {
    uint64_t after = 0;
    bool first = true;
    for (;;) {
        if (!maybe_[quick_key(copy.id)])
            return;
        auto it = by_id_.find(copy.id);
        if (it == by_id_.end())
            return;
        bool replaced = false;
        for (const Change& c : it->second) {
            // Numbers start at 0, so without the first flag the very first change would be
            // skipped. After a replacement, only higher numbers count, which also ends a circle
            // such as A to B to A.
            if (!first && c.seq <= after)
                continue;
            switch (c.kind) {
            case Kind::Covers:
                copy.cover_small = c.link;
                copy.cover_big = c.link;
                break;
            case Kind::Replace:
                // This changes copy.id as well, so the rest of the old id's list is left and the
                // lookup starts again.
                copy = *c.song;
                after = c.seq;
                replaced = true;
                break;
            case Kind::Featured:
                copy.featured = c.featured;
                break;
            case Kind::Thumbnail:
                if (!copy.cover_small) {
                    copy.cover_small = c.link;
                    copy.cover_big = c.link;
                }
                break;
            }
            if (replaced)
                break;
        }
        if (!replaced)
            return;
        first = false;
    }
}

void SongChanges::flush(App& app) {
    if (by_id_.empty())
        return;
    walk_song_copies(app, [this](Track& t) { apply(t); });
    // The flags are cleared together with the map, since add sets them for the ids it holds.
    // next_seq_ runs on, as only the relative order matters.
    by_id_.clear();
    std::fill(maybe_.begin(), maybe_.end(), false);
}

} // namespace vorna
