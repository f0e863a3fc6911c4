// Shuffled queues and the "Date added" order.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "library/shuffle.h"

namespace vorna {
namespace {

// Each id is distinct and numbered from "dz:0", so the tests can compare songs by id alone.
std::vector<Track> songs(size_t n) {
    std::vector<Track> out;
    for (size_t i = 0; i < n; ++i) {
        Track t;
        t.id = "dz:" + std::to_string(i);
        out.push_back(t);
    }
    return out;
}

std::vector<std::string> ids(const std::vector<Track>& list) {
    std::vector<std::string> out;
    for (const Track& t : list)
        out.push_back(t.id);
    return out;
}

TEST(Shuffle, ChosenSongFirstEveryOtherOnce) {
    std::mt19937_64 rng(7);
    for (size_t n : {1u, 2u, 3u, 10u}) {
        const auto input = songs(n);
        for (size_t first = 0; first < n; ++first) {
            // One generator runs on through the loops, so each call starts from a different
            // generator state.
            const auto out = shuffle_tracks(input, first, rng);
            ASSERT_EQ(out.size(), n);
            EXPECT_EQ(out[0].id, input[first].id);
            auto a = ids(out), b = ids(input);
            // With both lists sorted, equality means the same songs the same number of times, so a
            // lost or doubled song shows.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
        EXPECT_EQ(ids(input), ids(songs(n))); // the input is left alone
    }
    // On an empty list even index 0 names no song; the call must give an empty list.
    EXPECT_TRUE(shuffle_tracks({}, 0, rng).empty());
}

TEST(Shuffle, EveryOrderTurnsUp) {
    // Three songs after the first one: each of the 6 orders of the rest appears, roughly evenly.
    std::mt19937_64 rng(1);
    const auto input = songs(4);
    std::map<std::vector<std::string>, int> seen;
    // An even spread gives 6000 / 6 = 1000 per order with a standard deviation of about 29, so the
    // bound of 800 leaves wide room. The fixed seed makes the run repeatable.
    for (int i = 0; i < 6000; ++i)
        ++seen[ids(shuffle_tracks(input, 0, rng))];
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen)
        EXPECT_GT(count, 800);
}

TEST(Shuffle, WholeListShuffleKeepsEverySong) {
    std::mt19937_64 rng(3);
    const auto input = songs(20);
    auto out = ids(shuffle_all_tracks(input, rng));
    // A fair shuffle may return the input order, though for 20 songs this is very rare; the fixed
    // seed keeps the outcome from changing between runs.
    EXPECT_NE(out, ids(input));
    std::sort(out.begin(), out.end());
    auto want = ids(input);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(out, want);
}

TEST(Shuffle, DateAddedOrder) {
    auto list = songs(5);
    AddedTimes added = {{"dz:1", 100}, {"dz:3", 300}, {"dz:4", 100}};
    auto sorted = list;
    // The sort must be stable because the comparison leaves ties: dz:1 and dz:4 share time 100,
    // while dz:0 and dz:2 have no time and go last. Ties keep list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Track& a, const Track& b) { return date_added_less(&added, a, b); });
    EXPECT_EQ(ids(sorted), (std::vector<std::string>{"dz:3", "dz:1", "dz:4", "dz:0", "dz:2"}));

    const AddedTimes empty;
    // A null map and an empty one must both make all songs equal, so the stable sort changes
    // nothing.
    for (const AddedTimes* none : {static_cast<const AddedTimes*>(nullptr), &empty}) {
        auto same = list;
        std::stable_sort(same.begin(), same.end(),
                         [&](const Track& a, const Track& b) { return date_added_less(none, a, b); });
        EXPECT_EQ(ids(same), ids(list));
    }
}

} // namespace
} // namespace vorna
