#pragma once
// The music-folder scan: the folder walk that finds the audio files, and the job that makes a song
// of each (tags, length and cover read with TagLib) and sends the whole list back in one message.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "library/track.h"
#include "net/resolved_stream.h"

namespace vorna {

// The audio kind of a file extension, ASCII case ignored: mp3; m4a, mp4, aac, alac; flac; wav, wave;
// ogg, oga. None for anything else and for an empty text.
std::optional<AudioKind> audio_kind_for_extension(std::string_view extension);

// Folders below the top one that are still read: the top is depth 0, depth 7 is not entered.
inline constexpr unsigned music_walk_depth_limit = 7;

// Appends the audio files under `folder` (by extension), depth-first in the order the system lists
// them. Folders that cannot be listed are skipped; links are never entered, a link named like a song
// is listed.
void walk_music_folder(const std::filesystem::path& folder, unsigned depth, std::vector<std::filesystem::path>& found);

// "{:016x}.{png|jpg}": SipHash-1-3 (zero key) of the picture's length as 8 bytes little-endian, then
// its bytes.
std::string cover_file_name(std::string_view picture, bool png);

// Title, artist, album, length and cover of one file. Anything that is not a regular file (a FIFO, a
// device) is never opened and keeps what its name gives. The cover is written once under its
// content's name into `covers_dir`, through a unique ".part" sibling.
Track scan_music_file(const std::filesystem::path& path, const std::filesystem::path& covers_dir);

// The order of the local list: artist name, then album title (no album first), then title, each
// lower-cased and compared by bytes.
bool local_song_less(const Track& a, const Track& b);

struct MusicScanResult {
    std::vector<Track> songs;
    size_t skipped_names = 0; // paths left out because they are not valid UTF-8
};

// Walks `folder`, sorts the paths, makes a song of each and orders the list.
MusicScanResult scan_music_folder_now(const std::filesystem::path& folder, const std::filesystem::path& covers_dir);

// The job body: scans, records one problem line for names that are not valid UTF-8, sends exactly
// one list (an empty one when anything failed) and asks for a repaint.
void music_scan_job(Sender<std::vector<Track>> tx, std::filesystem::path folder, std::filesystem::path covers_dir,
                    std::function<void()> repaint);

// data_dir()/cache/covers; created only when a cover is written.
std::filesystem::path covers_dir();

} // namespace vorna
