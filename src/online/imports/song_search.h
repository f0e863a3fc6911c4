#pragma once
// The accounts server's song search, asked for an imported song the catalogue did not match: its
// reply read strictly, and the choice of the hit that is the same song.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vorna {

inline constexpr size_t song_search_body_limit = 10485760;

struct AccountSong {
    std::string id;
    std::string title;
    std::string version;
    std::string isrc;
    uint32_t duration = 0;
    bool explicit_ = false;
    double popularity = 0;
    std::vector<std::string> artists;
    std::string album;
    bool operator==(const AccountSong&) const = default;
};

// {"tracks":[…]}; a hit may be an array in field order; any wrong type fails the whole reply.
Result<std::vector<AccountSong>> parse_song_search_reply(std::string_view body);

// "{base}/tidal/search?q={artist} {title cut at its featuring marker}", encoded.
std::string song_search_url(std::string_view base, std::string_view artist, std::string_view title);

// The best eligible hit: same title, no extra version, a wanted artist among its artists; then
// closeness of length in 4 s buckets (when the length is 60 s or more), the explicit preference,
// the higher popularity.
std::optional<AccountSong> choose_account_song(const std::vector<AccountSong>& songs, std::string_view artist,
                                               std::string_view title, uint32_t duration, bool explicit_pref);

// Asks the server and chooses; none on any failure, and no request while the accounts base is empty.
std::optional<AccountSong> search_accounts_song(const std::string& artist, const std::string& title,
                                                uint32_t duration);

} // namespace vorna
