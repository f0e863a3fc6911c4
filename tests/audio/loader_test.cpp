/*
 * Follows a song from its link to sound in the player, with a fake HTTP server in place of the
 * network, real audio fixtures and a player whose output is captured. The first two tests check
 * helpers on their own: stage names, the start summary and the choice of duration. The others
 * share a fixture that prepares a load and passes it to song_loader, or call open_stream_link
 * directly. song_loader runs the resolver and opens the song before it returns, so status, current
 * song and toast can be read right after the call. A load counts as stale once the player's
 * generation counter has moved past its own number.
 */
#include "audio/loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "audio_test_util.h"
#include "fakes/fake_server.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "media.example.test";
const std::string song_link = "https://" + host + "/song";

// Ends in "duration=", so a test appends the length in seconds: tone + "30" gives a 30 s sine.
const std::string tone = "sine=frequency=440:sample_rate=44100:duration=";

std::string file_bytes(const std::filesystem::path& p) {
    auto b = test::read_bytes(p);
    return std::string(b.begin(), b.end());
}

using test::eventually;

// The note ends up in the player's toast text once the song opens.
ResolvedStream online(AudioKind kind, std::optional<std::string> note = std::nullopt) {
    ResolvedStream s;
    s.url = song_link;
    s.kind = kind;
    s.note = std::move(note);
    return s;
}

ResolvedStream on_disk(const std::filesystem::path& path, AudioKind kind) {
    ResolvedStream s;
    s.url = "file://" + path.string();
    s.kind = kind;
    return s;
}

// Members are destroyed in reverse order of declaration: the player goes first, then the
// environment, then the fake it refers to, and the kept bytes last. Keep that order when adding
// members.
struct Loader : ::testing::Test {
    // What the fake's handlers use outlives the fake, whose requests may come after a test's end.
    std::vector<std::shared_ptr<const std::string>> kept;
    // Each string sits behind its own shared_ptr, so a reference returned earlier stays valid when
    // a later call makes the vector grow.
    const std::string& keep(std::string bytes) {
        kept.push_back(std::make_shared<const std::string>(std::move(bytes)));
        return *kept.back();
    }

    FakeServer fake{{host}};
    ScopedNetEnv env{fake};
    // Read while the fixture is constructed, before SetUp puts in the short limits, so TearDown
    // can bring back the former values.
    AgentLimits saved_limits = download_agent().limits();
    std::unique_ptr<AudioPlayer> player;
    // Borrowed from the player and set in SetUp; not to be used once the player is gone.
    OutputStream* output = nullptr;
    std::atomic<int> repaints{0};

    void SetUp() override {
        test::audio_test_dir();
        download_agent().set_limits({0ms, 2000ms, 2000ms});
        StreamTiming t = test::quick_stream_timing();
        t.stall_limit = 500ms;
        set_default_stream_timing(t);
        player = test::capture_player();
        output = player->output();
    }
    // The player stops before the held replies are released, so its song is already being given up
    // when they go on. The limits return to the saved copy, while the stream timing goes back to a
    // default-constructed value.
    void TearDown() override {
        player->stop();
        fake.release_stalls();
        download_agent().set_limits(saved_limits);
        set_default_stream_timing(StreamTiming{});
    }

    // What App::play_current does before it starts a loader.
    SongLoad load_for(const std::string& id, LinkResolver resolver, uint32_t queue_secs = 0) {
        // fetch_add returns the value before the addition, so one is added again: a counter at 4
        // becomes 5 and g is 5. Calling this method is therefore enough to make every earlier load
        // of the player stale.
        const uint64_t g = player->load_generation->fetch_add(1) + 1;
        {
            std::lock_guard lock(player->load_status_slot->mutex);
            // The stage carries the new generation. It is also the text that must remain when an
            // older load's status updates are dropped.
            player->load_status_slot->value = LoadStatus::stage("Getting ready\u2026", g);
        }
        SongLoad l;
        l.id = id;
        // 0 stands for an unknown queue length, which choose_duration passes over.
        l.duration = std::chrono::seconds(queue_secs);
        l.load_status = player->load_status_slot;
        l.ui = [this] { ++repaints; };
        // The load gets both the shared counter and, below, its own fixed number. The counter can
        // move on while the load runs, and the difference is what marks the load as stale.
        l.load_generation = player->load_generation;
        l.resolver = std::move(resolver);
        l.toast_text = player->toast_text;
        l.start_timing = player->start_timing;
        l.dsp = player->dsp;
        l.player = player->state;
        l.generation = g;
        return l;
    }

    // Copies the id under the player's lock, which it releases on return; do not call it with that
    // lock held. The result is empty when no song is current.
    std::optional<std::string> current_id() {
        std::lock_guard lock(player->state->mutex);
        auto& c = player->state->state.current;
        return c ? std::optional<std::string>(c->id) : std::nullopt;
    }
    std::optional<std::string> text_of(const std::shared_ptr<SharedText>& slot) {
        std::lock_guard lock(slot->mutex);
        return slot->value;
    }
    // Some sound comes out of sink 0.
    bool sounds() {
        output->advance(4800);
        auto samples = output->take_captured();
        // Starting from 0 means an empty capture counts as silence.
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak > 0.05f;
    }
};

} // namespace

TEST(LoaderStages, StageNamesAndTheStartSummary) {
    struct Case {
        std::string status;
        std::string stage;
    };
    // Matching goes by the start of the text, so a percentage or a source name after it makes no
    // difference, while a text cut one letter short falls to "other". "Loading audio" belongs to
    // the link stage; the audio stage has the bare text "audio". A stage's own name is not
    // accepted in general, as "finding" shows.
    for (const auto& c : std::vector<Case>{{"First-time setup\u2026 35%", "first-time setup"},
                                           {"First-time setu", "other"},
                                           {"Finding song on YouTube\u2026", "finding"},
                                           {"Loading audio", "link"},
                                           {"Loading audio from SoundCloud\u2026", "link"},
                                           {"Updating YouTube support\u2026", "updating yt-dlp"},
                                           {"audio", "audio"},
                                           {"finding", "other"}})
        EXPECT_EQ(stage_name_of(c.status), c.stage) << c.status;

    // The two setup texts differ in their percentage but map to the same stage, so three calls
    // leave two entries.
    LoadStages stages;
    load_stage_name(stages, "First-time setup\u2026 0%");
    load_stage_name(stages, "First-time setup\u2026 35%");
    load_stage_name(stages, "Finding song on YouTube\u2026");
    ASSERT_EQ(stages.entries.size(), 2u) << "a stage equal to the last one is not repeated";

    using Clock = LoadStages::Clock;
    auto s = Clock::now();
    // The cast is needed because a duration in fractional seconds does not convert implicitly to
    // the clock's integer ticks.
    auto at = [&](double secs) {
        return s + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(secs));
    };
    // A stage lasts until the next one starts, and the last until the end: finding 0.9 - 0.02 =
    // 0.88, shown as 0.9; link 1.5 - 0.9 = 0.6; audio 1.8 - 1.5 = 0.3. "getting ready" is left out
    // of the list.
    std::vector<std::pair<const char*, Clock::time_point>> entries = {
        {"getting ready", at(0)}, {"finding", at(0.02)}, {"link", at(0.9)}, {"audio", at(1.5)}};
    EXPECT_EQ(start_summary(entries, s, at(1.8), at(1.8)),
              "Started in 1.8 s: finding 0.9 s \u00b7 link 0.6 s \u00b7 audio 0.3 s");
    // With no other stage to list, the text ends right after the colon and its space.
    EXPECT_EQ(start_summary({{"getting ready", at(0)}}, s, at(0.01), at(0.01)), "Started in 0.0 s: ");
}

TEST(LoaderDuration, FromTheDecoderTheLinkTheQueueOrOneDay) {
    // The decoder's total is overwritten before it moves into the core, so the duration it reports
    // has nothing to do with its short run of silence.
    auto core_with = [](std::optional<Duration> decoder, std::optional<Duration> link) {
        auto d = std::make_unique<test::FakeDecoder>(48000, 2, 10, [](uint64_t, uint32_t) { return 0.0f; });
        d->total_ = decoder;
        DecodedCore core = test::core_of(std::move(d), 48000);
        core.fallback_duration = link;
        return core;
    };
    // The sources are asked in the order decoder, link, queue, and a length of 0 counts as unknown
    // just like a missing one. So 0 s from the decoder gives way to the link's 7 s, and 0 s from
    // the link to the queue's 9 s. With nothing known the answer is 24 * 3600 = 86400 s.
    EXPECT_EQ(choose_duration(core_with(5s, 7s), 9s), 5s);
    EXPECT_EQ(choose_duration(core_with(0s, 7s), 9s), 7s);
    EXPECT_EQ(choose_duration(core_with(std::nullopt, 0s), 9s), 9s);
    EXPECT_EQ(choose_duration(core_with(std::nullopt, std::nullopt), 0s), 86400s);
}

TEST_F(Loader, AnOnlineSongPlaysFromItsFirstPiece) {
    auto wav = test::make_fixture("loader-30s.wav", tone + "30", {"-ac", "2", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(wav.empty());
    const std::string& audio = keep(file_bytes(wav));
    // 30 s of 44100 Hz stereo at 2 bytes a sample is 5,292,000 bytes, about five times the
    // 1,048,576 bytes of the first range. A song that fits into one piece would prove nothing
    // here.
    ASSERT_GT(audio.size(), piece_size);
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // Only the exact range of the first piece is answered without delay, so reaching Ready
        // shows that this piece is enough to start.
        if (r.header("range") != "bytes=0-1048575")
            reply.delay = forever; // the pieces take their time
        return reply;
    });

    std::vector<std::string> stages_seen;
    // The status is read back inside the resolver, which shows that each text has reached the
    // player by the time the callback returns.
    auto load = load_for("dz:1", [&](const StatusCallback& status) -> Result<ResolvedStream> {
        status("Finding song on YouTube\u2026");
        stages_seen.push_back(player->load_status().text);
        status("Loading audio\u2026");
        stages_seen.push_back(player->load_status().text);
        return online(AudioKind::Wav, "Playing from a backup source.");
    });
    song_loader(std::move(load));

    EXPECT_EQ(stages_seen,
              (std::vector<std::string>{"Finding song on YouTube\u2026", "Loading audio\u2026"}));
    // An ASSERT, because the block below dereferences the current song and its fraction, which a
    // failed load does not set.
    ASSERT_EQ(player->load_status().kind, LoadStatus::Kind::Ready) << player->load_status().text;
    EXPECT_EQ(current_id(), "dz:1");
    {
        std::lock_guard lock(player->state->mutex);
        // One piece of about five is 1,048,576 / 5,292,000, or roughly 0.20.
        EXPECT_LT(player->state->state.fraction->get(), 0.25f)
            << "it plays long before the whole song is here";
        EXPECT_NEAR(seconds_of(player->state->state.current->duration), 30.0, 0.05);
    }
    EXPECT_TRUE(sounds());
    EXPECT_EQ(text_of(player->toast_text), "Playing from a backup source.");
    auto timing = text_of(player->start_timing);
    ASSERT_TRUE(timing);
    EXPECT_EQ(timing->rfind("Started in ", 0), 0u);
    EXPECT_NE(test::wait_for_log("song: HTTP request to media.example.test (Wav)"), "");
    EXPECT_NE(test::wait_for_log("song: first response in"), "");
    // The size is that of the whole song, although the response carries one piece. The integer
    // division rounds down and has to match the logged number.
    EXPECT_NE(
        test::wait_for_log("(206, pieces allowed, size " + std::to_string(audio.size() / 1024) + " KB)"), "");
    EXPECT_GT(repaints.load(), 0);
}

TEST_F(Loader, FilesAndFailures) {
    auto wav = test::make_fixture("loader-1s.wav", tone + "1", {"-ac", "2", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(wav.empty());
    auto silent =
        test::make_fixture("loader-zero.wav", "anullsrc=sample_rate=44100", {"-t", "0", "-c:a", "pcm_s16le"});
    ASSERT_FALSE(silent.empty());
    test::TempDir dir;
    test::write_file(dir / "junk.mp3", std::string(5000, 'j'));
    test::write_file(dir / "empty.mp3", "");
    fake.on(host, "/song", Reply::bytes("no", 404));

    struct Case {
        const char* name;
        Result<ResolvedStream> link;
        std::string failed; // empty: plays
        std::string log;    // a line that must appear
    };
    // The cases run in order on one player, so the last one shows that the failures before it do
    // not keep a good song from playing. The empty file link leaves an empty path in its message,
    // hence the two spaces after "open".
    std::vector<Case> cases = {
        {"a file on disk", on_disk(wav, AudioKind::Wav), "", "song: from disk (loader-1s.wav)"},
        {"the resolver fails", fail("No match found for this song."), "No match found for this song.",
         "link: failed: No match found for this song."},
        {"a missing file", on_disk(dir / "gone.mp3", AudioKind::Mp3),
         "Couldn't open " + (dir / "gone.mp3").string() + " (No such file or directory)", ""},
        {"an empty file link", ResolvedStream{.url = "file://", .kind = AudioKind::Mp3},
         "Couldn't open  (No such file or directory)", ""},
        {"a device is not a song", on_disk("/dev/zero", AudioKind::Mp3),
         "Couldn't open /dev/zero (not a regular file)", ""},
        {"a folder is not a song", on_disk(dir.path(), AudioKind::Mp3),
         "Couldn't open " + dir.path().string() + " (not a regular file)", ""},
        {"a file that is no song", on_disk(dir / "junk.mp3", AudioKind::Mp3), "Couldn't decode this song (",
         ""},
        {"a file of 0 bytes", on_disk(dir / "empty.mp3", AudioKind::Mp3), "Couldn't decode this song (", ""},
        {"an online link that fails", online(AudioKind::Mp4), "The server returned an error (HTTP 404).",
         "song: request failed: The server returned an error (HTTP 404)."},
        {"a song without a single sample", on_disk(silent, AudioKind::Wav),
         "Couldn't decode this song (The song holds no audio.)", ""},
        {"a song after the failures", on_disk(wav, AudioKind::Wav), "", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the song of the case before. A failed load leaves the current song alone, so
        // without this the check for no current song would find the earlier one.
        player->stop();
        auto link = c.link;
        song_loader(load_for("local:x", [link](const StatusCallback&) { return link; }));
        LoadStatus status = player->load_status();
        if (c.failed.empty()) {
            EXPECT_EQ(status.kind, LoadStatus::Kind::Ready) << status.text;
            EXPECT_EQ(current_id(), "local:x");
            // Taken after current_id(), which locks the same mutex itself. A file on disk is
            // complete from the start, so its fraction is exactly 1.
            std::lock_guard lock(player->state->mutex);
            EXPECT_EQ(player->state->state.fraction->get(), 1.0f);
        } else {
            EXPECT_EQ(status.kind, LoadStatus::Kind::Failed);
            // Compares only the beginning, so a case can end at the opening bracket and leave the
            // decoder's own reason open.
            EXPECT_EQ(status.text.substr(0, c.failed.size()), c.failed);
            EXPECT_EQ(current_id(), std::nullopt) << "a failure leaves the player as it was";
        }
        if (!c.log.empty()) {
            EXPECT_NE(test::wait_for_log(c.log), "");
        }
    }
}

TEST_F(Loader, Mp4IndexAtTheEndWaitsForTheWholeFileAndAtTheStartDoesNot) {
    // ffmpeg writes the index of an MP4 file after the audio data by default; +faststart moves it
    // to the front.
    auto late = test::make_fixture("loader-late.m4a", tone + "3", {"-ac", "2", "-c:a", "aac"});
    auto early = test::make_fixture("loader-early.m4a", tone + "3",
                                    {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart"});
    ASSERT_FALSE(late.empty());
    ASSERT_FALSE(early.empty());
    for (bool at_end : {true, false}) {
        SCOPED_TRACE(at_end ? "index at the end" : "index at the start");
        const std::string& audio = keep(file_bytes(at_end ? late : early));
        fake.on(host, "/song", [&](const RecordedRequest& r) {
            Reply reply = ranged_reply(r, audio);
            // 4096 bytes every 20 ms is about 200 KB a second. Sent at full speed, both files
            // could be complete before the song opens, and the two fractions below would look
            // alike.
            reply.drip = 4096;
            reply.drip_gap = 20ms;
            return reply;
        });
        auto fraction = std::make_shared<DownloadFraction>();
        auto core = open_stream_link(
            online(AudioKind::Mp4), "song", [] { return true; }, fraction);
        ASSERT_TRUE(core) << core.error();
        if (at_end)
            EXPECT_GT(fraction->get(), 0.9f) << "the index is read only once the bytes before it are here";
        else
            EXPECT_LT(fraction->get(), 0.9f);
        float peak = 0;
        // An empty result is skipped and does not end the loop, so there are 20000 tries whatever
        // the resampler returns.
        for (int i = 0; i < 20000; ++i)
            if (auto v = core->resampler->next_sample())
                peak = std::max(peak, std::fabs(*v));
        EXPECT_GT(peak, 0.05f) << "the opened song plays";
    }
    EXPECT_NE(test::wait_for_log("song: decoder ready in"), "");
}

TEST_F(Loader, StaleLoadsChangeNothingTheUserSees) {
    auto wav = test::make_fixture("loader-1s.wav", tone + "1", {"-ac", "2", "-c:a", "pcm_s16le"});
    const std::string& audio = keep(file_bytes(wav));
    fake.on(host, "/song", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });

    // Another song starts while the link is being resolved: the old load's texts no longer
    // reach the status, and its link opens nothing.
    SongLoad old_load;
    old_load = load_for("dz:old", [&](const StatusCallback& status) -> Result<ResolvedStream> {
        // Built for its side effects and not run: it raises the generation while the old load is
        // inside its resolver and sets the status back to the "Getting ready" text that is checked
        // below.
        auto newer = load_for("dz:new", {});
        (void)newer;
        status("Finding song on YouTube\u2026");
        return online(AudioKind::Wav);
    });
    song_loader(std::move(old_load));
    EXPECT_EQ(player->load_status().kind, LoadStatus::Kind::Stage);
    EXPECT_EQ(player->load_status().text, "Getting ready\u2026");
    // The resolver did return an online link, so an empty request list shows that staleness is
    // checked again before the link is opened.
    EXPECT_TRUE(fake.requests_to("/song").empty());

    // Stopped while the first request is in flight: "cancelled", never shown, no stream reader.
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        // Holds back the answer so that stop() comes before it.
        std::this_thread::sleep_for(100ms);
        return ranged_reply(r, audio);
    });
    // Later compared with the count after the load, so threads already running do not matter.
    const size_t threads_before = streaming_threads_alive();
    auto in_flight = load_for("dz:slow", [&](const StatusCallback&) -> Result<ResolvedStream> {
        return online(AudioKind::Wav, "A notice.");
    });
    // Needs its own thread because song_loader blocks this one. No request to /song has been made
    // so far, as checked above, so the first one recorded belongs to this load.
    std::thread stopper([&] {
        eventually([&] { return !fake.requests_to("/song").empty(); });
        player->stop();
    });
    song_loader(std::move(in_flight));
    stopper.join();
    // Stopping leaves no status at all, not a failure.
    EXPECT_EQ(player->load_status().kind, LoadStatus::Kind::None);
    EXPECT_EQ(current_id(), std::nullopt);
    EXPECT_EQ(streaming_threads_alive(), threads_before);

    // Stale only at the hand-over: the song opened (its notice is posted), yet sink 0 and the
    // current song stay the newer load's.
    auto newest = load_for("dz:newest", [&](const StatusCallback&) -> Result<ResolvedStream> {
        return on_disk(wav, AudioKind::Wav);
    });
    song_loader(std::move(newest));
    ASSERT_EQ(current_id(), "dz:newest");
    bool bumped = false;
    SongLoad late = load_for("dz:late", [&](const StatusCallback&) -> Result<ResolvedStream> {
        auto link = on_disk(wav, AudioKind::Wav);
        link.note = "A notice.";
        return link;
    });
    // Replaces the repaint counter with a hook. This resolver reports no status text, so the hook
    // is not set off from there but later, when the notice can still be posted.
    late.ui = [&] {
        // The user picks yet another song while this one opens.
        if (!bumped)
            player->load_generation->fetch_add(1);
        bumped = true;
    };
    song_loader(std::move(late));
    EXPECT_TRUE(bumped);
    // The late load went stale by the raised counter alone; no other song took its place, so the
    // one from before stays current.
    EXPECT_EQ(current_id(), "dz:newest");
    EXPECT_EQ(text_of(player->toast_text), "A notice.");
}

TEST_F(Loader, ASongOpenedAheadIsHandedOverAtOnce) {
    auto wav = test::make_fixture("loader-1s.wav", tone + "1", {"-ac", "2", "-c:a", "pcm_s16le"});
    auto fraction = std::make_shared<DownloadFraction>();
    auto core = open_stream_link(on_disk(wav, AudioKind::Wav), "next", {}, fraction);
    ASSERT_TRUE(core) << core.error();
    auto load = load_for("dz:5", [](const StatusCallback&) -> Result<ResolvedStream> {
        ADD_FAILURE() << "a prepared song is never resolved again";
        return fail("no");
    });
    // The core moves into the load together with the same fraction object it was opened with, and
    // the id is the load's own.
    load.prepared = AheadSong{std::move(*core), "dz:5", 1s, fraction};
    song_loader(std::move(load));
    EXPECT_EQ(player->load_status().kind, LoadStatus::Kind::Ready);
    EXPECT_EQ(current_id(), "dz:5");
    auto timing = text_of(player->start_timing);
    ASSERT_TRUE(timing);
    EXPECT_NE(timing->find("s (found ahead of time)"), std::string::npos) << *timing;
    EXPECT_NE(test::wait_for_log("--- picked dz:5 (already opened ahead of time)"), "");
    EXPECT_TRUE(sounds());
}

TEST_F(Loader, SkippingAStreamedSongStopsItsDownload) {
    auto wav = test::make_fixture("loader-30s.wav", tone + "30", {"-ac", "2", "-c:a", "pcm_s16le"});
    const std::string& audio = keep(file_bytes(wav));
    fake.on(host, "/song", [&audio](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // A piece of 1,048,576 bytes takes 32 drips of 20 ms, about 0.64 s, so the download is
        // still under way when the song becomes ready.
        reply.drip = 32768;
        reply.drip_gap = 20ms;
        return reply;
    });
    const size_t threads = streaming_threads_alive();
    song_loader(load_for(
        "dz:7", [](const StatusCallback&) { return Result<ResolvedStream>(online(AudioKind::Wav)); }));
    ASSERT_EQ(player->load_status().kind, LoadStatus::Kind::Ready) << player->load_status().text;
    std::shared_ptr<DownloadFraction> fraction;
    {
        std::lock_guard lock(player->state->mutex);
        // Copies the shared pointer, so the progress can still be read after the player has
        // dropped the song.
        fraction = player->state->state.fraction;
    }
    ASSERT_LT(fraction->get(), 1.0f);
    EXPECT_GT(streaming_threads_alive(), threads);

    // The user skips: the song leaves its sink, its decoder lets go of the buffer, and every
    // request of the song ends.
    player->stop();
    // The streaming threads wind down after stop() has returned, so the count is polled. The
    // numbers below are taken once it is back at its starting value.
    EXPECT_TRUE(eventually([&] { return streaming_threads_alive() == threads; }));
    const size_t asked = fake.requests_to("/song").size();
    const float held = fraction->get();
    // As long as five drips, so a request still running would have time to move the fraction.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fake.requests_to("/song").size(), asked);
    EXPECT_EQ(fraction->get(), held);
    // Shows that the download was broken off; a finished one would also hold still.
    EXPECT_LT(held, 1.0f);
}
