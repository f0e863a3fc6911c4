/*
 * Checks discord_wanted_status, which turns one frame's playback state into the status to show, if
 * any, and says whether a later repaint is needed. The caller keeps the idle start time and passes
 * it in by reference, so each call can set, keep or clear it. The tests build on one complete
 * track and change only the fields they are about. Positions and clock values are fixed, so the
 * expected times are exact.
 */
#include "app/discord_step.h"

#include <gtest/gtest.h>

namespace vorna {
namespace {

using namespace std::chrono_literals;

Track track() {
    Track t;
    t.id = "1";
    t.title = "Night Drive";
    t.duration = 180;
    t.artist.name = "Ana";
    t.album = AlbumRef{"7", "Roads"};
    t.cover_big = "https://img.example/big.jpg";
    t.cover_small = "https://img.example/small.jpg";
    return t;
}

TEST(DiscordStep, PlayingPausedEndedAndIdleTable) {
    const Track song = track();
    struct Case {
        const char* name;
        bool has_song, ended, paused;
        std::optional<double> idle_before;
        double ui;
        bool status, playing, repaint;
        std::optional<double> idle_after;
    };
    // The idle time is cleared by playing, set to the ui time when idling begins, and kept if
    // already set. A pause begun at 10 still shows at 130, exactly 120 s on, but not at 130.5. An
    // ended or absent song hides the status at once.
    const Case cases[] = {
        {"playing", true, false, false, 5.0, 10, true, true, false, std::nullopt},
        {"paused now", true, false, true, std::nullopt, 10, true, false, true, 10.0},
        {"paused 120 s", true, false, true, 10.0, 130, true, false, true, 10.0},
        {"paused past 120 s", true, false, true, 10.0, 130.5, false, false, false, 10.0},
        {"ended", true, true, false, std::nullopt, 10, false, false, false, 10.0},
        {"no song", false, false, false, std::nullopt, 10, false, false, false, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscordFrameInputs in{c.has_song ? &song : nullptr, c.ended, c.paused, 3500ms, c.ui, 1'000'000};
        std::optional<double> idle = c.idle_before;
        const DiscordWanted w = discord_wanted_status(in, idle);
        EXPECT_EQ(w.status.has_value(), c.status);
        EXPECT_EQ(w.repaint_later, c.repaint);
        EXPECT_EQ(idle, c.idle_after);
        if (w.status) {
            EXPECT_EQ(w.status->playing, c.playing);
            // While playing, the start is the clock less the position: 1,000,000 - 3,500 = 996,500
            // ms. The end adds the 180 s duration, giving 1,176,500. While paused, the start is
            // the clock itself.
            EXPECT_EQ(w.status->start, c.playing ? 996'500 : 1'000'000);
            if (c.playing) {
                EXPECT_EQ(w.status->end, 996'500 + 180'000);
            }
            EXPECT_EQ(w.status->title, "Night Drive");
            EXPECT_EQ(w.status->artists, "Ana");
            EXPECT_EQ(w.status->album, "Roads");
        }
    }
}

TEST(DiscordStep, DurationZeroAndEmptyAlbum) {
    Track song = track();
    song.duration = 0;
    song.album = AlbumRef{"7", ""};
    std::optional<double> idle;
    const auto w = discord_wanted_status({&song, false, false, 2s, 1, 50'000}, idle);
    ASSERT_TRUE(w.status);
    EXPECT_FALSE(w.status->playing);
    // With no duration there is no end to count to, so the status is not a playing one and the
    // start stays at the clock, not 2 s before it.
    EXPECT_EQ(w.status->start, 50'000);
    EXPECT_FALSE(w.status->album);
    EXPECT_FALSE(w.repaint_later); // it does play
}

TEST(DiscordStep, CoverFallbacksAreHttpsOnlyAndStopAtTheFirstLink) {
    struct Case {
        const char* name;
        std::optional<std::string> big, small, legacy_small, legacy_large;
        std::optional<std::string> cover;
    };
    const Case cases[] = {
        {"big", "https://a/b", "https://s", std::nullopt, std::nullopt, "https://a/b"},
        {"small", std::nullopt, "https://s/x", std::nullopt, std::nullopt, "https://s/x"},
        {"legacy 150", std::nullopt, std::nullopt, "https://l/150", "https://l/480", "https://l/150"},
        {"legacy 480", std::nullopt, std::nullopt, std::nullopt, "https://l/480", "https://l/480"},
        {"http first stops", "http://a/b", "https://s/x", std::nullopt, std::nullopt, std::nullopt},
        {"too short", "https:/", "https://s/x", std::nullopt, std::nullopt, std::nullopt},
        {"none", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Track song = track();
        song.cover_big = c.big;
        song.cover_small = c.small;
        // The legacy artwork is set only when a row has such a link; the other rows leave the
        // field as track() made it.
        if (c.legacy_small || c.legacy_large)
            song.artwork = LegacyArtwork{c.legacy_small, c.legacy_large};
        std::optional<double> idle;
        const auto w = discord_wanted_status({&song, false, false, 0s, 1, 1}, idle);
        // A missing cover doesn't hide the status.
        ASSERT_TRUE(w.status);
        EXPECT_EQ(w.status->cover, c.cover);
    }
}

} // namespace
} // namespace vorna
