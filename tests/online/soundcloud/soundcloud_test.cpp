#include "online/soundcloud/soundcloud.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <fmt/format.h>

#include "base/hash.h"
#include "online/resolver/resolver_fixture.h"
#include "online/ytdlp/ytdlp_run.h"

namespace vorna {
namespace {

using test::song;

// The link defaults to a good one, so rows about titles, uploaders or lengths are not refused for
// their link; passing nullopt tests an entry without one.
SoundcloudEntry entry(std::string title, std::optional<std::string> uploader, std::optional<double> duration,
                      std::optional<std::string> url = std::string("https://soundcloud.com/a/t")) {
    return SoundcloudEntry{std::move(title), std::move(uploader), duration, std::move(url)};
}

// The base SetUp runs first, so the tool paths are asked for once the fixture's own preparation is
// done.
struct SoundcloudTest : test::ResolverFixture {
    ToolPaths paths;
    void SetUp() override {
        ResolverFixture::SetUp();
        paths = tool_paths();
    }
};

// Against a song of 200 seconds with the artist as uploader, a gap of 3 seconds scores 100, a gap
// of 9 scores 80 and a gap of 26 refuses the entry. An unknown length scores 80, like the gap of
// 9. No score at all means refused, which is different from a low score.
TEST_F(SoundcloudTest, ScoresTable) {
    Track s = song("dz:1", "Song", "Artist", 200);
    struct Row {
        SoundcloudEntry e;
        std::optional<int> score;
    } rows[] = {
        {entry("Song", "Artist - Topic", 203), 100},
        {entry("Artist - Song", "someone", 208), 70},
        {entry("Song", "Artist", 209), 80},
        {entry("Song", "Artist", 226), std::nullopt},
        {entry("Song", "Artist", std::nullopt), 80},
        {entry("Song (Live)", "Artist", 200), std::nullopt},
        {entry("Other", "Artist", 200), std::nullopt},
        {entry("Song", "nobody", 200), std::nullopt},
        {entry("Song", "Artist", 200, std::nullopt), std::nullopt},
        {entry("Song", "Artist", 200, std::string("https://evil.example/a")), std::nullopt},
        {entry("Song", "Arti", 200), 100},        // 4 bytes: counts when an artist key contains it
        {entry("Song", "Art", 200), std::nullopt}, // shorter: only when it contains a key
    };
    for (const Row& row : rows)
        EXPECT_EQ(score_soundcloud_entry(s, row.e), row.score) << row.e.title << " / " << row.e.uploader.value_or("-");
    // For this song of 59 seconds a gap of 241 does not refuse the entry, though 26 was too much
    // for the song of 200; it merely misses the full score.
    Track short_song = song("dz:2", "Song", "Artist", 59);
    EXPECT_EQ(score_soundcloud_entry(short_song, entry("Song", "Artist", 300)), 80);
}

TEST_F(SoundcloudTest, MentionsArtistRules) {
    // The keys are in lower case while the names keep their capitals, so the name is folded before
    // it is compared.
    std::vector<std::string> keys = {"artist", "guest"};
    EXPECT_TRUE(mentions_artist(keys, "Artist - Topic"));
    EXPECT_TRUE(mentions_artist(keys, "Arti"));    // 4 bytes, contained in a key
    EXPECT_FALSE(mentions_artist(keys, "Art"));    // 3 bytes: only when it contains a key
    EXPECT_FALSE(mentions_artist(keys, ""));
    // With no keys there is nothing to mention, so the answer is no and not a match by default.
    EXPECT_FALSE(mentions_artist({}, "Artist"));
}

TEST_F(SoundcloudTest, SearchTextsAndNames) {
    // The guest in brackets is dropped from the title. An artist with a space is also tried joined
    // up, and the title alone comes last.
    EXPECT_EQ(soundcloud_search_texts(song("x", "Song (feat. B)", "The Band")),
              (std::vector<std::string>{"The Band Song", "TheBand Song", "Song"}));
    // Here the joined artist would repeat the first text, so two texts remain.
    EXPECT_EQ(soundcloud_search_texts(song("x", "Song", "Band")), (std::vector<std::string>{"Band Song", "Song"}));
    EXPECT_EQ(soundcloud_stem("https://soundcloud.com/a/t"),
              fmt::format("sc-{:016x}", fnv1a64("https://soundcloud.com/a/t")));
    // Three characters for "sc-" and 16 zero-padded hex digits: the length is the same for any
    // link.
    EXPECT_EQ(soundcloud_stem("x").size(), 19u);
    EXPECT_TRUE(is_soundcloud_track_link("https://soundcloud.com/a/t"));
    // Refused are a link without a path, plain http, a host that merely begins like the right one,
    // white space inside, and a leading "-", which a command line could take for an option.
    for (std::string bad : {"https://soundcloud.com/", "http://soundcloud.com/a", "https://soundcloud.com.evil/a",
                            "https://soundcloud.com/a b", "https://soundcloud.com/a\nb", "-https://soundcloud.com/a"})
        EXPECT_FALSE(is_soundcloud_track_link(bad)) << bad;
    auto m4a = soundcloud_file_stream("/x/sc-1.m4a", 12.5);
    EXPECT_EQ(m4a->url, "file:///x/sc-1.m4a");
    EXPECT_EQ(m4a->kind, AudioKind::Mp4);
    EXPECT_EQ(m4a->duration, 12.5);
    // A negative length counts as unknown, but the stream is still given.
    EXPECT_EQ(soundcloud_file_stream("/x/sc-1.mp3", -1)->kind, AudioKind::Mp3);
    EXPECT_FALSE(soundcloud_file_stream("/x/sc-1.mp3", -1)->duration);
    // The kind is read from the ending, and case matters: ".MP3" or no ending gives no stream.
    EXPECT_FALSE(soundcloud_file_stream("/x/sc-1.MP3", std::nullopt));
    EXPECT_FALSE(soundcloud_file_stream("/x/sc-1", std::nullopt));
}

TEST_F(SoundcloudTest, RepliesAreReadAsObjectsOrArrays) {
    // An entry given as an array is read by position: title, uploader, length, link. The null
    // keeps its place as an empty entry, so the size is 3 and not 2.
    auto found = parse_soundcloud_found(R"({"entries":[["T","U",3,"https://soundcloud.com/x"],null,{"title":"V"}]})");
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->entries.size(), 3u);
    EXPECT_EQ(found->entries[0]->uploader, "U");
    EXPECT_FALSE(found->entries[1]);
    EXPECT_EQ(found->entries[2]->title, "V");
    EXPECT_FALSE(parse_soundcloud_found(""));
    // A repeated field makes the whole reply unreadable instead of letting one of the two win.
    EXPECT_FALSE(parse_soundcloud_found(R"({"entries":[],"entries":[]})"));
    // Of several downloads the first one's path is taken.
    auto done = parse_soundcloud_done(R"({"duration":3.5,"requested_downloads":[{"filepath":"/a"},{"filepath":"/b"}]})");
    EXPECT_EQ(done->filepath, "/a");
    EXPECT_EQ(done->duration, 3.5);
}

TEST_F(SoundcloudTest, FallbackSearchesPicksAndDownloads) {
    // The two entries differ in nothing but their link, so they tie, and the later one is picked;
    // the null between them must not end the search. The second rule answers the download of that
    // later link.
    tools->scenario(R"({"rules": [
        {"match": "scsearch8:Artist Song", "json": {"entries": [
            {"title": "Song", "uploader": "Artist", "duration": 200, "webpage_url": "https://soundcloud.com/a/first"},
            null,
            {"title": "Song", "uploader": "Artist", "duration": 200, "webpage_url": "https://soundcloud.com/a/later"}]}},
        {"match": "https://soundcloud.com/a/later", "json": {"title": "Song", "duration": 199.5},
         "file": {"ext": "m4a", "size": 5000}}
    ]})");
    std::vector<std::string> seen;
    auto r = soundcloud_fallback(song("dz:1", "Song", "Artist"), paths, [&](const std::string& s) { seen.push_back(s); });
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->video, "sc:https://soundcloud.com/a/later");
    EXPECT_EQ(r->stream.kind, AudioKind::Mp4);
    // The length comes from the download's reply, not from the 200 of the search entry.
    EXPECT_EQ(r->stream.duration, 199.5);
    EXPECT_FALSE(r->stream.note);
    EXPECT_EQ(seen, std::vector<std::string>{"Switching to SoundCloud"});
    auto file = soundcloud_cache_dir() / (soundcloud_stem("https://soundcloud.com/a/later") + ".m4a");
    // The stream names the resolved path, so the expected one goes through canonical too, which
    // also needs the file to exist.
    EXPECT_EQ(r->stream.url, "file://" + std::filesystem::canonical(file).string());
    auto argv = tools->argvs();
    ASSERT_EQ(argv.size(), 2u);
    auto dl = argv[1];
    // The last ten arguments are compared and those before them left open. The "--" ends the
    // options, so the link after it cannot be read as one.
    std::vector<std::string> tail(dl.end() - 10, dl.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--no-playlist", "--no-part", "-J", "--no-simulate", "-f",
                                              "bestaudio[ext=m4a]/bestaudio[ext=mp3]/bestaudio", "-o",
                                              soundcloud_cache_dir().string() + "/" +
                                                  soundcloud_stem("https://soundcloud.com/a/later") + ".%(ext)s",
                                              "--", "https://soundcloud.com/a/later"}));

    // The same track again is the kept file, without yt-dlp.
    auto again = soundcloud_download(paths, "https://soundcloud.com/a/later", "Another Song");
    ASSERT_TRUE(again);
    // The kept file is found by the link alone: the other title is not held against it, and
    // without a reply from yt-dlp its length is unknown.
    EXPECT_FALSE(again->duration);
    EXPECT_EQ(tools->argvs().size(), 2u);
}

TEST_F(SoundcloudTest, FailedSearchEndsTheStepAndAnArtistWithoutSpacesSearchesTwice) {
    // Empty output is an unreadable reply, so the search has failed and the second text, "Song",
    // is not tried.
    tools->scenario(R"({"rules": [{"match": "scsearch8:", "stdout": ""}]})");
    auto r = soundcloud_fallback(song("dz:1", "Song", "Band"), paths, [](const std::string&) {});
    EXPECT_EQ(r.error(), "Couldn't find this song on SoundCloud.");
    EXPECT_EQ(tools->argvs().size(), 1u);

    tools->clear_log();
    // An empty list is a proper reply with nothing in it, so the next text gets its turn and there
    // are two runs.
    tools->scenario(R"({"rules": [{"match": "scsearch8:", "json": {"entries": []}}]})");
    r = soundcloud_fallback(song("dz:1", "Song", "Band"), paths, [](const std::string&) {});
    EXPECT_EQ(r.error(), "Couldn't find this song on SoundCloud.");
    auto argv = tools->argvs();
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0].back(), "scsearch8:Band Song");
    EXPECT_EQ(argv[1].back(), "scsearch8:Song");
}

TEST_F(SoundcloudTest, DownloadFailuresLeaveNoFiles) {
    const std::string link = "https://soundcloud.com/a/t";
    const std::string stem = soundcloud_stem(link);
    // Partial files count too, as the name need only begin with the stem. If the directory cannot
    // be opened, the error code leaves the loop with nothing to walk and the count is 0.
    auto stem_files = [&] {
        size_t n = 0;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(soundcloud_cache_dir(), ec))
            n += e.path().filename().string().starts_with(stem);
        return n;
    };
    // After the killed run come a reply without a file, an empty file, a reported path outside the
    // cache directory, a title of another song, and an ending that is not accepted.
    struct Row {
        std::string rule;
        std::string error;
    } rows[] = {
        // Killed half-way: the partial file goes.
        {R"({"match": "soundcloud", "file": {"ext": "m4a", "size": 100000, "half_then_hang": true}})",
         "This SoundCloud track can't be played right now."},
        {R"({"match": "soundcloud", "json": {"title": "Song"}})", "SoundCloud didn't give a file for this track."},
        {R"({"match": "soundcloud", "json": {"title": "Song"}, "file": {"ext": "m4a", "size": 0}})",
         "SoundCloud didn't give a file for this track."},
        {R"({"match": "soundcloud", "json": {"title": "Song"}, "filepath": "/etc/hostname", "file": {"ext": "m4a"}})",
         "SoundCloud didn't give a file for this track."},
        {R"({"match": "soundcloud", "json": {"title": "Completely Other"}, "file": {"ext": "m4a"}})",
         "That SoundCloud track isn't this song."},
        {R"({"match": "soundcloud", "json": {"title": "Song"}, "file": {"ext": "opus"}})",
         "SoundCloud has this track in a form Vorna can't play."},
    };
    for (const Row& row : rows) {
        tools->scenario(R"({"rules": [)" + row.rule + "]}");
        // Only a run that hangs gets short seconds, counted from its hang (the half file written):
        // the others must finish however slowly Python starts.
        std::optional<ScopedProcessSeams> scoped;
        if (row.rule.find("half_then_hang") != std::string::npos) {
            ProcessSeams seams;
            seams.second = std::chrono::milliseconds(10);
            seams.now = tools->clock_held_until("hang");
            // Held in an optional inside the loop, the short seconds end with this pass and do not
            // reach the next row.
            scoped.emplace(seams);
        }
        auto r = soundcloud_download(paths, link, "Song");
        EXPECT_EQ(r.error(), row.error) << row.rule;
        if (row.error != "SoundCloud didn't give a file for this track.") {
            EXPECT_EQ(stem_files(), 0u) << row.rule;
        }
        // All rows share one link and so one stem; a file left here would be taken as the kept one
        // by the next row, and its rule would not run.
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(soundcloud_cache_dir(), ec))
            std::filesystem::remove(e.path());
    }
}

TEST_F(SoundcloudTest, TwoDownloadsOfOneTrackRunOneAfterTheOther) {
    // The sleep keeps the first run busy long enough for the other thread to arrive while it is
    // still going.
    tools->scenario(R"({"rules": [{"match": "soundcloud", "json": {"title": "Song"}, "sleep_ms": 300,
                                   "file": {"ext": "m4a", "size": 2000}}]})");
    // Both start as failures, so the check below passes only if each thread has stored a stream.
    // Each writes its own variable, and both are joined before either is read.
    Result<ResolvedStream> a = fail(""), b = fail("");
    std::thread t1([&] { a = soundcloud_download(paths, "https://soundcloud.com/a/t", "Song"); });
    std::thread t2([&] { b = soundcloud_download(paths, "https://soundcloud.com/a/t", "Song"); });
    t1.join();
    t2.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->url, b->url);
    // One run for two calls: the second waits for the first and then takes its file.
    EXPECT_EQ(tools->argvs().size(), 1u);
}

} // namespace
} // namespace vorna
