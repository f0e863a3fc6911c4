#pragma once
// The SoundCloud source: a playlist or album page carries its data as a JSON array in a script
// ("window.__sc_hydration = …;</script>"); its "playlist" item gives the title and the tracks, and
// tracks the page lists without details are looked up through oEmbed.
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "online/imports/import.h"

namespace vorna {

inline constexpr std::string_view soundcloud_web_base = "https://soundcloud.com";
inline constexpr std::string_view soundcloud_api_base = "https://api.soundcloud.com";
inline constexpr std::string_view soundcloud_changed_text = "SoundCloud's page has changed; Vorna couldn't read it.";
inline constexpr std::string_view soundcloud_not_playlist_text =
    "That isn't a SoundCloud playlist or album link (it should contain /sets/).";

// Split at the first " - ": (before, after) trimmed; else (fallback unchanged, whole text trimmed).
std::pair<std::string, std::string> split_artist_title(std::string_view text, std::string_view fallback_artist);

// The page address: the trimmed link before its first "?" or "#", https on a SoundCloud host only.
std::optional<std::string> soundcloud_page_address(std::string_view link);

struct ScTrackRead {
    uint64_t id = 0;
    bool stub = false; // no title: look it up
    ImportedSong song; // filled unless stub
};

// The playlist item of a page: its title and each track read or marked as a stub; the two error
// texts above on failure.
Result<std::pair<std::string, std::vector<ScTrackRead>>> read_soundcloud_page(std::string_view page);

// One oEmbed reply for a stub; none when it cannot be read.
std::optional<ImportedSong> read_soundcloud_oembed(std::string_view body);

// "{web}/oembed?format=json&url=" + the encoded "{api}/tracks/{id}".
std::string soundcloud_oembed_url(uint64_t id);

Result<std::pair<std::string, std::vector<ImportedSong>>> import_soundcloud(std::string_view link,
                                                                             ImportProgress& progress,
                                                                             const std::atomic<bool>& cancel,
                                                                             const ImportEnv& env = {});

} // namespace vorna
