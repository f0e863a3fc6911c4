// The search box's suggestions through the App against the fake suggestion server: one request per
// text, the answer filed in the cache, a failed text not asked for again until the box changed.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "fakes/fake_server.h"

namespace vorna {
namespace {

class AppSuggest : public test::AppHarness {
protected:
    const std::string host = "suggestqueries.google.com";
    fakes::FakeServer fake{{host}};
    fakes::ScopedNetEnv net{fake};
    std::vector<std::function<void()>> jobs;

    AppSuggest() {
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
    }
    // One frame of the box holding `text`, with any started request answered before the drain.
    void frame(const std::string& text) {
        app->ask_suggestions(text, runner->ctx());
        for (auto& j : jobs)
            j();
        jobs.clear();
        app->take_suggestions();
    }
};

TEST_F(AppSuggest, OneRequestPerTextAndFailuresAreNotCached) {
    fake.on(host, "/complete/search", fakes::Reply::text(R"(["abba",["abba","abba gold"]])"));
    start();
    for (int i = 0; i < 5; ++i)
        frame("abba");
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(app->suggestion_cache.at("abba"), (std::vector<std::string>{"abba", "abba gold"}));

    fake.on(host, "/complete/search", fakes::Reply::text("busy", 500));
    for (int i = 0; i < 5; ++i)
        frame("queen");
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_FALSE(app->suggestion_cache.contains("queen"));
    frame("queens");
    frame("queen");
    EXPECT_EQ(fake.requests().size(), 4u);

    // A reply still on its way is not asked for twice, and a newer text replaces it.
    app->ask_suggestions("slow", runner->ctx());
    app->ask_suggestions("slow", runner->ctx());
    EXPECT_EQ(jobs.size(), 1u);
    app->ask_suggestions("slower", runner->ctx());
    EXPECT_EQ(app->suggestions_rx->query, "slower");
    jobs.clear();
}

} // namespace
} // namespace vorna
