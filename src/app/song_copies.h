#pragma once
// Every stored copy of a song, and the song changes the drain pass collects during a frame so one
// walk over those copies applies all of them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/pages/page_load.h"
#include "library/track.h"

namespace vorna {

class App;

// Visits every copy in this order: each own playlist's songs, the liked songs, the recently played,
// the queue, its unshuffled order, the song playing now, then the loaded page-data entries.
void walk_song_copies(App& app, const std::function<void(Track&)>& visit);

// The songs of a loaded page entry; a page shared with a frame being drawn is copied first.
void visit_page_songs(PageEntry& entry, const std::function<void(Track&)>& visit);

// The catalogue artist id an artist page opened by name was resolved to.
std::optional<std::string> resolved_artist_id(const PageData& data);

class SongChanges {
public:
    // Both covers become the link; none clears them.
    void set_covers(const std::string& id, std::optional<std::string> link);
    // The whole song is replaced by the matched one (a new id); later changes of the new id follow.
    void replace(const std::string& id, Track matched);
    void set_featured(const std::string& id, std::vector<ArtistRef> featured);
    // Both covers become the thumbnail, only for a copy without a small cover.
    void set_thumbnail(const std::string& id, std::string link);

    bool empty() const { return by_id_.empty(); }
    // Applies the changes of the copy's id, in the order they were made.
    void apply(Track& copy) const;
    // Walks the App's copies once, then forgets the changes.
    void flush(App& app);

private:
    enum class Kind { Covers, Replace, Featured, Thumbnail };
    struct Change {
        uint64_t seq = 0;
        Kind kind = Kind::Covers;
        std::optional<std::string> link;
        std::optional<Track> song;
        std::vector<ArtistRef> featured;
    };
    void add(const std::string& id, Change change);
    // A quick first test of a copy's id: most copies are no one's, and this rejects them without
    // hashing the whole id.
    static size_t quick_key(const std::string& id);
    std::vector<bool> maybe_ = std::vector<bool>(1 << 14);
    std::unordered_map<std::string, std::vector<Change>> by_id_;
    uint64_t next_seq_ = 0;
};

} // namespace vorna
