/*
 * Times the text matching helpers of the `vorna` namespace over one made-up corpus of 100,000
 * titles and as many pairs of names. The corpus is built when a benchmark first asks for it and is
 * then shared, read-only, by the others. Each benchmark fetches it before its timed loop, so
 * building it is not measured, and one iteration is one pass over the whole list.
 */
#include "base/text.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Also the number of name pairs: pair i may take title i as its wanted name, so there must be at
// least as many titles as pairs.
constexpr size_t title_count = 100'000;

// No entry may be empty: the prefix case below takes a remainder by the name's length in bytes.
const char* const artists[] = {
    "The Weeknd",
    "Beyoncé",
    "Mötley Crüe",
    "AC/DC",
    "Guns N' Roses",
    "A$AP Rocky",
    "Sigur Rós",
    "Björk",
    "Daft Punk",
    "宇多田ヒカル",
    "BTS (방탄소년단)",
    "Céline Dion",
    "Łódź Trio",
    "ΑΣΤΕΡΙΑ",
    "Rosalía",
    "P!nk",
    "Zoë Café",
    "Ñengo Flow",
    "Måneskin",
    "坂本龍一",
    "Straße Band",
    "Coldplay",
    "Adele",
    "Stromae",
};
const char* const words[] = {
    "love", "night",    "Heart", "dancing", "Fire", "Sueño", "corazón", "Été",     "Blue",    "été",
    "Ciel", "Ångström", "rain",  "東京",    "夜",   "사랑",  "Noël",    "Żółw",    "déjà vu", "Reverb",
    "Live", "summer",   "Ocean", "crème",   "STAY", "øst",   "lights",  "Forever", "Mañana",  "ΦΩΣ",
};
// Three of the sixteen entries are empty, so about 3 in 16 titles end with their last word.
const char* const tails[] = {
    "",
    "",
    "",
    " (feat. Drake)",
    " [Feat. Rihanna]",
    " ft. Bad Bunny",
    " (with Dua Lipa)",
    " (Official Video)",
    " (Live at Wembley)",
    " [HD] 🎵",
    " - Remix",
    " (Sped Up) 🔥🔥",
    " | Lyrics",
    " (Remastered 2011)",
    " – Acoustic",
    " (Lo-Fi)",
};

struct Corpus {
    std::vector<std::string> titles;
    std::vector<std::pair<std::string, std::string>> name_pairs; // candidate, wanted
};

// 100k titles like those of a large library and a search session: artist, separator, a few words,
// a featuring or version part; ASCII, accented Latin, Greek, CJK, Hangul and emoji mixed.
const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        // The fixed seed repeats the same draws on each run. Both loops take from this one
        // generator, so an added or removed draw changes the text made after it.
        std::mt19937 rng(2024);
        auto pick = [&](const auto& list) { return std::string(list[rng() % std::size(list)]); };
        c.titles.reserve(title_count);
        for (size_t i = 0; i < title_count; ++i) {
            std::string t;
            if (rng() % 3 == 0)
                t = pick(artists) + " - ";
            // One to four words, with a space after each but the last: n = 3 adds "rain ", "love "
            // and "Fire".
            for (unsigned n = 1 + rng() % 4; n > 0; --n)
                t += pick(words) + (n > 1 ? " " : "");
            t += pick(tails);
            c.titles.push_back(std::move(t));
        }
        c.name_pairs.reserve(title_count);
        for (size_t i = 0; i < title_count; ++i) {
            std::string candidate = pick(artists), wanted;
            switch (rng() % 5) {
            case 0:
                wanted = candidate;
                break; // equal
            case 1: {  // a prefix, cut at a character boundary
                // The cut is from 1 to the full size in bytes, then moves past UTF-8 continuation
                // bytes. In "Björk" (6 bytes) a cut of 3 falls inside the ö and becomes 4, which
                // gives "Bjö".
                size_t cut = 1 + rng() % candidate.size();
                while (cut < candidate.size() && (static_cast<unsigned char>(candidate[cut]) & 0xC0) == 0x80)
                    ++cut;
                wanted = candidate.substr(0, cut);
                break;
            }
            case 2:
                candidate += " & " + pick(artists);
                wanted = pick(artists);
                break;
            case 3:
                wanted = pick(words) + " " + pick(words);
                break; // mostly no match
            default:
                wanted = c.titles[i];
                break; // a whole title
            }
            c.name_pairs.emplace_back(std::move(candidate), std::move(wanted));
        }
        return c;
    }();
    return c;
}

template <class F> void over_titles(benchmark::State& state, F&& f) {
    const auto& titles = corpus().titles;
    // Added up before the timed loop, as it serves only the throughput counter.
    size_t bytes = 0;
    for (const auto& t : titles)
        bytes += t.size();
    for (auto _ : state)
        for (const auto& t : titles)
            benchmark::DoNotOptimize(f(t));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * titles.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_FoldText(benchmark::State& state) {
    over_titles(state, vorna::fold_text);
}
void BM_MatchKey(benchmark::State& state) {
    over_titles(state, vorna::match_key);
}
void BM_NormalizeForMatch(benchmark::State& state) {
    over_titles(state, vorna::normalize_for_match);
}

void BM_NameMatchGrade(benchmark::State& state) {
    const auto& pairs = corpus().name_pairs;
    for (auto _ : state)
        for (const auto& [candidate, wanted] : pairs)
            benchmark::DoNotOptimize(vorna::name_match_grade(candidate, wanted));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pairs.size()));
}

void BM_HasVersionMismatch(benchmark::State& state) {
    const auto& titles = corpus().titles;
    // 7 shares no factor with 100,000, so the step takes each title once as the first argument
    // too. Only i = 0 and i = 50,000 meet themselves (350,000 % 100,000 = 50,000).
    for (auto _ : state)
        for (size_t i = 0; i < titles.size(); ++i)
            benchmark::DoNotOptimize(vorna::has_version_mismatch(titles[(i * 7) % titles.size()], titles[i]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * titles.size()));
}

} // namespace

BENCHMARK(BM_FoldText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameMatchGrade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeForMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HasVersionMismatch)->Unit(benchmark::kMillisecond);
