// Which YouTube video is a catalogue song: a points score per candidate, the ranking of a search's
// candidates, and the confidence rule that lets the resolver stop searching early.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/perf.h"
#include "base/text.h"
#include "base/text_search.h"
#include "base/unicode.h"
#include "library/track.h"
#include "online/youtube/youtube.h"

namespace vorna {
namespace {

// These are looked for as plain substrings of lowercased text, so an entry with a capital letter
// would never match. The brackets in "(video)" and "[video]" keep a song that merely has "video"
// in its name from counting.
constexpr std::string_view music_video_words[] = {
    "official video", "music video", "official mv",         "(video)",
    "[video]",        "visualizer",  "official music video"};
// The spaces keep a marker to whole words: without them "censored" would be found inside
// "uncensored".
constexpr std::string_view clean_markers[] = {" clean ", " censored ", " radio edit ", " radio version ",
                                              " clean version "};
constexpr std::string_view explicit_markers[] = {" explicit ", " uncensored ", " dirty "};
constexpr std::string_view topic_suffix = " - topic";

// Names and titles can both be long, so the search must not cost the product of their lengths.
bool contains(std::string_view text, std::string_view part) {
    return contains_text(text, part);
}

template <class Words> bool contains_any(std::string_view text, const Words& words) {
    for (std::string_view w : words)
        if (contains(text, w))
            return true;
    return false;
}

// A name whose key comes out empty is left out, so the list can be empty even when the song has
// artists; the scorer then gives no points for or against the artist.
std::vector<std::string> artist_keys(const Track& song) {
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        std::string key = match_key(name);
        if (!key.empty())
            names.push_back(std::move(key));
    };
    add(song.artist.name);
    for (const ArtistRef& a : song.featured)
        add(a.name);
    return names;
}

// An unknown candidate length or a song under 60 seconds gives 0, neither for nor against.
int32_t length_points(const Track& song, const SearchEntry& c) {
    if (!c.duration || song.duration < 60)
        return 0;
    const double d = std::fabs(*c.duration - static_cast<double>(song.duration));
    int32_t points = d <= 3.0    ? 40
                     : d <= 8.0  ? 25
                     : d <= 20.0 ? 5
                     : d <= 45.0 ? -15
                                 : -40; // NaN fails each test
    // This comes on top of the band above: for a song of 200 seconds, a candidate of 130 is 70 off
    // (-40) and below 140 (-30), so it gets -70.
    if (*c.duration < 0.7 * static_cast<double>(song.duration))
        points -= 30;
    return points;
}

} // namespace

bool is_video_id(std::string_view id) {
    if (id.size() != 11)
        return false;
    for (char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

bool is_music_video_title(std::string_view text) {
    return contains_any(lowercase_text(text), music_video_words);
}

bool prefer_audio_over_video(const Track& song, std::string_view title) {
    return is_music_video_title(title) && !is_music_video_title(song.title);
}

// The names must already be match keys, as artist_keys makes them; only the text is converted
// here. The reverse test, text inside a name, needs a key of more than 3 bytes, so a tiny fragment
// does not pass for a longer name.
bool text_has_any_word(std::span<const std::string> names, std::string_view text) {
    const std::string t = match_key(text);
    for (const std::string& name : names)
        if (contains(t, name) || (t.size() > 3 && contains(name, t)))
            return true;
    return false;
}

int32_t score_youtube_candidate(const Track& song, const SearchEntry& c) {
    const std::string title_lc = lowercase_text(c.title);
    const std::string name_lc = lowercase_text(c.display_name());
    const std::string song_key = title_feat_key(song.title);
    const std::vector<std::string> names = artist_keys(song);
    const bool topic = name_lc.ends_with(topic_suffix);
    const std::string_view topic_base =
        topic ? std::string_view(name_lc).substr(0, name_lc.size() - topic_suffix.size())
              : std::string_view();
    const std::string ns = normalize_for_match(song.title), nt = normalize_for_match(c.title),
                      nc = normalize_for_match(name_lc);
    auto mentions = [&](std::string_view x) { return text_has_any_word(names, x); };

    int32_t score = length_points(song, c);

    if (topic && names.empty())
        score += 35;
    else if (topic) {
        // A topic channel of another artist costs more than a perfect length (40) and a title
        // match (25) bring in together.
        score += mentions(topic_base) ? 35 : -80;
        if (mentions(title_lc))
            score += 12;
    } else if (!names.empty()) {
        score += mentions(name_lc) ? 20 : mentions(title_lc) ? 12 : -25;
    }

    if (!song_key.empty() && contains(match_key(title_lc), song_key))
        score += 25;
    if (!titles_match(song.title, c.title))
        score -= 100;
    if (contains(title_lc, "official audio") || (contains(title_lc, "audio") && !contains(title_lc, "video")))
        score += 8;
    if (is_music_video_title(title_lc) && !is_music_video_title(song.title))
        score -= 25;
    // Each version word that the song's own title lacks counts. The points for a candidate add up
    // to at most 140, so a single such word puts the score below zero and the ranking drops it.
    for (std::string_view p : version_words_spaced())
        if (!contains(ns, p) && (contains(nt, p) || contains(nc, p)))
            score -= 150;
    if (contains(title_lc, "lyrics") || contains(title_lc, "lyric video"))
        score -= 2;

    // Read once, so both rules below see the same setting even if it changes meanwhile.
    const bool explicit_wanted = explicit_allowed.load(std::memory_order_relaxed);
    if (song.explicit_) {
        bool clean = false;
        // A marker that the song's own title also carries says nothing about the candidate.
        for (std::string_view m : clean_markers)
            if (contains(nt, m) && !contains(ns, m))
                clean = true;
        const bool marked = contains_any(nt, explicit_markers);
        if (clean)
            score += explicit_wanted ? -30 : 20;
        else if (marked)
            score += explicit_wanted ? 5 : -15;
    }
    // This applies whatever the song's own flag is; an unknown flag counts as not explicit.
    if (c.explicit_.value_or(false))
        score += explicit_wanted ? 12 : -20;
    return score;
}

// The result points into the candidates, so their storage must outlive it and stay in place.
std::vector<const SearchEntry*> rank_youtube_candidates(const Track& song,
                                                        std::span<const SearchEntry> candidates) {
    std::unordered_set<std::string_view> seen;
    struct Kept {
        bool video; // a music video for a song that is none: after the others
        int32_t score;
        const SearchEntry* entry;
    };
    std::vector<Kept> kept;
    // The first entry with an id settles it: a later duplicate is skipped even when the first one
    // scored below zero.
    for (const SearchEntry& c : candidates) {
        // An id that is not a plain video id never reaches a command line or a link.
        if (!is_video_id(c.id) || !seen.insert(c.id).second)
            continue;
        const int32_t score = score_youtube_candidate(song, c);
        if (score >= 0)
            kept.push_back({prefer_audio_over_video(song, c.title), score, &c});
    }
    // The video group outweighs the score: a music video with 90 points comes after another
    // candidate with 10. The stable sort leaves equal scores in search order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.video != b.video)
            return !a.video;
        return a.score > b.score;
    });
    std::vector<const SearchEntry*> out;
    out.reserve(kept.size());
    for (const Kept& k : kept)
        out.push_back(k.entry);
    return out;
}

bool youtube_candidate_confident(const Track& song, const SearchEntry& c) {
    if (!lowercase_text(c.display_name()).ends_with(topic_suffix))
        return false;
    const int32_t score = score_youtube_candidate(song, c);
    // A length within 3 seconds, the artist's topic channel and the title give 40 + 35 + 25 = 100,
    // which passes. At 8 seconds off the sum is 85, which does not. Without a length the same
    // match gives 60, hence the lower bar of 55.
    return score >= 95 || (!c.duration && score >= 55);
}

} // namespace vorna
