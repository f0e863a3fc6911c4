#pragma once
// The records in which the public Deezer API's replies are received, and their strict readers.
//
// Every record is plain data: what the service sent, with defaults for what it left out. Readers
// follow one set of rules: keys matched exactly, none required, unknown keys skipped, a key twice in
// one object fails, null only where a field is optional, integers apart from fractions, a record
// also read from an array of its values in field order, and the first bad value fails the reply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/result.h"

namespace vorna {

struct DzTrack;

struct DzArtist {
    uint64_t id = 0;
    std::string name;
    std::optional<std::string> picture_medium;
    std::optional<std::string> picture_big;
    std::optional<std::string> picture_xl;
    uint64_t nb_fan = 0;
    uint64_t nb_album = 0;
    bool operator==(const DzArtist&) const = default;
};

// A list page: the elements under "data"; counts and next-page links are not read.
template <class T> struct List {
    std::vector<T> data;
    // How many elements "data" held, those let go for carrying nothing included: the next page
    // starts that far on. Not compared, as it tells how the reply read, not what was kept.
    size_t received = 0;
    bool operator==(const List& o) const { return data == o.data; }
};

struct DzAlbum {
    uint64_t id = 0;
    std::string title;
    std::optional<std::string> cover_small;
    std::optional<std::string> cover_medium;
    std::optional<std::string> cover_big;
    std::optional<std::string> cover_xl;
    std::optional<std::string> release_date;
    std::optional<std::string> record_type;
    uint64_t nb_tracks = 0;
    std::optional<std::string> label;
    std::optional<DzArtist> artist;
    uint64_t fans = 0;
    int64_t genre_id = 0;
    std::vector<DzArtist> contributors;
    List<DzTrack> tracks;
    bool operator==(const DzAlbum&) const;
};

struct DzTrack {
    uint64_t id = 0;
    std::string title;
    uint32_t duration = 0;
    bool explicit_lyrics = false;
    std::optional<std::string> preview;
    DzArtist artist;
    std::optional<DzAlbum> album;
    uint64_t rank = 0;
    std::vector<DzArtist> contributors;
    bool operator==(const DzTrack&) const = default;
};

struct DzUser {
    std::string name;
    bool operator==(const DzUser&) const = default;
};

struct DzPlaylist {
    uint64_t id = 0;
    std::string title;
    uint64_t nb_tracks = 0;
    std::optional<std::string> picture_medium;
    std::optional<std::string> picture_big;
    std::optional<DzUser> user;
    std::optional<DzUser> creator;
    std::optional<List<DzTrack>> tracks;
    bool operator==(const DzPlaylist&) const = default;
};

struct DzGenre {
    std::string name;
    bool operator==(const DzGenre&) const = default;
};

struct DzGenres {
    std::vector<DzGenre> data;
    bool operator==(const DzGenres&) const = default;
};

// "/album/{}" read for its label and genre names only.
struct DzAlbumLabel {
    std::optional<std::string> label;
    DzGenres genres;
    bool operator==(const DzAlbumLabel&) const = default;
};

struct DzContributor {
    std::string name;
    std::string role;
    bool operator==(const DzContributor&) const = default;
};

// "/track/{}" read for the song's credits.
struct DzTrackCredits {
    std::vector<DzContributor> contributors;
    std::optional<std::string> isrc;
    std::optional<float> bpm;
    std::optional<std::string> release_date;
    std::optional<DzAlbum> album;
    bool operator==(const DzTrackCredits&) const = default;
};

// "/chart/0": the overall chart.
struct DzChart {
    List<DzTrack> tracks;
    List<DzAlbum> albums;
    List<DzArtist> artists;
    List<DzPlaylist> playlists;
    bool operator==(const DzChart&) const = default;
};

// "/album/{}" read whole: the album from the top-level keys, the songs the reply carries apart.
// It has no array form, and the album's keys are read only once the rest has read cleanly.
struct DzAlbumFull {
    DzAlbum album; // its own `tracks` stays empty
    std::optional<List<DzTrack>> tracks;
    bool operator==(const DzAlbumFull&) const = default;
};

// Deezer's in-body error object.
struct DzErrorBody {
    int64_t code = 0;
    std::string message;
    bool operator==(const DzErrorBody&) const = default;
};
struct DzError {
    DzErrorBody error;
    bool operator==(const DzError&) const = default;
    // The whole body under the strict rules (positional forms included); a failure is never shown.
    static Result<DzError> deserialize(std::string_view body);
};

// Readers of one value at the reader's position (false: the reader holds the error).
bool read_dz(json::Reader& r, DzArtist& out);
bool read_dz(json::Reader& r, DzAlbum& out);
bool read_dz(json::Reader& r, DzTrack& out);
bool read_dz(json::Reader& r, DzUser& out);
bool read_dz(json::Reader& r, DzPlaylist& out);
bool read_dz(json::Reader& r, DzGenre& out);
bool read_dz(json::Reader& r, DzGenres& out);
bool read_dz(json::Reader& r, DzAlbumLabel& out);
bool read_dz(json::Reader& r, DzContributor& out);
bool read_dz(json::Reader& r, DzTrackCredits& out);
bool read_dz(json::Reader& r, DzChart& out);

bool read_dz(json::Reader& r, List<DzTrack>& out);
bool read_dz(json::Reader& r, List<DzAlbum>& out);
bool read_dz(json::Reader& r, List<DzArtist>& out);
bool read_dz(json::Reader& r, List<DzPlaylist>& out);

// The most records one reply may hold: a page of empty elements costs far more memory than its text.
inline constexpr size_t dz_max_records = 200000;

// How one reply body read: the record, Deezer's error object (code and message), or a text for the
// first problem the reader met ("{message} at line {l} column {c}").
template <class T> struct DzReading {
    std::optional<T> record;
    std::optional<DzErrorBody> error;
    std::string problem;
};

// Reads a whole body: first as Deezer's error object (a top-level object with an "error" member is
// always one, its code read as a number or digits, its message when a string), else as T with only
// white space after it. A good body is read once; one with more objects and arrays than
// dz_max_records is first read through keeping nothing, so that too many records cost no memory.
template <class T> DzReading<T> read_deezer_body(std::string_view body);

} // namespace vorna
