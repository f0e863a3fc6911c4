/*
 * Checks the corrections that the accounts server offers for songs, their length or their video,
 * and the extra titles it offers for artists. Most tests fill server_fixes, let the code fetch by
 * id, and then read the answers back or count the requests. Fetched answers are kept for the whole
 * process, so the fixture forgets them before and after each test. A reply that can't be read must
 * leave nothing behind.
 */
#include "online/accounts/fixes.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "fakes/fake_server.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using json = nlohmann::json;

namespace {

const std::string host = "accounts.example.test";

Track song(std::string id, uint32_t duration) {
    Track t;
    t.id = std::move(id);
    t.duration = duration;
    return t;
}

// Keeps empty pieces, so an empty text gives one empty string. For the last piece at is npos and
// the length is far too large, which substr cuts down to what is left.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        auto at = s.find(sep, start);
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

// The order of the members matters: net is built from fake, and env needs the path of data. Being
// destroyed in reverse, the environment goes before the server and folder it points to.
struct Fixes : ::testing::Test {
    vorna::test::TempDir data;
    FakeServer fake{{host}};
    ScopedNetEnv net{fake};
    vorna::fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + host},
                                 {"VORNA_DATA_DIR", data.path().string()},
                                 {"VORNA_DEBUG_SECRET_STORE", "memory"}}};
    // The server's fixes, as JSON texts of fix objects by id.
    std::map<std::string, std::string> server_fixes;

    void SetUp() override {
        forget_fixes();
        // Reads server_fixes when a request arrives, so a test can fill the map after set-up. Ids
        // without an entry are left out of the reply, and "other" is there as a field the reader
        // has to ignore.
        fake.on(host, "/fixes", [this](const RecordedRequest& r) {
            std::string body = R"({"other":1,"fixes":{)";
            bool first = true;
            for (const auto& id : split(r.query("ids"), ',')) {
                auto it = server_fixes.find(id);
                if (it == server_fixes.end())
                    continue;
                // The id is quoted and escaped as JSON, while the stored text is pasted in as it
                // stands.
                body += (first ? "" : ",") + json(id).dump() + ":" + it->second;
                first = false;
            }
            return Reply::json(body + "}}");
        });
    }
    void TearDown() override { forget_fixes(); }

    // Gives one inner list per request, in the order they were made, which shows both how many
    // were sent and how the ids were grouped.
    std::vector<std::vector<std::string>> asked() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : fake.requests_to("/fixes"))
            out.push_back(split(r.query("ids"), ','));
        return out;
    }
};

} // namespace

TEST_F(Fixes, AsksOncePerIdInSortedBatchesOfAHundred) {
    std::vector<std::string> ids;
    // Ids go in from highest to lowest, followed by two repeats. The 252 entries hold 250
    // different ids, which makes batches of 100, 100 and 50.
    for (int i = 249; i >= 0; --i)
        ids.push_back("dz:" + std::to_string(1000 + i));
    ids.push_back("dz:1000");
    ids.push_back("dz:1100");
    fetch_fixes(ids);
    auto batches = asked();
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 100u);
    EXPECT_EQ(batches[1].size(), 100u);
    EXPECT_EQ(batches[2].size(), 50u);
    EXPECT_EQ(batches[0].front(), "dz:1000");
    EXPECT_EQ(batches[2].back(), "dz:1249");
    EXPECT_TRUE(std::is_sorted(batches[1].begin(), batches[1].end()));
    // The commas and colons travel percent-encoded; no token goes with it.
    auto first = fake.requests_to("/fixes").at(0);
    EXPECT_EQ(first.target.rfind("/fixes?ids=dz%3A1000%2Cdz%3A1001%2C", 0), 0u) << first.target;
    EXPECT_FALSE(first.has_header("authorization"));

    // An empty reply map still answers every asked id: nothing is asked again.
    fetch_fixes(ids);
    fetch_fixes({});
    EXPECT_EQ(asked().size(), 3u);
}

TEST_F(Fixes, UnreadableBatchesStoreNothingAndAreAskedAgain) {
    // One bad entry spoils the whole batch, and a missing or null "fixes" is no empty map. A
    // length must be a whole number that fits 32 bits, so 4294967296, which is 2^32, is one too
    // many.
    for (const char* body :
         {R"({"nofixes":{}})", R"({"fixes":null})", R"({"fixes":[]})", R"([])",
          R"({"fixes":{"dz:1":{"duration":215.5}}})", R"({"fixes":{"dz:1":{"duration":-1}}})",
          R"({"fixes":{"dz:1":{"duration":4294967296}}})", R"({"fixes":{"dz:1":null}})",
          R"({"fixes":{"dz:1":{"video":5}}})", "not json"}) {
        fake.on(host, "/fixes", Reply::json(body));
        fake.clear_requests();
        fetch_fixes({"dz:1", "dz:2"});
        fetch_fixes({"dz:1"});
        // The second fetch repeats dz:1. Had the first one marked it as answered, there would be a
        // single request here. As nothing is stored, the next body also starts from a blank state.
        EXPECT_EQ(fake.requests_to("/fixes").size(), 2u) << body;
        EXPECT_FALSE(fixed_duration("dz:1")) << body;
    }
    fake.on(host, "/fixes", Reply::json("", 500));
    fake.clear_requests();
    fetch_fixes({"dz:1"});
    fetch_fixes({"dz:1"});
    EXPECT_EQ(fake.requests_to("/fixes").size(), 2u);
}

TEST_F(Fixes, LengthsOfPreviewSongs) {
    // The rows cover a plain length, a length of 0, no length at all and the largest 32-bit value.
    // dz:5 is asked for below but has no entry here.
    server_fixes = {{"dz:1", R"({"video":null,"duration":215,"extra":true})"},
                    {"dz:2", R"({"duration":0,"video":"dQw4w9WgXcQ"})"},
                    {"dz:3", R"({})"},
                    {"yt:4", R"({"duration":99})"},
                    {"dz:9", R"({"duration":4294967295})"}};
    fetch_fixes({"dz:1", "dz:2", "dz:3", "dz:5", "yt:4", "dz:9"});
    // A dz song listed at 30 seconds or less is taken for a preview, so its listed length is not
    // believed. It gets the fetched length, or 0 when there is none: dz:1 goes from 30 to 215,
    // dz:5 from 30 to 0.
    EXPECT_EQ(effective_duration(song("dz:1", 30)), 215u);
    EXPECT_EQ(effective_duration(song("dz:2", 30)), 0u);
    EXPECT_EQ(effective_duration(song("dz:3", 29)), 0u);
    EXPECT_EQ(effective_duration(song("dz:5", 30)), 0u);
    EXPECT_EQ(effective_duration(song("dz:9", 1)), 4294967295u);
    // Longer songs and songs of other sources keep their listed length.
    EXPECT_EQ(effective_duration(song("dz:1", 31)), 31u);
    EXPECT_EQ(effective_duration(song("yt:4", 20)), 20u);
    EXPECT_EQ(fixed_duration("yt:4"), 99u);

    // A length measured on this machine takes the place of the server's 215.
    remember_measured_duration("dz:1", 240);
    EXPECT_EQ(effective_duration(song("dz:1", 30)), 240u);
    EXPECT_EQ(fixed_duration("dz:1"), 240u);
}

TEST_F(Fixes, PreviewListsAreFixedInPlace) {
    server_fixes = {{"dz:1", R"({"duration":215})"}};
    // Neither song is a preview from dz, one being a second too long and the other local, so no
    // request may go out.
    std::vector<Track> none = {song("dz:7", 31), song("local:/a.mp3", 3)};
    fetch_fixes_for_previews(none);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(none[0].duration, 31u);

    std::vector<Track> list = {song("dz:1", 30), song("dz:2", 12), song("dz:3", 200)};
    // Just the two short songs are asked about. dz:2 has no entry, so its 12 seconds turn into 0,
    // while dz:3 keeps its 200.
    fetch_fixes_for_previews(list);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0], (std::vector<std::string>{"dz:1", "dz:2"}));
    EXPECT_EQ(list[0].duration, 215u);
    EXPECT_EQ(list[1].duration, 0u);
    EXPECT_EQ(list[2].duration, 200u);
}

TEST_F(Fixes, FixedVideosAreYoutubeIdsOnly) {
    // Blanks around an id are trimmed, then the whole text has to fit the form. dz:5 starts with a
    // good id but goes on after a line break, and dz:7 has the right length of 11 but the wrong
    // characters.
    server_fixes = {{"dz:1", R"({"video":"dQw4w9WgXcQ"})"},
                    {"dz:2", R"({"video":"  dQw4w9WgXcQ "})"},
                    {"dz:3", R"({"video":""})"},
                    {"dz:4", R"({"video":"   "})"},
                    {"dz:5", R"({"video":"dQw4w9WgXcQ\nhttps://evil.example/x"})"},
                    {"dz:6", R"({"video":"--exec=rm"})"},
                    {"dz:7", R"({"video":"abc/def?ghi"})"},
                    {"dz:8", R"({"video":null,"duration":215})"}};
    // No fetch comes first: the call itself asks the server when the id is new. The last lines
    // show that a second call is answered from memory.
    EXPECT_EQ(fixed_video_for_song("dz:1"), "dQw4w9WgXcQ");
    EXPECT_EQ(fixed_video_for_song("dz:2"), "dQw4w9WgXcQ");
    for (const char* id : {"dz:3", "dz:4", "dz:5", "dz:6", "dz:7", "dz:8", "dz:none"})
        EXPECT_FALSE(fixed_video_for_song(id)) << id;
    size_t before = fake.requests().size();
    EXPECT_EQ(fixed_video_for_song("dz:1"), "dQw4w9WgXcQ");
    EXPECT_EQ(fake.requests().size(), before);
}

TEST_F(Fixes, StartUpJobFetchesThenRepaints) {
    server_fixes = {{"dz:1", R"({"duration":100})"}};
    bool repainted = false;
    // The check sits inside the callback because the order is the point: a repaint that ran before
    // the length was stored would draw the old one.
    fixes_fetch_job({"dz:1"}, [&] {
        repainted = true;
        EXPECT_EQ(fixed_duration("dz:1"), 100u);
    });
    EXPECT_TRUE(repainted);
}

TEST(ArtistExtraTitles, JoinAndLimit) {
    // The bar separates titles, so one inside a title becomes a space and can't be read as two
    // titles.
    EXPECT_EQ(artist_extra_titles({"A|B", "C"}), "A B|C");
    // Joining stops at the first title that doesn't fit. "c" would still have fitted after the
    // 1000 letters, but it is not pulled forward.
    EXPECT_EQ(artist_extra_titles({std::string(1000, 'a'), std::string(600, 'b'), "c"}),
              std::string(1000, 'a'));
    EXPECT_EQ(artist_extra_titles({"x", ""}), "x|");
    std::string full = artist_extra_titles({std::string(750, 'a'), std::string(750, 'b')});
    // Two titles of 750 and the bar between them make 1501, and all of it is kept.
    EXPECT_EQ(full.size(), 1501u);
    EXPECT_EQ(artist_extra_titles({}), "");
}

TEST_F(Fixes, ArtistExtrasRequestAndReply) {
    fake.on(host, "/artist-extra", Reply::json(R"({"add":["track:1","album:2"],"hide":["track:3"],
        "tracks":[{"isrc":"GBX1","title":"Song"},{"title":"No isrc"}],"albums":[{"upc":"0042","title":"LP"}],
        "other":null})"));
    auto got = fetch_artist_extras("27", "Daft Punk & Co", {"One|Two", "Three"});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->add, (std::vector<std::string>{"track:1", "album:2"}));
    EXPECT_EQ(got->hide, (std::vector<std::string>{"track:3"}));
    // An entry without its isrc is kept with an empty one. Codes are text, so "0042" keeps its
    // leading zeros.
    EXPECT_EQ(got->tracks, (std::vector<ExtraTrack>{{"GBX1", "Song"}, {"", "No isrc"}}));
    EXPECT_EQ(got->albums, (std::vector<ExtraAlbum>{{"0042", "LP"}}));
    auto r = fake.requests_to("/artist-extra").at(0);
    // The name's "&" must be encoded or it would end the parameter. %7C is the bar between the two
    // titles, and the bar inside the first has become %20.
    EXPECT_EQ(r.target, "/artist-extra?artist=27&name=Daft%20Punk%20%26%20Co&t=One%20Two%7CThree");
    EXPECT_FALSE(r.has_header("authorization"));

    fake.on(host, "/artist-extra", Reply::json("{}"));
    EXPECT_EQ(fetch_artist_extras("1", "x", {}).value(), ArtistExtra{});

    const std::string unreadable = "The accounts server sent something Vorna couldn't read.";
    // A missing list counts as empty, as the "{}" reply showed, but a null list, an entry of the
    // wrong type or a reply that is no object fails the whole answer.
    for (const char* body :
         {"null", "\"x\"", "5", "true", R"({"tracks":null})", R"({"add":[1]})", R"({"hide":"track:1"})",
          R"({"tracks":[null]})", R"({"albums":[{"upc":null}]})", R"({"tracks":[{"title":5}]})"}) {
        fake.on(host, "/artist-extra", Reply::json(body));
        auto bad = fetch_artist_extras("1", "x", {});
        ASSERT_FALSE(bad) << body;
        EXPECT_EQ(bad.error(), unreadable) << body;
    }
    fake.on(host, "/artist-extra", Reply::json(R"({"error":"Slow down"})", 429));
    // When the server explains a failure, its own words are passed on in place of the general
    // message.
    EXPECT_EQ(fetch_artist_extras("1", "x", {}).error(), "Slow down");
}
