#pragma once
// The lyrics fallback: a song's page on AZLyrics, found by address, checked by the names it states
// and read by plain substring searches. Every scan here is near-linear, also on hostile pages.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "library/track.h"
#include "online/lyrics/lyrics.h"

namespace vorna {

inline constexpr const char* azlyrics_base = "https://www.azlyrics.com/lyrics";
inline constexpr const char* genius_base = "https://genius.com"; // search: "/search?q="

struct AzNotFound {};
struct AzFailed {
    std::string text;
};
using AzOutcome = std::variant<Lyrics, AzNotFound, AzFailed>;

AzOutcome azlyrics_lookup(const Track& song);

std::vector<std::string> azlyrics_title_candidates(std::string_view title);
std::string azlyrics_key(std::string_view text);
std::string azlyrics_artist_key(std::string_view text);
double jaro_winkler(std::string_view a, std::string_view b);
bool azlyrics_names_match(std::string_view page_artist, std::string_view page_title, std::string_view song_artist,
                          std::string_view candidate_title);
std::optional<std::pair<std::string, std::string>> page_song_names(std::string_view page);
std::optional<std::string> bold_text(std::string_view page, size_t bold_at);
std::string decode_html_entities(std::string_view text);
std::optional<std::string> azlyrics_lyrics_text(std::string_view page);
// The "page says" form: None, or Some(("artist", "title")) with " and \ escaped.
std::string page_names_text(const std::optional<std::pair<std::string, std::string>>& names);

} // namespace vorna
