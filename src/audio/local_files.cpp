// Local and downloaded song files as streams for the song loader.
#include "audio/local_files.h"

#include <sys/stat.h>

#include "base/tr.h"
#include "base/unicode.h"
#include "library/music_scan.h"
#include "net/replay_cache.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

// stat, not lstat: a link to a song is played from its target, so a linked song of the music
// folder or a linked download is not taken for a missing file.
bool is_regular_target(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

ResolvedStream file_stream(const std::string& path, AudioKind kind) {
    ResolvedStream stream;
    stream.url = "file://" + path;
    stream.kind = kind;
    return stream;
}

} // namespace

std::optional<std::string> file_extension(const fs::path& path) {
    const std::string name = path.filename().native();
    const size_t dot = name.rfind('.');
    if (name == ".." || dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext))
        return std::nullopt;
    return ext;
}

std::optional<Result<ResolvedStream>> local_file_stream(const std::string& id,
                                                        const std::optional<fs::path>& download) {
    constexpr std::string_view local = "local:";
    if (id.starts_with(local)) {
        const std::string path = id.substr(local.size());
        if (!is_regular_target(path))
            return Result<ResolvedStream>(fail(std::string(tr("This file was moved or deleted."))));
        const auto ext = file_extension(path);
        const auto kind = ext ? audio_kind_for_extension(*ext) : std::nullopt;
        if (!kind)
            return Result<ResolvedStream>(fail(std::string(tr("Vorna can't play this kind of file."))));
        return Result<ResolvedStream>(file_stream(path, *kind));
    }
    if (!download || !is_regular_target(*download))
        return std::nullopt;
    const auto ext = file_extension(*download);
    const auto kind = audio_kind_for_extension(ext ? *ext : "m4a");
    return Result<ResolvedStream>(file_stream(download->native(), kind.value_or(AudioKind::Mp4)));
}

ResolvedStream downloaded_song_path(ResolvedStream stream, const Track& song) {
    if (audio_cache_limit() > 0 && !stream.cache_copy)
        stream.cache_copy = audio_cache_file(audio_cache_dir(), song.id, stream.kind == AudioKind::Mp3 ? "mp3" : "m4a");
    return stream;
}

} // namespace vorna
