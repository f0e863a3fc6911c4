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

// ---- The picker's rules, as its view and its owners apply them ----

struct PickerGenre {
    uint32_t id;
    const char* label; // the catalogue's own name, shown untranslated
};
inline constexpr PickerGenre picker_genres[] = {
    {116, "Rap/Hip Hop"}, {132, "Pop"},   {165, "R&B"},         {152, "Rock"},  {85, "Alternative"}, {113, "Dance"},
    {106, "Electro"},     {197, "Latin Music"}, {464, "Metal"}, {84, "Country"}, {169, "Soul & Funk"}, {122, "Reggaeton"},
};

// The artist grid for an available width: at least two columns of about 130 points; the width and
// the cards never below 1, however narrow the window.
struct PickerGrid {
    size_t columns = 2;
    float card_width = 1.0f;
};
PickerGrid pick_artists_grid(float available_width);

// A chip click: the genre leaves the chosen ones when there, else joins them; the typed text and a
// waiting search are dropped and the search starts at once.
void pick_artists_toggle_genre(PickArtists& state, uint32_t genre, const gui::RepaintHandle& repaint,
                               const PickArtistsCalls& calls = default_pick_artists_calls());
bool pick_artists_is_picked(const PickArtists& state, const std::string& artist_id);
// A card click: unpicks every artist of that id when picked, else picks a copy.
void pick_artists_toggle_pick(PickArtists& state, const ArtistInfo& artist);
// Continue needs three picks; each Enter of the frame counts, except in the search field.
bool pick_artists_can_continue(size_t picks);
bool pick_artists_enter_continues(size_t enter_presses, size_t picks, bool search_field_focused);
// On Continue: every pick not yet followed goes to the front of the followed artists, the picks
// keeping their order.
void follow_picked_artists(std::vector<ArtistInfo>& followed, const std::vector<ArtistInfo>& picks);
// The dialog opens by itself for a library without followed artists and with fewer than five
// played artists, once; a library that has either counts as picked at once.
enum class PickerStart { Nothing, MarkPicked, Open };
PickerStart pick_artists_start_rule(bool artists_picked, size_t followed, size_t played_artists);

// The search body: by name, else the first four genres merged by turns, else the chart artists.
void pick_artists_job(std::string text, std::vector<uint32_t> genres, uint64_t generation,
                      Sender<PickArtistsMessage> sender, const gui::RepaintHandle& repaint,
                      const PickArtistsCalls& calls);

} // namespace vorna
