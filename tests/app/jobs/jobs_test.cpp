// The job bodies against injected outside calls: what each sends, when it stops, and what a body
// that throws still sends.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/jobs/jobs.h"
#include "fakes/fake_server.h"
#include "net/net.h"
#include "online/deezer/deezer_request.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for the repaint request and records the delay of each one, in order. The returned
// function keeps a pointer to this object, so the object has to outlive the job it is given to.
struct Repaints {
    std::vector<double> delays;
    JobRepaint fn() {
        return [this](double d) { delays.push_back(d); };
    }
};

// Records the pauses a job asks for and returns at once, so a test can check the pacing without
// spending the time. As with Repaints, the object has to outlive the function it hands out.
struct Sleeps {
    std::vector<std::chrono::milliseconds> slept;
    JobSleep fn() {
        return [this](std::chrono::milliseconds d) { slept.push_back(d); };
    }
};

// Takes what is queued now and stops at the first empty try_recv(), without waiting for more. That
// is enough because the tests call the job bodies directly, on their own thread, so the sends are
// over by the time this runs.
template <typename T> std::vector<T> drain(Receiver<T>& rx) {
    std::vector<T> out;
    while (auto v = rx.try_recv())
        out.push_back(std::move(*v));
    return out;
}

// A loopback port nothing listens on: connections there are refused at once.
int closed_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 9;
    // sin_port is still 0 from the zeroed struct, which lets the kernel pick a free port;
    // getsockname() then reads back which one. There is no listen() call, so the port accepts
    // nothing even before the close. If any step fails, the preset 9 is returned.
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

ArtistRef artist(std::string id, std::string name) {
    return {std::move(id), std::move(name), std::nullopt};
}

Track song(std::string id, std::string title = "Title", std::string by = "Artist") {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.name = std::move(by);
    t.duration = 180;
    return t;
}

// The prefix is taken off once, so "dz:dz:7" has no number. A leading plus is accepted but needs
// digits after it, and a minus is refused. The largest 64-bit value passes, while one more gives
// no number instead of wrapping round to 0. Note that 0 itself is a valid number, so callers have
// to test the optional and not the value.
TEST(JobBodies, CatalogNumbersOfSongIds) {
    struct Case {
        const char* id;
        std::optional<uint64_t> number;
    } cases[] = {
        {"dz:42", 42},
        {"dz:0", 0},
        {"dz:+7", 7},
        {"dz:", std::nullopt},
        {"dz:-5", std::nullopt},
        {"dz:5a", std::nullopt},
        {"dz:18446744073709551615", UINT64_MAX},
        {"dz:18446744073709551616", std::nullopt},
        {"dz:123456789012345678901", std::nullopt},
        {"local:/x.mp3", std::nullopt},
        {"dz:dz:7", std::nullopt},
        {"dz:+", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog_number(c.id), c.number) << c.id;
}

// The accepted ids have 11 characters, with dash and underscore allowed; 10 or 12 characters, an
// ampersand or a line break are refused.
TEST(JobBodies, VideoIdsFitForLinks) {
    EXPECT_TRUE(valid_youtube_id("dQw4w9WgXcQ"));
    EXPECT_TRUE(valid_youtube_id("a-b_c-d_e-F"));
    for (const char* bad : {"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "dQw4w9WgX&Q", "dQw4w9WgX\nQ", "sc:https://x"})
        EXPECT_FALSE(valid_youtube_id(bad)) << bad;
    // usable_video_entry() also takes an "sc:" entry, which valid_youtube_id() refuses above, but
    // it looks at the link behind the prefix: another host or a space in the path rules it out.
    EXPECT_TRUE(usable_video_entry("sc:https://soundcloud.com/a/b"));
    EXPECT_FALSE(usable_video_entry("sc:https://evil.example/a"));
    EXPECT_FALSE(usable_video_entry("sc:https://soundcloud.com/a b"));
}

TEST(JobBodies, TrackDetailsFeaturedArtists) {
    struct Case {
        const char* name;
        Result<TrackArtists> reply;
        // An empty list and no list are different answers: the first means the request worked and
        // there is nobody to feature, the second that it failed.
        std::optional<std::vector<std::string>> featured_ids;
    };
    Case cases[] = {
        {"only the main artist", TrackArtists{artist("1", "Main"), {artist("1", "Main")}},
         std::vector<std::string>{}},
        {"repeat kept once at its first place",
         TrackArtists{artist("1", "Main"), {artist("2", "B"), artist("3", "C"), artist("2", "B")}},
         std::vector<std::string>{"2", "3"}},
        {"id 0 and empty names skipped",
         TrackArtists{artist("1", "Main"), {artist("0", "Zero"), artist("4", ""), artist("5", "E")}},
         std::vector<std::string>{"5"}},
        {"failure", tl::unexpected(std::string("offline")), std::nullopt},
    };
    for (auto& c : cases) {
        auto [tx, rx] = make_channel<TrackDetailsMessage>();
        JobCalls calls;
        std::vector<uint64_t> asked;
        calls.track_artists = [&](uint64_t n) {
            asked.push_back(n);
            return c.reply;
        };
        Repaints repaints;
        Sleeps sleeps;
        // Number 0 goes through like any other: it is asked for once and comes back as the id
        // "dz:0". A failed reply takes the same path, with one message, one 250 ms pause and one
        // repaint.
        track_details_job(0, tx, repaints.fn(), sleeps.fn(), calls);
        auto got = drain(rx);
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].id, "dz:0") << c.name;
        EXPECT_EQ(asked, std::vector<uint64_t>{0});
        EXPECT_EQ(sleeps.slept, std::vector<std::chrono::milliseconds>{250ms});
        EXPECT_EQ(repaints.delays.size(), 1u);
        // Has to be an ASSERT on both optionals: the block below dereferences the message's list
        // whenever the case expects one.
        ASSERT_EQ(got[0].featured.has_value(), c.featured_ids.has_value()) << c.name;
        if (c.featured_ids) {
            std::vector<std::string> ids;
            for (auto& a : *got[0].featured)
                ids.push_back(a.id);
            EXPECT_EQ(ids, *c.featured_ids) << c.name;
        }
    }
}

TEST(JobBodies, AJobThatThrowsStillSendsItsFailure) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string()); // the crash reports go there
    JobCalls calls;
    // Throws from inside an outside call, which is different from returning an error: the job has
    // to catch it and still send, or the receiver would wait for an answer that isn't coming.
    calls.track_artists = [](uint64_t) -> Result<TrackArtists> { throw std::runtime_error("boom"); };
    auto [tx, rx] = make_channel<TrackDetailsMessage>();
    // The repaint and sleep functions may be left empty, as here; the jobs have to cope with that.
    track_details_job(9, tx, {}, {}, calls);
    auto got = drain(rx);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].featured);

    calls.resolve_song = [](const Track&, const std::optional<std::string>&,
                            Quality) -> Result<ResolvedSong> { throw std::runtime_error("boom"); };
    auto [dtx, drx] = make_channel<DownloadMessage>();
    song_download_job({song("dz:1"), dir / "offline", {}, std::make_shared<SharedFraction>(), Quality::High},
                      dtx, {}, calls);
    auto downloads = drain(drx);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_FALSE(downloads[0].result);

    // A one-shot job's channel then closes without a message: the receiver tells it apart.
    calls.find_artist = [](const std::string&) -> Result<std::optional<std::string>> {
        throw std::runtime_error("x");
    };
    auto [atx, arx] = make_channel<ArtistLookupMessage>();
    // The sender is moved into the job so that none is left in the test. With one still alive
    // here, the channel would stay open and try_recv() could not report Disconnected.
    artist_lookup_job("Name", std::move(atx), {}, calls);
    ArtistLookupMessage m;
    EXPECT_EQ(arx.try_recv(m), RecvStatus::Disconnected);
}

TEST(JobBodies, CreditsOnlyForCatalogSongs) {
    JobCalls calls;
    std::vector<uint64_t> asked;
    calls.track_credits = [&](uint64_t n) -> CreditsResult {
        asked.push_back(n);
        return tl::unexpected(std::string("Deezer said no"));
    };
    // These ids give no catalogue number, so the job receives an empty optional. It answers with
    // the fixed text and one repaint without calling track_credits, which the empty asked list
    // confirms after the loop.
    for (const char* id : {"dz:", "dz:-1", "dz:5a", "dz:123456789012345678901", "local:/a.mp3"}) {
        auto [tx, rx] = make_channel<CreditsResult>();
        Repaints repaints;
        credits_lookup_job(catalog_number(id), tx, repaints.fn(), calls);
        auto got = drain(rx);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_FALSE(got[0]);
        EXPECT_EQ(got[0].error(), credits_catalog_only_text) << id;
        EXPECT_EQ(repaints.delays.size(), 1u);
    }
    EXPECT_TRUE(asked.empty()) << "no request for a song outside the catalogue";
    auto [tx, rx] = make_channel<CreditsResult>();
    credits_lookup_job(catalog_number("dz:77"), tx, {}, calls);
    EXPECT_EQ(asked, std::vector<uint64_t>{77});
    // The catalogue's own error text reaches the receiver unchanged.
    EXPECT_EQ(drain(rx).at(0).error(), "Deezer said no");
}

TEST(JobBodies, TrackSearchTriesSwappedThenCoverAndStopsWhenNobodyListens) {
    JobCalls calls;
    std::vector<std::pair<std::string, std::string>> searched;
    // Arguments arrive as artist, then title. The stub matches when "Swapped Title" comes in as
    // the artist, which is the title of the first song, so that song is found only with its two
    // fields exchanged.
    calls.search_track = [&](const std::string& a, const std::string& t,
                             uint32_t) -> Result<std::optional<Track>> {
        searched.emplace_back(a, t);
        if (a == "Swapped Title")
            return std::optional<Track>(song("dz:9"));
        if (a == "Broken")
            return tl::unexpected(std::string("offline"));
        return std::optional<Track>();
    };
    int covers = 0;
    // Counts its calls to show when the job falls back to a cover. The first song is matched and
    // skips this; the second and third are not, which makes 2.
    calls.cover_lookup = [&](const std::string&, const std::string& t) -> std::optional<std::string> {
        ++covers;
        return t == "Has Cover" ? std::optional<std::string>("https://c/1.jpg") : std::nullopt;
    };
    auto [tx, rx] = make_channel<SongListMessage>();
    Repaints repaints;
    Sleeps sleeps;
    track_search_job(tx,
                     {song("imp:1", "Swapped Title", "Who"), song("imp:2", "Has Cover", "Broken"),
                      song("imp:3", "Nothing", "Nobody")},
                     repaints.fn(), sleeps.fn(), calls);
    auto got = drain(rx);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_TRUE(got[0].matched);
    EXPECT_EQ(got[0].matched->id, "dz:9");
    EXPECT_FALSE(got[0].cover);
    EXPECT_FALSE(got[1].matched);
    // The search for artist "Broken" returns an error, and the job treats that like no match: it
    // goes on to the cover and sends what it found.
    EXPECT_EQ(got[1].cover, "https://c/1.jpg");
    EXPECT_FALSE(got[2].matched);
    EXPECT_FALSE(got[2].cover);
    EXPECT_EQ(covers, 2) << "no cover asked for a matched song";
    // One pause and one immediate repaint per song, whether it was matched or not.
    EXPECT_EQ(sleeps.slept.size(), 3u);
    EXPECT_EQ(repaints.delays, (std::vector<double>{0, 0, 0}));

    // The receiver gone: the job ends after its current song.
    searched.clear();
    // The receiver is moved into an inner scope and destroyed there, so the job's first send finds
    // nobody. By then song A has been searched as ("B", "A") and ("A", "B"), which gives the 2
    // below.
    auto [tx2, rx2] = make_channel<SongListMessage>();
    { auto dropped = std::move(rx2); }
    track_search_job(tx2, {song("imp:1", "A", "B"), song("imp:2", "C", "D")}, {}, {}, calls);
    EXPECT_EQ(searched.size(), 2u) << "one song searched both ways, the second never";
}

TEST(JobBodies, AlbumGenresSkipEmptyNamesAndPace) {
    JobCalls calls;
    calls.album_genres = [](const std::string& id) -> Result<std::vector<std::string>> {
        if (id == "bad")
            return tl::unexpected(std::string("no"));
        if (id == "blank")
            return std::vector<std::string>{"", ""};
        return std::vector<std::string>{"Pop", "", "Rock"};
    };
    auto [tx, rx] = make_channel<AlbumGenresMessage>();
    Repaints repaints;
    Sleeps sleeps;
    // The mix covers a good answer, a failure in the middle, an answer with nothing usable and a
    // failure at the end.
    album_genres_job(tx, {"1", "bad", "blank", "bad"}, repaints.fn(), sleeps.fn(), calls);
    auto got = drain(rx);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].genres, (std::vector<std::string>{"Pop", "Rock"}));
    EXPECT_FALSE(got[1].genres);
    // An album whose names are all empty gives an empty list, not a missing one: the request
    // itself worked.
    EXPECT_EQ(got[2].genres, std::vector<std::string>{});
    EXPECT_FALSE(got[3].genres);
    // A failure asks for no frame, but the batch's last answer does: it starts the next batch.
    const double later = background_result_secs;
    // Traced through the four albums: "1" asks for a frame, the first "bad" does not, "blank"
    // does, and the second "bad" does because it is last. That makes three frames for four
    // messages.
    EXPECT_EQ(repaints.delays, (std::vector<double>{later, later, later}));
    EXPECT_EQ(sleeps.slept, (std::vector<std::chrono::milliseconds>{150ms, 150ms, 150ms, 150ms}));

    // Offline: a batch that fails whole asks for one frame, at its end.
    Repaints offline;
    auto [tx2, rx2] = make_channel<AlbumGenresMessage>();
    album_genres_job(tx2, {"bad", "bad", "bad"}, offline.fn(), sleeps.fn(), calls);
    EXPECT_EQ(drain(rx2).size(), 3u);
    EXPECT_EQ(offline.delays, (std::vector<double>{background_result_secs}));
}

TEST(JobBodies, PageDataJobCountsPrefetchesAndSendsFailures) {
    // Starts at 1 for a single prefetch under way. The first call below passes true and takes it
    // down to 0; the others pass false and must leave it alone, since an unsigned counter would
    // wrap to a huge value below 0.
    auto counter = std::make_shared<std::atomic<uint64_t>>(1);
    auto [tx, rx] = make_channel<PageDataMessage>();
    Repaints repaints;
    page_data_job(
        tx, "album:1", [] { return PageOutcome(tl::unexpected(std::string("Not found."))); }, counter, true,
        repaints.fn());
    page_data_job(
        tx, "album:2", [] { return PageOutcome(PageDataBox{}); }, counter, false, repaints.fn());
    // An exception gives the receiver the general page_job_failed_text, whereas the error returned
    // for "album:1" arrives in its own words. The key is sent in both cases, so the receiver knows
    // which page failed.
    page_data_job(
        tx, "album:3", []() -> PageOutcome { throw std::runtime_error("x"); }, counter, false, repaints.fn());
    EXPECT_EQ(counter->load(), 0u);
    auto got = drain(rx);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].key, "album:1");
    EXPECT_EQ(got[0].result.error(), "Not found.");
    EXPECT_TRUE(got[1].result);
    EXPECT_EQ(got[2].result.error(), page_job_failed_text);
    EXPECT_EQ(repaints.delays.size(), 3u);

    { auto dropped = std::move(rx); }
    page_data_job(
        tx, "home", [] { return PageOutcome(PageDataBox{}); }, counter, false, repaints.fn());
    EXPECT_EQ(repaints.delays.size(), 4u) << "a send nobody receives still asks for the repaint";
}

// Runs song_download_job() against stubs that succeed, so a test replaces just the call it is
// about. The stubs write to resolves through a captured this, which ties them to this one object.
struct DownloadFixture {
    test::TempDir dir;
    JobCalls calls;
    int resolves = 0;
    std::vector<float> reported;
    fs::path cached;

    // The "offline" folder is deliberately left uncreated: making it is the job's work, and the
    // download stub can write its target only once the folder exists.
    DownloadFixture() {
        calls.resolve_song = [this](const Track&, const std::optional<std::string>&,
                                    Quality) -> Result<ResolvedSong> {
            ++resolves;
            ResolvedSong r;
            r.stream.url = "https://audio.example/a";
            r.stream.kind = AudioKind::Mp4;
            r.video = "dQw4w9WgXcQ";
            return r;
        };
        calls.download_to = [](const ResolvedStream&, const fs::path& target,
                               const std::function<void(float)>& progress) -> Result<uint64_t> {
            progress(0.5f);
            // A lower value after 0.5 checks that the job guards the shared fraction itself and
            // does not rely on the downloader reporting in order.
            progress(0.2f); // out of order
            std::ofstream(target) << "audio";
            // Matches the five bytes of "audio" written above; the job takes a count of 0 as a
            // failed download.
            return uint64_t{5};
        };
    }
    // Runs one download to its end and returns its single message. The default progress object is
    // made anew for each call, so runs don't share a fraction. If nothing was sent, at(0) throws
    // after the EXPECT has reported it.
    DownloadMessage run(Track s, std::optional<std::string> video = std::nullopt,
                        std::shared_ptr<SharedFraction> progress = std::make_shared<SharedFraction>()) {
        auto [tx, rx] = make_channel<DownloadMessage>();
        song_download_job({std::move(s), dir / "offline", std::move(video), progress, Quality::High}, tx, {},
                          calls);
        auto got = drain(rx);
        EXPECT_EQ(got.size(), 1u);
        return std::move(got.at(0));
    }
};

TEST(JobBodies, DownloadFromTheReplayCacheCopiesWithoutANetworkRequest) {
    DownloadFixture f;
    f.cached = f.dir / "cache" / "x.mp3";
    fs::create_directories(f.cached.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the job copies the file.
    std::ofstream(f.cached) << "cached bytes";
    f.calls.cache_open = [&](const std::string&) -> std::optional<fs::path> { return f.cached; };
    auto progress = std::make_shared<SharedFraction>();
    DownloadMessage m = f.run(song("dz:1", "T", "A"), "dQw4w9WgXcQ", progress);
    // The text after << is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a value.
    ASSERT_TRUE(m.result) << m.result.error();
    // The extension comes from the cached file here; the same song through the resolver stub would
    // end in .m4a.
    EXPECT_EQ(m.result->path.extension(), ".mp3");
    EXPECT_EQ(m.result->video, "dQw4w9WgXcQ");
    EXPECT_EQ(f.resolves, 0);
    // Nothing was downloaded in steps, yet the fraction still has to end at 1 for whoever shows
    // it.
    EXPECT_EQ(progress->fraction, 1.0f);
    for (const auto& e : fs::directory_iterator(f.dir / "offline"))
        EXPECT_NE(e.path().extension(), ".part") << "the copy went through a temporary sibling";
    std::ifstream in(m.result->path);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(body, "cached bytes");
}

TEST(JobBodies, DownloadOutcomes) {
    {
        DownloadFixture f;
        auto progress = std::make_shared<SharedFraction>();
        DownloadMessage m = f.run(song("dz:2"), std::nullopt, progress);
        ASSERT_TRUE(m.result);
        EXPECT_EQ(m.result->path.extension(), ".m4a") << "an mp4 stream is kept as m4a";
        EXPECT_EQ(m.result->video, "dQw4w9WgXcQ");
        EXPECT_EQ(progress->fraction, 1.0f) << "progress never went back";
    }
    {
        DownloadFixture f;
        // Reports success with 0 bytes. The job turns that into an error, so an empty file isn't
        // recorded as a kept song.
        f.calls.download_to = [](const ResolvedStream&, const fs::path&, const std::function<void(float)>&) {
            return Result<uint64_t>(uint64_t{0});
        };
        DownloadMessage m = f.run(song("dz:3"));
        ASSERT_FALSE(m.result);
        EXPECT_EQ(m.result.error(), "The download was empty.");
    }
    {
        DownloadFixture f;
        // A plain file already has the folder's name, so creating the directory fails.
        std::ofstream(f.dir / "offline") << "a file where the folder should be";
        DownloadMessage m = f.run(song("dz:4"));
        ASSERT_FALSE(m.result);
        // Only the beginning is compared, because what follows the bracket is the reason for the
        // failure and its wording can differ between systems.
        EXPECT_TRUE(m.result.error().starts_with("Couldn't create " + (f.dir / "offline").string() + " ("))
            << m.result.error();
        // The folder is made before the song is looked up, so a download that has nowhere to go
        // costs no request.
        EXPECT_EQ(f.resolves, 0);
    }
    {
        DownloadFixture f;
        f.calls.resolve_song = [](const Track&, const std::optional<std::string>&,
                                  Quality) -> Result<ResolvedSong> {
            return tl::unexpected(std::string("No match on YouTube."));
        };
        DownloadMessage m = f.run(song("dz:5"));
        EXPECT_EQ(m.result.error(), "No match on YouTube.");
    }
}

TEST(JobBodies, ProgressNeverGoesBack) {
    SharedFraction p;
    raise_progress(p, 0.4f);
    raise_progress(p, 0.1f);
    EXPECT_EQ(p.fraction, 0.4f);
    // Comparisons with NaN are false, so a plain "is the new value higher" test would leave the
    // fraction stuck at NaN; any real number has to replace it.
    p.fraction = std::nanf("");
    raise_progress(p, 0.2f);
    EXPECT_EQ(p.fraction, 0.2f);
}

TEST(JobBodies, RelatedArtistsScores) {
    JobCalls calls;
    calls.related_artists = [](const std::string& seed, uint32_t limit) {
        EXPECT_EQ(limit, 12u);
        std::vector<std::string> out;
        // Trace for s0: "x" at rank 0 scores 1, "s1" is itself a seed and is left out but keeps
        // its rank, so "45" at rank 2 scores 1 - 2/24 and "123" at rank 3 scores 1 - 3/24, or
        // 0.875.
        if (seed == "s0")
            out = {"x", "s1", "45", "123"};
        else if (seed == "s1")
            out = {"x", "y"};
        return out;
    };
    auto [tx, rx] = make_channel<RelatedArtistsMessage>();
    Sleeps sleeps;
    related_artists_job({"s0", "s1"}, tx, {}, sleeps.fn(), calls);
    auto got = drain(rx).at(0);
    // N = 2: s0 ranks 1 × (1 − n/24); s1 ranks × (1 − 1/3).
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].first, "x");
    // Seed s1 also names "x", worth 1 - 1/3 there; the 1 from s0 stands.
    EXPECT_DOUBLE_EQ(got[0].second, 1.0) << "the higher score, not the sum";
    EXPECT_EQ(got[1].first, "45");
    EXPECT_DOUBLE_EQ(got[1].second, 1.0 - 2.0 / 24.0);
    EXPECT_EQ(got[2].first, "123");
    EXPECT_EQ(got[3].first, "y");
    // "y" is at rank 1 of the second seed: 23/24 × 2/3, about 0.639, which puts it last.
    EXPECT_DOUBLE_EQ(got[3].second, (1.0 - 1.0 / 24.0) * (1.0 - 1.0 / 3.0));
    EXPECT_EQ(sleeps.slept.size(), 2u);

    // Equal scores by id bytes; more than 120 keep the best 120.
    calls.related_artists = [](const std::string& seed, uint32_t) {
        std::vector<std::string> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(seed + "-" + std::to_string(i));
        return out;
    };
    std::vector<std::string> seeds;
    // 11 seeds with 12 different ids each give 132 candidates, 12 more than are kept.
    for (int i = 0; i < 11; ++i)
        seeds.push_back("seed" + std::to_string(i));
    auto [tx2, rx2] = make_channel<RelatedArtistsMessage>();
    related_artists_job(seeds, tx2, {}, {}, calls);
    EXPECT_EQ(drain(rx2).at(0).size(), 120u);

    calls.related_artists = [](const std::string&, uint32_t) {
        return std::vector<std::string>{"45", "123"};
    };
    auto [tx3, rx3] = make_channel<RelatedArtistsMessage>();
    related_artists_job({"a", "b"}, tx3, {}, {}, calls);
    auto tie = drain(rx3).at(0);
    EXPECT_EQ(tie.at(0).first, "45");

    auto [tx4, rx4] = make_channel<RelatedArtistsMessage>();
    Sleeps none;
    // Without seeds there is nothing to ask and no pause, but one message with an empty list is
    // still sent, so the receiver learns that the job is over.
    related_artists_job({}, tx4, {}, none.fn(), calls);
    EXPECT_TRUE(drain(rx4).at(0).empty());
    EXPECT_TRUE(none.slept.empty());
}

TEST(JobBodies, ArtistWeightsAndKnownArtists) {
    std::unordered_map<std::string, double> weights;
    add_artist_weight(weights, "7", 0.5);
    add_artist_weight(weights, "7", 0.5);
    EXPECT_DOUBLE_EQ(weights["7"], 1.0);

    std::unordered_map<std::string, ArtistInfo> known;
    // Ids that are not plain numbers and artists without a name are not remembered, so the map is
    // still empty after three calls.
    remember_artist_id(known, "local", "X", std::nullopt);
    remember_artist_id(known, "12a", "X", std::nullopt);
    remember_artist_id(known, "12", "", std::nullopt);
    EXPECT_TRUE(known.empty());
    remember_artist_id(known, "12", "First", std::nullopt);
    // The first entry for an id stays: neither the second name nor its extra value replaces it.
    remember_artist_id(known, "12", "Second", std::string("p"));
    EXPECT_EQ(known.at("12").name, "First");

    std::unordered_map<std::string, uint32_t> radio;
    add_radio_artist_weight(radio, "ABBA", 2);
    // Names that differ only in case share the lower-case key, so the weights add up to 2 + 3 = 5.
    // The empty name is ignored.
    add_radio_artist_weight(radio, "abba", 3);
    add_radio_artist_weight(radio, "", 4);
    // Checked before the [] below, which would insert a missing key and change the size.
    EXPECT_EQ(radio.size(), 1u);
    EXPECT_EQ(radio["abba"], 5u);

    // The "sc:" prefix, colon included, is what drops an entry; a bare "sc" passes through.
    EXPECT_EQ(known_video_filter(std::string("sc:123")), std::nullopt);
    EXPECT_EQ(known_video_filter(std::string("abc")), "abc");
    EXPECT_EQ(known_video_filter(std::string("sc")), "sc");
    EXPECT_EQ(known_video_filter(std::nullopt), std::nullopt);
}

} // namespace
} // namespace vorna

namespace vorna {
namespace {

// The wired catalogue calls against the fake HTTPS server.
TEST(JobBodiesOnTheFakeServer, TrackDetailsAndGenresFromTheCatalogue) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    fakes::FakeServer fake({"api.deezer.com"});
    fakes::ScopedNetEnv net(fake);
    // The adjacent literals join into one JSON text. Of its four contributors the main artist, the
    // repeated guest and the one with id 0 drop out, which leaves one.
    fake.on("api.deezer.com", "/track/5",
            fakes::Reply::json(R"({"id":5,"title":"S","duration":100,"artist":{"id":1,"name":"Main"},)"
                               R"("contributors":[{"id":1,"name":"Main"},{"id":2,"name":"Guest"},)"
                               R"({"id":2,"name":"Guest"},{"id":0,"name":"Nobody"}]})"));
    fake.on("api.deezer.com", "/album/7",
            fakes::Reply::json(
                R"({"label":"L","genres":{"data":[{"name":"Pop"},{"name":""},{"name":"Rock"}]}})"));
    fake.on("api.deezer.com", "/track/6", fakes::Reply::json("{}", 500));

    // The real calls, not stubs, so the replies above also pass through the request and parsing
    // code.
    const JobCalls calls = default_job_calls();
    auto [tx, rx] = make_channel<TrackDetailsMessage>();
    track_details_job(5, tx, {}, {}, calls);
    track_details_job(6, tx, {}, {}, calls);
    auto got = drain(rx);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0].featured);
    ASSERT_EQ(got[0].featured->size(), 1u);
    EXPECT_EQ((*got[0].featured)[0].name, "Guest");
    EXPECT_FALSE(got[1].featured) << "a failed request yields no list";

    auto [gtx, grx] = make_channel<AlbumGenresMessage>();
    album_genres_job(gtx, {"7"}, {}, {}, calls);
    EXPECT_EQ(drain(grx).at(0).genres, (std::vector<std::string>{"Pop", "Rock"}));
}

// A background look-up asks for a frame at once only for what shows; a catalogue that can't be
// reached is told apart from one that answered with a failure, and ends an album batch.
TEST(JobBodiesOnTheFakeServer, AnUnreachableCatalogueIsToldApartFromAFailedRequest) {
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    fakes::FakeServer fake({"api.deezer.com"});
    fakes::ScopedNetEnv net(fake);
    // Clears answers held from earlier tests, since another test asks for some of the same paths.
    reset_deezer_cache();
    fake.on("api.deezer.com", "/track/5",
            fakes::Reply::json(R"({"id":5,"title":"S","duration":100,"artist":{"id":1,"name":"Main"},)"
                               R"("contributors":[{"id":1,"name":"Main"},{"id":2,"name":"Guest"}]})"));
    fake.on("api.deezer.com", "/track/6",
            fakes::Reply::json(R"({"id":6,"title":"S","duration":100,"artist":{"id":1,"name":"Main"},)"
                               R"("contributors":[{"id":1,"name":"Main"}]})"));
    fake.on("api.deezer.com", "/track/7", fakes::Reply::json("{}", 500));
    const JobCalls calls = default_job_calls();
    struct Case {
        uint64_t number;
        bool closed; // the catalogue's address leads nowhere
        // featured says whether a list came back at all, not whether it has names in it: track 6
        // has no guests and is still true. Track 7 has no list but is not unreachable, because the
        // server did answer.
        bool featured, unreachable;
        double delay;
    } cases[] = {
        {5, false, true, false, 0.0},                    // a guest to show
        {6, false, true, false, background_result_secs}, // nothing new on screen
        {7, false, false, false, background_result_secs},
        {8, true, false, true, 0.0},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the redirect belongs to one case. Port numbers differ
        // from run to run, so the value is built here.
        std::optional<test::ScopedEnv> offline;
        if (c.closed) {
            offline.emplace();
            offline->set("VORNA_DEBUG_CONNECT_TO", "::127.0.0.1:" + std::to_string(closed_port()));
        }
        auto [tx, rx] = make_channel<TrackDetailsMessage>();
        Repaints repaints;
        track_details_job(c.number, tx, repaints.fn(), {}, calls);
        auto got = drain(rx);
        ASSERT_EQ(got.size(), 1u) << c.number;
        EXPECT_EQ(got[0].featured.has_value(), c.featured) << c.number;
        EXPECT_EQ(got[0].unreachable, c.unreachable) << c.number;
        EXPECT_EQ(repaints.delays, std::vector<double>{c.delay}) << c.number;
    }

    test::ScopedEnv offline;
    offline.set("VORNA_DEBUG_CONNECT_TO", "::127.0.0.1:" + std::to_string(closed_port()));
    auto [gtx, grx] = make_channel<AlbumGenresMessage>();
    Repaints repaints;
    // Three albums are queued and the first one can't connect. The job sends that one message,
    // marked unreachable, and leaves "9" and "10" unasked; its frame is wanted at once, unlike the
    // delayed one after an ordinary failure.
    album_genres_job(gtx, {"8", "9", "10"}, repaints.fn(), {}, calls);
    auto got = drain(grx);
    ASSERT_EQ(got.size(), 1u) << "the batch ends at the first album the network failed";
    EXPECT_EQ(got[0].album_id, "8");
    EXPECT_TRUE(got[0].unreachable);
    EXPECT_EQ(repaints.delays, std::vector<double>{0.0});
}

// failed_for_now() has just the error text to go by, so these texts have to stay distinguishable.
// Network failures, status 429 and the busy text count as passing; status 500, a missing item, an
// unexpected reply and an empty text do not.
TEST(JobBodies, FailuresWorthAskingAgainLater) {
    for (const NetError& e :
         {NetError{NetError::Kind::Connect, 0, {}}, NetError{NetError::Kind::Resolve, 0, {}},
          NetError{NetError::Kind::Io, 0, {}}, NetError{NetError::Kind::Timeout, 0, {}},
          NetError{NetError::Kind::Status, 429, {}}})
        EXPECT_TRUE(failed_for_now(net_error_text(e))) << net_error_text(e);
    EXPECT_TRUE(failed_for_now(deezer_busy_text));
    for (const std::string& text : {std::string(deezer_not_found_text), deezer_error_text("no such track"),
                                    net_error_text(NetError{NetError::Kind::Status, 500, {}}),
                                    deezer_unexpected_text("a list"), std::string()})
        EXPECT_FALSE(failed_for_now(text)) << text;
}

} // namespace
} // namespace vorna
