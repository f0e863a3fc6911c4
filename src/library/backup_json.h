#pragma once
// The JSON document of the whole library (backups and the export): the compact writer and the
// strict reader of it and of every record nested in it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/result.h"
#include "library/records.h"
#include "library/saved.h"
#include "library/track.h"

namespace vorna {

// A compact JSON text being built: no blanks, members in the order written.
class JsonText {
public:
    JsonText() { out_.reserve(128); }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);
    void str(std::string_view s);
    void opt_str(const std::optional<std::string>& s);
    // A path as text; false (and nothing written) when its name is not valid UTF-8.
    bool opt_path(const std::optional<std::filesystem::path>& p);
    void integer(uint64_t v);
    void boolean(bool v);
    void null();
    // Shortest text that reads back to the same value, with a fraction or exponent; null when not finite.
    void number32(float v);
    void number64(double v);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void sep() {
        if (comma_)
            out_ += ',';
        comma_ = true;
    }
    std::string out_;
    bool comma_ = false;
};

// The shortest decimal forms that the document uses ("0.8", "1.0", "1e-7", "16777216.0").
std::string number32_text(float v);
std::string number64_text(double v);

inline constexpr std::string_view invalid_path_text = "path contains invalid UTF-8 characters";

void write_artist_ref_json(JsonText& out, const ArtistRef& a);
void write_track_json(JsonText& out, const Track& t);
void write_visits_json(JsonText& out, const std::vector<Visit>& visits);

// The document for a library: the downloads, album genres, views, featured-checked set and saved
// queue are written empty. Fails only on a path that is not valid UTF-8.
Result<std::string> library_json(const Saved& saved);

// Writes the document to a sibling ".part" file, forces it to disk and renames it over the
// destination. Errors read "Couldn't save the backup ({})".
Result<void> write_library_json(const Saved& saved, const std::filesystem::path& destination);

// Record readers. Each takes an object (members by name) or an array (members by position).
bool artist_ref_from_json(json::Reader& r, ArtistRef& out);
bool album_ref_from_json(json::Reader& r, std::optional<AlbumRef>& out);           // null: none
bool legacy_artwork_from_json(json::Reader& r, std::optional<LegacyArtwork>& out); // null: none
bool track_from_json(json::Reader& r, Track& out);
bool tracks_from_json(json::Reader& r, std::vector<Track>& out);
bool local_playlists_from_json(json::Reader& r, std::vector<LocalPlaylist>& out);
bool place_from_json(json::Reader& r, Place& out);
bool visits_from_json(json::Reader& r, std::vector<Visit>& out);
bool album_infos_from_json(json::Reader& r, std::vector<AlbumInfo>& out);
bool artist_infos_from_json(json::Reader& r, std::vector<ArtistInfo>& out);
bool playlist_infos_from_json(json::Reader& r, std::vector<PlaylistInfo>& out);
bool profile_from_json(json::Reader& r, Profile& out);
bool repeat_from_json(json::Reader& r, Repeat& out);
// The top-level object. The document must name `liked`, `playlists` and `profile`.
bool saved_from_json(json::Reader& r, Saved& out);

inline constexpr std::string_view not_a_backup_text = "That file isn't a Vorna backup.";

// A whole document; the error is the reader's description with its line and column.
Result<Saved> read_backup_text(std::string_view text);

// The largest backup file read: a 200,000-song library whose songs carry every field at full length
// stays well below it.
inline constexpr uint64_t max_backup_bytes = 1ull << 30;

// Reads a backup or an exported library (a regular file of at most max_backup_bytes). Errors: "Couldn't open the file ({})" or "That file isn't
// a Vorna backup."; `why`, when given, receives the reader's own description of the problem.
Result<Saved> read_backup_file(const std::filesystem::path& path, std::string* why = nullptr);

} // namespace vorna
