/*
 * Feeds search texts and pasted video links to youtube_search_entry and checks which catalogue
 * requests follow. A plain text goes straight to the catalogue; a link first gives up its video
 * id, its title is fetched through oEmbed, and that title is turned into the query. FakeCatalog
 * stands in for the catalogue and FakeServer for the video site. Replies are filed under the same
 * request line that later shows up in the catalogue's log, so the tests script a search and check
 * its order with one kind of string.
 */
#include <gtest/gtest.h>

#include "fakes/fake_server.h"
#include "online/search/search.h"
#include "online/search/search_fake_client.h"
#include "online/search/youtube_entry.h"
#include "online/youtube/youtube.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace vorna::test;

namespace {

// Keeps the log's order, so a test can compare the whole chain of retries while the artist and
// other look-ups made in between stay out of the comparison.
std::vector<std::string> track_searches(const FakeCatalog& fake) {
    std::vector<std::string> out;
    for (const std::string& line : fake.log())
        if (line.starts_with("/search/track"))
            out.push_back(line);
    return out;
}

// The query goes in as it is, unescaped: "alpha beta" gives "/search/track&q=alpha beta&limit=40".
// The limit is part of the key, so a reply filed with another limit would not be found.
std::string tracks_key(const std::string& q) {
    return "/search/track&q=" + q + "&limit=40";
}

const std::string web = "www.youtube.com";

} // namespace

// The id is what follows a marker up to a delimiter such as "?", "&", "#" or "/", and it has to be
// exactly 11 characters long. In "youtu.be/dQw4w9WgXcQ?t=42" the "?" ends it after 11, so the rest
// does no harm.
TEST(YoutubeLink, VideoIds) {
    struct Case {
        std::string text;
        std::optional<std::string> id;
    } cases[] = {
        {"https://youtu.be/dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://youtu.be/dQw4w9WgXcQ?t=42", "dQw4w9WgXcQ"},
        {"  https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1  ", "dQw4w9WgXcQ"},
        {"https://music.youtube.com/watch?v=a_b-c_d-e_f", "a_b-c_d-e_f"},
        {"https://m.youtube.com/live/abcdefghijk#x", "abcdefghijk"},
        {"https://www.youtube.com/shorts/abcdefghijk/", "abcdefghijk"},
        {"https://www.youtube.com/shorts/abcdefghijk?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"}, // "v=" wins
        {"https://www.youtube.com/watch?v=dQw4w9WgXc", std::nullopt},                // 10 characters
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQQ", std::nullopt},              // 12 characters
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ please", std::nullopt},        // white space inside
        {"https://www.youtube.com/watch?v=dQw4w9\xC2\xA0WgXcQ", std::nullopt},       // Unicode white space
        {"HTTPS://WWW.YOUTUBE.COM/WATCH?V=dQw4w9WgXcQ", std::nullopt},               // "V=" is no marker
        {"https://www.youtube.com/channel/abcdefghijk", std::nullopt},               // no marker
        {"watch?v=dQw4w9WgXcQ", std::nullopt},                                       // no domain
        {"youtube.com", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(youtube_link_video_id(c.text), c.id) << c.text;
    // The watch address is one value inside another address, so its ":", "/", "?" and "=" are
    // percent-encoded; "?v=" becomes "%3Fv%3D".
    EXPECT_EQ(youtube_oembed_url("dQw4w9WgXcQ"),
              "https://www.youtube.com/"
              "oembed?format=json&url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ");
}

TEST(YoutubeLink, OEmbedReader) {
    // Space around the object, the final newline and an unknown field with nested values must all
    // be passed over.
    auto ok = read_oembed(R"( {"author_name":"C","other":[1,{"x":null}],"title":"T"} )"
                          "\n");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->title, "T");
    EXPECT_EQ(ok->author_name, "C");
    // In order: a missing field, a repeated field, text after the object, a number for the title,
    // no JSON, and an empty body. The cause stands between the brackets of the message, which is
    // why both ends are checked.
    for (std::string bad :
         {R"({"title":"T"})", R"({"title":"T","author_name":"C","title":"U"})",
          R"({"title":"T","author_name":"C"} x)", R"({"title":5,"author_name":"C"})", "not json", ""}) {
        auto r = read_oembed(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_TRUE(r.error().starts_with("Unexpected YouTube reply (")) << r.error();
        EXPECT_TRUE(r.error().ends_with(")")) << r.error();
    }
}

TEST(YoutubeLink, VideoTitleToQuery) {
    // The title names its own artist before the dash, so the channel "Uploads" stays out of the
    // query, and the bracket group is dropped.
    EXPECT_EQ(video_title_to_query("Neon Harbor - Midnight Drive (Official Video)", "Uploads"),
              "Neon Harbor Midnight Drive");
    // Without a dash in the title the artist comes from the channel name, less its " - Topic"
    // ending.
    EXPECT_EQ(video_title_to_query("Midnight Drive", "Neon Harbor - Topic"), "Neon Harbor Midnight Drive");
    EXPECT_EQ(video_title_to_query("", ""), "");
}

TEST(DzTrackMatchesQuery, Table) {
    Track s = make_song("1", "Midnight Drive", "Neon Harbor");
    s.featured.push_back(ArtistRef{"2", "Guest", std::nullopt});
    // The words may be spread over the fields: "neon" is in the artist and "midnight" in the
    // title. The next row takes "guest" from the featured artist, whatever the case or marks.
    EXPECT_TRUE(dz_track_matches_query("neon midnight", s));
    EXPECT_TRUE(dz_track_matches_query("GUEST drive!", s));
    EXPECT_FALSE(dz_track_matches_query("neon mid", s)); // whole words only
    EXPECT_FALSE(dz_track_matches_query("  !! ", s));    // no words
}

TEST(SearchEntry, LooserFormsInTurn) {
    // Nothing anywhere: the query, q2 with the marks turned into spaces, then q2 without its last word.
    FakeCatalog fake;
    auto r = youtube_search_entry("alpha/beta: gamma!!", fake.client());
    ASSERT_TRUE(r);
    EXPECT_EQ(track_searches(fake),
              (std::vector<std::string>{tracks_key("alpha/beta: gamma!!"), tracks_key("alpha beta gamma"),
                                        tracks_key("alpha beta")}));

    // Two words of letters: q1 and q2 are the query, so only its first word is searched again.
    FakeCatalog two;
    two.users = {User{"hello", "", 0, std::nullopt}};
    (void)youtube_search_entry("hello world", two.client());
    EXPECT_EQ(track_searches(two),
              (std::vector<std::string>{tracks_key("hello world"), tracks_key("hello")}));

    // One word: the first results come back with their users (users alone count as empty).
    FakeCatalog one;
    one.users = {User{"hello", "", 0, std::nullopt}};
    auto single = youtube_search_entry("hello", one.client());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->users.size(), 1u);
    // A single word has no last word to spare, so no looser form follows.
    EXPECT_EQ(track_searches(one).size(), 1u);

    // A retry's results end the chain; a retry's failure is the search's failure.
    FakeCatalog found;
    // Filed under the second form: the first search finds nothing, the second finds this song, and
    // "alpha beta" is not asked for, which makes two searches.
    found.tracks[tracks_key("alpha beta gamma")] = std::vector{make_song("dz:5", "Gamma", "Alpha Beta")};
    auto r2 = youtube_search_entry("alpha/beta: gamma!!", found.client());
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->songs.size(), 1u);
    EXPECT_EQ(track_searches(found).size(), 2u);
    FakeCatalog broken;
    // The failure must come out with its own text and not be hidden by the empty first result.
    broken.tracks[tracks_key("alpha beta gamma")] = fail("Deezer error: boom");
    auto r3 = youtube_search_entry("alpha/beta: gamma!!", broken.client());
    ASSERT_FALSE(r3);
    EXPECT_EQ(r3.error(), "Deezer error: boom");
}

TEST(SearchEntry, ArtistTopTracksComeFirst) {
    FakeCatalog fake;
    const std::string q = "lumen starfall";
    fake.tracks[tracks_key(q)] = std::vector{make_song("dz:1", "Other", "Someone", "9"),
                                             make_song("dz:2", "Starfall", "Not Him", "8")};
    fake.artists["/search/artist&q=lumen&limit=3"] = std::vector{make_artist("2", "Lumen", 10)};
    // This dz:1 has another title and artist than the one in the search results; the shared id
    // alone makes it a repeat.
    fake.tracks["/artist/2/top&limit=100"] = std::vector{make_song("dz:3", "Starfall", "Lumen", "2"),
                                                         make_song("dz:1", "Starfall (Live)", "Lumen", "2")};
    // Artist 2 comes up here again under another name, so the single entry counted below shows
    // that artists are merged by id.
    fake.artists["/search/artist&q=lumen starfall&limit=30"] =
        std::vector{make_artist("7", "Elsewhere"), make_artist("2", "Lumen (dup)")};
    auto r = youtube_search_entry(q, fake.client());
    ASSERT_TRUE(r);
    std::vector<std::string> ids;
    for (const Track& s : r->songs)
        ids.push_back(s.id);
    // dz:1 is already in the results, so only dz:3 is added, in front; then the details of dz:3's
    // artist (it matches the query and its artist is named) rebuild the list around it.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "dz:3");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "dz:1"), 1);
    EXPECT_EQ(r->artists.front().id, "2");
    EXPECT_EQ(
        std::count_if(r->artists.begin(), r->artists.end(), [](const ArtistInfo& a) { return a.id == "2"; }),
        1);
    // The limit tells the two look-ups apart: 100 for the top tracks put in front, 20 for the
    // artist details.
    auto log = fake.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "/artist/2/top&limit=20"), log.end()); // the details ran
}

// The server is declared before the environment that points at it, so it is built first and
// destroyed last.
struct SearchEntryLink : ::testing::Test {
    FakeServer server{{web}};
    ScopedNetEnv net{server};
    FakeCatalog catalog;
    const std::string link = "https://youtu.be/dQw4w9WgXcQ?t=42";
    // The address is rebuilt from the id alone: the short host and "t=42" of the link are gone.
    const std::string target =
        "/oembed?format=json&url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ";
};

TEST_F(SearchEntryLink, ResolvesThroughOEmbed) {
    // The raw string needs its own delimiter J, because the title ends in a bracket followed by a
    // quote, which would close a plain R"( literal.
    server.on(
        web, "/oembed",
        Reply::json(R"J({"title":"Midnight Drive (Official Video)","author_name":"Neon Harbor - Topic"})J"));
    auto r = youtube_search_entry(link, catalog.client());
    ASSERT_TRUE(r) << r.error();
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].target, target);
    // Just the first search is compared; the catalogue is empty, so looser forms come after it.
    EXPECT_EQ(track_searches(catalog).front(), tracks_key("Neon Harbor Midnight Drive"));
}

TEST_F(SearchEntryLink, NestedLinkIsSearchedAsText) {
    server.on(web, "/oembed", Reply::json(R"({"title":"https://youtu.be/abcdefghijk","author_name":""})"));
    auto r = youtube_search_entry(link, catalog.client());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(server.requests().size(), 1u); // one oEmbed look-up, never a second
    ASSERT_FALSE(track_searches(catalog).empty());
    // The title is itself a link, but it is not resolved again: its text goes to the catalogue
    // unchanged.
    EXPECT_EQ(track_searches(catalog).front(), tracks_key("https://youtu.be/abcdefghijk"));
}

TEST_F(SearchEntryLink, OEmbedFailures) {
    struct Case {
        Reply reply;
        std::string text; // the failure's start
    } cases[] = {
        {Reply::json(R"({"title":"T"})"), "Unexpected YouTube reply (missing field `author_name`"},
        {Reply::json(R"({"title":"T","author_name":"C","author_name":"D"})"),
         "Unexpected YouTube reply (duplicate field"},
        {Reply::json(R"({"title":"T","author_name":"C"}})"), "Unexpected YouTube reply ("},
        {Reply::json("{}", 404), "The server returned an error (HTTP 404)."},
        {Reply::json("{}", 429), "The server is rate-limiting us. Wait a few seconds and try again."},
    };
    // Setting the path again replaces the reply of the case before. The two error statuses must be
    // seen before the body is read, or "{}" would be reported as a missing field.
    for (auto& c : cases) {
        server.on(web, "/oembed", c.reply);
        auto r = youtube_search_entry(link, catalog.client());
        ASSERT_FALSE(r) << c.text;
        EXPECT_TRUE(r.error().starts_with(c.text)) << r.error();
    }
    // One catalogue serves all the cases, so its empty log covers each of them.
    EXPECT_TRUE(catalog.log().empty()); // nothing was searched
}

// Connections meant for the host go to port 1 of this machine, where the test counts on nothing
// listening. The override is declared after the network environment, so it is set later and undone
// first.
TEST(SearchEntryLinkDown, RefusedConnection) {
    FakeServer unused{{web}};
    ScopedNetEnv net{unused};
    ScopedEnv to("VORNA_DEBUG_CONNECT_TO", web + ":443:127.0.0.1:1");
    FakeCatalog catalog;
    auto r = youtube_search_entry("https://youtu.be/dQw4w9WgXcQ", catalog.client());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Couldn't connect. Check your internet connection.");
}
