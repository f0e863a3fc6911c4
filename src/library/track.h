#pragma once
// The song record and its artist, album and legacy-artwork references, with their stored forms.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/boxed.h"
#include "base/shared_str.h"

namespace vorna {

class NotationReader;
class NotationWriter;

// Texts are shared: a library read gives equal texts one node, so an album's songs hold its texts once.
struct ArtistRef {
    SharedStr id;
    SharedStr name;
    std::optional<SharedStr> picture;
    bool operator==(const ArtistRef&) const = default;
};

struct AlbumRef {
    SharedStr id; // catalogue number as decimal text, or "local-album:" and a key
    SharedStr title;
    bool operator==(const AlbumRef&) const = default;
};

// Pictures of songs stored by older versions; read, never written.
struct LegacyArtwork {
    std::optional<SharedStr> small; // key 150x150
    std::optional<SharedStr> large; // key 480x480
    bool operator==(const LegacyArtwork&) const = default;
};

// Libraries hold tens of thousands of these: the texts are shared, the rare legacy artwork is boxed
// and the small fields share one word.
struct Track {
    SharedStr id;
    SharedStr title;
    uint32_t duration = 0;
    bool explicit_ = false; // stored as "explicit"
    ArtistRef artist;
    std::optional<AlbumRef> album;
    std::optional<SharedStr> cover_small;
    std::optional<SharedStr> cover_big;
    std::optional<SharedStr> preview;
    Boxed<LegacyArtwork> artwork;
    std::vector<ArtistRef> featured;
    uint64_t rank = 0;

    // cover_small, else the legacy 150x150 link, else the legacy 480x480 link.
    std::optional<SharedStr> small_cover() const;
    // cover_big, else small_cover().
    std::optional<SharedStr> big_cover() const;
    // The artist's name and every featured artist's name, joined by ", ".
    std::string artist_names() const;

    bool operator==(const Track&) const = default;
};

// Songs met again (the same record in another list) become copies of the first met, so they share
// its texts. The songs passed must stay in place while the sharer lives.
class SongSharer {
public:
    explicit SongSharer(size_t songs) { first_.reserve(songs); }
    void share(Track& t);

private:
    std::unordered_map<std::string_view, const Track*> first_;
};

// Writers append one record; readers read one at the reader's position (false: see the reader).
void write_artist_ref(NotationWriter& w, const ArtistRef& a);
void write_artist_field(NotationWriter& w, const ArtistRef& a);              // artist:(...)
void write_album_field(NotationWriter& w, const std::optional<AlbumRef>& a); // album:None|Some((...))
void write_featured_field(NotationWriter& w, const std::vector<ArtistRef>& f);
void write_track(NotationWriter& w, const Track& t);
void write_last_track(NotationWriter& w, const std::optional<Track>& t); // last_track:None|Some((...))

bool read_artist_ref(NotationReader& r, ArtistRef& out);
bool read_album_ref(NotationReader& r, AlbumRef& out);
bool read_legacy_artwork(NotationReader& r, LegacyArtwork& out);
bool read_track(NotationReader& r, Track& out);
bool read_track_list(NotationReader& r, std::vector<Track>& out);

} // namespace vorna
