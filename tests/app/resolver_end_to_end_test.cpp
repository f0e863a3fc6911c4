// A catalogue song from an empty tools folder: yt-dlp and Deno are installed from the (fake) release
// pages, the song is found and resolved through the fake yt-dlp, and the song loader plays it on
// the capture output. Played again within four hours, no yt-dlp starts.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "app/link_resolver.h"
#include "audio/audio_test_util.h"
#include "audio/loader.h"
#include "fakes/fake_releases.h"
#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/youtube/youtube_calls.h"
#include "online/ytdlp/ytdlp_install.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_warm.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;
using fakes::FakeServer;
using fakes::Reply;

// The three tables here are created once by the test and shared by both plays, so whatever the
// first play stores is still there for the second. Each has its own mutex.
struct Running {
    std::mutex mutex;
    std::unordered_set<std::string> ids;
};
// Each link is kept with a steady-clock time, so its age does not shift when the wall clock is
// changed.
struct Ready {
    std::mutex mutex;
    std::unordered_map<std::string, std::pair<ResolvedStream, Clock::time_point>> links;
};
// Maps a song's id to its video id. After the first play the test expects "dz:77" to map to
// "aaaaaaaaaaa".
struct Videos {
    std::mutex mutex;
    std::unordered_map<std::string, std::string> ids;
};

TEST(ResolverEndToEnd, CatalogueSongPlaysFromAnEmptyToolsFolder) {
    std::filesystem::path data = test::audio_test_dir();
    test::TempDir tmp;
    test::ScopedEnv env;
    env.set("VORNA_DEBUG_ACCOUNTS", "");
    forget_fixes();
    // Nothing creates this path in the fresh temporary folder, so a yt-dlp installed on the
    // machine cannot stand in for the download.
    set_system_ytdlp_path(tmp / "no-system-yt-dlp");
    fakes::FakeTools tools(tmp / "tools", false, false);

    // The three seconds match the duration in the scenario, the track and the load. The steady
    // tone gives sounds() something to tell from silence, and faststart puts the MP4 index ahead
    // of the audio data.
    auto m4a = test::make_fixture("resolver-e2e.m4a", "sine=frequency=440:sample_rate=44100:duration=3",
                                  {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart"});
    ASSERT_FALSE(m4a.empty());
    auto bytes = test::read_bytes(m4a);
    // The reply handler below captures this pointer by value, so the bytes live as long as the
    // handler and are not copied for each request.
    auto audio = std::make_shared<const std::string>(bytes.begin(), bytes.end());

    FakeServer fake({"github.com", "objects.example.test", "media.example.test"});
    fakes::ScopedNetEnv net(fake);
    std::string ytdlp_zip = fakes::release_zip("e2e");
    // Octal 0100755 marks a regular file with the execute bits set, which the unpacked program
    // needs to be started.
    std::string deno_zip = fakes::make_zip({{"deno", fakes::fake_program(), 0100755}});
    const std::string yt = "/yt-dlp/yt-dlp/releases/latest/download/";
    const std::string dn = "/denoland/deno/releases/latest/download/";
    // The hash is taken from the same bytes that are served below, in the sha256sum layout of
    // hash, two spaces and file name. Changing the archive after this point would make the two
    // disagree.
    fake.on("github.com", yt + "SHA2-256SUMS",
            Reply::text(fakes::sha256_hex(ytdlp_zip) + "  " + std::string(ytdlp_asset_name()) + "\n"));
    // This download goes through a redirect to a second host, while Deno's archive further down is
    // served directly.
    fake.on("github.com", yt + std::string(ytdlp_asset_name()),
            Reply::text("", 302).header("Location", "https://objects.example.test/y.zip"));
    fake.on("objects.example.test", "/y.zip", Reply::bytes(ytdlp_zip));
    fake.on("github.com", dn + std::string(deno_asset_name()) + ".sha256sum",
            Reply::text(fakes::sha256_hex(deno_zip) + "  " + std::string(deno_asset_name())));
    fake.on("github.com", dn + std::string(deno_asset_name()), Reply::bytes(deno_zip));
    fake.on("media.example.test", "/song.m4a",
            [audio](const fakes::RecordedRequest& r) { return fakes::ranged_reply(r, *audio); });

    // The id found by the search rule is the one the watch rule expects, and that rule's url leads
    // to the fake media host. A run that fits neither rule exits with 1.
    tools.scenario(R"({"rules": [
        {"match": "ytsearch", "json": {"entries": [{"id": "aaaaaaaaaaa", "title": "Tone", "view_count": 5}]}},
        {"match": "watch?v=aaaaaaaaaaa", "json": {"title": "Tone", "duration": 3.0,
                                                  "url": "https://media.example.test/song.m4a", "ext": "m4a"}}
    ], "default": {"exit": 1, "stderr": "ERROR: nothing here\n"}})");
    // The searches of this build: yt-dlp's own.
    YoutubeCalls calls;
    // With this search failing, a result can only come from web_search, which starts the fake
    // yt-dlp.
    calls.music_search = [](const std::string&) -> Result<std::vector<SearchEntry>> { return fail("none"); };
    calls.web_search = [](const ToolPaths& p, const std::string& q, uint32_t n) {
        return ytdlp_search(p, ytsearch_term(n, q), n);
    };
    calls.titles_match = [](std::string_view a, std::string_view b) { return a == b; };
    ScopedYoutubeCalls scoped(calls);

    auto player = test::capture_player();
    auto running = std::make_shared<Running>();
    auto ready = std::make_shared<Ready>();
    auto videos = std::make_shared<Videos>();
    Track song;
    song.id = "dz:77";
    song.title = "Tone";
    song.artist.name = "Sine";
    song.duration = 3;

    // Each call builds a new job and load around the same tables and player. The status is read as
    // soon as song_loader returns.
    auto play = [&] {
        LinkResolverJob job;
        job.song = song;
        job.tables = link_tables(running, ready, videos);
        SongLoad l;
        l.id = song.id;
        l.duration = std::chrono::seconds(3);
        l.load_status = player->load_status_slot;
        l.ui = [] {};
        l.load_generation = player->load_generation;
        // fetch_add returns the old value, so a counter at 4 becomes 5 and this load is number 5.
        // The status below carries the same number.
        l.generation = player->load_generation->fetch_add(1) + 1;
        {
            // The inner block releases the lock before song_loader receives the same slot, because
            // a std::mutex cannot be locked again by the thread holding it.
            std::lock_guard lock(player->load_status_slot->mutex);
            player->load_status_slot->value = LoadStatus::stage("Getting ready\u2026", l.generation);
        }
        l.resolver = make_link_resolver(std::move(job));
        l.toast_text = player->toast_text;
        l.start_timing = player->start_timing;
        l.dsp = player->dsp;
        l.player = player->state;
        song_loader(std::move(l));
        return player->load_status();
    };
    auto sounds = [&] {
        auto* output = player->output();
        output->advance(4800);
        float peak = 0;
        // Samples swing both ways around zero, so the peak is taken from absolute values.
        for (float s : output->take_captured())
            peak = std::max(peak, std::fabs(s));
        return peak > 0.05f;
    };

    auto first = play();
    ASSERT_EQ(first.kind, LoadStatus::Kind::Ready)
        << first.text << test::read_file(data / "data" / "logs" / "playback-debug.log");
    EXPECT_TRUE(sounds());
    EXPECT_TRUE(youtube_tools_ready());
    EXPECT_EQ(videos->ids.at("dz:77"), "aaaaaaaaaaa");
    // The baseline for the second play: an unchanged count afterwards shows that no further run
    // was started.
    size_t runs = tools.argvs().size();
    EXPECT_GE(runs, 2u); // a search and the audio link

    auto second = play();
    ASSERT_EQ(second.kind, LoadStatus::Kind::Ready) << second.text;
    EXPECT_TRUE(sounds());
    EXPECT_EQ(tools.argvs().size(), runs);
    player->stop();
    ytdlp_drop_prewarmed();
    // The path set at the start lies in a temporary folder that goes away with this test, so it
    // must not stay set for later ones.
    set_system_ytdlp_path("/usr/bin/yt-dlp");
}

} // namespace
} // namespace vorna
