/*
 * Tests the path a cover takes from a request to a shown picture, against a fake web server, a
 * temporary data directory and a clock the tests move by hand. A load puts an address in a shared
 * queue; downloader threads take it, fetch the picture from disk or the network, hand it to the
 * loader and ask for a repaint, after which the next load returns the bytes or the error. Further
 * tests call the fetch function directly, or check type detection, cache pruning and the sweep of
 * undrawn pictures. Tests that care about order queue their addresses first and start the
 * downloaders afterwards.
 */
#include "gui/artcache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "base/hash.h"
#include "base/paths.h"
#include "fakes/fake_server.h"
#include "base/picture.h"
#include "gui/headless.h"
#include "gui/pictures.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string host = "covers.example.test";
const std::string base = "https://" + host;

// Turns picture bytes into a string, the form in which replies are given to the fake server and
// files are read back.
std::string str(const std::vector<uint8_t>& b) {
    return text_of(b);
}

// Records the repaint requests that the loader and its downloader make.
struct Repaints {
    // Guards delays, because downloader threads append to it while the test thread counts.
    std::mutex m;
    std::condition_variable cv;
    std::vector<double> delays;

    // The returned function keeps a pointer to this object, so the object has to outlive the
    // loader and every thread that may still call it.
    ArtRepaint handle() {
        return [this](double d) {
            std::lock_guard l(m);
            delays.push_back(d);
            cv.notify_all();
        };
    }
    // Waits (at most 10 s, which only a failing test reaches) for this many immediate repaints.
    bool wait_now(size_t n) {
        // The count runs from the start of the test and is not reset by a wait. A test that has
        // waited for 1 therefore waits for 2 to see the end of its second fetch.
        std::unique_lock l(m);
        return cv.wait_for(l, 10s,
                           [&] { return std::count(delays.begin(), delays.end(), 0.0) >= ptrdiff_t(n); });
    }
    size_t count(double d) {
        std::lock_guard l(m);
        return size_t(std::count(delays.begin(), delays.end(), d));
    }
};

// Shared set-up for the loader tests. The queue is held by the loader and by the downloader
// threads alike, while the threads refer to the loader weakly, so dropping the loader is what
// tells them to end.
struct ArtFixture : ::testing::Test {
    TempDir data;
    ScopedEnv env_data;
    fakes::FakeServer fake{{host}};
    fakes::ScopedNetEnv env{fake};
    // Starts at 1000 s and moves by advance() alone, so limits of 15 s and 45 s can be tested to
    // the millisecond without waiting. It is atomic because the loader's clock function may be
    // called from other threads.
    std::atomic<int64_t> clock_ms{1'000'000};
    std::shared_ptr<ArtQueue> queue = std::make_shared<ArtQueue>();
    std::shared_ptr<ArtLoader> loader;
    std::vector<std::thread> threads;
    Repaints repaints;
    // Taken before a test can change the limits, which are shared by the whole process, and put
    // back in the destructor.
    ArtFetchLimits saved_limits = art_fetch_limits();

    ArtFixture() {
        // The cache directory follows from this variable, so it is set before the loader exists
        // and keeps the tests out of the user's own data.
        env_data.set("VORNA_DATA_DIR", data.path().string());
        loader = std::make_shared<ArtLoader>(
            queue, [this] { return ArtTime(std::chrono::milliseconds(clock_ms.load())); });
    }
    // The order matters: the loader goes first so that the threads' weak references expire, then
    // the pushes wake threads that sleep on the queue, then they are joined. With the pushes left
    // out, a join could wait for ever. Strong references held by a test's own locals have ended by
    // now, since the test body is over.
    ~ArtFixture() override {
        loader.reset();
        // One request per thread (a queue never holds an address twice); each finds the loader gone.
        for (size_t i = 0; i < threads.size(); ++i)
            queue->push(fmt::format("stop-{}", i), {});
        for (auto& t : threads)
            t.join();
        // Restored after the join, so no downloader is still running under the test's limits.
        set_art_fetch_limits(saved_limits);
    }
    // Binds the threads to whatever loader is current at the call, so a test that swaps in its own
    // loader must do that first.
    void start_downloaders(int n = 1) {
        for (int i = 0; i < n; ++i)
            threads.emplace_back(art_download_thread, queue, std::weak_ptr<ArtLoader>(loader));
    }
    void advance(std::chrono::milliseconds d) { clock_ms += d.count(); }
    ArtPoll load(const std::string& address) { return loader->load(repaints.handle(), address); }
    // Lists the paths in the order the server recorded them, which with one downloader is the
    // order of fetching.
    std::vector<std::string> paths_requested() {
        std::vector<std::string> out;
        for (const auto& r : fake.requests())
            out.push_back(r.path);
        return out;
    }
};

// Pins the shortest input for each type: two bytes for JPEG, four for PNG, and 13 for WebP. Twelve
// bytes already hold the whole WebP mark but are still refused.
TEST(ArtMime, TakenFromTheFirstBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::optional<std::string> mime;
    };
    // Needs n of at least 12, because the four letters are written at offsets 8 to 11.
    auto webp = [](size_t n) {
        std::vector<uint8_t> b(n, 0);
        std::memcpy(b.data() + 8, "WEBP", 4); // no "RIFF" in front: only bytes 8 to 11 count
        return b;
    };
    const Case cases[] = {
        {{0xFF, 0xD8}, "image/jpeg"},
        {{0xFF}, std::nullopt},
        {{0x89, 'P', 'N', 'G'}, "image/png"},
        {{0x89, 'P', 'N'}, std::nullopt},
        {webp(13), "image/webp"},
        {webp(12), std::nullopt},
        {{'B', 'M', 0, 0, 0, 0}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(art_mime_type(c.bytes), c.mime) << c.bytes.size() << " bytes";
}

// The scheme is matched exactly: capital letters, or a single slash after the colon, are enough
// for a refusal. A refused address must not reach the queue either.
TEST_F(ArtFixture, OnlyWebAndFileAddressesAreSupported) {
    for (const char* a : {"ftp://x/a.jpg", "data:image/png;base64,AAAA", "HTTPS://X/a.jpg", "", "http:/x"}) {
        EXPECT_EQ(load(a).state, ArtPoll::State::NotSupported) << a;
    }
    EXPECT_TRUE(queue->addresses().empty());
    EXPECT_EQ(loader->id(), "vorna::ArtLoader");
}

TEST_F(ArtFixture, PendingUntilTheDownloaderRepaintsThenReadyFromTheSameBuffer) {
    auto jpeg = jpeg_of(640, 480);
    fake.on(host, "/a.jpg", fakes::Reply::bytes(str(jpeg)));
    const std::string a = base + "/a.jpg";

    EXPECT_EQ(load(a).state, ArtPoll::State::Pending);
    // One millisecond short of the 45 s after which a repeated request would be moved, so this
    // poll must leave the queue as it was.
    advance(44'999ms);
    EXPECT_EQ(load(a).state, ArtPoll::State::Pending);
    EXPECT_EQ(queue->addresses(), std::vector<std::string>{a}); // queued once

    start_downloaders();
    ASSERT_TRUE(repaints.wait_now(1));
    auto ready = load(a);
    ASSERT_EQ(ready.state, ArtPoll::State::Ready);
    EXPECT_EQ(*ready.bytes, jpeg); // 640 × 480 is served byte for byte
    EXPECT_EQ(ready.mime, "image/jpeg");
    EXPECT_EQ(load(a).bytes.get(), ready.bytes.get()); // shared, not copied
    EXPECT_EQ(loader->byte_size(), jpeg.size());
    EXPECT_EQ(str(jpeg), read_file(art_cache_file(a)));
    // The file name is the 64-bit FNV-1a hash of the address, padded with zeros to 16 hex digits.
    EXPECT_EQ(art_cache_file(a).filename().string(), fmt::format("{:016x}.img", fnv1a64(a)));
    // Polling a picture that is ready must not fetch it again, however often it is drawn.
    EXPECT_EQ(fake.requests().size(), 1u);

    loader->forget_all();
    EXPECT_EQ(loader->byte_size(), 0u);
}

// One downloader, started after both loads, makes the order certain: with a and then b queued, b
// is served first.
TEST_F(ArtFixture, NewestRequestIsFetchedFirst) {
    for (const char* p : {"/a.jpg", "/b.jpg"})
        fake.on(host, p, fakes::Reply::bytes(str(jpeg_of(8, 8))));
    load(base + "/a.jpg");
    load(base + "/b.jpg");
    start_downloaders();
    ASSERT_TRUE(repaints.wait_now(2));
    EXPECT_EQ(paths_requested(), (std::vector<std::string>{"/b.jpg", "/a.jpg"}));
}

TEST_F(ArtFixture, AnAddressAskedAgainAfter45SecondsMovesToTheFront) {
    for (const char* p : {"/a.jpg", "/b.jpg"})
        fake.on(host, p, fakes::Reply::bytes(str(jpeg_of(8, 8))));
    load(base + "/a.jpg");
    load(base + "/b.jpg");
    // Exactly 45 s already counts as elapsed. The queue then reads b, a, and since the downloader
    // takes from the end of that list, a is fetched first.
    advance(45s);
    EXPECT_EQ(load(base + "/a.jpg").state, ArtPoll::State::Pending);
    EXPECT_EQ(queue->addresses(), (std::vector<std::string>{base + "/b.jpg", base + "/a.jpg"}));
    start_downloaders();
    ASSERT_TRUE(repaints.wait_now(2));
    EXPECT_EQ(paths_requested(), (std::vector<std::string>{"/a.jpg", "/b.jpg"}));
}

TEST_F(ArtFixture, ForgetDuringADownloadDropsTheResultAndTheNextLoadUsesTheDiskCache) {
    auto reply = fakes::Reply::bytes(str(jpeg_of(16, 16)));
    reply.delay = 300ms; // long enough to forget the address while the reply is awaited
    fake.on(host, "/slow.jpg", reply);
    const std::string a = base + "/slow.jpg";
    load(a);
    start_downloaders();
    // Waits up to about 5 s for the request to reach the server. Forgetting before that would test
    // an address still in the queue, not a download under way.
    for (int i = 0; i < 1000 && fake.requests().empty(); ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(fake.requests().size(), 1u);
    loader->forget(a);
    // The repaint comes even though the result is dropped, and it marks the point at which the
    // fetch has finished and its cache file is written.
    ASSERT_TRUE(repaints.wait_now(1));
    EXPECT_EQ(loader->byte_size(), 0u); // dropped

    EXPECT_EQ(load(a).state, ArtPoll::State::Pending);
    ASSERT_TRUE(repaints.wait_now(2));
    EXPECT_EQ(load(a).state, ArtPoll::State::Ready);
    EXPECT_EQ(fake.requests().size(), 1u); // the second fetch came from cache/art
}

// The test clock stands still unless advanced, so the failure is stamped at the time of the first
// load and its 15 s can be checked on both sides: at 14,999 ms the old error is returned and
// nothing is queued, at 15,000 ms the address is pending again.
TEST_F(ArtFixture, AFailureStandsFor15Seconds) {
    fake.on(host, "/empty.jpg", fakes::Reply::bytes(""));
    const std::string a = base + "/empty.jpg";
    load(a);
    start_downloaders();
    ASSERT_TRUE(repaints.wait_now(1));
    auto failed = load(a);
    ASSERT_EQ(failed.state, ArtPoll::State::Failed);
    EXPECT_EQ(failed.error, "empty picture");
    EXPECT_EQ(repaints.count(15.0), 0u) << "the retry waits for the picture to be drawn again";
    advance(14'999ms);
    EXPECT_EQ(load(a).error, "empty picture");
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_TRUE(queue->addresses().empty());
    advance(1ms);
    EXPECT_EQ(load(a).state, ArtPoll::State::Pending);
    ASSERT_TRUE(repaints.wait_now(2));
    EXPECT_EQ(fake.requests().size(), 2u);
    // An empty body must leave no cache file, or the retry would find that in place of the
    // picture.
    EXPECT_FALSE(fs::exists(art_cache_file(a)));
}

TEST_F(ArtFixture, AClockThatStepsBackCountsAsNoTimePassed) {
    const std::string a = base + "/never.jpg";
    load(a);
    // Takes the clock from 1000 s to -2600 s. A negative age must neither queue the address a
    // second time nor turn the pending state into something else.
    advance(-3600s);
    EXPECT_EQ(load(a).state, ArtPoll::State::Pending);
    EXPECT_EQ(queue->addresses().size(), 1u);
}

TEST_F(ArtFixture, SeveralDownloadersShareOneQueue) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 12; ++i) {
        std::string p = fmt::format("/c{}.jpg", i);
        fake.on(host, p, fakes::Reply::bytes(str(jpeg_of(8 + i, 8))));
        addresses.push_back(base + p);
        load(addresses.back());
    }
    start_downloaders(4);
    ASSERT_TRUE(repaints.wait_now(12));
    for (const auto& a : addresses)
        EXPECT_EQ(load(a).state, ArtPoll::State::Ready) << a;
    // Twelve requests for twelve addresses show that no two of the four threads fetched the same
    // one.
    EXPECT_EQ(fake.requests().size(), 12u);
}

// fetch_picture on its own.

TEST_F(ArtFixture, ACachedPictureIsUsedWithoutTheNetworkAndItsTimeRefreshed) {
    const std::string a = base + "/cached.jpg";
    auto jpeg = jpeg_of(100, 100);
    write_file(art_cache_file(a), str(jpeg));
    // Made two days old so that the refresh shows. The new time matters because pruning removes
    // old files first, so a picture still in use should look recent.
    auto old = fs::file_time_type::clock::now() - 48h;
    fs::last_write_time(art_cache_file(a), old);
    auto got = fetch_picture(a);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, jpeg);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_GT(fs::last_write_time(art_cache_file(a)), fs::file_time_type::clock::now() - 1min);
}

TEST_F(ArtFixture, AnOversizedCacheFileIsShrunkAndRewritten) {
    const std::string a = base + "/big-cached.jpg";
    write_file(art_cache_file(a), str(jpeg_of(1300, 1000)));
    auto got = fetch_picture(a);
    ASSERT_TRUE(got);
    auto info = probe_picture(bytes_of(read_file(art_cache_file(a)))).value();
    // The longer side is brought to 640 and the other follows in proportion: 1000 × 640 / 1300 =
    // 492.3, which gives 492.
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 492u);
    EXPECT_EQ(str(*got), read_file(art_cache_file(a)));
}

TEST_F(ArtFixture, ADownloadedPictureIsStoredShrunk) {
    const std::string a = base + "/big.jpg";
    fake.on(host, "/big.jpg", fakes::Reply::bytes(str(jpeg_of(3000, 2000))));
    auto got = fetch_picture(a);
    ASSERT_TRUE(got);
    auto info = probe_picture(*got).value();
    EXPECT_EQ(info.format, PictureFormat::Jpeg);
    EXPECT_EQ(info.width, 640u);
    // 2000 × 640 / 3000 = 426.7 gives 427, so the shorter side is rounded to the nearest pixel and
    // not cut off.
    EXPECT_EQ(info.height, 427u);
    EXPECT_EQ(str(*got), read_file(art_cache_file(a)));
    // No temporary file is left behind.
    size_t files = 0;
    for (auto& e : fs::directory_iterator(art_cache_dir()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// A body of unknown type is still returned to the caller, but storing it would keep an error page
// in place of the cover after the server has recovered.
TEST_F(ArtFixture, BodiesThatAreNotPicturesAreServedButNeverCached) {
    const std::string html = "<!doctype html><title>Rate limited</title>";
    fake.on(host, "/page.jpg", fakes::Reply::text(html));
    fake.on(host, "/anim.gif", fakes::Reply::bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00;"));
    for (const char* p : {"/page.jpg", "/anim.gif"}) {
        auto got = fetch_picture(base + p);
        ASSERT_TRUE(got);
        EXPECT_FALSE(art_mime_type(*got));
        EXPECT_FALSE(fs::exists(art_cache_file(base + p))) << p;
    }
    // A file of that kind already in the cache is dropped and the picture fetched again.
    const std::string a = base + "/fixed.jpg";
    write_file(art_cache_file(a), html);
    auto jpeg = jpeg_of(20, 20);
    fake.on(host, "/fixed.jpg", fakes::Reply::bytes(str(jpeg)));
    EXPECT_EQ(fetch_picture(a).value(), jpeg);
    EXPECT_EQ(read_file(art_cache_file(a)), str(jpeg));
}

TEST_F(ArtFixture, DownloadFailures) {
    // Small limits keep the test quick: 5000 bytes are already too many, and a stalled reply is
    // given up after 300 ms.
    set_art_fetch_limits({.max_bytes = 4000, .whole = 300ms});
    auto stalled = fakes::Reply::bytes(std::string(2000, 'x'));
    // Stops after 100 of 2000 bytes. The body is below the size limit, so the time limit has to
    // end this download.
    stalled.stall_after = 100;
    auto announced = fakes::Reply::bytes("x");
    // Announces 2^40 bytes but carries one, so the size error here has to come from the announced
    // length and not from the bytes received.
    announced.content_length = 1ull << 40;
    struct Case {
        const char* path;
        fakes::Reply reply;
        std::string starts;
    };
    std::vector<Case> cases = {
        {"/missing.jpg", fakes::Reply::bytes("nope", 404), ""},
        {"/huge.jpg", fakes::Reply::bytes(std::string(5000, 'x')),
         "Download interrupted (picture larger than 4000"},
        {"/announced.jpg", announced, "Download interrupted (picture larger than 4000"},
        {"/stalled.jpg", stalled, "Download interrupted (not complete within 300 ms"},
        {"/empty.jpg", fakes::Reply::bytes(""), "empty picture"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        fake.on(host, c.path, c.reply);
        auto got = fetch_picture(base + c.path);
        ASSERT_FALSE(got);
        // The entry without an expected prefix is the 404 reply, for which it is enough that the
        // error mentions the status. For the others, rfind with position 0 tests that the error
        // begins with the given text.
        if (c.starts.empty())
            EXPECT_NE(got.error().find("404"), std::string::npos) << got.error();
        else
            EXPECT_EQ(got.error().rfind(c.starts, 0), 0u) << got.error();
        EXPECT_FALSE(fs::exists(art_cache_file(base + c.path)));
    }
    fake.release_stalls();
}

TEST_F(ArtFixture, LocalFilesOnlyWhenTheProgramLinkedThem) {
    set_art_fetch_limits({.max_bytes = 100'000, .whole = 1s});
    TempDir elsewhere;
    auto jpeg = jpeg_of(32, 32);
    write_file(data / "profile" / "me.jpg", str(jpeg));
    write_file(elsewhere / "music" / "cover.jpg", str(jpeg));
    write_file(elsewhere / "picked.jpg", str(jpeg));
    // One byte over the limit of 100,000 set above.
    write_file(data / "profile" / "big.jpg", std::string(100'001, 'x'));
    // A plain open of a FIFO for reading blocks until a writer comes, and there is none here, so
    // this case also shows that the fetch does not hang.
    ASSERT_EQ(::mkfifo((data / "profile" / "fifo.jpg").c_str(), 0600), 0);
    // The link lies in the permitted profile folder but points outside it. The answer must depend
    // on the target: refused at first, and read once picked.jpg itself is allowed.
    fs::create_symlink(elsewhere / "picked.jpg", data / "profile" / "link.jpg");
    auto uri = [](const fs::path& p) { return "file://" + p.string(); };

    struct Case {
        std::string address;
        std::string error; // empty: read
    };
    // Holds before anything is allowed: files in the profile folder can be read, and the rest are
    // refused, including a path that starts in that folder and climbs out of it through "..".
    std::vector<Case> before = {
        {uri(data / "profile" / "me.jpg"), ""},
        {uri(data / "profile" / "fifo.jpg"), "not a picture file"},
        {uri(data / "profile" / "big.jpg"), "picture file too large"},
        {uri(data / "profile" / "link.jpg"), "picture file not allowed"},
        {uri(data / "profile" / "none.jpg"), "No such file or directory"},
        {"file:///dev/zero", "picture file not allowed"},
        {"file:///etc/passwd", "picture file not allowed"},
        {uri(elsewhere / "music" / "cover.jpg"), "picture file not allowed"},
        {uri(data / "profile" / ".." / ".." / fs::path(elsewhere.path()).filename() / "picked.jpg"),
         "picture file not allowed"},
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.address);
            auto got = fetch_picture(c.address);
            if (c.error.empty()) {
                ASSERT_TRUE(got) << got.error();
                EXPECT_EQ(*got, jpeg);
            } else {
                ASSERT_FALSE(got);
                EXPECT_EQ(got.error(), c.error);
            }
        }
    };
    check(before);
    // A folder is allowed here and a single file on the next line; both kinds must work. The first
    // check has to run before these calls, since it expects the same paths to be refused.
    art_allow_local(elsewhere / "music");
    art_allow_local(elsewhere / "picked.jpg");
    check({{uri(elsewhere / "music" / "cover.jpg"), ""},
           {uri(data / "profile" / "link.jpg"), ""},
           {"file:///dev/zero", "picture file not allowed"}});
    EXPECT_FALSE(fs::exists(art_cache_dir())); // local files are never copied into the cache
}

TEST(ArtCacheLimit, SettingBelow20Gives20AndThePruneJobHoldsIt) {
    EXPECT_EQ(art_cache_limit_from_setting(5), 20u);
    EXPECT_EQ(art_cache_limit_from_setting(300), 300u);
    TempDir data;
    ScopedEnv env;
    env.set("VORNA_DATA_DIR", data.path().string());
    fs::create_directories(art_cache_dir());
    // 30 sparse files of 1 MiB, oldest first.
    auto t0 = fs::file_time_type::clock::now() - 100h;
    for (int i = 0; i < 30; ++i) {
        fs::path p = art_cache_dir() / fmt::format("{:016x}.img", i);
        write_file(p, "");
        // Gives the file its size without writing data, so 30 MiB of cache costs next to no disk
        // space.
        fs::resize_file(p, 1 << 20);
        // File 0 is 100 hours old and file 29 is 71 hours old, so age follows the number in the
        // name.
        fs::last_write_time(p, t0 + std::chrono::hours(i));
    }
    // The limit is a global, so it is put back right after the job for the tests that follow.
    uint64_t saved = art_cache_limit_mb;
    art_cache_limit_mb = art_cache_limit_from_setting(5);
    art_cache_prune_job();
    art_cache_limit_mb = saved;
    // The 30 MiB exceed the limit of 20, and pruning goes below it, to 16, so at least 14 files
    // must go. The two checks after this show that the oldest went and the newest stayed.
    EXPECT_LE(folder_size(art_cache_dir()), 16ull << 20); // 8/10 of 20 MB
    EXPECT_FALSE(fs::exists(art_cache_dir() / fmt::format("{:016x}.img", 0)));
    EXPECT_TRUE(fs::exists(art_cache_dir() / fmt::format("{:016x}.img", 29)));
}

// Two clocks are at work: the input time in seconds decides whether a sweep is due, and the
// ArtTime decides which pictures are stale.
TEST(ArtIdleSweep, EveryFifteenSecondsPicturesNotDrawnForAMinuteAreForgotten) {
    const ArtTime t0(1000h);
    art_mark_used("https://sweep.test/old", t0);
    art_mark_used("https://sweep.test/recent", t0 + 50s);
    art_mark_used("https://sweep.test/old", t0 + 1s); // drawn again
    std::vector<std::string> forgotten;
    auto forget = [&](const std::string& a) { forgotten.push_back(a); };
    double last = 0;
    // Exactly 15 s since the last sweep is not enough, although both pictures would be more than a
    // minute old at the time given. The last sweep's time must then stay as it was.
    art_idle_sweep(last, 15.0, forget, t0 + 120s);
    EXPECT_TRUE(forgotten.empty()); // only 15 s of input time so far
    EXPECT_EQ(last, 0.0);
    // Now the sweep runs: "old" was last drawn 61 s ago and goes, "recent" 12 s ago and stays. The
    // sweep also drops the record of use for what it forgets.
    art_idle_sweep(last, 15.5, forget, t0 + 62s);
    EXPECT_EQ(forgotten, std::vector<std::string>{"https://sweep.test/old"});
    EXPECT_EQ(last, 15.5);
    EXPECT_FALSE(art_last_used("https://sweep.test/old"));
    EXPECT_EQ(art_last_used("https://sweep.test/recent"), t0 + 50s);
}

} // namespace

namespace {

TEST_F(ArtFixture, TheToolkitsLoadUsesTheLoadersOwnRepaint) {
    auto png = png_of(20, 10, true);
    fake.on(host, "/p.png", fakes::Reply::bytes(str(png)));
    // The toolkit's load takes no repaint argument, so the loader is given one when it is made. It
    // replaces the fixture's loader before the downloaders start, so that they deliver to this
    // one.
    auto own = std::make_shared<ArtLoader>(queue, ArtClock{}, repaints.handle());
    loader = own;
    gui::BytesLoader& toolkit = *own;
    EXPECT_EQ(toolkit.id(), "vorna::ArtLoader");
    EXPECT_EQ(toolkit.load("ftp://x").state, gui::BytesPoll::State::NotSupported);
    EXPECT_EQ(toolkit.load(base + "/p.png").state, gui::BytesPoll::State::Pending);
    EXPECT_TRUE(toolkit.has_pending()) << "the picture waits for its fetch";
    start_downloaders();
    ASSERT_TRUE(repaints.wait_now(1));
    auto ready = toolkit.load(base + "/p.png");
    ASSERT_EQ(ready.state, gui::BytesPoll::State::Ready);
    ASSERT_TRUE(ready.bytes);
    EXPECT_EQ(*ready.bytes, png);
    EXPECT_EQ(toolkit.load(base + "/p.png").bytes.get(), ready.bytes.get()) << "shared, not copied";
    EXPECT_EQ(ready.mime, "image/png");
    EXPECT_FALSE(toolkit.has_pending());
}

} // namespace

namespace {

// A page of covers that all fail (the covers' server answers 404 for each, as when offline), drawn by
// the toolkit each frame under the headless runner's clock.
TEST_F(ArtFixture, APageOfFailedCoversLeavesTheWindowIdle) {
    std::vector<std::string> page;
    for (int i = 0; i < 24; ++i)
        page.push_back(fmt::format("{}/missing-{}.jpg", base, i));
    int draws = 0;
    // Null until the runner has been built, because the factory that makes the loader is passed to
    // the runner's constructor. The loader's clock reads 0 in the meantime.
    gui::HeadlessRunner* clock = nullptr;
    auto factory = [&](gui::Ctx& ctx, gui::KvStore*) -> std::unique_ptr<gui::AppHooks> {
        // Asks for all the pictures in each frame, as a page of covers would, and counts the
        // frames. It points at the test's locals, which are declared before the runner and so
        // outlive it.
        struct Page : gui::AppHooks {
            std::vector<std::string>* page;
            int* draws;
            void ui(gui::Ctx& ctx) override {
                ++*draws;
                for (const auto& a : *page)
                    (void)ctx.loaders().load_texture(a);
            }
        };
        auto own = std::make_shared<ArtLoader>(
            queue,
            [&clock] {
                return ArtTime(std::chrono::duration_cast<ArtTime::duration>(
                    std::chrono::duration<double>(clock ? clock->now() : 0.0)));
            },
            art_repaint(ctx.repaint()));
        // Makes the fixture's helpers and the downloaders started later use the loader that the
        // toolkit draws from.
        loader = own;
        ctx.loaders().add(own);
        auto app = std::make_unique<Page>();
        app->page = &page;
        app->draws = &draws;
        return app;
    };
    gui::HeadlessOptions options;
    options.start_time = 100.0;
    gui::HeadlessRunner runner(options, factory);
    clock = &runner;
    start_downloaders(4);

    // Settles once every fetch has failed and its repaint has been answered.
    auto settle = [&] {
        // All three conditions are needed: nothing queued, nothing pending in the loader and no
        // repaint left to draw. A single idle moment is not enough, since a fetch on another
        // thread may still ask for a repaint. Gives up after 1000 rounds, at least 5 s.
        for (int round = 0; round < 1000; ++round) {
            runner.run_until_idle();
            if (queue->addresses().empty() && !loader->has_pending() && !runner.repaint_due())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    };
    runner.step();
    ASSERT_TRUE(settle());
    const size_t fetched = fake.requests().size();
    // One request per cover, although the answers cause the page to be drawn again while others
    // are still being fetched.
    EXPECT_EQ(fetched, page.size());

    // The waits add up to 14, 15.5, 75.5 and 675.5 s, so the second one passes the 15 s for which
    // a failure stands. Its running out must not wake the window by itself.
    for (double wait : {14.0, 1.5, 60.0, 600.0}) {
        runner.advance(wait);
        const int before = draws;
        // Passes when no repaint is planned or the planned one lies in the future.
        EXPECT_FALSE(runner.next_repaint() && *runner.next_repaint() <= runner.now())
            << "a repaint is due " << runner.now() << " s in";
        EXPECT_EQ(runner.run_until_idle(), 0);
        EXPECT_EQ(draws, before);
    }
    EXPECT_EQ(fake.requests().size(), fetched) << "nothing is fetched while nothing is drawn";

    // Drawn again after the window: each picture is tried once more, and the window is idle again.
    runner.step();
    ASSERT_TRUE(settle());
    // The 24 covers have now been asked for twice, 48 requests in all. The redraws caused by the
    // new failures fall within the next 15 s and add none.
    EXPECT_EQ(fake.requests().size(), 2 * fetched);
    runner.advance(3600.0);
    EXPECT_EQ(runner.run_until_idle(), 0);
    EXPECT_EQ(fake.requests().size(), 2 * fetched);
}

} // namespace
