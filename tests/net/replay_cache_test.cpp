/*
 * Exercises the on-disk song cache in a temporary data folder: how ids become file names, what may
 * be stored, what counts as a cached song and what is deleted when space runs short. The limit is
 * given in MiB and lives outside the fixture, so it is reset around each test that uses it.
 * Eviction goes by modification time, which is why the helpers forge file ages and why opening a
 * song has to refresh its time.
 */
#include "net/replay_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/temp.h"

using namespace vorna;
using vorna::test::ScopedEnv;
using vorna::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct ReplayCache : ::testing::Test {
    TempDir data;
    ScopedEnv env;
    void SetUp() override {
        // Comes before any use of dir(), since the cache folder is derived from this variable.
        env.set("VORNA_DATA_DIR", data.path().string());
        audio_cache_set_limit(1000);
    }
    void TearDown() override { audio_cache_set_limit(1000); }

    fs::path dir() const { return audio_cache_dir(); }

    // A file of that size without writing its bytes, with a modification time `age` seconds ago.
    void sparse(const std::string& name, uint64_t size, int age) {
        fs::create_directories(dir());
        auto p = dir() / name;
        { std::ofstream(p.string()); }
        // Growing the empty file leaves a hole, so it reports its full size while taking almost no
        // disk space. The age is set afterwards because resizing changes the modification time.
        fs::resize_file(p, size);
        set_age(p, age);
    }
    static void set_age(const fs::path& p, int age) {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= age;
        // utimensat takes the access time first and the modification time second; both get the
        // same value.
        times[1] = times[0];
        utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
};

} // namespace

TEST(ReplayCacheNames, FromTheIdAlone) {
    fs::path f("/c");
    // The exact names are pinned because a changed scheme would no longer find songs stored under
    // the old one. The colon becomes an underscore, and an empty id still yields a usable name.
    EXPECT_EQ(audio_cache_file(f, "dz:123", "m4a"), fs::path("/c/dz_123-ff2eca0d.m4a"));
    EXPECT_EQ(audio_cache_file(f, "", "mp3"), fs::path("/c/-84222325.mp3"));
    // The two bytes of the accented letter become one underscore, so replacement goes by
    // character. The literal is split because "b" would otherwise be read as another hex digit of
    // the escape.
    EXPECT_EQ(audio_cache_file(f,
                               "a\xC3\xA9"
                               "b",
                               "m4a")
                  .filename()
                  .string()
                  .substr(0, 4),
              "a_b-");
    std::string long_id(100, 'x');
    auto name = audio_cache_file(f, long_id, "m4a").filename().string();
    EXPECT_EQ(name.substr(0, 81), std::string(80, 'x') + "-");
    // The hash covers the whole id, so ids that differ after 80 characters still differ.
    EXPECT_NE(name, audio_cache_file(f, long_id + "y", "m4a").filename().string());
}

TEST_F(ReplayCache, StoresOnlyWhatFitsInHalfTheLimit) {
    // 1 MiB is 1048576 bytes and half of it 524288: one byte more is refused, exactly that many
    // are stored. An empty song is refused as well.
    audio_cache_set_limit(1);
    auto target = audio_cache_file(dir(), "dz:1", "m4a");
    audio_cache_store(target, std::string(524289, 'a'));
    EXPECT_FALSE(fs::exists(target));
    audio_cache_store(target, "");
    EXPECT_FALSE(fs::exists(target));
    audio_cache_store(target, std::string(524288, 'a'));
    EXPECT_EQ(fs::file_size(target), 524288u);
    EXPECT_TRUE(audio_cache_has("dz:1"));
    EXPECT_FALSE(audio_cache_has("dz:2"));
    // Nothing but the song is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

TEST_F(ReplayCache, HugeLimitDoesNotWrapAround) {
    // 2^44 MiB is 2^64 bytes: wrapped, the limit would be 0 and nothing could be stored.
    audio_cache_set_limit(uint64_t{1} << 44);
    auto target = audio_cache_file(dir(), "dz:1", "m4a");
    audio_cache_store(target, "song");
    EXPECT_TRUE(fs::exists(target));
}

TEST_F(ReplayCache, OpenPrefersM4aAndRefreshesOnlyIt) {
    sparse(audio_cache_file(dir(), "s", "m4a").filename(), 10, 5000);
    sparse(audio_cache_file(dir(), "s", "mp3").filename(), 10, 5000);
    auto before = fs::last_write_time(audio_cache_file(dir(), "s", "mp3"));
    auto got = audio_cache_open("s");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, audio_cache_file(dir(), "s", "m4a"));
    // The file was 5000 seconds old and opening moves it to about now; asking for only 4000 leaves
    // room for a slow run.
    EXPECT_GT(fs::last_write_time(*got), before + std::chrono::seconds(4000));
    EXPECT_EQ(fs::last_write_time(audio_cache_file(dir(), "s", "mp3")), before);

    // A folder or a link under the song's name is not a cached song.
    fs::create_directories(audio_cache_file(dir(), "d", "m4a"));
    // The link points at a real cached song, so the refusal must come from looking at the link
    // itself and not at its target.
    fs::create_symlink(*got, audio_cache_file(dir(), "l", "m4a"));
    EXPECT_FALSE(audio_cache_has("d"));
    EXPECT_FALSE(audio_cache_has("l"));
    EXPECT_FALSE(audio_cache_open("l"));
}

TEST_F(ReplayCache, OffMeansEmptyAndDeletesTheFolder) {
    sparse(audio_cache_file(dir(), "s", "m4a").filename(), 10, 0);
    audio_cache_set_limit(0);
    EXPECT_FALSE(fs::exists(dir()));
    // Puts a file back behind the cache's back: with the limit at 0, lookups must refuse it even
    // though it is on disk. It also recreates the folder, so the store below cannot fail just
    // because the folder is missing.
    sparse(audio_cache_file(dir(), "s", "m4a").filename(), 10, 0);
    EXPECT_FALSE(audio_cache_has("s"));
    EXPECT_FALSE(audio_cache_open("s"));
    audio_cache_store(audio_cache_file(dir(), "t", "m4a"), "abc");
    EXPECT_FALSE(fs::exists(audio_cache_file(dir(), "t", "m4a")));
}

TEST_F(ReplayCache, LoweredLimitPrunesOldestAtTheNextStore) {
    audio_cache_set_limit(2000);
    for (int i = 0; i < 6; ++i)
        sparse("old" + std::to_string(i) + ".m4a", 20 * 1024 * 1024, 1000 - i * 100); // 120 MiB
    audio_cache_set_limit(100);
    // Lowering the limit to a value above 0 deletes nothing by itself, unlike setting it to 0.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 6);
    audio_cache_store(audio_cache_file(dir(), "new", "m4a"), "fresh");
    EXPECT_TRUE(fs::exists(audio_cache_file(dir(), "new", "m4a")));
    uint64_t total = 0;
    for (auto& e : fs::directory_iterator(dir()))
        total += e.file_size();
    // Pruning goes below the limit of 100 MiB, down to 80. With the 5 new bytes, removing old0 and
    // old1 leaves 80 MiB + 5, still too much, so a third old file has to go as well.
    EXPECT_LE(total, 80u * 1024 * 1024);
    EXPECT_FALSE(fs::exists(dir() / "old0.m4a"));
    EXPECT_FALSE(fs::exists(dir() / "old1.m4a"));
    EXPECT_TRUE(fs::exists(dir() / "old5.m4a"));
}

TEST_F(ReplayCache, ConcurrentStoresOfOneSongNeverMix) {
    auto target = audio_cache_file(dir(), "dz:9", "m4a");
    const std::string a(300000, 'a'), b(300000, 'b');
    // Either song may win a round. The two have equal lengths, so only the content can reveal a
    // mixed file.
    for (int round = 0; round < 10; ++round) {
        std::thread t1([&] { audio_cache_store(target, a); });
        std::thread t2([&] { audio_cache_store(target, b); });
        t1.join();
        t2.join();
        auto got = vorna::test::read_file(target);
        ASSERT_TRUE(got == a || got == b) << "round " << round;
    }
    for (auto& e : fs::directory_iterator(dir()))
        EXPECT_EQ(e.path().extension(), ".m4a") << e.path();
}
