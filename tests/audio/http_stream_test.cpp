/*
 * Checks how a song is fetched into a shared buffer while it can already be played, with a fake
 * server that delays, cuts, stalls or misshapes its replies. The fixture's start method makes the
 * first request, builds the buffer and a reader that stands for the decoder, and hands both to the
 * reading job, either on its own thread or until it ends. The tests then compare the buffer, the
 * download fraction, the Range headers and the recorded waits. The buffer has to remain a gap-free
 * beginning of the song throughout, and dropping the reader or losing interest in the song has to
 * end the work.
 */
#include "audio/http_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "audio_test_util.h"
#include "base/playback_log.h"
#include "fakes/fake_server.h"
#include "net/ranged.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "media.example.test";
const std::string link = "https://" + host + "/song";

// The factor 31 alone repeats every 256 bytes. The term i / 4093 breaks that repetition, so a
// whole piece put in the wrong place does not compare equal.
std::string resource_of(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
    return s;
}

// A request without a Range header counts as starting at 0.
uint64_t range_start(const RecordedRequest& r) {
    std::string range = r.header("range");
    return range.rfind("bytes=", 0) == 0 ? std::stoull(range.substr(6)) : 0;
}

// The waits a stream asked for, slice by slice; nothing really sleeps.
struct WaitLog {
    std::mutex mutex; // guards slices
    std::vector<std::chrono::milliseconds> slices;
    // Tests compare the sum, so it doesn't matter into how many slices a wait is cut.
    std::chrono::milliseconds total() {
        std::lock_guard lock(mutex);
        std::chrono::milliseconds sum{0};
        for (auto s : slices)
            sum += s;
        return sum;
    }
};

// Reads through a fresh reader, but no further than what is held at the call, so it does not wait
// for bytes still to come. Call it once the reading has ended to get the final content.
std::string held_bytes(const std::shared_ptr<StreamBuffer>& buffer) {
    auto reader = make_stream_reader(buffer, std::nullopt, true);
    uint64_t held = buffer->held();
    std::string out(held, '\0');
    size_t got = 0;
    while (got < held) {
        size_t n = reader->read(reinterpret_cast<uint8_t*>(out.data()) + got, held - got);
        if (n == 0)
            break;
        got += n;
    }
    out.resize(got);
    return out;
}

using test::eventually;

// What start hands back. The buffer is null when the first request failed, so tests assert on it
// before going on.
struct Streamed {
    std::shared_ptr<StreamBuffer> buffer;
    std::shared_ptr<DownloadFraction> fraction;
    std::unique_ptr<StreamReader> hold; // stands for the decoder
};

struct HttpStream : ::testing::Test {
    // What the fake's handlers use outlives the fake, whose requests may come after a test's end.
    std::vector<std::shared_ptr<const std::string>> kept;
    // Used by handlers on server threads, hence atomic, and declared before the fake so that they
    // are destroyed after it.
    std::atomic<int> in_flight{0}, most_in_flight{0}, calls{0};
    std::atomic<uint64_t> first_stall{0};
    // Each string sits behind its own pointer, so the returned reference stays valid when kept
    // grows.
    const std::string& keep(std::string bytes) {
        kept.push_back(std::make_shared<const std::string>(std::move(bytes)));
        return *kept.back();
    }

    FakeServer fake{{host}};
    ScopedNetEnv env{fake};
    // Shared and copied into the sleep function, because a detached reading may still ask for a
    // wait after the fixture is gone.
    std::shared_ptr<WaitLog> waits = std::make_shared<WaitLog>();
    AgentLimits saved_limits = download_agent().limits();

    void SetUp() override {
        test::audio_test_dir();
        download_agent().set_limits({0ms, 2000ms, 2000ms});
    }
    void TearDown() override {
        fake.release_stalls();
        download_agent().set_limits(saved_limits);
    }

    // Keeps the default retry waits but records them instead of sleeping, and gives up on a silent
    // connection after 300 ms.
    StreamTiming timing() {
        StreamTiming t;
        t.stall_limit = 300ms;
        t.sleep = [w = waits](std::chrono::milliseconds d) {
            std::lock_guard lock(w->mutex);
            w->slices.push_back(d);
        };
        return t;
    }

    // What a starter does: the first MiB asked for, the buffer made, the reading started.
    Streamed start(bool detached, std::optional<std::filesystem::path> cache = std::nullopt,
                   WantedTest wanted = {}, std::optional<StreamTiming> t = std::nullopt) {
        Streamed s;
        // Asks for bytes 0 to 1048575 and waits for the reply's headers; the body is passed on
        // unread.
        auto first = opened_or_fail(net_get_from(link, {}, 0, piece_size - 1));
        EXPECT_TRUE(first) << (first ? "" : first.error());
        if (!first)
            return s;
        s.buffer = StreamBuffer::make();
        // A chunked reply tells no total. The buffer then learns its length when the reading ends.
        if (first->total)
            s.buffer->set_total_len(*first->total);
        s.fraction = std::make_shared<DownloadFraction>();
        // Made before the reading starts, because losing the decoder's reader is the sign to stop.
        s.hold = make_stream_reader(s.buffer, first->total, true);
        StreamJob job;
        job.total = first->total;
        job.link = link;
        job.cache_path = std::move(cache);
        job.buffer = s.buffer;
        job.still_wanted = std::move(wanted);
        job.first_reply = std::move(first->body);
        job.fraction = s.fraction;
        // True for a 206 only; after a whole-file 200 the song is read as one stream and not in
        // pieces.
        job.ranges_ok = first->partial;
        job.timing = t ? *t : timing();
        // Detached, start returns while bytes still arrive; otherwise it returns when the reading
        // is over, and tests can look at the final state without waiting.
        if (detached)
            start_stream_reader(std::move(job));
        else
            stream_reader_thread(std::move(job));
        return s;
    }
};

} // namespace

TEST(HttpStreamPlan, PiecesAfterTheFirstMebibyteAndRetryWaits) {
    // The first request already covers a song of exactly 1 MiB, so there is nothing left to split.
    // Pieces also need a server that answers ranges and a known length.
    EXPECT_FALSE(uses_pieces(true, piece_size));
    EXPECT_FALSE(uses_pieces(false, 10 * piece_size));
    EXPECT_FALSE(uses_pieces(true, std::nullopt));
    EXPECT_TRUE(uses_pieces(true, piece_size + 1));

    auto one = plan_pieces(piece_size + 1);
    ASSERT_EQ(one.size(), 1u);
    // The end of a piece is inclusive: one byte beyond the first MiB is a piece whose start and
    // end are equal.
    EXPECT_EQ(one[0].start, piece_size);
    EXPECT_EQ(one[0].end, piece_size);

    auto three = plan_pieces(piece_size * 7 / 2);
    ASSERT_EQ(three.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(three[k].start, (k + 1) * piece_size);
    // 3.5 MiB less the first MiB leaves two full pieces and a half one.
    EXPECT_EQ(three[2].end - three[2].start + 1, piece_size / 2);

    StreamTiming t;
    std::vector<int64_t> got;
    // The wait grows by 400 ms per attempt up to 5000: attempt 12 waits 4800, attempt 13 would
    // wait 5200 and is capped. All sixteen add up to 51200 ms.
    for (uint32_t n = 1; n <= 16; ++n)
        got.push_back(retry_wait(n, t).count());
    EXPECT_EQ(got, (std::vector<int64_t>{400, 800, 1200, 1600, 2000, 2400, 2800, 3200, 3600, 4000, 4400, 4800,
                                         5000, 5000, 5000, 5000}));
}

TEST_F(HttpStream, PiecesArriveOutOfOrderAndAreAppendedInOrder) {
    const std::string& audio = keep(resource_of(piece_size * 9 + 12345));
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        uint64_t start = range_start(r);
        if (start > 0) {
            int now = ++in_flight;
            int seen = most_in_flight.load();
            // Raises the maximum without a lock. When another thread got in between, the failed
            // exchange reloads seen and the loop compares again.
            while (now > seen && !most_in_flight.compare_exchange_weak(seen, now)) {
            }
            // Later pieces answer first.
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (12 - start / piece_size)));
            --in_flight;
        }
        return ranged_reply(r, audio);
    });

    auto s = start(true);
    ASSERT_TRUE(s.buffer);
    // A reader that follows the download sees the song's own bytes at every offset: never a gap.
    std::string seen;
    std::vector<uint8_t> chunk(40000);
    for (;;) {
        // Waits for more bytes and returns 0 at the end of the song.
        size_t n = s.hold->read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        seen.append(reinterpret_cast<char*>(chunk.data()), n);
    }
    ASSERT_EQ(seen.size(), audio.size());
    EXPECT_TRUE(seen == audio);
    // No more than six pieces may run at once, and at least two must overlap, or nothing was
    // fetched in parallel.
    EXPECT_LE(most_in_flight.load(), 6);
    EXPECT_GE(most_in_flight.load(), 2);
    // The reader can see the last byte a moment before the fraction is set, so this one is waited
    // for.
    EXPECT_TRUE(eventually([&] { return s.fraction->get() == 1.0f; }));
    EXPECT_EQ(s.buffer->total_len(), audio.size());

    std::vector<uint64_t> starts;
    for (const auto& r : fake.requests_to("/song"))
        starts.push_back(range_start(r));
    // Requests arrive in no fixed order; sorting leaves the question whether each start was asked
    // for exactly once.
    std::sort(starts.begin(), starts.end());
    std::vector<uint64_t> want = {0};
    for (uint64_t k = 1; k <= 9; ++k)
        want.push_back(k * piece_size);
    EXPECT_EQ(starts, want) << "every piece once, the first MiB never again";
}

TEST_F(HttpStream, PieceRequestsWaitForTheFirst128KiBButNotForTheWholeFirstReply) {
    const std::string& audio = keep(resource_of(piece_size * 3));
    first_stall = 100 * 1024;
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // The first reply stops here while its connection stays open, which freezes the amount
        // held just below or above 128 KiB.
        if (range_start(r) == 0)
            reply.stall_after = first_stall.load();
        return reply;
    });
    auto pieces_asked = [&] {
        for (const auto& r : fake.requests_to("/song"))
            if (range_start(r) > 0)
                return true;
        return false;
    };

    {
        // 100 KiB held: playback could start, the parallel requests do not.
        auto s = start(true);
        ASSERT_TRUE(s.buffer);
        ASSERT_TRUE(s.buffer->wait_for_bytes(100 * 1024, 2000ms));
        // Gives a wrong early request time to show, yet stays under the stall limit of 300 ms.
        // After that a resume at 100 KiB would look like a piece, since its start is above 0.
        std::this_thread::sleep_for(150ms);
        EXPECT_FALSE(pieces_asked());
        // Dropping the decoder before 128 KiB arrived starts no piece request at all.
        s.hold.reset();
        ASSERT_TRUE(eventually([&] { return s.buffer->finished(); }));
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(pieces_asked());
    }

    // Otherwise requests recorded in the first half could satisfy the check below.
    fake.clear_requests();
    first_stall = 200 * 1024;
    auto s = start(true);
    ASSERT_TRUE(s.buffer);
    // The first reply still hangs at 200 KiB, yet the pieces are already under way.
    EXPECT_TRUE(eventually(pieces_asked, 3000ms));
    // Bytes of later pieces must not be appended while the first MiB has a gap.
    EXPECT_LT(s.buffer->held(), piece_size);
}

TEST_F(HttpStream, SurvivesResetsStallsAndOddServers) {
    struct Case {
        const char* name;
        size_t size;
        // Shapes the reply to one request; `n` counts the requests for that range start.
        std::function<Reply(const RecordedRequest&, const std::string&, int n)> serve;
        bool complete;
        std::vector<std::string> ranges; // the Range headers asked for, in order (empty: not checked)
        // The total wait, checked for complete songs only. 400 ms means exactly one retry, and
        // zero means none.
        std::chrono::milliseconds waited{0};
    };
    std::vector<Case> cases = {
        {"reset in the middle of a piece",
         piece_size * 3,
         [](const RecordedRequest& r, const std::string& a, int n) {
             Reply reply = ranged_reply(r, a);
             // Only the first request for this start breaks off; the condition on n lets the retry
             // succeed.
             if (range_start(r) == 2 * piece_size && n == 0)
                 reply.reset_after = 300000;
             return reply;
         },
         true,
         {},
         400ms},
        {"reset in the middle of the first MiB",
         piece_size * 2,
         [](const RecordedRequest& r, const std::string& a, int n) {
             Reply reply = ranged_reply(r, a);
             if (range_start(r) == 0 && n == 0)
                 reply.reset_after = 500000;
             return reply;
         },
         true,
         {},
         400ms},
        {"a stall longer than the limit",
         700000,
         [](const RecordedRequest& r, const std::string& a, int n) {
             Reply reply = ranged_reply(r, a);
             // The 250000 bytes received are kept, and the next request asks from there to the
             // known end, 699999.
             if (range_start(r) == 0 && n == 0)
                 reply.stall_after = 250000;
             return reply;
         },
         true,
         {"bytes=0-1048575", "bytes=250000-699999"},
         400ms},
        {"a server that ignores Range",
         2500000,
         [](const RecordedRequest&, const std::string& a, int) { return Reply::bytes(a); },
         true,
         {"bytes=0-1048575"}},
        {"content-length missing",
         300000,
         [](const RecordedRequest&, const std::string& a, int) {
             Reply reply = Reply::bytes(a);
             reply.framing = Framing::Chunked;
             return reply;
         },
         true,
         {"bytes=0-1048575"}},
        {"a 416 at the end of a song of unknown length",
         400000,
         [](const RecordedRequest& r, const std::string& a, int n) {
             Reply reply = ranged_reply(r, a);
             if (range_start(r) == 0) {
                 // The slash and star hide the length, and the reset after the last byte looks
                 // like a loss. The reading has to ask from 400000 on, and the refusal tells it
                 // that the song was already whole.
                 reply = Reply::bytes(a, 206).header("Content-Range", "bytes 0-399999/*");
                 reply.framing = Framing::Chunked;
                 if (n == 0)
                     reply.reset_after = a.size(); // every byte sent, then the connection drops
             }
             return reply;
         },
         true,
         {"bytes=0-1048575", "bytes=400000-"},
         400ms},
        {"a 200 where a 206 was asked",
         piece_size * 3,
         [](const RecordedRequest& r, const std::string& a, int) {
             // The first MiB arrives properly, but each piece is answered from byte 0 and so
             // cannot be used.
             return range_start(r) == 0 ? ranged_reply(r, a) : Reply::bytes(a);
         },
         false,
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.clear_requests();
        waits->slices.clear();
        const std::string& audio = keep(resource_of(c.size));
        // The handler holds the counter, its mutex and the reply function by shared pointer or
        // copy, so a late request can still use them after this round of the loop.
        auto counts = std::make_shared<std::map<uint64_t, int>>();
        auto counts_mutex = std::make_shared<std::mutex>();
        fake.on(host, "/song", [&audio, serve = c.serve, counts, counts_mutex](const RecordedRequest& r) {
            int n;
            {
                std::lock_guard lock(*counts_mutex);
                // Takes the old value, so n is 0 for the first request at a start.
                n = (*counts)[range_start(r)]++;
            }
            return serve(r, audio, n);
        });
        auto s = start(false);
        ASSERT_TRUE(s.buffer);
        EXPECT_TRUE(s.buffer->finished());
        std::string got = held_bytes(s.buffer);
        // Holds for the failing case as well: whatever is kept must be the song's own beginning.
        EXPECT_TRUE(audio.compare(0, got.size(), got) == 0) << "the buffer is a prefix of the song";
        if (c.complete) {
            EXPECT_EQ(got.size(), audio.size());
            EXPECT_EQ(s.fraction->get(), 1.0f);
            EXPECT_EQ(s.buffer->total_len(), audio.size());
            EXPECT_EQ(waits->total(), c.waited);
        } else {
            // Pieces answered whole count as failures until the reading gives up; the song then ends
            // where its bytes end and its share stays below 1, so a seek past it keeps waiting.
            EXPECT_EQ(got.size(), piece_size);
            EXPECT_EQ(s.buffer->total_len(), piece_size);
            EXPECT_LT(s.fraction->get(), 0.5f);
        }
        // Given only where the requests follow one another; parallel pieces have no fixed order.
        if (!c.ranges.empty()) {
            std::vector<std::string> asked;
            for (const auto& r : fake.requests_to("/song"))
                asked.push_back(r.header("range"));
            EXPECT_EQ(asked, c.ranges);
        }
    }
}

TEST_F(HttpStream, SingleStreamResumesInSpansAndGivesUpAfterSixteenWaits) {
    const std::string& audio = keep(resource_of(10000000));
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // Only the very first request of the test gets the whole file and the reset; the resumes
        // are answered by range.
        if (calls++ == 0) {
            reply = Reply::bytes(audio); // whole-file answer: one stream
            reply.reset_after = 2500000;
        }
        return reply;
    });
    auto s = start(false);
    ASSERT_TRUE(s.buffer);
    EXPECT_EQ(held_bytes(s.buffer).size(), audio.size());
    auto asked = fake.requests_to("/song");
    ASSERT_GE(asked.size(), 2u);
    // The resume asks for a span of 4 MiB: 2500000 + 4194304 - 1 = 6694303.
    EXPECT_EQ(asked[1].header("range"), "bytes=2500000-6694303");
    // 2500000 / 1024 is 2441 when rounded down.
    EXPECT_NE(test::wait_for_log("connection dropped at 2441 KB"), "");

    // A whole-file reply that drops cannot be resumed on a server without ranges: every attempt
    // fails, and the reading stops after 16 waits.
    fake.clear_requests();
    waits->slices.clear();
    fake.on(host, "/song", [&](const RecordedRequest&) {
        Reply reply = Reply::bytes(audio.substr(0, 600000));
        reply.reset_after = 200000;
        return reply;
    });
    // The clock value makes the marker unique, so that log lines from earlier readings are not
    // counted below.
    const std::string marker = "test: broken whole-file stream " +
                               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    playback_debug_log(marker);
    auto broken = start(false);
    ASSERT_TRUE(broken.buffer);
    // The sum of all sixteen retry waits, from 400 ms up to the cap of 5000.
    EXPECT_EQ(waits->total(), 51200ms);
    // Each resume is answered from byte 0 again. Those bytes are not appended, so the buffer stays
    // at what the first reply brought.
    EXPECT_EQ(broken.buffer->held(), 200000u);
    EXPECT_TRUE(broken.buffer->finished());
    // Eight resumes for sixteen waits: each round spends one wait on the dropped read and one on
    // the refused resume.
    EXPECT_EQ(fake.requests_to("/song").size(), 1u + 8u);
    // Each failed read is traced, the first reply's and those of the spent replies after each
    // refused resume, up to the one whose attempt is past the sixteenth: nine in all.
    auto drops_logged = [&] {
        const std::string text = test::wait_for_log("connection dropped at 195 KB", marker);
        size_t n = 0;
        for (size_t at = text.find("connection dropped at 195 KB"); at != std::string::npos;
             at = text.find("connection dropped at 195 KB", at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return drops_logged() == 9; }));
    // Looks once more after the count was reached; a tenth line would show that the reading went
    // on too long.
    EXPECT_EQ(drops_logged(), 9u);
}

TEST_F(HttpStream, AbortingStopsEveryThreadAndFreesTheBuffer) {
    const std::string& audio = keep(resource_of(piece_size * 12));
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // 16384 bytes every 20 ms make a piece last about 1.3 seconds, so the threads are still
        // busy when the song is dropped.
        reply.drip = 16384;
        reply.drip_gap = 20ms;
        return reply;
    });
    // Other tests may have left threads that are still ending, so the checks compare with this
    // count and not with zero.
    const size_t before = streaming_threads_alive();
    std::weak_ptr<StreamBuffer> weak;
    {
        auto s = start(true);
        ASSERT_TRUE(s.buffer);
        // A weak pointer does not keep the buffer alive. Once the block ends, it expires as soon
        // as the reading threads have let go too.
        weak = s.buffer;
        ASSERT_TRUE(eventually([&] { return streaming_threads_alive() >= before + 1 + 6; }, 3000ms))
            << "the reader, the starter and six pieces run";
        s.hold.reset(); // the user skips: the decoder goes
    }
    EXPECT_TRUE(eventually([&] { return streaming_threads_alive() == before; }));
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
    auto count = fake.requests_to("/song").size();
    // Leaves time for a forgotten retry or a further piece to reach the server.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fake.requests_to("/song").size(), count) << "no request after the song was dropped";

    // Piece requests still waiting for their reply headers hold nothing of the song: its buffer
    // goes at once, and the requests end by themselves when their replies come.
    fake.on(host, "/song", [&audio](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        if (range_start(r) > 0)
            reply.delay = 800ms;
        return reply;
    });
    {
        auto s = start(true);
        ASSERT_TRUE(s.buffer);
        weak = s.buffer;
        // The first request and six pieces, on top of the earlier ones, which are not cleared
        // here.
        ASSERT_TRUE(eventually([&] { return fake.requests_to("/song").size() >= count + 7; }, 3000ms));
        s.hold.reset();
    }
    EXPECT_TRUE(eventually([&] { return weak.expired(); }, 400ms));
    EXPECT_TRUE(eventually([&] { return streaming_threads_alive() == before; }));
}

TEST_F(HttpStream, StaleSongsStopAndOnlyCompleteSongsReachTheReplayCache) {
    test::TempDir dir;
    const std::string& audio = keep(resource_of(piece_size * 2 + 5));
    fake.on(host, "/song", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });
    // Not detached, so the cache file has to be complete when start returns.
    auto done = start(false, dir / "done.m4a");
    ASSERT_TRUE(done.buffer);
    EXPECT_TRUE(test::read_file(dir / "done.m4a") == audio);

    // A newer load makes this one stale: it stops, keeps a gap-free prefix, and stores nothing.
    fake.on(host, "/song", [&](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        // Slow enough that the song is far from whole when it turns stale after 50000 bytes.
        reply.drip = 8192;
        reply.drip_gap = 5ms;
        return reply;
    });
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    // The flag is shared by copy, since the detached reading may ask once more after the test has
    // ended.
    auto stale = start(true, dir / "stale.m4a", [wanted] { return wanted->load(); });
    ASSERT_TRUE(stale.buffer);
    ASSERT_TRUE(stale.buffer->wait_for_bytes(50000, 2000ms));
    wanted->store(false);
    ASSERT_TRUE(eventually([&] { return stale.buffer->finished(); }));
    EXPECT_LT(stale.buffer->held(), audio.size());
    // A stale song must not report itself as complete, and no cache file may appear for its
    // partial content.
    EXPECT_LT(stale.fraction->get(), 1.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "stale.m4a"));
}
