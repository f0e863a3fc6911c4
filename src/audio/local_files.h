#pragma once
// Songs that live in files on this computer: a song of the music folder ("local:" and its path) or a
// song downloaded for offline play, turned into a "file://" stream for the song loader; and the
// replay-cache path a resolved stream is copied to.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "library/track.h"
#include "net/resolved_stream.h"

namespace vorna {

// The text after the last "." of a file name, unless that dot is the name's first character; none
// for ".." and names without such a dot, and for an extension that is not valid UTF-8.
std::optional<std::string> file_extension(const std::filesystem::path& path);

// A "local:" song: its file as a stream, or "This file was moved or deleted." / "Vorna can't play
// this kind of file.". Any other song: its downloaded file as a stream, or none when it has no such
// file (then the resolver looks online). Links are followed to a regular file.
std::optional<Result<ResolvedStream>> local_file_stream(const std::string& id,
                                                        const std::optional<std::filesystem::path>& download);

// The stream with its replay-cache copy path set, when the cache is on and it has none yet.
ResolvedStream downloaded_song_path(ResolvedStream stream, const Track& song);

} // namespace vorna
