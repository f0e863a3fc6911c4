#pragma once
// The small changes the program makes to the library in memory (likes, follows, visits, play
// history) and a few facts read out of it. None of them saves: the next save writes the change.
// They run on the UI thread; the App calls them and shows the toast text they give back. A change of
// the liked songs must also drop the App's shared snapshot of them.
#include "base/clock.h"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/idset.h"
#include "library/saved.h"

namespace vorna {

// The ids of the liked songs, for the App's look-up set.
IdSet liked_id_set(const std::vector<Track>& liked);

// Likes or unlikes a song; unliking removes every copy with its id. Returns the toast text
// ("Saved to Liked Songs" / "Removed from Liked Songs", untranslated as the toast shows them).
std::string toggle_like(Saved& saved, IdSet& liked_ids, const Track& track, uint64_t now);
// The same for catalogue albums and playlists (by id, first match), and follows of artists, whose
// toast begins with the translated word "Following" / "Unfollowed".
std::string toggle_like_album(Saved& saved, const AlbumInfo& album);
std::string toggle_like_playlist(Saved& saved, const PlaylistInfo& playlist);
std::string toggle_follow(Saved& saved, const ArtistInfo& artist);

// Front insert with merge and cut: an entry of the same place is taken out and its count carried
// over (+1), and its image when the new one has none; the list is cut to `limit`.
void push_recent_limited(std::vector<Visit>& list, Visit visit, size_t limit);
// An opened page, unless it is already the newest visit. Kept: 20.
void record_visit(std::vector<Visit>& visits, Place place, std::string_view title, std::string_view subtitle,
                  const std::optional<std::string>& image, bool round, uint64_t now);
// A started song's catalogue artist (60 kept) and album (30 kept).
void record_played(Saved& saved, const Track& track, uint64_t now);

// The cover link of playlist `index`: its own picture file, else the first song's small cover.
std::optional<std::string> playlist_cover(const std::vector<LocalPlaylist>& playlists, size_t index);
std::vector<std::string> playlist_names(const std::vector<LocalPlaylist>& playlists);

// 0 no match; 1 every query word is a word of the title and artists; 2 that and the query holds the
// title (cut at its featuring marker).
uint8_t track_matches_query(const std::vector<std::string>& words, std::string_view query,
                            const Track& track);

} // namespace vorna
