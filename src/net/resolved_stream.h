#pragma once
// One playable stream as the stream resolvers hand it to the song loader.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorna {

// The container and codec family of the audio (stored as one byte).
enum class AudioKind : uint8_t { Mp3 = 0, Mp4 = 1, Flac = 2, Wav = 3, Ogg = 4 };

struct ResolvedStream {
    std::optional<uint64_t> size; // bytes of the audio file, when the source tells
    std::string url;              // an audio link or a "file://" link
    std::vector<std::pair<std::string, std::string>> headers; // sent with every request for url
    std::optional<std::string> note;                          // a remark for the user
    std::optional<std::filesystem::path> cache_copy;          // where the replay copy goes
    std::optional<double> duration;                           // seconds, finite and > 0
    AudioKind kind = AudioKind::Mp4;
};

} // namespace vorna
