// The radio end to end with the real calls: api.deezer.com and music.youtube.com answered by the
// fake HTTPS server with replies written by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#include "fakes/fake_server.h"
#include "net/fixes.h"
#include "online/deezer_request.h"
#include "online/radio.h"
#include "support/temp.h"

namespace vorna {
namespace {

const std::string deezer = "api.deezer.com";
const std::string accounts = "accounts.example.test";
const std::string music = "music.youtube.com";

// Reads the whole file into a string. A file that can't be opened gives an empty string here and
// no error, so a wrong fixture name only shows up later, as a reply without a body.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNA_TEST_DIR) + "/fixtures/youtube_music/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Song {
    int id;
    int duration;
    int artist;
};
// The catalogue, by title and artist name.
const std::map<std::string, Song> catalogue = {
    {"Night Drive", {5001, 210, 800}},
    {"Slow Fade", {5002, 245, 802}},
    {"Harbour Lights", {5003, 178, 800}},
};

// The doubled braces are fmt's escape for a single brace in the JSON. Title and name go in
// unescaped, so they must not hold quotes or backslashes. The rank falls as the id grows: 5001
// gets 4999 and 9001 gets 999.
std::string track_json(int id, const std::string& title, int duration, int artist, const std::string& name) {
    return fmt::format(R"({{"id":{},"title":"{}","duration":{},"rank":{},"explicit_lyrics":false,)"
                       R"("artist":{{"id":{},"name":"{}"}},"album":{{"id":1,"title":"Album"}},"type":"track"}})",
                       id, title, duration, 10000 - id, artist, name);
}

// Joins ready-made objects with commas and none before the first. An empty vector gives
// {"data":[],"total":0}, a valid reply that says nothing was found.
std::string list_json(const std::vector<std::string>& items) {
    std::string out = R"({"data":[)";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + fmt::format(R"(],"total":{}}})", items.size());
}

// `key:"value"` out of a catalogue query.
std::string quoted(const std::string& q, const std::string& key) {
    const size_t at = q.find(key + ":\"");
    if (at == std::string::npos)
        return {};
    // Skips the key, the colon and the opening quote: for track that is 5 + 2 characters. Without
    // a closing quote the length is huge and substr cuts it to the end of the string.
    const size_t from = at + key.size() + 2;
    return q.substr(from, q.find('"', from) - from);
}

// Members are built from top to bottom, so data and fake must stay above net and env, which read
// them. They are destroyed in the reverse order, which ends the environment changes before the
// server and the directory go.
class RadioServer : public ::testing::Test {
protected:
    test::TempDir data;
    fakes::FakeServer fake{{deezer, accounts, music}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + accounts},
                          {"VORNA_DATA_DIR", data.path().string()},
                          {"VORNA_DEBUG_SECRET_STORE", "memory"}}};

    // The cache, the fixes and the seams live outside the fixture, so they are reset before the
    // routes are set up, and again in TearDown, to keep one test's state out of the next.
    void SetUp() override {
        reset_deezer_cache();
        forget_fixes();
        DeezerSeams seams;
        // Waits that go through this seam return at once, so they add no time to the test.
        seams.sleep = [](std::chrono::milliseconds) {};
        set_deezer_seams(seams);
        fake.on(accounts, "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on(accounts, "/artist-extra", fakes::Reply::json(R"({"hide":[],"add":[],"tracks":[],"albums":[]})"));
        // The title alone selects the song; the artist name in the reply is copied from the query.
        // A search for track "Slow Fade" gives id 5002 with 245 seconds, and an unknown title
        // gives an empty list, not an error.
        fake.on(deezer, "/search/track", [](const fakes::RecordedRequest& r) {
            const std::string title = quoted(r.query("q"), "track");
            const std::string artist = quoted(r.query("q"), "artist");
            const auto it = catalogue.find(title);
            if (it == catalogue.end())
                return fakes::Reply::json(list_json({}));
            return fakes::Reply::json(
                list_json({track_json(it->second.id, title, it->second.duration, it->second.artist, artist)}));
        });
        fake.on(deezer, "/artist/10/related",
                fakes::Reply::json(R"({"data":[{"id":700,"name":"Stone Choir"},{"id":701,"name":"Low Tide"}]})"));
        // Each handler keeps its own copy of id, since the loop variable is gone when a request
        // arrives.
        for (int id : {700, 701})
            fake.on(deezer, fmt::format("/artist/{}/top", id), [id](const fakes::RecordedRequest& r) {
                std::vector<std::string> songs;
                // The ids are id * 10 + i, so artist 700 asked for two songs gives 7000 and 7001.
                // With a limit above 10 they would run into those of artist 701, which start at
                // 7010. A request without a limit makes std::stoi throw.
                for (int i = 0; i < std::stoi(r.query("limit")); ++i)
                    songs.push_back(track_json(id * 10 + i, fmt::format("Top {} of {}", i, id), 200, id,
                                               id == 700 ? "Stone Choir" : "Low Tide"));
                return fakes::Reply::json(list_json(songs));
            });
        fake.on(deezer, "/artist/10/radio",
                fakes::Reply::json(list_json({track_json(9001, "Radio One", 190, 900, "Far Star"),
                                              track_json(9002, "Radio Two", 190, 901, "Near Moon")})));
        // Two replies on one path: the first page of the queue and its continuation, matching the
        // two posts counted in the test below.
        fake.on(music, std::string(radio_next_path),
                std::vector<fakes::Reply>{fakes::Reply::json(fixture("next_first.json")),
                                          fakes::Reply::json(fixture("next_continuation.json"))});
    }
    void TearDown() override {
        set_deezer_seams({});
        reset_deezer_cache();
        forget_fixes();
    }
};

// The artist id 10 must match the /artist/10 routes set up by the fixture.
Track seed_song() {
    Track t;
    t.id = "dz:1";
    t.title = "Seed Song";
    t.duration = 200;
    t.artist = ArtistRef{"10", "Seed Artist", std::nullopt};
    return t;
}

TEST_F(RadioServer, QueueMatchesAndTopSongsFromTheFake) {
    const auto radio = build_radio(seed_song(), std::string("seedvideo01"), RadioContext{});
    std::map<std::string, std::optional<std::string>> found;
    for (const RadioSong& s : radio)
        found[s.song.id] = s.video_id;
    // An audio track of the right length keeps its video; an official video gives none.
    ASSERT_TRUE(found.contains("dz:5001"));
    EXPECT_EQ(found["dz:5001"], "upnext00001");
    // The check for presence has to come first: operator[] would insert a missing song with an
    // empty video, and the comparison below would then pass for a song that isn't in the radio.
    ASSERT_TRUE(found.contains("dz:5002"));
    EXPECT_EQ(found["dz:5002"], std::nullopt);
    EXPECT_TRUE(found.contains("dz:5003"));
    // Related artists' top songs and the fallback joined in.
    EXPECT_TRUE(found.contains("dz:7000"));
    // Three matched songs and two top songs from each of two artists make 7, which is below
    // twelve, so the artist's catalogue radio is asked as well.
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
    // Sends the three hosts to port 1 of the local machine, where no server is expected to listen.
    // The scope ends with the test body, before TearDown runs.
    fakes::ScopedEnv refused{{{"VORNA_DEBUG_CONNECT_TO",
                               fmt::format("{0}:443:127.0.0.1:1,{1}:443:127.0.0.1:1,{2}:443:127.0.0.1:1", deezer,
                                           accounts, music)}}};
    EXPECT_TRUE(build_radio(seed_song(), std::string("seedvideo01"), RadioContext{}).empty());
}

} // namespace
} // namespace vorna
