// The App's taste profile: rebuilt when the library changes, related artists asked for daily.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"

namespace vorna {
namespace {

// Drives load_home_feed with a hand-set clock and captured jobs, so each request for related
// artists starts, runs or dies exactly when a test says so. A call may start a job, run_jobs lets
// that job fetch the current answer, and a later load_home_feed call collects the result and
// settles when the next request is due. Tests therefore set answer before run_jobs and call
// load_home_feed again before looking at the saved state.
class TasteTest : public test::AppHarness {
protected:
    uint64_t unix = 1'700'000'000;
    std::vector<std::function<void()>> jobs;
    std::vector<std::vector<std::string>> asked;
    TasteList answer;
    TasteTest() {
        options.unix_now = [this] { return unix; };
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        options.related_artists = [this](const std::vector<std::string>& seeds) {
            asked.push_back(seeds);
            return answer;
        };
    }
    void run_jobs() {
        // The list is moved out first, so a job that starts another one adds to the emptied member
        // and not to the vector being walked.
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& j : now)
            j();
    }
    static Track liked(std::string id, std::string artist_id) {
        Track t;
        t.id = std::move(id);
        t.artist = ArtistRef{std::move(artist_id), "Artist", std::nullopt};
        return t;
    }
};

TEST_F(TasteTest, RebuiltOnlyWhenTheLibraryChanges) {
    start();
    auto first = app->load_home_feed(runner->ctx());
    EXPECT_EQ(app->load_home_feed(runner->ctx()), first);
    app->saved.liked.insert(app->saved.liked.begin(), liked("dz:1", "42"));
    auto second = app->load_home_feed(runner->ctx());
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->liked_song_ids.contains("dz:1"));
    EXPECT_TRUE(first->liked_song_ids.empty()); // holders of the old one keep it
}

TEST_F(TasteTest, RelatedArtistsDailyAndAnHourAfterAnEmptyAnswer) {
    start();
    app->load_home_feed(runner->ctx());
    EXPECT_TRUE(jobs.empty()); // no numeric artist yet
    app->saved.liked.push_back(liked("dz:1", "42"));
    app->load_home_feed(runner->ctx());
    ASSERT_EQ(jobs.size(), 1u);
    // The time is stamped when the request starts, before any answer exists.
    EXPECT_EQ(app->saved.taste_related_at, unix);
    run_jobs();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<std::string>{"42"}));

    // Empty: due again an hour after the request started.
    app->load_home_feed(runner->ctx());
    EXPECT_FALSE(app->home_feed_rx);
    // Back-dating does the shorter wait: 86400 - 82800 leaves 3600 seconds, so 3599 is still too
    // early and one more second is due.
    EXPECT_EQ(app->saved.taste_related_at, unix - 82800);
    unix += 3599;
    app->load_home_feed(runner->ctx());
    EXPECT_TRUE(jobs.empty());
    unix += 1;
    answer = {{"77", 0.5}};
    app->load_home_feed(runner->ctx());
    ASSERT_EQ(jobs.size(), 1u);
    run_jobs();

    // Not empty: kept, and the next request a day later.
    auto profile = app->load_home_feed(runner->ctx());
    EXPECT_EQ(app->saved.taste_related, answer);
    EXPECT_DOUBLE_EQ(profile->artist_scores.at("77"), 0.2);
    // A filled answer leaves the start time alone, so the full 86400 seconds apply.
    unix += 86399;
    app->load_home_feed(runner->ctx());
    EXPECT_TRUE(jobs.empty());
    unix += 1;
    app->load_home_feed(runner->ctx());
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(TasteTest, AJobEndingWithoutAnAnswerCountsAsEmpty) {
    start();
    app->saved.liked.push_back(liked("dz:1", "42"));
    app->load_home_feed(runner->ctx());
    ASSERT_EQ(jobs.size(), 1u);
    // Destroying the unrun closure also destroys what it holds, which closes the channel with
    // nothing sent.
    jobs.clear(); // the job dies: its sender goes without a word
    app->load_home_feed(runner->ctx());
    EXPECT_FALSE(app->home_feed_rx);
    EXPECT_EQ(app->saved.taste_related_at, unix - 82800);
}

} // namespace
} // namespace vorna
