// The radio's mix: four groups taken in a repeating six-slot pattern, then the filters, the
// per-artist limits and the spacing of artists. A pure computation over short lists; every
// membership test is a hash look-up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/text.h"
#include "online/recs/radio.h"
#include "online/search/search.h"

namespace vorna {
namespace {

// A song of the input lists with its artist key, worked out once. The songs stay where they are
// until the output takes them.
struct Entry {
    RadioSong* song;
    std::string key;
};

// A list taken from the front.
struct Group {
    std::vector<Entry> entries;
    size_t head = 0;
    bool empty() const { return head == entries.size(); }
    Entry take() { return std::move(entries[head++]); }
};

std::string dedupe_key(const Track& song, std::string_view artist_key) {
    const std::string cut = cut_at_feat_marker(song.title);
    std::string_view title = cut;
    size_t end = title.size();
    for (std::string_view marker : {" (", " [", " - "})
        end = std::min(end, title.find(marker));
    std::string key;
    key.reserve(end + 1 + artist_key.size());
    append_match_key(key, title.substr(0, end));
    key += '|';
    key += artist_key;
    return key;
}

constexpr std::string_view blocked_markers[] = {" x ", " mashup ", " aftermix "};

bool blocked_words(std::string_view words) {
    for (std::string_view marker : blocked_markers)
        if (words.find(marker) != std::string::npos)
            return true;
    return false;
}

// The version words and the blocked markers by the first letter of their first word.
struct WordsByLetter {
    std::array<std::vector<std::string_view>, 256> version;
    std::array<std::vector<std::string_view>, 256> blocked;
};

const WordsByLetter& words_by_letter() {
    static const WordsByLetter table = [] {
        WordsByLetter t;
        for (std::string_view key : version_words_spaced())
            t.version[static_cast<unsigned char>(key[1])].push_back(key);
        for (std::string_view key : blocked_markers)
            t.blocked[static_cast<unsigned char>(key[1])].push_back(key);
        return t;
    }();
    return table;
}

// has_version_mismatch over texts already put through normalize_for_match, and (when asked)
// blocked_words, in one pass. Every key starts with a space and a word, and every space of such a
// text but the last starts a word, so only word starts are tried, by their first letter.
bool version_or_blocked(std::string_view seed_words, std::string_view words, bool check_blocked) {
    const WordsByLetter& table = words_by_letter();
    for (size_t at = 0; at + 1 < words.size(); ++at) {
        if (words[at] != ' ')
            continue;
        const auto letter = static_cast<unsigned char>(words[at + 1]);
        for (std::string_view key : table.version[letter])
            if (words.compare(at, key.size(), key) == 0 && seed_words.find(key) == std::string_view::npos)
                return true;
        if (check_blocked)
            for (std::string_view key : table.blocked[letter])
                if (words.compare(at, key.size(), key) == 0)
                    return true;
    }
    return false;
}

struct Spacing {
    std::vector<RadioSong> out;
    std::vector<const Entry*> held; // oldest first
    const std::string* last_key = nullptr;
    int64_t last_seed = -1; // the seed song itself stands just before the list
    const std::string* seed_key = nullptr;

    bool may_place(const Entry& e) const {
        if (e.key == *last_key)
            return false;
        return e.key != *seed_key || static_cast<int64_t>(out.size()) - last_seed >= 4;
    }
    void place(const Entry& e) {
        if (e.key == *seed_key)
            last_seed = static_cast<int64_t>(out.size());
        out.push_back(std::move(*e.song));
        last_key = &e.key;
    }
    // Places held songs, first placeable first, until none may be placed.
    void release() {
        for (;;) {
            auto it = std::find_if(held.begin(), held.end(), [&](const Entry* h) { return may_place(*h); });
            if (it == held.end())
                return;
            const Entry* e = *it;
            held.erase(it);
            place(*e);
        }
    }
};

} // namespace

std::string radio_artist_key(const Track& song) {
    std::string key = match_key(song.artist.name);
    return key.empty() ? song.artist.id.str() : key;
}

bool radio_blocked_title(std::string_view title) { return blocked_words(normalize_for_match(title)); }

std::vector<RadioSong> radio_mix(const Track& seed, std::vector<RadioSong> up_next,
                                 const std::unordered_set<std::string>& related_names,
                                 std::vector<RadioSong> extra, const RadioContext& context) {
    const std::string seed_key = radio_artist_key(seed);
    auto weight_of = [&](const std::string& key) -> std::optional<uint32_t> {
        const auto it = context.artist_weights.find(key);
        return it == context.artist_weights.end() ? std::nullopt : std::optional(it->second);
    };

    // Groups.
    Group same, related, other, extras;
    extras.entries.reserve(extra.size());
    for (RadioSong& s : extra)
        extras.entries.push_back(Entry{&s, radio_artist_key(s.song)});
    {
        std::vector<Entry> favoured, plain, fresh, known;
        for (RadioSong& s : up_next) {
            Entry e{&s, radio_artist_key(s.song)};
            if (e.key == seed_key) {
                same.entries.push_back(std::move(e));
            } else if (related_names.contains(e.key)) {
                const bool is_new = !weight_of(e.key) && !context.recent_artists.contains(e.key);
                (is_new ? fresh : known).push_back(std::move(e));
            } else {
                const auto w = weight_of(e.key);
                (w && *w >= 2 ? favoured : plain).push_back(std::move(e));
            }
        }
        for (size_t i = 0; i < std::max(favoured.size(), plain.size()); ++i) {
            if (i < favoured.size())
                other.entries.push_back(std::move(favoured[i]));
            if (i < plain.size())
                other.entries.push_back(std::move(plain[i]));
        }
        for (Entry& e : fresh)
            related.entries.push_back(std::move(e));
        for (Entry& e : known)
            related.entries.push_back(std::move(e));
    }

    // Mix: slot i % 6 takes from the first list of its order that still has songs.
    std::vector<Entry> mixed;
    mixed.reserve(up_next.size() + extra.size());
    {
        const std::array<std::array<Group*, 4>, 6> slots{{
            {&other, &extras, &same, &related},
            {&extras, &other, &same, &related},
            {&same, &other, &extras, &related},
            {&other, &extras, &same, &related},
            {&extras, &other, &same, &related},
            {&related, &other, &extras, &same},
        }};
        for (size_t i = 0;; ++i) {
            Group* from = nullptr;
            for (Group* g : slots[i % 6])
                if (!g->empty()) {
                    from = g;
                    break;
                }
            if (!from)
                break;
            mixed.push_back(from->take());
        }
    }

    // Filters, in order.
    // From here on the entries stay in `mixed`; the later steps point at them.
    std::vector<const Entry*> passed;
    passed.reserve(mixed.size());
    {
        const std::string seed_dedupe = radio_dedupe_key(seed);
        const std::string seed_words = normalize_for_match(seed.title);
        const bool seed_blocked = blocked_words(seed_words);
        std::unordered_set<std::string_view> kept_ids(2 * mixed.size());
        std::unordered_set<std::string> kept_keys(2 * mixed.size());
        std::unordered_map<std::string_view, bool> cover_acts(2 * mixed.size()); // by artist key
        for (const Entry& e : mixed) {
            const Track& t = e.song->song;
            if (t.id.empty() || t.id == seed.id)
                continue;
            std::string dedupe = dedupe_key(t, e.key);
            if (dedupe == seed_dedupe || context.exclude_ids.contains(t.id) || context.exclude_keys.contains(dedupe))
                continue;
            if (version_or_blocked(seed_words, normalize_for_match(t.title), !seed_blocked))
                continue;
            // The artist key is the name's match key unless the name has none.
            auto cover = cover_acts.find(e.key);
            if (cover == cover_acts.end())
                cover = cover_acts.emplace(e.key, is_cover_version(t.artist.name)).first;
            if (cover->second)
                continue;
            if (!kept_ids.insert(t.id).second)
                continue;
            if (!kept_keys.insert(std::move(dedupe)).second)
                continue;
            passed.push_back(&e);
        }
    }

    // Per-artist limits: the seed's artist by the list's length, recently played artists less.
    std::vector<const Entry*> limited;
    limited.reserve(passed.size());
    {
        const size_t seed_cap = std::clamp<size_t>(passed.size() / 8, 2, 4);
        std::unordered_map<std::string_view, size_t> counts;
        for (const Entry* e : passed) {
            size_t allowance = 2;
            if (e->key == seed_key) {
                allowance = seed_cap;
            } else if (const auto it = context.recent_artists.find(e->key); it != context.recent_artists.end()) {
                allowance = it->second > 2 ? 0 : 2 - it->second;
            }
            if (++counts[e->key] <= allowance)
                limited.push_back(e);
        }
    }

    // Spacing: no two neighbours by one artist, the seed's artist three songs apart at least.
    Spacing spacing;
    spacing.seed_key = &seed_key;
    spacing.last_key = &seed_key;
    spacing.out.reserve(limited.size());
    for (const Entry* e : limited) {
        spacing.release();
        if (spacing.may_place(*e))
            spacing.place(*e);
        else
            spacing.held.push_back(e);
    }
    spacing.release();
    return std::move(spacing.out);
}

} // namespace vorna
