// The Search page through the program's own loader: the catalogue search against the fake HTTPS
// server, ranked, and its results stored as the page's data.
#include <gtest/gtest.h>

#include "app_harness.h"
#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_pages.h"
#include "online/deezer/deezer_request.h"
#include "online/search/search.h"
#include "support/fake_catalogue.h"

namespace vorna {
namespace {

// Runs a catalogue search from navigation to stored page data, with fake servers answering for the
// hosts named here. The fixture keeps started jobs in a list, and search() runs them on the test's
// thread, then drains the channels so that their results reach the page. The test does this once
// with a good answer and once with a server error.
const std::string deezer = "api.deezer.com";
const std::string accounts = "accounts.example.test";

using test::track_json;

using test::list_json;

class AppSearchPage : public test::AppHarness {
protected:
    // Order matters: net and catalogue are built from fake, so it has to be constructed before
    // them and destroyed after them.
    fakes::FakeServer fake{{deezer, accounts}};
    fakes::ScopedNetEnv net{fake};
    test::FakeCatalogue catalogue{env, fake, accounts, std::nullopt};
    std::vector<std::function<void()>> jobs;

    AppSearchPage() {
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
    }

    const PageEntry* search(const std::string& text) {
        // Drops jobs left from start-up, so only those begun by this navigation run.
        jobs.clear();
        app->navigate(Page::search(text), runner->ctx());
        // The size is read again on each pass, so a job queued by another job runs too.
        for (size_t i = 0; i < jobs.size(); ++i)
            jobs[i]();
        jobs.clear();
        app->drain_channels(runner->ctx());
        return app->current_page_entry();
    }
};

TEST_F(AppSearchPage, ResultsArriveRankedAndAFailedSearchShowsItsText) {
    fake.on(deezer, "/search/track",
            fakes::Reply::json(list_json({track_json(1, "Around the World", 27, "Daft Punk"),
                                          track_json(2, "One More Time", 27, "Daft Punk")})));
    start();

    const PageEntry* entry = search("around the world");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->ready()) << (entry->error() ? *entry->error() : "");
    const auto* page = entry->data()->get<PageData::Search>();
    ASSERT_TRUE(page && page->results);
    ASSERT_FALSE(page->results->songs.empty());
    EXPECT_EQ(page->results->songs.front().id, "dz:1");
    EXPECT_FALSE(fake.requests_to("/search/track").empty());

    fake.on(deezer, "/search/track", fakes::Reply::json("{}", 500));
    // Forgets earlier answers, so the second search has to meet the 500 reply.
    reset_deezer_cache();
    entry = search("something else");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->failed());
    // The error must come from the search itself, not be the text for a page without a loader.
    EXPECT_NE(*entry->error(), page_loader_missing_text);
}

} // namespace
} // namespace vorna
