/*
 * Applies small edits to the in-memory library and answers a few questions about it. A like
 * touches three things that must stay in step: the liked list, the times of liking and the id set,
 * and the id set decides which way the toggle goes. The other toggles share one search by id. Page
 * visits and play history both end in push_recent_limited, which puts the newest entry first and
 * carries over the count of an older entry for the same place.
 */
#include "library/changes.h"

#include <algorithm>
#include <chrono>

#include "base/paths.h"
#include "base/text.h"
#include "base/tr.h"

namespace vorna {

namespace {

// ASCII digits only; an empty id is not a number.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the first entry with the item's id, or puts the item in front. True when added.
template <typename T> bool toggle_by_id(std::vector<T>& list, const T& item) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return e.id == item.id; });
    if (it != list.end()) {
        list.erase(it);
        return false;
    }
    list.insert(list.begin(), item);
    return true;
}

} // namespace

IdSet liked_id_set(const std::vector<Track>& liked) {
    std::vector<std::string> ids;
    ids.reserve(liked.size());
    for (const auto& t : liked)
        ids.push_back(t.id);
    return IdSet(std::move(ids));
}

// The id set alone tells whether the song is liked, so it must match saved.liked (see
// liked_id_set) before the call. If an id were in the list but not in the set, this would insert a
// second copy.
std::string toggle_like(Saved& saved, IdSet& liked_ids, const Track& track, uint64_t now) {
    if (liked_ids.erase(track.id)) {
        std::erase_if(saved.liked, [&](const Track& t) { return t.id == track.id; });
        saved.liked_added.erase(track.id);
        return "Removed from Liked Songs";
    }
    liked_ids.insert(track.id);
    saved.liked.insert(saved.liked.begin(), track);
    saved.liked_added[track.id] = now;
    return "Saved to Liked Songs";
}

std::string toggle_like_album(Saved& saved, const AlbumInfo& album) {
    return toggle_by_id(saved.liked_albums, album) ? "Saved to Liked Albums" : "Removed from Liked Albums";
}

std::string toggle_like_playlist(Saved& saved, const PlaylistInfo& playlist) {
    return toggle_by_id(saved.liked_playlists, playlist) ? "Saved to Liked Playlists"
                                                         : "Removed from Liked Playlists";
}

std::string toggle_follow(Saved& saved, const ArtistInfo& artist) {
    bool added = toggle_by_id(saved.followed_artists, artist);
    std::string text(tr(added ? "Following" : "Unfollowed"));
    text += ' ';
    text += artist.name;
    return text;
}

// The count in `visit` is ignored: it becomes 1 for a new place, or the old count plus one.
void push_recent_limited(std::vector<Visit>& list, Visit visit, size_t limit) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Visit& v) { return v.place == visit.place; });
    if (it != list.end()) {
        // Stops at the largest value instead of wrapping round to 0.
        visit.count = it->count == UINT32_MAX ? it->count : it->count + 1;
        if (!visit.image)
            visit.image = std::move(it->image);
        // Erasing invalidates `it`, so the count and image have to be taken from the entry before
        // this.
        list.erase(it);
    } else {
        visit.count = 1;
    }
    list.insert(list.begin(), std::move(visit));
    // The oldest entries are at the back, so shrinking drops those.
    if (list.size() > limit)
        list.resize(limit);
}

void record_visit(std::vector<Visit>& visits, Place place, std::string_view title, std::string_view subtitle,
                  const std::optional<std::string>& image, bool round, uint64_t now) {
    // Opening the page that is already in front changes nothing, neither its count nor its time.
    // Going from page A to B and back to A does raise A's count.
    if (!visits.empty() && visits.front().place == place)
        return;
    push_recent_limited(
        visits, Visit{std::move(place), std::string(title), std::string(subtitle), image, round, 0, now}, 20);
}

// Unlike record_visit there is no check of the front entry, so playing the same song twice counts
// twice. Artist and album are tested separately: an id that isn't all digits skips just its own
// list.
void record_played(Saved& saved, const Track& track, uint64_t now) {
    if (all_digits(track.artist.id)) {
        Visit v{Place::artist(track.artist.id),
                track.artist.name,
                "Artist",
                track.artist.picture ? track.artist.picture : track.big_cover(),
                true,
                0,
                now};
        push_recent_limited(saved.played_artists, std::move(v), 60);
    }
    if (track.album && all_digits(track.album->id)) {
        Visit v{Place::album(track.album->id),
                track.album->title,
                track.artist.name,
                track.big_cover(),
                false,
                0,
                now};
        push_recent_limited(saved.played_albums, std::move(v), 30);
    }
}

std::optional<std::string> playlist_cover(const std::vector<LocalPlaylist>& playlists, size_t index) {
    if (index >= playlists.size())
        return std::nullopt;
    const auto& p = playlists[index];
    if (p.cover)
        return file_uri(*p.cover);
    // Songs without a cover are passed over, so the picture may come from the third song if the
    // first two have none.
    for (const auto& t : p.tracks)
        if (auto c = t.small_cover())
            return c;
    return std::nullopt;
}

std::vector<std::string> playlist_names(const std::vector<LocalPlaylist>& playlists) {
    std::vector<std::string> names;
    names.reserve(playlists.size());
    for (const auto& p : playlists)
        names.push_back(p.name);
    return names;
}

// `words` are compared as they stand with the normalised text, so the caller must have normalised
// them the same way.
uint8_t track_matches_query(const std::vector<std::string>& words, std::string_view query,
                            const Track& track) {
    // With no words the loop below would reject nothing and every song would match.
    if (words.empty())
        return 0;
    std::string text = normalize_for_match(track.title + " " + track.artist_names());
    std::string needle;
    for (const auto& w : words) {
        // The spaces on both sides make it a whole-word search: "art" isn't found inside "heart".
        needle.assign(1, ' ');
        needle += w;
        needle += ' ';
        if (text.find(needle) == std::string::npos)
            return 0;
    }
    // Compared by matching keys, as every title comparison of the program is.
    std::string title = match_key(cut_at_feat_marker(track.title));
    // An empty key would be found in any query, so a title that leaves none stays at 1. The query
    // must contain the title, not the other way round; extra words such as the artist's name don't
    // hurt.
    if (!title.empty() && match_key(query).find(title) != std::string::npos)
        return 2;
    return 1;
}

} // namespace vorna
