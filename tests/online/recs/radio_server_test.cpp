// The radio end to end with the real calls: api.deezer.com and music.youtube.com answered by the
// fake HTTPS server with replies written by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "online/recs/radio.h"
#include "online/recs/radio_fake.h"
#include "support/temp.h"

namespace vorna {
namespace {

using namespace test::radio;

class RadioServer : public ::testing::Test {
protected:
    test::TempDir data;
    fakes::FakeServer fake{{deezer, accounts, music}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + accounts},
                          {"VORNA_DATA_DIR", data.path().string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};

    void SetUp() override {
        reset_deezer_cache();
        forget_fixes();
        DeezerSeams seams;
        seams.sleep = [](std::chrono::milliseconds) {};
        set_deezer_seams(seams);
        fake.on(accounts, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on(accounts, "/artist-extra", fakes::Reply::json(R"({"hide":[],"add":[],"tracks":[],"albums":[]})"));
        add_routes(fake);
    }
    void TearDown() override {
        set_deezer_seams({});
        reset_deezer_cache();
        forget_fixes();
    }
};

TEST_F(RadioServer, QueueMatchesAndTopSongsFromTheFake) {
    const auto radio = build_radio(seed_song(), std::string("seedvideo01"), RadioContext{});
    std::map<std::string, std::optional<std::string>> found;
    for (const RadioSong& s : radio)
        found[s.song.id] = s.video_id;
    // An audio track of the right length keeps its video; an official video gives none.
    ASSERT_TRUE(found.contains("dz:5001"));
    EXPECT_EQ(found["dz:5001"], "upnext00001");
    ASSERT_TRUE(found.contains("dz:5002"));
    EXPECT_EQ(found["dz:5002"], std::nullopt);
    EXPECT_TRUE(found.contains("dz:5003"));
    // Related artists' top songs and the fallback joined in.
    EXPECT_TRUE(found.contains("dz:7000"));
    EXPECT_TRUE(found.contains("dz:9001"));
    EXPECT_FALSE(found.contains("dz:1"));

    size_t posts = 0;
    for (const auto& r : fake.requests())
        if (r.host == music) {
            ++posts;
            EXPECT_EQ(r.target, "/youtubei/v1/next?prettyPrint=false");
            EXPECT_EQ(r.header("origin"), "https://music.youtube.com");
        }
    EXPECT_EQ(posts, 2u);
    EXPECT_FALSE(fake.requests_to("/artist/700/top").empty());
}

TEST_F(RadioServer, NoNetworkGivesAnEmptyRadio) {
    fakes::ScopedEnv refused{{{"VORNA_DEBUG_CONNECT_TO",
                               fmt::format("{0}:443:127.0.0.1:1,{1}:443:127.0.0.1:1,{2}:443:127.0.0.1:1", deezer,
                                           accounts, music)}}};
    EXPECT_TRUE(build_radio(seed_song(), std::string("seedvideo01"), RadioContext{}).empty());
}

} // namespace
} // namespace vorna
