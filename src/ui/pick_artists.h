#pragma once
// The artist picker's state and its searches: a name search, up to four genres browsed, or the
// chart artists; typing waits 0.45 s of rest, and only the newest search's answer is used. The
// owner (the first-run setup or the Pick artists dialog) keeps the state on the UI thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "gui/repaint.h"
#include "library/records.h"

namespace vorna {

namespace gui {
class Ctx;
}

// One search's answer, sent once over that search's own channel.
struct PickArtistsMessage {
    uint64_t generation = 0;
    Result<std::vector<ArtistInfo>> result;
};

struct PickArtists {
    std::optional<double> change_time; // input-clock time of the last edit while a search waits
    std::optional<Receiver<PickArtistsMessage>> receiver; // of the newest search
    std::vector<uint32_t> chosen_genres;                  // in the order chosen
    std::string query;
    std::vector<ArtistInfo> found_artists;
    std::vector<ArtistInfo> picked_artists; // in pick order
    std::optional<std::string> error_text;
    uint64_t generation = 0;
    bool loading = false;
};

inline constexpr double pick_artists_debounce = 0.45;
inline constexpr double pick_artists_recheck = 0.15;
inline constexpr const char* pick_artists_failed_text = "Couldn't load artists. Check your connection.";

// The outside calls of a search, the Deezer client by default; tests give fakes.
struct PickArtistsCalls {
    // "/search/artist" with q and limit 24, names made unique.
    std::function<Result<std::vector<ArtistInfo>>(const std::string& text)> search;
    // A genre's artists (0: the chart's) with a limit.
    std::function<Result<std::vector<ArtistInfo>>(uint32_t genre, uint32_t limit)> genre_artists;
    // Runs a search's body on a thread of its own; false when no thread could be had.
    std::function<bool(std::function<void()> body)> start;
};
const PickArtistsCalls& default_pick_artists_calls();

// Starts the search for the trimmed query (else the chosen genres, else the chart): a new
// generation and channel; the found artists stay until the answer comes.
void pick_artists_start_search(PickArtists& state, const gui::RepaintHandle& repaint,
                               const PickArtistsCalls& calls = default_pick_artists_calls());
void pick_artists_start_search(PickArtists& state, gui::Ctx& ctx);

// Once per frame before the view: takes the newest answer, and starts a search once the typed text
// has rested for 0.45 s (asking for a frame every 150 ms until then).
void pick_artists_poll(PickArtists& state, double now, const gui::RepaintHandle& repaint,
                       const PickArtistsCalls& calls = default_pick_artists_calls());
void pick_artists_poll(PickArtists& state, gui::Ctx& ctx);

// The search body: by name, else the first four genres merged by turns, else the chart artists.
void pick_artists_job(std::string text, std::vector<uint32_t> genres, uint64_t generation,
                      Sender<PickArtistsMessage> sender, const gui::RepaintHandle& repaint,
                      const PickArtistsCalls& calls);

} // namespace vorna
