// Song matching against the catalogue (a title, artist credit and length from another service find
// their catalogue song) and the artist comparisons it rests on.
#include <algorithm>
#include <cmath>

#include "base/perf.h"
#include "base/text.h"
#include "base/unicode.h"
#include "online/deezer/deezer_convert.h"
#include "online/search/match_words.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

// Changes A to Z byte for byte and leaves the rest, so the result has the same length and a
// position found in it fits the original text. title_features and split_artist_credit rely on
// that.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// Both sides of an artist comparison go through this, so "The Lamps" and "Lamps" meet at "lamps".
std::string without_the(std::string key) {
    if (key.starts_with("the"))
        key.erase(0, 3);
    return key;
}

// Words that a hit's title may hold beyond the wanted title and artist without being refused by
// accept_track_hit. A word that is not listed, such as "live", has to stand in the wanted text.
constexpr std::string_view filler_words[] = {
    "ft",      "and",     "the",      "edit",     "mono",     "feat",      "with",
    "radio",   "album",   "clean",    "single",   "stereo",   "deluxe",    "version",
    "digital", "edition", "remaster", "explicit", "original", "featuring", "remastered"};
static_assert(std::size(filler_words) == 21);

// Written as match keys, with the spaces gone, since is_cover_version looks for them inside the
// key of a whole text.
constexpr std::string_view cover_words[] = {
    "madefamous",          "coverband",    "karaoke",   "tribute",      "inthestyleof",
    "originallyperformed", "coverversion", "singalong", "pianoplayers", "lullaby"};

// Lets a number such as the year in "Remastered 2011" pass the word check of accept_track_hit.
bool all_ascii_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Featured names written in a title: "Song (feat. A & B)" gives A and B.
std::vector<std::string> title_features(std::string_view title) {
    static constexpr std::string_view markers[] = {"(feat", "[feat", "(ft.", "(with ", " feat.", " ft. "};
    const std::string lower = ascii_lower(title);
    // find gives npos, the largest size_t, for a marker that is not there, so the minimum ends at
    // the earliest marker present.
    size_t at = std::string::npos;
    for (std::string_view m : markers)
        at = std::min(at, lower.find(m));
    if (at == std::string::npos)
        return {};
    std::string_view rest = title.substr(at);
    // For "Song (feat. A & B)" the bracket is stripped, the first dot or space ends the marker
    // word, the closing bracket ends the list, and the " A & B" in between is split and trimmed.
    while (!rest.empty() && (rest.front() == '[' || rest.front() == ' ' || rest.front() == '('))
        rest.remove_prefix(1);
    const size_t stop = rest.find_first_of(". ");
    if (stop == std::string_view::npos)
        return {};
    rest.remove_prefix(stop + 1);
    rest = rest.substr(0, rest.find_first_of("])"));
    std::vector<std::string> names;
    size_t start = 0;
    // The turn at i == rest.size() closes the last name, which has no separator after it.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != ',' && rest[i] != '&')
            continue;
        const std::string_view piece = trim_white_space(rest.substr(start, i - start));
        if (!piece.empty())
            names.emplace_back(piece);
        start = i + 1;
    }
    return names;
}

struct WantedKeys {
    std::vector<std::string> featured; // keys of every featured artist, credit then title
    std::vector<std::string> names;    // main artist, then the credit's featured artists
    std::string main;
};

// Empty keys may enter names, where artist_names_match skips them. They are kept out of featured,
// since an empty key would be found in every text and count as present.
WantedKeys wanted_keys(std::string_view artist, std::string_view title) {
    auto [main, credit_featured] = split_artist_credit(artist);
    WantedKeys k;
    k.main = match_key(main);
    k.names.push_back(k.main);
    for (const std::string& name : credit_featured)
        k.names.push_back(match_key(name));
    std::vector<std::string> all = credit_featured;
    for (std::string& name : title_features(title))
        all.push_back(std::move(name));
    for (const std::string& name : all)
        if (std::string key = match_key(name); !key.empty())
            k.featured.push_back(std::move(key));
    return k;
}

bool filler_word(std::string_view w) {
    return std::find(std::begin(filler_words), std::end(filler_words), w) != std::end(filler_words);
}

// The gate before the ranking: a hit that fails one check is out, however well it would rank. A
// main artist without a key skips the artist check, and a length of 0 on either side skips the
// length checks.
bool accept_track_hit(const WantedKeys& keys, const Track& hit, std::string_view artist,
                      std::string_view title, uint32_t duration) {
    if (!titles_equivalent(title, hit.title))
        return false;
    if (!keys.main.empty() && !artist_names_match(keys.names, hit.artist.name))
        return false;
    if (duration != 0 && hit.duration != 0) {
        // The lengths are unsigned, so the smaller is taken from the larger to keep the difference
        // from wrapping.
        const uint32_t diff = duration > hit.duration ? duration - hit.duration : hit.duration - duration;
        // The allowed difference is 8, or a twenty-fifth of the wanted length where that is more:
        // 8 for 180, 12 for 300.
        if (diff > std::max<uint32_t>(8, duration / 25))
            return false;
        // This decides only for very short songs, where 8 is a large share: wanted 15 and found 8
        // differ by 7, but 80 is less than 90, so the hit is refused. The 64-bit products cannot
        // overflow.
        if (uint64_t{hit.duration} * 10 < uint64_t{duration} * 6)
            return false;
    }
    const std::string w = normalize_for_match(std::string(title) + " " + std::string(artist));
    // The set holds views into w, so w has to outlive it.
    const MatchWords wanted(w);
    const std::string hit_words = normalize_for_match(hit.title);
    // Each word of the hit's title must be covered by the wanted title or artist, the filler words
    // or a number. With "Song" wanted, "Song (Remastered 2011)" passes and "Song (Live)" is
    // refused at its last word.
    for (std::string_view word : split_white_space(hit_words)) {
        if (wanted.contains(word) || filler_word(word) || all_ascii_digits(word))
            continue;
        return false;
    }
    if (has_version_mismatch(title, hit.title))
        return false;
    return !is_cover_version(hit.artist.name);
}

TrackHitKey track_hit_key(const WantedKeys& keys, const Track& hit, std::string_view title,
                          uint32_t duration) {
    TrackHitKey k;
    // The wanted guests are sought in one text, the hit's title key followed by the keys of its
    // featured artists, so a guest counts as present whether the catalogue writes the name in the
    // title or lists it apart.
    std::string artist_text = match_key(hit.title);
    for (const ArtistRef& f : hit.featured)
        append_match_key(artist_text, f.name);
    for (const std::string& f : keys.featured)
        if (artist_text.find(f) == std::string::npos)
            ++k.missing_featured;
    k.title_differs = title_feat_key(hit.title) != title_feat_key(title);
    // Differences of 0 to 2 share bucket 0 and 3 to 5 share bucket 1, so a small deviation does
    // not outweigh the fields compared later. An unknown length on either side also leaves 0.
    if (duration != 0 && hit.duration != 0)
        k.duration_bucket = (duration > hit.duration ? duration - hit.duration : hit.duration - duration) / 3;
    k.explicit_mismatch = hit.explicit_ != explicit_allowed.load(std::memory_order_relaxed);
    k.rank = hit.rank;
    return k;
}

// Whether the new key beats the kept one.
bool better(const TrackHitKey& a, const TrackHitKey& kept) {
    if (a.title_differs != kept.title_differs)
        return a.title_differs < kept.title_differs;
    if (a.duration_bucket != kept.duration_bucket)
        return a.duration_bucket < kept.duration_bucket;
    if (a.explicit_mismatch != kept.explicit_mismatch)
        return a.explicit_mismatch < kept.explicit_mismatch;
    if (a.missing_featured != kept.missing_featured)
        return a.missing_featured < kept.missing_featured;
    return a.rank > kept.rank;
}

// deezer_search_track puts the text between quotes, where a quote inside it would end the phrase
// early.
std::string without_quotes(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '"')
            out += c;
    return out;
}

} // namespace

std::pair<std::string, std::vector<std::string>> split_artist_credit(std::string_view credit) {
    static constexpr std::string_view separators[] = {",", " feat. ", " feat ", " ft. ", " featuring "};
    const std::string lower = ascii_lower(credit);
    std::vector<std::pair<size_t, size_t>> at;
    for (std::string_view sep : separators)
        for (size_t p = lower.find(sep); p != std::string::npos; p = lower.find(sep, p + 1))
            at.emplace_back(p, sep.size());
    // The separators were searched for one after another, so the finds must be sorted by position
    // before the credit can be cut from left to right.
    std::sort(at.begin(), at.end());
    std::vector<std::string> pieces;
    size_t cursor = 0;
    for (auto [pos, len] : at) {
        // Two separators can share a space, as in "A feat. ft. B". A find that starts inside the
        // one just used is passed over, which also keeps pos - cursor from wrapping below zero.
        if (pos < cursor)
            continue;
        // In "A, B feat. C" the finds are at 1 and 4: the first piece is "A" and the cursor goes
        // to 2, the second is "B" and the cursor goes to 11, where "C" is left for the line after
        // the loop.
        pieces.emplace_back(trim_white_space(credit.substr(cursor, pos - cursor)));
        cursor = pos + len;
    }
    pieces.emplace_back(trim_white_space(credit.substr(std::min(cursor, credit.size()))));
    // Empty pieces go before the main artist is picked, so ", B" gives "B" as the main artist and
    // no featured names.
    std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
    if (pieces.empty())
        return {};
    std::string main = std::move(pieces.front());
    pieces.erase(pieces.begin());
    return {std::move(main), std::move(pieces)};
}

std::string title_core(std::string_view title) {
    const std::string cut = cut_at_feat_marker(title);
    // The earliest marker counts: "Song - Live (2010)" has " - " at 4 and " (" at 11, which leaves
    // "Song".
    size_t at = std::string::npos;
    for (std::string_view m : {" (", " [", " - "})
        at = std::min(at, cut.find(m));
    return match_key(std::string_view(cut).substr(0, at));
}

// Equal cores are enough, so "Song (Live)" and "Song" are equivalent here; accept_track_hit tells
// versions apart afterwards. A first title without a key matches nothing, so two empty keys do not
// count as equal.
bool titles_equivalent(std::string_view a, std::string_view b) {
    const std::string ka = title_feat_key(a);
    if (ka.empty())
        return false;
    if (ka == title_feat_key(b))
        return true;
    return title_core(a) == title_core(b);
}

bool is_cover_version(std::string_view text) {
    const std::string key = match_key(text);
    for (std::string_view w : cover_words)
        if (key.find(w) != std::string::npos)
            return true;
    return false;
}

// Passes each hit through accept_track_hit and keeps the best key among those accepted. best_key
// means something only once best is set, which is why that is tested first.
std::optional<Track> pick_best_track_hit(std::vector<Track> hits, std::string_view artist,
                                         std::string_view title, uint32_t duration) {
    const WantedKeys keys = wanted_keys(artist, title);
    std::optional<size_t> best;
    TrackHitKey best_key;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (!accept_track_hit(keys, hits[i], artist, title, duration))
            continue;
        const TrackHitKey key = track_hit_key(keys, hits[i], title, duration);
        if (!best || better(key, best_key)) {
            best = i;
            best_key = key;
        }
    }
    if (!best)
        return std::nullopt;
    return std::move(hits[*best]);
}

// Asks with artist and title as quoted fields first and sends the plain query only if no hit of
// the first was accepted. A failed request ends the search with its error, without trying a
// further query.
Result<std::optional<Track>> deezer_search_track(std::string_view artist, std::string_view title,
                                                 uint32_t duration, const CatalogClient& client) {
    const std::string main = split_artist_credit(artist).first;
    const std::string cut = cut_at_feat_marker(title);
    const std::string queries[] = {
        "artist:\"" + without_quotes(main) + "\" track:\"" + without_quotes(cut) + "\"",
        main + " " + cut,
    };
    for (const std::string& q : queries) {
        auto songs = client.track_list("/search/track", {{"q", q}, {"limit", "25"}});
        if (!songs)
            return tl::unexpected(songs.error());
        if (auto hit = pick_best_track_hit(std::move(*songs), artist, title, duration)) {
            // A hit without a length takes the wanted one, so the caller gets a length if either
            // side knew it.
            if (hit->duration == 0)
                hit->duration = duration;
            return hit;
        }
    }
    return std::optional<Track>();
}

// Cuts the same credit in two independent passes and returns the pieces of both. "Ann and Bob"
// stays whole as "annandbob" in the first, so an act of that name still matches, and gives "ann"
// and "bob" in the second. Duplicates and empty keys can occur; artist_names_match never looks for
// an empty one.
std::vector<std::string> credit_part_keys(std::string_view credit) {
    std::vector<std::string> keys;
    size_t start = 0;
    for (size_t i = 0; i <= credit.size(); ++i) {
        if (i < credit.size() && credit[i] != '&' && credit[i] != ',' && credit[i] != '/')
            continue;
        keys.push_back(without_the(match_key(credit.substr(start, i - start))));
        start = i + 1;
    }
    constexpr std::string_view word = " and ";
    start = 0;
    for (;;) {
        // After the last " and " the position is npos, and that value as the length takes the rest
        // of the credit.
        const size_t at = credit.find(word, start);
        keys.push_back(
            without_the(match_key(credit.substr(start, at == std::string_view::npos ? at : at - start))));
        if (at == std::string_view::npos)
            break;
        start = at + word.size();
    }
    return keys;
}

bool artist_names_match(const std::vector<std::string>& name_keys, std::string_view credit) {
    const std::string whole = without_the(match_key(credit));
    const std::vector<std::string> parts = credit_part_keys(credit);
    for (const std::string& raw : name_keys) {
        if (raw.empty())
            continue;
        // The key is tested again after this step because a name that is just "The" becomes empty
        // and would match an empty part of the credit.
        const std::string key = without_the(raw);
        if (key.empty())
            continue;
        if (key == whole || std::find(parts.begin(), parts.end(), key) != parts.end())
            return true;
    }
    return false;
}

std::vector<ArtistInfo> order_artist_hits(std::string_view searched, std::vector<ArtistInfo> hits) {
    if (hits.empty())
        return hits;
    // The score is the grade's bonus plus log10 of the fans + 1, so ten times the fans add about
    // 1. Grade 3 with 999 fans gets 3 + 3 = 6, while grade 1 with 999999 fans gets 1 + 6 = 7 and
    // goes ahead.
    static constexpr double bonus[] = {-2.0, 1.0, 2.5, 3.0};
    std::optional<std::string> pinned;
    // Decided before the loop below moves the hits away. The id is kept, not the position, since
    // the sort changes positions.
    if (hits.front().fans >= 1000 && name_match_grade(hits.front().name, searched) == 3)
        pinned = hits.front().id;
    std::vector<std::pair<double, ArtistInfo>> scored;
    scored.reserve(hits.size());
    for (ArtistInfo& a : hits) {
        // Capping the grade at 3 keeps the index inside bonus. Adding 1.0 gives an artist without
        // fans log10(1) = 0 instead of minus infinity.
        const double score = bonus[std::min<uint8_t>(name_match_grade(a.name, searched), 3)] +
                             std::log10(static_cast<double>(a.fans) + 1.0);
        scored.emplace_back(score, std::move(a));
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        return std::strong_order(a.first, b.first) > 0; // a total order of doubles
    });
    std::vector<ArtistInfo> out;
    out.reserve(scored.size());
    for (auto& [score, a] : scored)
        out.push_back(std::move(a));
    if (pinned) {
        auto it = std::find_if(out.begin(), out.end(), [&](const ArtistInfo& a) { return a.id == *pinned; });
        // Brings the pinned artist to the front and moves those before it back by one in their
        // order. The search above finds it, since its id came from these same hits.
        std::rotate(out.begin(), it, it + 1);
    }
    return out;
}

Result<std::optional<std::string>> find_catalog_artist(std::string_view name, const CatalogClient& client) {
    std::string_view n = trim_white_space(name);
    // "Ann Lee - Topic" becomes "Ann Lee", and a repeated ending goes as well. The 8 is the length
    // of " - Topic".
    while (n.ends_with(" - Topic"))
        n.remove_suffix(8);
    n = trim_white_space(n);
    if (n.empty())
        return std::optional<std::string>();
    // Removed once and only in capitals: "AnnLeeVEVO" gives "AnnLee". A name that is nothing but
    // "VEVO" gives none, without a request.
    if (n.size() >= 4 && n.ends_with("VEVO")) {
        n.remove_suffix(4);
        n = trim_white_space(n);
        if (n.empty())
            return std::optional<std::string>();
    }
    const std::string cleaned(n);
    auto hits = client.artist_list("/search/artist", {{"q", cleaned}, {"limit", "10"}});
    if (!hits)
        return tl::unexpected(hits.error());
    // When several artists reach grade 3, the pinned or best scored one is met first. If no hit
    // reaches it, the answer is none, not the nearest name.
    for (const ArtistInfo& a : order_artist_hits(cleaned, std::move(*hits)))
        if (name_match_grade(a.name, cleaned) == 3)
            return std::optional<std::string>(a.id);
    return std::optional<std::string>();
}

} // namespace vorna
