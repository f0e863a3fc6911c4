// Local and downloaded files as streams, and the replay-cache path of a stream.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "audio/local_files.h"
#include "net/replay_cache.h"
#include "support/temp.h"

namespace vorna {
namespace {

using test::TempDir;
using test::write_file;

// The extension is what follows the last dot of the last path component, so "mix.tar.ogg" gives
// "ogg". A dot that opens the name marks a hidden file and not an extension, and an extension that
// is not valid UTF-8, such as the lone byte 0xff, gives nothing.
TEST(LocalFileStream, ExtensionOfNames) {
    EXPECT_EQ(file_extension("/a/song.flac"), "flac");
    EXPECT_EQ(file_extension("/a/mix.tar.ogg"), "ogg");
    EXPECT_EQ(file_extension("/a/.mp3"), std::nullopt);
    EXPECT_EQ(file_extension("/a/.."), std::nullopt);
    EXPECT_EQ(file_extension("/a/noext"), std::nullopt);
    EXPECT_EQ(file_extension("/a/x.\xff"), std::nullopt);
}

TEST(LocalFileStream, LocalSongsOverRealFiles) {
    TempDir dir;
    // '#' and '%' have a meaning in URLs and a double space is easily folded, so these names show
    // up a path that gets changed on its way. The upper-case FLAC checks that the kind does not
    // depend on case.
    for (const char* name : {"a # b.mp3", "100% sure.FLAC", "two  spaces.m4a", "notes.opus"})
        write_file(dir / name, "x");
    // A directory that exists and ends in .mp3 passes a check of its name or of its mere
    // existence; it takes a check for a regular file to turn it down.
    std::filesystem::create_directories(dir / "folder.mp3");

    struct Case {
        std::string name;
        std::optional<AudioKind> kind; // none: an error
        std::string error;
    } cases[] = {
        {"a # b.mp3", AudioKind::Mp3, ""},
        {"100% sure.FLAC", AudioKind::Flac, ""},
        {"two  spaces.m4a", AudioKind::Mp4, ""},
        {"notes.opus", std::nullopt, "Vorna can't play this kind of file."},
        {"gone.mp3", std::nullopt, "This file was moved or deleted."},
        {"folder.mp3", std::nullopt, "This file was moved or deleted."},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        auto got = local_file_stream("local:" + path, std::nullopt);
        // The result has two layers: an empty optional means there is no file to play from, a
        // filled one holds either the stream or the message for the user. A missing "local:" song
        // must land in the second layer.
        ASSERT_TRUE(got.has_value()) << c.name;
        if (c.kind) {
            ASSERT_TRUE(got->has_value()) << c.name << ": " << got->error();
            EXPECT_EQ((*got)->url, "file://" + path); // the path unchanged, no escaping
            EXPECT_EQ((*got)->kind, *c.kind);
            EXPECT_TRUE((*got)->headers.empty());
            EXPECT_FALSE((*got)->cache_copy);
        } else {
            ASSERT_FALSE(got->has_value()) << c.name;
            EXPECT_EQ(got->error(), c.error);
        }
    }
}

TEST(LocalFileStream, LinkedSongPlaysFromItsTarget) {
    TempDir dir;
    write_file(dir / "real.ogg", "x");
    std::filesystem::create_symlink(dir / "real.ogg", dir / "linked.ogg");
    std::filesystem::create_symlink(dir / "missing.ogg", dir / "dangling.ogg");
    auto linked = local_file_stream("local:" + (dir / "linked.ogg").string(), std::nullopt);
    ASSERT_TRUE(linked && linked->has_value());
    // The address keeps the path of the link and is not resolved to real.ogg.
    EXPECT_EQ((*linked)->url, "file://" + (dir / "linked.ogg").string());
    EXPECT_EQ((*linked)->kind, AudioKind::Ogg);
    auto dangling = local_file_stream("local:" + (dir / "dangling.ogg").string(), std::nullopt);
    ASSERT_TRUE(dangling && !dangling->has_value());
    EXPECT_EQ(dangling->error(), "This file was moved or deleted.");
}

TEST(LocalFileStream, FifoNamedLikeASongIsNoFile) {
    TempDir dir;
    // A plain open of a FIFO for reading waits until a writer comes, and none does here, so the
    // kind of file has to be checked before it is opened.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    auto got = local_file_stream("local:" + (dir / "pipe.mp3").string(), std::nullopt);
    ASSERT_TRUE(got && !got->has_value());
    EXPECT_EQ(got->error(), "This file was moved or deleted.");
}

TEST(LocalFileStream, DownloadedFiles) {
    TempDir dir;
    write_file(dir / "song", "x");
    write_file(dir / "song.mp3", "x");
    write_file(dir / "song.xyz", "x");

    auto plain = local_file_stream("dz:1", dir / "song");
    ASSERT_TRUE(plain && plain->has_value());
    EXPECT_EQ((*plain)->url, "file://" + (dir / "song").string());
    // For a download a missing or unknown extension falls back to Mp4, while a "local:" song such
    // as notes.opus is refused.
    EXPECT_EQ((*plain)->kind, AudioKind::Mp4);
    auto mp3 = local_file_stream("dz:1", dir / "song.mp3");
    ASSERT_TRUE(mp3 && mp3->has_value());
    EXPECT_EQ((*mp3)->kind, AudioKind::Mp3);
    auto odd = local_file_stream("dz:1", dir / "song.xyz");
    ASSERT_TRUE(odd && odd->has_value());
    EXPECT_EQ((*odd)->kind, AudioKind::Mp4);

    // A deleted download is no error: the song is looked up online.
    EXPECT_FALSE(local_file_stream("dz:1", dir / "deleted.m4a"));
    EXPECT_FALSE(local_file_stream("dz:1", std::nullopt));
}

TEST(LocalFileStream, CachePathOnlyWithTheCacheOn) {
    TempDir dir;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", dir.path().string());
    Track song;
    song.id = "dz:42";
    ResolvedStream stream;
    stream.kind = AudioKind::Mp3;

    audio_cache_set_limit(100);
    EXPECT_EQ(downloaded_song_path(stream, song).cache_copy, audio_cache_file(audio_cache_dir(), "dz:42", "mp3"));
    stream.kind = AudioKind::Ogg;
    EXPECT_EQ(downloaded_song_path(stream, song).cache_copy, audio_cache_file(audio_cache_dir(), "dz:42", "m4a"));
    stream.cache_copy = "/elsewhere";
    EXPECT_EQ(downloaded_song_path(stream, song).cache_copy, std::filesystem::path("/elsewhere"));

    audio_cache_set_limit(0);
    // The path set above has to go first, or the check below would say nothing about the limit.
    stream.cache_copy.reset();
    EXPECT_FALSE(downloaded_song_path(stream, song).cache_copy);
    // The limit outlives this test; a zero left behind would keep the cache off for later tests in
    // the same process.
    audio_cache_set_limit(1000);
}

} // namespace
} // namespace vorna
