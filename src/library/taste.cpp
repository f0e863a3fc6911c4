#include "library/taste.h"

#include <algorithm>
#include <cstring>

namespace vorna {

namespace {

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Highest first by the total order of doubles, then by id bytes ascending.
template <typename P> bool better(const P& a, const P& b) {
    auto order = [](double v) {
        int64_t i;
        static_assert(sizeof i == sizeof v);
        std::memcpy(&i, &v, sizeof v);
        return i < 0 ? i ^ INT64_MAX : i; // the IEEE total order as an integer
    };
    int64_t x = order(a.second), y = order(b.second);
    if (x != y)
        return x > y;
    return a.first < b.first;
}

} // namespace

bool taste_refresh_due(uint64_t taste_related_at, uint64_t now) {
    return now >= taste_related_at && now - taste_related_at >= taste_refresh_interval;
}

std::vector<std::string> taste_seeds(const std::unordered_map<std::string, double>& artist_weights) {
    std::vector<std::pair<std::string, double>> candidates;
    for (const auto& [id, weight] : artist_weights)
        if (all_digits(id))
            candidates.emplace_back(id, weight);
    std::sort(candidates.begin(), candidates.end(), better<std::pair<std::string, double>>);
    std::vector<std::string> seeds;
    for (size_t i = 0; i < candidates.size() && i < 10; ++i)
        seeds.push_back(candidates[i].first);
    return seeds;
}

TasteList build_taste_related(const std::vector<std::string>& seeds, const RelatedArtistsFetch& fetch,
                              const TastePause& pause) {
    std::unordered_map<std::string, double> best;
    const double count = static_cast<double>(seeds.size());
    for (size_t s = 0; s < seeds.size(); ++s) {
        std::vector<std::string> related = fetch(seeds[s]);
        for (size_t n = 0; n < related.size() && n < 12; ++n) {
            double score =
                (1.0 - static_cast<double>(n) / 24.0) * (1.0 - static_cast<double>(s) / (1.5 * count));
            auto [it, inserted] = best.try_emplace(related[n], score);
            if (!inserted && score > it->second)
                it->second = score;
        }
        pause(std::chrono::milliseconds(150));
    }
    TasteList list(best.begin(), best.end());
    std::sort(list.begin(), list.end(), better<std::pair<std::string, double>>);
    if (list.size() > taste_list_limit)
        list.resize(taste_list_limit);
    return list;
}

void apply_taste_result(Saved& saved, TasteList list, uint64_t now) {
    if (!list.empty()) {
        saved.taste_related = std::move(list);
        return;
    }
    constexpr uint64_t retry_after = taste_refresh_interval - 3600;
    saved.taste_related_at = now >= retry_after ? now - retry_after : 0;
}

} // namespace vorna
