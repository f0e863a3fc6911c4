// The accounts server's song search.
#include "online/imports/song_search.h"

#include <bit>
#include <cstring>

#include "base/json_reader.h"
#include "base/perf.h"
#include "base/text.h"
#include "net/account.h"
#include "net/net.h"
#include "online/search/search.h"

namespace vorna {
using json::Field;
using json::Reader;
using json::Record;

namespace {

// Turns an artist, a title and a length into one song from the server's reply. The search address
// is built, the reply is parsed through two nested field tables, one for the track list and one
// for a song, and the parsed list is then walked once. Filters on title, version and artist run
// before the ranking, so a hit with the wrong title cannot win by its length or popularity. A
// failed request, read or parse ends in no song, and the caller is not told which of them failed.
struct SongReply {
    std::vector<AccountSong> tracks;
};

template <auto M> bool text_field(Reader& r, AccountSong& s) { return r.read(s.*M); }

constexpr Field<AccountSong> song_fields[] = {
    {"id", &text_field<&AccountSong::id>},
    {"title", &text_field<&AccountSong::title>},
    {"version", &text_field<&AccountSong::version>},
    {"isrc", &text_field<&AccountSong::isrc>},
    {"duration", [](Reader& r, AccountSong& s) { return r.read(s.duration); }},
    {"explicit", [](Reader& r, AccountSong& s) { return r.read(s.explicit_); }},
    {"popularity", [](Reader& r, AccountSong& s) { return r.read(s.popularity); }},
    {"artists",
     [](Reader& r, AccountSong& s) {
         return json::read_list(r, s.artists, [](Reader& rr, std::string& v) { return rr.read(v); });
     }},
    {"album", &text_field<&AccountSong::album>},
};
constexpr Record<AccountSong> song_record{"struct Song", song_fields};

constexpr Field<SongReply> reply_fields[] = {
    {"tracks",
     [](Reader& r, SongReply& rep) {
         return json::read_list(r, rep.tracks,
                                [](Reader& rr, AccountSong& s) { return json::read_record(rr, song_record, s); });
     }},
};
constexpr Record<SongReply> reply_record{"struct Reply", reply_fields};

// IEEE total order as a signed integer key.
int64_t total_order_key(double d) {
    // Negative doubles grow in bits as they fall in value, so their lower 63 bits are flipped:
    // -2.0 then sorts below -1.0, and -0.0 gets key -1, just below 0 for +0.0. The integer
    // comparison gives a fixed answer for NaN too.
    int64_t bits = std::bit_cast<int64_t>(d);
    return bits < 0 ? bits ^ INT64_MAX : bits;
}

// The smaller length is taken from the larger because the unsigned difference would wrap. For a
// wanted 200 s, 203 s falls in bucket 0 and 204 s in bucket 1.
uint64_t bucket(uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) / 4; }

// Whether `later` beats `best` for the wanted length and preference.
bool better(const AccountSong& later, const AccountSong& best, uint32_t duration, bool explicit_pref) {
    if (duration >= 60) {
        const uint64_t bl = bucket(later.duration, duration);
        const uint64_t bb = bucket(best.duration, duration);
        if (bl != bb)
            return bl < bb;
    }
    const bool later_fits = later.explicit_ == explicit_pref;
    const bool best_fits = best.explicit_ == explicit_pref;
    if (later_fits != best_fits)
        return later_fits;
    // Strictly greater, so on a full tie the hit that came earlier in the reply stays.
    return total_order_key(later.popularity) > total_order_key(best.popularity);
}

} // namespace

Result<std::vector<AccountSong>> parse_song_search_reply(std::string_view body) {
    SongReply reply;
    auto read = json::read_text(body, [&](Reader& r) { return json::read_record(r, reply_record, reply); });
    if (!read)
        return fail(std::move(read.error()));
    return std::move(reply.tracks);
}

std::string song_search_url(std::string_view base, std::string_view artist, std::string_view title) {
    std::string query(artist);
    query += ' ';
    query += cut_at_feat_marker(title);
    return std::string(base) + "/tidal/search?q=" + url_encode(query);
}

std::optional<AccountSong> choose_account_song(const std::vector<AccountSong>& songs, std::string_view artist,
                                               std::string_view title, uint32_t duration, bool explicit_pref) {
    auto [main, featured] = split_artist_credit(artist);
    // Names whose match key is empty are left out, so this list can end up empty even when the
    // credit was not.
    std::vector<std::string> wanted;
    for (std::string_view name : {std::string_view(main)}) {
        if (std::string k = match_key(name); !k.empty())
            wanted.push_back(std::move(k));
    }
    for (const std::string& name : featured)
        if (std::string k = match_key(name); !k.empty())
            wanted.push_back(std::move(k));

    const AccountSong* best = nullptr;
    for (const AccountSong& s : songs) {
        if (!titles_equivalent(title, s.title))
            continue;
        // The version is a field of its own in the reply; it is joined to the title so that a live
        // or remix note found only there is judged as well.
        if (has_version_mismatch(title, s.title + " (" + s.version + ")"))
            continue;
        // One shared artist is enough. With no usable key the test is skipped, and title and
        // version alone decide.
        if (!wanted.empty()) {
            bool named = false;
            for (const std::string& a : s.artists)
                if (artist_names_match(wanted, a)) {
                    named = true;
                    break;
                }
            if (!named)
                continue;
        }
        // `best` points into `songs`, which stays unchanged during the loop; the winner is copied
        // out at the end.
        if (!best || better(s, *best, duration, explicit_pref))
            best = &s;
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<AccountSong> search_accounts_song(const std::string& artist, const std::string& title,
                                                uint32_t duration) {
    const std::string base = accounts_base_url();
    if (base.empty())
        return std::nullopt;
    Request req;
    req.url = song_search_url(base, artist, title);
    auto resp = api_agent().send(req);
    if (!resp)
        return std::nullopt;
    auto body = resp->read_all(song_search_body_limit);
    if (!body)
        return std::nullopt;
    auto songs = parse_song_search_reply(*body);
    if (!songs)
        return std::nullopt;
    return choose_account_song(*songs, artist, title, duration, explicit_allowed.load());
}

} // namespace vorna
