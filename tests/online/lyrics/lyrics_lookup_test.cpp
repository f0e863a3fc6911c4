// The lyrics look-up against fake LRCLIB and AZLyrics servers, read back from the debug log.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/fileops.h"
#include "fakes/fake_server.h"
#include "net/net.h"
#include "online/lyrics/lyrics.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;

namespace {

const std::string lrclib = "lrclib.net";
const std::string az = "www.azlyrics.com";
// Every look-up is given its time as an argument, so the saved "at" and the ages in the log can be
// compared exactly.
constexpr uint64_t now = 1800000000;

// The lyrics sit in the div that has no attributes. Its four text lines and the blank one between
// the verses are what the log counts as 5 lines, and the title, heading and bold song name give
// the artist and song that the log reports.
const std::string az_page =
    "<html><head><title>Artist - Song Lyrics | AZLyrics.com</title></head><body>"
    "<div class=\"lyricsh\"><h2><b>Artist Lyrics</b></h2></div><b>\"Song\"</b><br>"
    "<div><!-- Usage of azlyrics.com content --><br>\nFirst line of the song<br>\nSecond line here<br>\n"
    "<br>\nThird line goes on<br>\nFourth and last line<br>\n</div></body></html>";

// Each test gets its own data directory and its own fake server for both hosts. The order of the
// members matters: `env` takes its value from `data` and `net` is built on `fake`, so each must be
// declared after what it uses, and is then destroyed before it.
struct LyricsLookup : ::testing::Test {
    test::TempDir data;
    FakeServer fake{{lrclib, az}};
    ScopedNetEnv net{fake};
    vorna::fakes::ScopedEnv env{{{"VORNA_DATA_DIR", data.path().string()}}};
    Track song;
    std::filesystem::path file;

    LyricsLookup() {
        song.id = "dz:1";
        song.title = "Song (feat. X)";
        song.artist.name = "Artist";
        song.album = AlbumRef{"9", "Album"};
        song.duration = 201;
        // This comes last because the file name is a hash of the id, title and artist. A test that
        // changes the title later still works on this path, since it hands `file` to the look-up
        // itself.
        file = lyrics_cache_path(song);
    }

    // The log's lines since the last call, each without its time stamp.
    size_t seen = 0;
    // Reads the whole log again every 10 ms, for about ten seconds at most, until an unread line
    // starts with `last`, so a line that reaches the file late is still found. On a time-out it
    // records a failure and leaves `seen` as it was.
    std::vector<std::string> lines_until(const std::string& last) {
        std::string log;
        std::vector<std::string> out;
        for (int i = 0; i < 1000; ++i) {
            log = test::read_file(data / "logs" / "lyrics-debug.log");
            out.clear();
            size_t at = 0, count = 0;
            bool found = false;
            while (at < log.size()) {
                size_t nl = log.find('\n', at);
                // On a last line with no newline `nl` is npos, so the count is huge and substr
                // stops at the end of the text; the next statement then ends the loop.
                std::string line = log.substr(at, nl - at);
                at = nl == std::string::npos ? log.size() : nl + 1;
                if (count++ < seen)
                    continue;
                size_t close = line.find("] ");
                out.push_back(close == std::string::npos ? line : line.substr(close + 2));
                if (out.back().starts_with(last))
                    found = true;
            }
            if (found) {
                // Moves past every unread line, also those after the match, so the next call
                // starts with what is logged from here on.
                seen += out.size();
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no line " << last << " in\n" << log;
        return out;
    }

    void saved(const std::string& text) { test::write_file(file, text); }
    // The words for a missing file keep it apart from a file that exists but is empty.
    std::string saved_text() { return std::filesystem::exists(file) ? test::read_file(file) : "(no file)"; }
};

// Both arguments are pasted in as raw JSON, so a caller passes either null or a string with its
// quotes. A \n inside a raw literal reaches the server as a JSON escape and becomes a line break
// only when the reply is read.
std::string get_reply(const std::string& synced, const std::string& plain = "null") {
    return R"({"id":3,"trackName":"Song","syncedLyrics":)" + synced + R"(,"plainLyrics":)" + plain +
           R"(,"instrumental":false,"duration":201})";
}

} // namespace

TEST_F(LyricsLookup, ExactSongIsAskedWithItsParametersAndSaved) {
    fake.on(lrclib, "/api/get", Reply::json(get_reply(R"("[00:01.5]One\n[00:03]Two")")));
    auto out = lookup_lyrics(file, now, song);
    ASSERT_TRUE(std::holds_alternative<Lyrics>(out));
    EXPECT_EQ(std::get<Lyrics>(out).synced.size(), 2u);
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // The "(feat. X)" of the title is not sent; album and duration are.
    EXPECT_EQ(reqs[0].target, "/api/get?track_name=Song&artist_name=Artist&album_name=Album&duration=201");
    EXPECT_EQ(lines_until("result:"), (std::vector<std::string>{"LRCLIB: lookup", "LRCLIB: synced, 2 lines",
                                                                "result: synced, 2 lines (saved)"}));
    EXPECT_EQ(saved_text(), R"({"at":1800000000,"lyrics":{"synced":[[1.5,"One"],[3,"Two"]],"plain":null,)"
                            R"("instrumental":false},"fallback":false,"v":3})");

    // The next look-up answers from the file, with no request.
    fake.clear_requests();
    // 7200 seconds later gives the "2 h ago" of the cache line. That line is the only one logged,
    // as no source is asked.
    auto again = lookup_lyrics(file, now + 7200, song);
    EXPECT_EQ(std::get<Lyrics>(again), std::get<Lyrics>(out));
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(lines_until("cache:"),
              (std::vector<std::string>{"cache: positive hit from LRCLIB (synced, 2 lines), saved 2 h ago"}));
}

TEST_F(LyricsLookup, NoAlbumOrDurationWhenEmpty) {
    song.album.reset();
    song.duration = 0;
    // The parameters are percent-encoded byte by byte from UTF-8, so å becomes %C3%A5. The & must
    // become %26, or it would end track_name and start another parameter.
    song.title = "Tå & ü";
    fake.on(lrclib, "/api/get", Reply::json(get_reply(R"("[00:01]x")")));
    lookup_lyrics(file, now, song);
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].target, "/api/get?track_name=T%C3%A5%20%26%20%C3%BC&artist_name=Artist");
}

TEST_F(LyricsLookup, GetNotFoundThenSearchChoosesByDuration) {
    // With no reply set for /api/get the look-up goes on to the search. Against the song's 201 s
    // the plain record is 1 s off and the timed one 2 s, yet the timed one wins because time
    // stamps outweigh so small a difference; the record at 230 is too far off.
    fake.on(lrclib, "/api/search",
            Reply::json(R"([{"plainLyrics":"plain words","duration":200},)"
                        R"({"syncedLyrics":"[00:01]timed","duration":203},{"syncedLyrics":"[00:01]far","duration":230}])"));
    auto out = lookup_lyrics(file, now, song);
    ASSERT_TRUE(std::holds_alternative<Lyrics>(out));
    EXPECT_EQ(std::get<Lyrics>(out).synced.at(0).text, "timed");
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].target, "/api/search?track_name=Song&artist_name=Artist");
    EXPECT_EQ(lines_until("result:").back(), "result: synced, 1 lines (saved)");
}

TEST_F(LyricsLookup, EmptyRecordGoesStraightToAzlyrics) {
    // LRCLIB knows the song here, but its only text is white space. That counts as empty, and as
    // the record was found there is no search, only the fallback.
    fake.on(lrclib, "/api/get", Reply::json(get_reply("null", R"(" \n ")")));
    fake.on(az, "/lyrics/artist/song.html", Reply::text(az_page));
    auto out = lookup_lyrics(file, now, song);
    ASSERT_TRUE(std::holds_alternative<Lyrics>(out));
    EXPECT_EQ(*std::get<Lyrics>(out).plain,
              "First line of the song\nSecond line here\n\nThird line goes on\nFourth and last line");
    EXPECT_TRUE(fake.requests_to("/api/search").empty());
    EXPECT_EQ(lines_until("result:"),
              (std::vector<std::string>{
                  "LRCLIB: lookup", "LRCLIB: empty", "AZLyrics: fallback attempt",
                  "AZLyrics: GET https://www.azlyrics.com/lyrics/artist/song.html",
                  "AZLyrics:   HTTP 200, " + std::to_string(az_page.size()) +
                      " bytes, page title: Artist - Song Lyrics | AZLyrics.com",
                  "AZLyrics:   page says: Some((\"Artist\", \"Song\"))",
                  "AZLyrics:   matched https://www.azlyrics.com/lyrics/artist/song.html, 5 lines extracted",
                  "AZLyrics: fallback succeeded, 5 lines", "result: plain only (saved, from AZLyrics)"}));
    // The flag has to survive in the file: a saved AZLyrics text expires after a week, while one
    // from LRCLIB does not.
    auto back = lyrics::read_saved(saved_text());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->fallback);
}

TEST_F(LyricsLookup, DecisionTable) {
    struct Case {
        const char* name;
        // An absent reply stands for a 404, which is an answer ("not there") and not a failure.
        std::optional<Reply> get, search, page;
        std::string result; // the "result:" line
        bool file_written;
    };
    Reply found_page = Reply::text(az_page);
    // A result is saved only when no source that was asked failed. A 500, a 429 or an unreadable
    // body from LRCLIB blocks saving even if AZLyrics has the words, and a failing AZLyrics blocks
    // saving "none", so a passing fault is never kept as an answer.
    std::vector<Case> cases = {
        {"none from both", std::nullopt, Reply::json("[]"), std::nullopt, "result: none (saved)", true},
        {"search 404 and AZLyrics 404", std::nullopt, std::nullopt, std::nullopt, "result: none (saved)", true},
        {"AZLyrics fails", std::nullopt, Reply::json("[]"), Reply::text("x", 500),
         "result: none (not saved, will retry next time)", false},
        {"LRCLIB fails, AZLyrics finds", Reply::text("x", 500), std::nullopt, found_page,
         "result: plain only (not saved, will retry next time)", false},
        {"LRCLIB fails, AZLyrics none", Reply::text("x", 429), std::nullopt, std::nullopt,
         "result: error: The server is rate-limiting us. Wait a few seconds and try again. (not saved, will retry next time)", false},
        {"HTML for JSON", Reply::text("<html>"), std::nullopt, std::nullopt, "result: error: Couldn't read the lyrics (",
         false},
        {"too large", Reply::json(std::string(10485761, ' ')), std::nullopt, std::nullopt,
         "result: error: Couldn't read the lyrics (", false},
        {"search of wrong types", std::nullopt, Reply::json(R"([{"duration":"x"}])"), std::nullopt,
         "result: error: Couldn't read the lyrics (", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this an entry saved by the case before would answer, and the servers would not
        // be asked.
        std::filesystem::remove(file);
        fake.on(lrclib, "/api/get", c.get ? *c.get : Reply::text("nope", 404));
        fake.on(lrclib, "/api/search", c.search ? *c.search : Reply::text("nope", 404));
        // The AZLyrics page may be asked for under the title with or without its "feat" part, so
        // both addresses get the same reply.
        for (const char* p : {"/lyrics/artist/song.html", "/lyrics/artist/songfeatx.html"})
            fake.on(az, p, c.page ? *c.page : Reply::text("nope", 404));
        lookup_lyrics(file, now, song);
        auto lines = lines_until("result:");
        // Only the start is compared, since the text after "Couldn't read the lyrics (" is the
        // reader's own message.
        EXPECT_TRUE(lines.back().starts_with(c.result)) << lines.back();
        EXPECT_EQ(std::filesystem::exists(file), c.file_written);
    }
    // Neither source: null lyrics, no fallback, version 3.
    EXPECT_EQ(saved_text(), "(no file)");
    fake.on(lrclib, "/api/get", Reply::text("nope", 404));
    fake.on(lrclib, "/api/search", Reply::json("[]"));
    for (const char* p : {"/lyrics/artist/song.html", "/lyrics/artist/songfeatx.html"})
        fake.on(az, p, Reply::text("nope", 404));
    lookup_lyrics(file, now, song);
    lines_until("result:");
    EXPECT_EQ(saved_text(), R"({"at":1800000000,"lyrics":null,"fallback":false,"v":3})");
}

TEST_F(LyricsLookup, TrustTable) {
    const std::string timed = R"({"synced":[[1,"a"]],"plain":null,"instrumental":false})";
    const std::string plain = R"({"synced":[],"plain":"p","instrumental":false})";
    struct Case {
        std::string file;
        std::string cache_line;
        bool trusted;
    };
    const uint64_t week = 604800;
    // A saved "none" counts only with version 3 and an age under a week; at exactly 604800 s, 168
    // h, it has expired. Lyrics from LRCLIB hold at any age and even with version 1, those from
    // AZLyrics for under a week. A time in the future counts as an age of 0 h, and a missing "v"
    // as version 0.
    const std::vector<Case> cases = {
        {R"({"at":)" + std::to_string(now - 60) + R"(,"lyrics":null,"fallback":false,"v":2})",
         "cache: ignored legacy negative entry (version 2 < 3, AZLyrics never asked), saved 0 h ago", false},
        {R"({"at":)" + std::to_string(now - 60) + R"(,"lyrics":null})",
         "cache: ignored legacy negative entry (version 0 < 3, AZLyrics never asked), saved 0 h ago", false},
        {R"({"at":)" + std::to_string(now - 3 * 3600) + R"(,"lyrics":null,"fallback":false,"v":3})",
         "cache: negative hit (LRCLIB and AZLyrics had none, under a week ago), saved 3 h ago", true},
        {R"({"at":)" + std::to_string(now - week) + R"(,"lyrics":null,"fallback":false,"v":3})",
         "cache: expired negative entry (over a week old), saved 168 h ago", false},
        {R"({"at":1,"lyrics":)" + timed + R"(,"fallback":false,"v":1})",
         "cache: positive hit from LRCLIB (synced, 1 lines), saved " + std::to_string((now - 1) / 3600) + " h ago",
         true},
        {R"({"at":)" + std::to_string(now + 5000) + R"(,"lyrics":)" + plain + R"(,"fallback":true,"v":3})",
         "cache: positive hit from AZLyrics (plain only), saved 0 h ago", true},
        {R"({"at":)" + std::to_string(now - week) + R"(,"lyrics":)" + plain + R"(,"fallback":true,"v":3})",
         "cache: expired AZLyrics entry (over a week old, checking LRCLIB for synced lyrics), saved 168 h ago",
         false},
        {"", "cache: ignored unreadable entry", false},
        {R"({"at":1,"lyrics":null,"v":3} trailing)", "cache: ignored unreadable entry", false},
        {R"({"at":1,"lyrics":{"synced":[[1,"a")", "cache: ignored unreadable entry", false},
    };
    // LRCLIB down and AZLyrics down: an untrusted entry gives the failure, never its old lyrics.
    fake.on(lrclib, "/api/get", Reply::text("x", 500));
    for (const char* p : {"/lyrics/artist/song.html", "/lyrics/artist/songfeatx.html"})
        fake.on(az, p, Reply::text("x", 500));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        saved(c.file);
        fake.clear_requests();
        auto out = lookup_lyrics(file, now, song);
        // An answer from the file logs no result line, so a trusted case waits for the cache line
        // instead. The others wait for the result line, which uses up all their lines and leaves
        // the next case's cache line at the front.
        auto lines = lines_until(c.trusted ? "cache:" : "result:");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.cache_line);
        EXPECT_EQ(fake.requests().empty(), c.trusted);
        if (!c.trusted) {
            EXPECT_TRUE(std::holds_alternative<LyricsError>(out));
            EXPECT_EQ(test::read_file(file), c.file) << "a failed look-up leaves the file alone";
        }
    }
}

TEST_F(LyricsLookup, RefusedAndStalledConnections) {
    // The agent is shared with other tests, so its limits are kept here to be put back.
    const AgentLimits old = api_agent().limits();
    api_agent().set_limits({std::chrono::milliseconds(800), {}, {}});
    Reply stall = Reply::json("{}");
    // The reply is held back until release_stalls, so only the agent's own limit of 800 ms can end
    // the request.
    stall.delay = forever;
    fake.on(lrclib, "/api/get", stall);
    for (const char* p : {"/lyrics/artist/song.html", "/lyrics/artist/songfeatx.html"})
        fake.on(az, p, Reply::text("nope", 404));
    auto out = lookup_lyrics(file, now, song);
    // The release and the restored limits come before the first ASSERT, which leaves the function
    // on failure and would skip them.
    fake.release_stalls();
    api_agent().set_limits(old);
    ASSERT_TRUE(std::holds_alternative<LyricsError>(out));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(lines_until("result:").back().starts_with("result: error: "));
}

TEST_F(LyricsLookup, FailedWriteIsToldInTheResultLine) {
    fake.on(lrclib, "/api/get", Reply::json(get_reply(R"("[00:01]x")")));
    // The hook answers true for every path, which makes the write of the cache file fail while
    // `faults` is in scope. The look-up still returns and logs its result.
    ScopedFileFaults faults({.write = [](const std::filesystem::path&) { return true; }});
    lookup_lyrics(file, now, song);
    auto last = lines_until("result:").back();
    EXPECT_TRUE(last.starts_with("result: synced, 1 lines (not saved (")) << last;
    EXPECT_FALSE(std::filesystem::exists(file));
}
