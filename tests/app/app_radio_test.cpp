// Autoplay through the program's own radio: a queue that runs out gets the radio's songs from the
// fake catalogue and YouTube Music servers, appended from the pool, with the videos found.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_harness.h"
#include "audio/audio_test_util.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "online/recs/radio_fake.h"
#include "support/fake_catalogue.h"

namespace vorna {
namespace {

using namespace test::radio;

class AppRadio : public test::AppHarness {
protected:
    fakes::FakeServer fake{{deezer, accounts, music}};
    fakes::ScopedNetEnv net{fake};
    test::FakeCatalogue catalogue{env, fake, accounts, std::nullopt};
    std::vector<std::function<void()>> jobs;

    AppRadio() {
        add_routes(fake);
        options.link_resolver = [](LoadJob) {
            return LinkResolver([](const StatusCallback&) -> Result<ResolvedStream> { return fail(std::string("no")); });
        };
        options.start_job = [this](std::string, std::function<void()> body) {
            jobs.push_back(std::move(body));
            return true;
        };
        options.build_radio = program_radio;
    }
    ~AppRadio() override {
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }
};

TEST_F(AppRadio, AQueueThatRunsOutContinuesWithTheRadio) {
    start();
    app->saved.autoplay = true;
    app->saved.repeat = Repeat::Off;
    {
        std::lock_guard lock(app->found_video_ids->mutex);
        app->found_video_ids->ids["dz:1"] = "seedvideo01";
    }
    app->play_list({seed_song()}, 0, runner->ctx());
    app->autoplay_fill(runner->ctx());
    // Run the radio job (other jobs, such as the song's load, may sit beside it).
    ASSERT_FALSE(jobs.empty());
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i]();
    ASSERT_TRUE(app->radio_rx);
    auto got = app->radio_rx->try_recv();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->songs.empty());
    app->take_radio_result(std::move(*got), runner->ctx());

    ASSERT_GT(app->queue.size(), 1u);
    EXPECT_EQ(app->queue[0].id, "dz:1");
    std::unordered_set<std::string> queued;
    for (const Track& t : app->queue)
        queued.insert(t.id);
    std::lock_guard lock(app->found_video_ids->mutex);
    if (queued.contains("dz:5001"))
        EXPECT_EQ(app->found_video_ids->ids["dz:5001"], "upnext00001");
    size_t from_fake = 0;
    for (const Track& t : app->queue)
        from_fake += t.id != "dz:1";
    EXPECT_GT(from_fake, 0u);
    EXPECT_FALSE(fake.requests_to(std::string(radio_next_path)).empty());
}

} // namespace
} // namespace vorna
