/*
 * Checks the layer that runs yt-dlp: how error output becomes user-facing text, which arguments
 * are built, how JSON replies are parsed, and when the tools folder counts as ready or due for an
 * update. The first tests call pure functions on tables of input and expected result, so they
 * start no process. The YtdlpRunTest cases run a fake program whose behaviour comes from a JSON
 * scenario, and go through run_ytdlp_args and ytdlp_search end to end. A scenario must be set
 * before the call it answers, and the fake records each argument list in call order for later
 * checks.
 */
#include <gtest/gtest.h>

#include "fakes/fake_ytdlp.h"
#include "online/ytdlp/ytdlp_reply.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_tools.h"
#include "support/temp.h"

namespace vorna {
namespace {

using fakes::FakeTools;

// The rows fix the order of the rules. Known phrases are matched without regard to case and get a
// fixed text; otherwise the last line starting with an upper-case "ERROR:" is quoted, or the last
// line if there is none. The bot text wins over the age text, and "bot" inside "both" is enough
// for it. Prefixes repeated without a space are all stripped, but "ERROR: ERROR: x" loses just the
// first.
TEST(YtdlpFailureText, TableOfErrorTexts) {
    struct Row {
        std::string error;
        std::string text;
    } rows[] = {
        {"ERROR: [youtube] abc: Sign in to confirm you\u2019re not a bot\n",
         "YouTube wants to check you're not a bot. Try again in a little while."},
        {"ERROR: Sign in to confirm your age. This is for both of us\n",
         "YouTube wants to check you're not a bot. Try again in a little while."},
        {"ERROR: Sign in to confirm your age\n",
         "YouTube only plays this song for signed-in adults, and no other version of it was found."},
        {"ERROR: Please confirm you are here\n", "YouTube playback failed: Please confirm you are here"},
        {"ERROR: [youtube] x: Video unavailable\n", "This song isn't available on YouTube where you are."},
        {"This video is not available in your country\n",
         "This song isn't available on YouTube where you are."},
        {"ERROR: Unable to download webpage\n", "Couldn't reach YouTube. Check your internet connection."},
        {"ERROR: Read timed out.\n", "Couldn't reach YouTube. Check your internet connection."},
        {"ERROR: getaddrinfo failed\n", "Couldn't reach YouTube. Check your internet connection."},
        {"WARNING: x\nERROR: first\nERROR: second\nnote\n", "YouTube playback failed: second"},
        {"something went wrong\n", "YouTube playback failed: something went wrong"},
        {"ERROR:ERROR: x", "YouTube playback failed: x"},
        {"ERROR: ERROR: x", "YouTube playback failed: ERROR: x"},
        {"ERROR:", "YouTube playback failed."},
        {"", "YouTube playback failed."},
        {"error: x\nlast\n", "YouTube playback failed: last"},
        {"ERROR: crlf line\r\n", "YouTube playback failed: crlf line"},
        {"VIDEO UNAVAILABLE", "This song isn't available on YouTube where you are."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ytdlp_failure_text(row.error), row.text) << row.error;
}

TEST(YtdlpCommandLines, CommonArgumentsAndTheQualitySelectors) {
    // The space in the folder name shows that each path stays within one argument, without quoting
    // or splitting.
    ToolPaths p = tool_paths_in("/opt/my tools");
    std::vector<std::string> common = {"--ignore-config",    "--no-warnings",           "--no-progress",
                                       "--js-runtimes",      "deno:/opt/my tools/deno", "--cache-dir",
                                       "/opt/my tools/cache"};
    EXPECT_EQ(ytdlp_common_args(p), common);
    auto aut = ytdlp_format_by_quality(p, Quality::Auto);
    // Asserted, not just expected, because the lines below index up to 12.
    ASSERT_EQ(aut.size(), 13u);
    EXPECT_EQ(aut, ytdlp_format_by_quality(p, Quality::Auto));
    EXPECT_EQ(aut, ytdlp_format_by_quality(p, Quality::High));
    EXPECT_EQ(aut[10], "bestaudio[ext=m4a]/bestaudio[acodec^=mp4a]/bestaudio[ext=mp3]");
    EXPECT_EQ(aut[12], "youtube:player_client=default,-tv_samsung;skip=hls,dash");
    for (Quality q : {Quality::Low, Quality::Medium}) {
        auto other = ytdlp_format_by_quality(p, q);
        ASSERT_EQ(other.size(), 13u);
        // Index 10 is the format selector. It must differ for Low and Medium, while the other
        // twelve arguments must equal those of Auto.
        for (size_t i = 0; i < 13; ++i)
            EXPECT_EQ(other[i] == aut[i], i != 10) << i;
    }
    // Debian's own yt-dlp predates the runtime option.
    p.js_runtime = false;
    // The option and its value have to go together: seven arguments become five. A leftover
    // "deno:..." would be read as something to download.
    EXPECT_EQ(ytdlp_common_args(p),
              (std::vector<std::string>{"--ignore-config", "--no-warnings", "--no-progress", "--cache-dir",
                                        "/opt/my tools/cache"}));
}

TEST(YtdlpCommandLines, VideoIdsAndWatchLinks) {
    EXPECT_TRUE(is_youtube_id("dQw4w9WgXcQ"));
    EXPECT_TRUE(is_youtube_id("a-b_c012345"));
    // An id is exactly 11 characters from letters, digits, "-" and "_". Besides the empty, 10 and
    // 12 character cases, the bad ids have the right length and fail on one character, such as the
    // trailing newline.
    for (std::string bad :
         {"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9WgXc\n", "-Q&4w9WgXcQ", "dQw4w9WgX%Q", "dQw4w9Wg Q1"})
        EXPECT_FALSE(is_youtube_id(bad)) << bad;
    EXPECT_EQ(youtube_watch_link("dQw4w9WgXcQ"), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
}

TEST(YtdlpReplies, VideoInfoTable) {
    // Every field is optional, so an empty object is a valid reply with nothing set.
    auto ok = parse_ytdlp_video_info("{}");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->title);
    EXPECT_FALSE(ok->format.url);
    EXPECT_TRUE(ok->requested_downloads.empty());

    // Unknown fields are skipped whatever they nest, a trailing newline is allowed, and a null
    // title reads as absent. The top-level format and the requested downloads are kept apart, so
    // choosing between them is left to the caller.
    auto both = parse_ytdlp_video_info(
        R"({"url":"https://top","http_headers":{"A":"1"},"requested_downloads":[{"url":"https://first","ext":"m4a"}],
            "duration":215,"title":null,"extra":[1,{"x":null}]})"
        "\n");
    ASSERT_TRUE(both) << both.error();
    EXPECT_EQ(both->format.url, "https://top");
    EXPECT_EQ(both->format.http_headers.at("A"), "1");
    ASSERT_EQ(both->requested_downloads.size(), 1u);
    EXPECT_EQ(both->requested_downloads[0].url, "https://first");
    EXPECT_EQ(both->requested_downloads[0].ext, "m4a");
    EXPECT_EQ(both->duration, 215.0);
    EXPECT_FALSE(both->title);

    // Null is refused for the header map and the download list, although it was fine for the title
    // above. A repeated known key, a second document after the first, and a fractional or negative
    // file size fail the whole reply instead of being repaired.
    for (std::string bad : {R"({"filesize":12.5})", R"({"filesize":-1})", R"({"http_headers":null})",
                            R"({"requested_downloads":null})", R"({"requested_downloads":[null]})",
                            R"({"title":"a","title":"b"})", R"({"url":"a","url":"b"})", "{} {}", "[]", "",
                            R"({"http_headers":{"a":1}})", R"({"requested_downloads":[{"filesize":"1"}]})",
                            R"({"available_at":1.5})"}) {
        auto r = parse_ytdlp_video_info(bad);
        EXPECT_FALSE(r) << bad;
        // Empty input has to fail too, but its message need not name a line.
        if (!r && !bad.empty()) {
            EXPECT_NE(r.error().find("line"), std::string::npos) << r.error();
        }
    }
}

TEST(YtdlpReplies, SearchListTable) {
    auto empty = parse_search_result("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // The null entry is dropped, so three elements give two results. The repeated id "a" is kept,
    // as the parser does not remove duplicates, and a missing title becomes an empty string.
    auto list = parse_search_result(
        R"({"entries":[{"id":"a","title":"A","duration":null,"channel":null,"view_count":5},null,{"id":"a"}],"x":1})");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].title, "A");
    EXPECT_FALSE((*list)[0].duration);
    EXPECT_EQ((*list)[0].view_count, 5u);
    EXPECT_EQ((*list)[1].id, "a");
    EXPECT_EQ((*list)[1].title, "");
    EXPECT_FALSE((*list)[1].explicit_);
    // A title may be missing but not null, and one bad entry fails the whole list.
    for (std::string bad :
         {R"({"entries":null})", R"({"entries":[{"title":null}]})", R"({"entries":[1]})",
          R"({"entries":["x"]})", R"({"entries":[],"entries":[]})", R"({"entries":[{"id":null}]})"})
        EXPECT_FALSE(parse_search_result(bad)) << bad;
}

// A tool's list may run far past what was asked for: the first entries asked for are kept, nulls
// left out, and every element is still read, so a bad one past them fails the reply.
TEST(YtdlpReplies, SearchListsLongerThanAsked) {
    std::string entries;
    // Every i with i % 3 == 1 is null: 1, 4, 7 and so on up to 4999, which makes 1667 nulls and
    // 3333 real entries. With a limit of 4 the kept ids are therefore 0, 2, 3 and 5.
    for (int i = 0; i < 5000; ++i)
        entries +=
            (i ? "," : "") + std::string(i % 3 == 1 ? "null" : R"({"id":"v)" + std::to_string(i) + R"("})");
    auto list = parse_search_result(R"({"entries":[)" + entries + "]}", 4);
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> ids;
    for (const SearchEntry& e : *list)
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"v0", "v2", "v3", "v5"}));
    EXPECT_EQ(parse_search_result(R"({"entries":[)" + entries + "]}")->size(), 3333u);
    EXPECT_FALSE(parse_search_result(R"({"entries":[)" + entries + R"(,{"id":1}]})", 4));
    EXPECT_TRUE(parse_search_result(R"({"entries":[null,null]})", 0)->empty());
}

// A check is due once 86400 seconds have passed: 1000000 - 913600 is exactly that, while 913601
// leaves 86399. A missing, malformed or overflowing stamp acts like time 0, so it is due at
// 1000000 but not when the clock itself reads 0. A stamp in the future is not due, so the
// subtraction must not wrap around.
TEST(ToolsFolder, StampRules) {
    struct Row {
        std::optional<std::string> stamp;
        uint64_t now;
        bool due;
    } rows[] = {
        {std::nullopt, 1000000, true},
        {"", 1000000, true},
        {"  913600 \n", 1000000, true},
        {" 913601\n", 1000000, false},
        {"+913601", 1000000, false},
        {"-913601", 1000000, true},
        {"91360x", 1000000, true},
        {"1000001", 1000000, false},
        {"99999999999999999999", 1000000, true},
        {std::nullopt, 0, false},
        {"5", 0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(update_check_due(row.stamp, row.now), row.due)
            << row.stamp.value_or("(none)") << " " << row.now;
}

TEST(ToolsFolder, ReadinessNeedsBothProgramsAsExecutableFiles) {
    test::TempDir tmp;
    test::ScopedEnv env;
    // Set before tool_paths() is called, since the paths asserted below are derived from this
    // variable.
    env.set("VORNA_TOOLS_DIR", (tmp / "t").string());
    ToolPaths p = tool_paths();
    EXPECT_EQ(p.ytdlp, tmp / "t" / "ytdlp" / ytdlp_program_name());
    EXPECT_EQ(p.deno, tmp / "t" / "deno");
    EXPECT_FALSE(youtube_tools_ready());
    FakeTools::install_program(tmp / "t" / "deno");
    EXPECT_FALSE(youtube_tools_ready());
    FakeTools::install_ytdlp(tmp / "t" / "ytdlp");
    EXPECT_TRUE(youtube_tools_ready());
    // Without the execute bit the file is still there but can't be run, so readiness must be lost.
    std::filesystem::permissions(p.ytdlp,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(youtube_tools_ready());
    // Puts yt-dlp back in order, so that the directory in deno's place is the one reason left for
    // not being ready. Directories normally carry execute bits, so a permission check alone would
    // let it through.
    FakeTools::install_ytdlp(tmp / "t" / "ytdlp");
    std::filesystem::remove(p.deno);
    std::filesystem::create_directory(p.deno);
    EXPECT_FALSE(youtube_tools_ready());

    ASSERT_TRUE(write_update_stamp(tmp / "t"));
    std::string stamp = test::read_file(tmp / "t" / "last-update.txt");
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find('\n'), std::string::npos);
    // The written stamp goes back through the reader, with the same one-day edge as in StampRules.
    EXPECT_FALSE(update_check_due_in(tmp / "t", std::stoull(stamp) + 86399));
    EXPECT_TRUE(update_check_due_in(tmp / "t", std::stoull(stamp) + 86400));
}

// Members are built in this order and destroyed in reverse: tmp must come before tools, which
// lives inside it, and tool_paths() is called after the fakes exist.
struct YtdlpRunTest : ::testing::Test {
    test::TempDir tmp;
    FakeTools tools{tmp / "tools"};
    ToolPaths paths = tool_paths();
};

TEST_F(YtdlpRunTest, RunOutcomesBecomeTexts) {
    tools.scenario(R"({"rules": [
        {"match": "ok", "stdout": "{}", "stderr": "ERROR: not a failure\n"},
        {"match": "bot", "stderr": "ERROR: [youtube] abc: Sign in to confirm you're not a bot\n", "exit": 1},
        {"match": "bytes", "stderr": "\u00ff", "exit": 1},
        {"match": "hang", "hang": true},
        {"match": "flood", "flood_stdout": 70000000}
    ]})");
    // The exit code decides, not the error stream: this run prints an "ERROR:" line but exits with
    // 0, so its output is returned.
    EXPECT_EQ(run_ytdlp_args(paths, {"--", "ok"}, 60), "{}");
    EXPECT_EQ(run_ytdlp_args(paths, {"--", "bot"}, 60).error(),
              "YouTube wants to check you're not a bot. Try again in a little while.");
    {
        // Only the hung run's seconds are short: the others must finish however slowly Python starts.
        ProcessSeams seams;
        // A limit of 10 "seconds" at 20 ms each ends the hung run after about 200 ms of real time.
        seams.second = std::chrono::milliseconds(20);
        ScopedProcessSeams scoped(seams);
        EXPECT_EQ(run_ytdlp_args(paths, {"--", "hang"}, 10).error(),
                  "YouTube took too long to answer. Try again.");
    }
    // 70000000 bytes exceed 64 MiB, which is 67108864. The long time limit keeps a slow machine
    // from reporting a timeout first.
    EXPECT_EQ(run_ytdlp_args(paths, {"--", "flood"}, 600).error(),
              "yt-dlp's output was larger than 64 MiB, so Vorna stopped it.");
    ToolPaths missing = paths;
    missing.ytdlp = tmp / "none";
    EXPECT_EQ(run_ytdlp_args(missing, {}, 60).error(),
              "Couldn't start " + (tmp / "none").string() + " (No such file or directory (os error 2))");
}

TEST_F(YtdlpRunTest, SearchArgumentsAndReplies) {
    tools.scenario(R"({"rules": [
        {"match": "one", "json": {"entries": [{"id": "a", "title": "A"}, null, {"id": "b", "title": "B"}]}},
        {"match": "empty", "json": {}},
        {"match": "nulltitle", "json": {"entries": [{"id": "a", "title": null}]}},
        {"match": "garbage", "garbage": true}
    ]})");
    // The query starts with a dash on purpose. The "ytsearch8:" prefix and the "--" before it both
    // keep it from being taken for an option.
    auto one = ytdlp_search(paths, ytsearch_term(8, "-one"), 8);
    ASSERT_TRUE(one) << one.error();
    ASSERT_EQ(one->size(), 2u);
    EXPECT_EQ((*one)[1].id, "b");
    auto argv = tools.argvs().at(0);
    std::vector<std::string> tail(argv.end() - 6, argv.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--flat-playlist", "-J", "--playlist-end", "8", "--",
                                              "ytsearch8:-one"}));

    EXPECT_TRUE(ytdlp_search(paths, ytsearch_term(12, "empty"), 12)->empty());
    // Third from the end is the value of --playlist-end, followed by "--" and the search term.
    EXPECT_EQ(tools.argvs().at(1).at(tools.argvs().at(1).size() - 3), "12");
    // A parse failure is wrapped: fixed words outside, the parser's message inside the brackets.
    auto bad = ytdlp_search(paths, "nulltitle", 6);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("Unexpected YouTube search result (")) << bad.error();
    EXPECT_TRUE(bad.error().ends_with(")"));
    EXPECT_FALSE(ytdlp_search(paths, "garbage", 6));
}

} // namespace
} // namespace vorna
