// The radio's mix: four groups taken in a repeating six-slot pattern, then the filters, the
// per-artist limits and the spacing of artists. A pure computation over short lists; every
// membership test is a hash look-up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>

#include "base/text.h"
#include "online/radio.h"
#include "online/search.h"

namespace vorna {
namespace {

using Group = std::deque<RadioSong>;

// Builds the spaced list: a song that may not stand next waits in held until release() finds a
// place for it.
struct Spacing {
    std::vector<RadioSong> out;
    std::deque<std::pair<std::string, RadioSong>> held; // (artist key, song), oldest first
    std::string last_key;
    int64_t last_seed = -1; // the seed song itself stands just before the list
    std::string seed_key;

    bool may_place(const std::string& key) const {
        if (key == last_key)
            return false;
        // With last_seed at -1 the seed's artist first fits at index 3 (3 - -1 = 4); after a song
        // at 3 the next fits at 7, so three others lie between.
        return key != seed_key || static_cast<int64_t>(out.size()) - last_seed >= 4;
    }
    void place(std::string key, RadioSong song) {
        if (key == seed_key)
            last_seed = static_cast<int64_t>(out.size());
        out.push_back(std::move(song));
        last_key = std::move(key);
    }
    // Places held songs, first placeable first, until none may be placed.
    void release() {
        // Each placement changes last_key and the length, which may free an older song, so the
        // search starts again from the front. A round takes one song out of held, so the loop
        // ends.
        for (;;) {
            auto it = std::find_if(held.begin(), held.end(), [&](const auto& h) { return may_place(h.first); });
            if (it == held.end())
                return;
            auto [key, song] = std::move(*it);
            held.erase(it);
            place(std::move(key), std::move(song));
        }
    }
};

} // namespace

// Falls back on the artist's id when match_key leaves nothing of the name, so such artists don't
// all share the empty key.
std::string radio_artist_key(const Track& song) {
    std::string key = match_key(song.artist.name);
    return key.empty() ? song.artist.id : key;
}

std::string radio_dedupe_key(const Track& song) {
    const std::string cut = cut_at_feat_marker(song.title);
    std::string_view title = cut;
    size_t end = title.size();
    // A missing marker gives npos, larger than any length, so end becomes the earliest marker
    // found: "Blue (Live) - 2001" has them at 4 and 11 and keeps "Blue".
    for (std::string_view marker : {" (", " [", " - "})
        end = std::min(end, title.find(marker));
    std::string key = match_key(title.substr(0, end));
    key += '|';
    key += radio_artist_key(song);
    return key;
}

bool radio_blocked_title(std::string_view title) {
    const std::string words = normalize_for_match(title);
    // The spaces make a marker match as a word of its own: the x in "extra" doesn't count.
    for (std::string_view marker : {" x ", " mashup ", " aftermix "})
        if (words.find(marker) != std::string::npos)
            return true;
    return false;
}

// Limits come after the filters so that a dropped song uses up none of its artist's allowance, and
// spacing comes last because a later removal could bring two songs of one artist together.
std::vector<RadioSong> radio_mix(const Track& seed, std::vector<RadioSong> up_next,
                                 const std::unordered_set<std::string>& related_names,
                                 std::vector<RadioSong> extra, const RadioContext& context) {
    const std::string seed_key = radio_artist_key(seed);
    auto weight_of = [&](const std::string& key) -> std::optional<uint32_t> {
        const auto it = context.artist_weights.find(key);
        return it == context.artist_weights.end() ? std::nullopt : std::optional(it->second);
    };

    // Groups.
    Group same, related, other, extras(std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    {
        std::vector<RadioSong> favoured, plain, fresh, known;
        for (RadioSong& s : up_next) {
            const std::string key = radio_artist_key(s.song);
            if (key == seed_key) {
                same.push_back(std::move(s));
            } else if (related_names.contains(key)) {
                // An artist listed with weight 0 is still known: the test is for a missing entry,
                // not a low weight.
                const bool is_new = !weight_of(key) && !context.recent_artists.contains(key);
                (is_new ? fresh : known).push_back(std::move(s));
            } else {
                const auto w = weight_of(key);
                (w && *w >= 2 ? favoured : plain).push_back(std::move(s));
            }
        }
        // Alternates the two, then runs on with the longer: favoured f0 f1 f2 and plain p0 give f0
        // p0 f1 f2.
        for (size_t i = 0; i < std::max(favoured.size(), plain.size()); ++i) {
            if (i < favoured.size())
                other.push_back(std::move(favoured[i]));
            if (i < plain.size())
                other.push_back(std::move(plain[i]));
        }
        for (RadioSong& s : fresh)
            related.push_back(std::move(s));
        for (RadioSong& s : known)
            related.push_back(std::move(s));
    }

    // Mix: slot i % 6 takes from the first list of its order that still has songs.
    std::vector<RadioSong> mixed;
    {
        const std::array<std::array<Group*, 4>, 6> slots{{
            {&other, &extras, &same, &related},
            {&extras, &other, &same, &related},
            {&same, &other, &extras, &related},
            {&other, &extras, &same, &related},
            {&extras, &other, &same, &related},
            {&related, &other, &extras, &same},
        }};
        // i moves on even when a slot falls back on another group. Each row names all four groups,
        // so the loop stops only when all are empty and no song is lost here.
        for (size_t i = 0;; ++i) {
            Group* from = nullptr;
            for (Group* g : slots[i % 6])
                if (!g->empty()) {
                    from = g;
                    break;
                }
            if (!from)
                break;
            mixed.push_back(std::move(from->front()));
            from->pop_front();
        }
    }

    // Filters, in order.
    std::vector<std::pair<std::string, RadioSong>> passed; // (artist key, song)
    {
        const std::string seed_dedupe = radio_dedupe_key(seed);
        const bool seed_blocked = radio_blocked_title(seed.title);
        std::unordered_set<std::string> kept_ids, kept_keys;
        // Mix order decides which of two duplicates stays. The inserting tests come last, so a
        // song dropped earlier, such as a mismatched version, doesn't claim its key from a later
        // song.
        for (RadioSong& s : mixed) {
            const Track& t = s.song;
            if (t.id.empty() || t.id == seed.id)
                continue;
            std::string dedupe = radio_dedupe_key(t);
            if (dedupe == seed_dedupe || context.exclude_ids.contains(t.id) || context.exclude_keys.contains(dedupe))
                continue;
            if (has_version_mismatch(seed.title, t.title))
                continue;
            if (!seed_blocked && radio_blocked_title(t.title))
                continue;
            if (is_cover_version(t.artist.name))
                continue;
            if (!kept_ids.insert(t.id).second)
                continue;
            if (!kept_keys.insert(std::move(dedupe)).second)
                continue;
            passed.emplace_back(radio_artist_key(t), std::move(s));
        }
    }

    // Per-artist limits: the seed's artist by the list's length, recently played artists less.
    std::vector<std::pair<std::string, RadioSong>> limited;
    {
        // 20 songs give 20 / 8 = 2, 24 give 3, and 40 give 5, held to 4.
        const size_t seed_cap = std::clamp<size_t>(passed.size() / 8, 2, 4);
        std::unordered_map<std::string, size_t> counts;
        for (auto& [key, song] : passed) {
            size_t allowance = 2;
            if (key == seed_key) {
                allowance = seed_cap;
            } else if (const auto it = context.recent_artists.find(key); it != context.recent_artists.end()) {
                // A recent count of 1 leaves one song and 2 leaves none; 3 would go below zero and
                // turn into a huge size_t without the test.
                allowance = it->second > 2 ? 0 : 2 - it->second;
            }
            if (++counts[key] <= allowance)
                limited.emplace_back(std::move(key), std::move(song));
        }
    }

    // Spacing: no two neighbours by one artist, the seed's artist three songs apart at least.
    Spacing spacing;
    spacing.seed_key = seed_key;
    spacing.last_key = seed_key;
    for (auto& [key, song] : limited) {
        // Held songs get their turn before the newcomer. For artists A, A, B, none the seed's, the
        // second A waits, B is placed and the last release() makes it A, B, A.
        spacing.release();
        if (spacing.may_place(key))
            spacing.place(std::move(key), std::move(song));
        else
            spacing.held.emplace_back(std::move(key), std::move(song));
    }
    // Songs that still can't be placed stay in held and are left out, so the result may be shorter
    // than limited.
    spacing.release();
    return std::move(spacing.out);
}

} // namespace vorna
