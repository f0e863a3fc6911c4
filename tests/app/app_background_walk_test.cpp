// The background walks of Liked Songs in a window nobody touches: the featured-artist look-ups of
// the songs and the genres of their albums, against a catalogue that can't be reached and then can.
// Jobs run as soon as they start, their pacing sleeps move the window's clock, and a frame is drawn
// only when one is due.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "net/net.h"

namespace vorna {
namespace {

constexpr int song_count = 300;
constexpr size_t queued_songs = 80; // of a list, the first ones are looked up

class BackgroundWalk : public test::AppHarness {
protected:
    std::vector<std::function<void()>> started;
    bool network = false;
    std::vector<double> song_tries, album_tries;        // clock times of the look-ups
    std::map<uint64_t, int> songs_asked;                // while the network works
    std::map<std::string, int> albums_asked;            // while the network works
    std::vector<std::vector<ArtistRef>> contributors{}; // none: a song shows nothing new

    BackgroundWalk() {
        options.start_job = [this](const std::string& label, std::function<void()> body) {
            if (label == "track-details" || label == "album-genres")
                started.push_back(std::move(body));
            return true; // others are never run
        };
        options.job_sleep = [this](std::chrono::milliseconds d) {
            runner->advance(double(d.count()) / 1000.0);
        };
        JobCalls calls;
        calls.track_artists = [this](uint64_t n) -> Result<TrackArtists> {
            song_tries.push_back(runner->now());
            if (!network)
                return fail(net_error_text(NetError{NetError::Kind::Connect, 0, {}}));
            ++songs_asked[n];
            return TrackArtists{{"1", "Main", std::nullopt}, {}};
        };
        calls.album_genres = [this](const std::string& id) -> Result<std::vector<std::string>> {
            album_tries.push_back(runner->now());
            if (!network)
                return fail(net_error_text(NetError{NetError::Kind::Connect, 0, {}}));
            ++albums_asked[id];
            return std::vector<std::string>{"Pop"};
        };
        options.job_calls = calls;
    }

    // Liked Songs of 300 catalogue songs, each on an album of its own, on screen.
    void start_on_liked_songs() {
        Saved saved;
        saved.setup_done = true;
        for (int i = 0; i < song_count; ++i) {
            Track t;
            t.id = "dz:" + std::to_string(1000 + i);
            t.title = "Song " + std::to_string(i);
            t.duration = 200;
            t.artist = {std::to_string(5 + i % 7), "Artist " + std::to_string(i % 7), std::nullopt};
            t.album = AlbumRef{std::to_string(7000 + i), "Album " + std::to_string(i)};
            saved.liked.push_back(t);
        }
        stored_library(saved);
        start();
        set_size(1280, 800);
        app->navigate(Page(Page::Kind::Liked), runner->ctx());
    }

    // Leaves the window alone for `secs` of its clock; the frames drawn meanwhile.
    int idle(double secs) {
        const double end = runner->now() + secs;
        int frames = 0;
        for (;;) {
            while (!started.empty()) {
                auto body = std::move(started.front());
                started.erase(started.begin());
                body();
            }
            const auto due = runner->next_repaint();
            if (!due || *due > end || frames > 20000)
                break;
            runner->advance(std::max(0.0, *due - runner->now()));
            runner->step(0.0);
            ++frames;
        }
        if (runner->now() < end)
            runner->advance(end - runner->now());
        return frames;
    }
};

TEST_F(BackgroundWalk, AnUntouchedWindowDrawsAFewFramesAMinuteWhileTheWalksGoOn) {
    struct Case {
        const char* name;
        bool network;
    } cases[] = {{"offline", false}, {"online, nothing new to show for most", true}};
    for (const Case& c : cases) {
        network = c.network;
        start_on_liked_songs();
        idle(20.0);
        const size_t checked_before = app->saved.featured_checked.size();
        const size_t albums_before = app->saved.album_genres.size();
        const int frames = idle(60.0);
        EXPECT_LE(frames, 20) << c.name << ": frames from 20 s to 80 s after the start";
        if (c.network) {
            EXPECT_GE(app->saved.featured_checked.size() - checked_before, 10u)
                << c.name << ": the song walk goes on";
            EXPECT_GE(app->saved.album_genres.size() - albums_before, 100u)
                << c.name << ": so does the album walk";
        }
        started.clear();
    }
}

TEST_F(BackgroundWalk, AFailedConnectionPausesEachWalkInsteadOfFailingWhatFollows) {
    start_on_liked_songs();
    idle(300.0);
    for (const auto* tries : {&song_tries, &album_tries}) {
        const char* walk = tries == &song_tries ? "songs" : "albums";
        ASSERT_GE(tries->size(), 2u) << walk;
        EXPECT_LE(tries->size(), 12u) << walk << ": a handful of tries in five minutes, not one per item";
        // The pauses grow from 5 s to a minute.
        for (size_t i = 1; i < tries->size(); ++i) {
            const double gap = (*tries)[i] - (*tries)[i - 1];
            EXPECT_GE(gap, 4.99) << walk << ", try " << i;
            EXPECT_LE(gap, 62.0) << walk << ", try " << i;
            if (i >= 2)
                EXPECT_GE(gap, std::min(60.0, (*tries)[i - 1] - (*tries)[i - 2])) << walk << ", try " << i;
        }
    }
    EXPECT_TRUE(app->details_failed.empty()) << "no song counts as failed for being offline";
    EXPECT_TRUE(app->album_genres_failed.empty()) << "nor any album";
    EXPECT_GE(app->details_queue.size(), queued_songs) << "every song still waits for its look-up";
}

TEST_F(BackgroundWalk, WhenTheNetworkComesBackEachSongAndAlbumIsLookedUpOnce) {
    start_on_liked_songs();
    idle(120.0);
    network = true;
    // A walk that goes on in an untouched window, a few seconds a song.
    for (int minute = 0; minute < 60 && (!app->details_queue.empty() || app->details_busy ||
                                         app->saved.album_genres.size() < size_t(song_count));
         ++minute)
        idle(60.0);
    EXPECT_TRUE(app->details_queue.empty());
    EXPECT_GE(songs_asked.size(), queued_songs);
    for (const auto& [number, times] : songs_asked) {
        EXPECT_EQ(times, 1) << "song " << number;
        EXPECT_TRUE(app->saved.featured_checked.contains("dz:" + std::to_string(number))) << number;
    }
    EXPECT_EQ(app->saved.album_genres.size(), size_t(song_count));
    EXPECT_EQ(albums_asked.size(), size_t(song_count));
    for (const auto& [album, times] : albums_asked)
        EXPECT_EQ(times, 1) << "album " << album;
    EXPECT_TRUE(app->details_failed.empty()) << "no song stays failed for the outage";
    EXPECT_TRUE(app->album_genres_failed.empty()) << "nor any album";
}

} // namespace
} // namespace vorna
