// The music-folder walk and scan over a folder made at test time: songs generated with ffmpeg in
// five formats with PNG and JPEG covers, deep folders, links, a FIFO, a name that is not UTF-8,
// untagged names, garbage and empty files.
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "audio/audio_test_util.h"
#include "base/paths.h"
#include "library/music_scan.h"
#include "support/temp.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Makes a folder of real, damaged and misleading song files once, then checks the walk, the tag
// reading, the covers, the order and the background job against it. The fixture's tests share that
// folder and do not change it; those that scan write covers to a temporary folder of their own.
// The expected lists and counts all follow from what SetUpTestSuite creates, so a file added there
// has to be added to several tests. The test for several tag values makes its own files and tags
// them through TagLib.
bool ffmpeg(std::vector<std::string> args) {
    return test::run_ffmpeg(args);
}

// Needed because Vorbis comments are text and the picture block is binary. Three bytes become four
// characters of six bits each; empty input gives an empty string.
std::string base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t stop bytes above 127 from being sign-extended and spilling into the
        // other bits.
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6)
            out += table[(v >> s) & 63];
    }
    // One byte left gives two characters and two padding signs: "M" is 0x4D, whose bits split into
    // 19 and 16, so the result is "TQ==".
    if (i + 1 == in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        // Two bytes left give three characters and one padding sign: "Ma" becomes "TWE=".
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A FLAC picture block as Vorbis comments carry it.
std::string picture_block(const std::string& mime, const std::string& data) {
    std::string out;
    // Writes the highest byte first, as the block format requires: the length 10 of "image/jpeg"
    // becomes 00 00 00 0a.
    auto u32 = [&out](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            out += static_cast<char>((v >> s) & 0xff);
    };
    // Picture type 3 is the front cover in the FLAC format.
    u32(3);
    u32(static_cast<uint32_t>(mime.size()));
    out += mime;
    // The length of an empty description, so no text follows it. Next come width and height,
    // matching the 8x8 test images, then the colour depth, and 0 for a picture without a palette.
    u32(0);
    u32(8);
    u32(8);
    u32(24);
    u32(0);
    u32(static_cast<uint32_t>(data.size()));
    out += data;
    return out;
}

// The shared state is static because GoogleTest builds a new fixture object for each test, while
// the ffmpeg runs should happen once per suite.
class MusicScan : public ::testing::Test {
protected:
    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. The tests
    // rely on it being set.
    static inline TempDir* root = nullptr;
    // The exact bytes of the two covers. The tests derive the expected file names from them and
    // compare them with the covers the scan saves.
    static inline std::string png, jpeg;

    static fs::path music() { return root->path() / "music"; }
    // A sibling of the music folder, so a walk that starts in music() can get here just through a
    // link.
    static fs::path outside() { return root->path() / "outside"; }

    static void SetUpTestSuite() {
        root = new TempDir;
        const fs::path m = music();
        fs::create_directories(m);
        fs::create_directories(outside());
        const std::string cpng = (outside() / "c.png").string(), cjpg = (outside() / "c.jpg").string();
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1", cpng}));
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=blue:s=8x8", "-frames:v", "1", cjpg}));
        // Read before the songs are made, because the Ogg file embeds the JPEG bytes through
        // picture_block().
        png = read_file(cpng);
        jpeg = read_file(cjpg);
        // Two seconds of sound, which is where the expected duration of 2 comes from.
        const std::vector<std::string> sine = {"-f", "lavfi", "-i", "sine=d=2"};
        // The sine input comes first and is input 0, so a cover given in extra becomes input 1;
        // that is what "-map 0 -map 1" refers to. The output name has to come last.
        auto make = [&](const fs::path& out, std::vector<std::string> extra) {
            fs::create_directories(out.parent_path());
            std::vector<std::string> args = sine;
            args.insert(args.end(), extra.begin(), extra.end());
            args.push_back(out.string());
            ASSERT_TRUE(ffmpeg(args)) << out;
        };
        // The title has blanks around it, and the scan is expected to trim them to "Tagged Song".
        // The cover is copied without encoding it again, so the saved picture can be compared with
        // the PNG bytes.
        make(m / "Artist A" / "First" / "01.mp3",
             {"-i", cpng, "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-id3v2_version",
              "3", "-metadata", "title=  Tagged Song ", "-metadata", "artist=Artist A", "-metadata",
              "album=First Album"});
        // The extension in capitals checks that file kinds are recognised whatever the case.
        make(m / "flac" / "song.FLAC", {"-i", cjpg, "-map", "0", "-map", "1", "-c:a", "flac", "-c:v", "copy",
                                        "-disposition:v", "attached_pic", "-metadata", "title=Flac Song",
                                        "-metadata", "artist=Zed", "-metadata", "album=Z Album"});
        // The artist differs from "Artist A" in case alone, so the order test can show that both
        // fall into one group sorted by album.
        make(m / "m4a" / "song.m4a", {"-i", cpng, "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "copy",
                                      "-disposition:v", "attached_pic", "-metadata", "title=Mp4 Song",
                                      "-metadata", "artist=artist a", "-metadata", "album=Second"});
        make(m / "ogg" / "song.ogg",
             {"-c:a", "libvorbis", "-metadata", "title=Ogg Song", "-metadata", "artist=Ogg Artist",
              "-metadata", "METADATA_BLOCK_PICTURE=" + base64(picture_block("image/jpeg", jpeg))});
        make(m / "wav" / "song.wav", {"-metadata", "title=Wav Song", "-metadata", "artist=Wav Artist",
                                      "-metadata", "album=Wav Album"});
        // A title of blanks counts as missing, so artist and title come from the file name, split
        // at " - ".
        make(m / "Someone - Untagged.mp3", {"-c:a", "libmp3lame", "-metadata", "title=   "});
        make(outside() / "real.mp3",
             {"-c:a", "libmp3lame", "-metadata", "title=Linked Song", "-metadata", "artist=Linker"});
        fs::create_symlink(outside() / "real.mp3", m / "linked.mp3");
        fs::create_symlink(m, m / "loop");                // a link back at the top: never walked
        fs::create_symlink(outside(), m / "outside.mp3"); // a folder link named like a song: listed only
        // Nothing but a blank stands before the dash, so the expected artist is an empty name and
        // not "Unknown artist".
        write_file(m / " - Song.mp3", "not audio at all");
        write_file(m / "garbage.ogg", std::string(4096, '\x5a'));
        write_file(m / "empty.flac", "");
        write_file(m / "notes.txt", "x");
        // For std::filesystem a name that starts with its one dot has no extension, so this file
        // is not listed.
        write_file(m / ".mp3", "x");
        write_file(m / "Caps.WAVE", "x");
        // The byte 0xff cannot occur in UTF-8. The walk still lists the file, while the scan
        // leaves it out and counts it as skipped.
        write_file(m / std::string("bad\xff name.mp3"), "x");
        // Opening a FIFO for reading normally blocks until a writer appears, so a scan that opened
        // this one could hang. It has to be listed by its name alone.
        ASSERT_EQ(::mkfifo((m / "pipe.mp3").c_str(), 0600), 0);
        fs::path deep = m;
        // Makes seven levels although the walk stops at six, so depth7.mp3 must be missing from
        // the results.
        for (int i = 1; i <= 7; ++i) {
            deep /= "d" + std::to_string(i);
            write_file(deep / ("depth" + std::to_string(i) + ".mp3"), "x");
        }
    }
    static void TearDownTestSuite() {
        delete root;
        root = nullptr;
    }
};

// Matches the end of the id, since ids hold the full path of a temporary folder. The pointer leads
// into the given vector and is valid as long as that is unchanged; null means no match.
const Track* find(const std::vector<Track>& songs, const std::string& suffix) {
    for (const Track& t : songs)
        if (t.id.ends_with(suffix))
            return &t;
    return nullptr;
}

TEST(MusicScanKinds, AudioKindOfExtensions) {
    // Extensions come without the dot and match in either case. They are not trimmed, so "mp3 "
    // with a blank at the end is unknown.
    struct Case {
        const char* ext;
        std::optional<AudioKind> kind;
    } cases[] = {
        {"mp3", AudioKind::Mp3}, {"MP3", AudioKind::Mp3},  {"m4a", AudioKind::Mp4}, {"Mp4", AudioKind::Mp4},
        {"aac", AudioKind::Mp4}, {"alac", AudioKind::Mp4}, {"FLAC", AudioKind::Flac}, {"wav", AudioKind::Wav},
        {"wave", AudioKind::Wav}, {"ogg", AudioKind::Ogg}, {"oga", AudioKind::Ogg},   {"opus", std::nullopt},
        {"", std::nullopt},      {"mp3 ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(audio_kind_for_extension(c.ext), c.kind) << c.ext;
}

// The name is the hash of the picture bytes in hexadecimal, with the extension chosen by the flag:
// true for PNG, false for JPEG. Equal pictures therefore share a name, and a changed hash would no
// longer find covers already saved.
TEST_F(MusicScan, CoverNamesAreLengthPrefixedSipHash) {
    // PYTHONHASHSEED=0 python3: hash(len(d).to_bytes(8, "little") + d) & (2**64 - 1)
    EXPECT_EQ(cover_file_name("", true), "bd60acb658c79e45.png");
    EXPECT_EQ(cover_file_name("abc", false), "4aa3e4b34416e6c9.jpg");
    // 768 bytes holding each byte value three times, so NUL bytes, bytes above 127 and a length
    // that does not fit in one byte are covered.
    std::string bytes;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 256; ++i)
            bytes += static_cast<char>(i);
    EXPECT_EQ(cover_file_name(bytes, false), "fbf3cb08b6532f64.jpg");
}

TEST_F(MusicScan, WalkFindsAudioNamesDownToDepthSix) {
    std::vector<fs::path> found;
    // The walk starts at depth 0 for the folder itself, so d1 is depth 1 and d6 is the last one
    // read.
    walk_music_folder(music(), 0, found);
    std::vector<std::string> names;
    for (const fs::path& p : found)
        names.push_back(p.lexically_relative(music()).string());
    // Directory listings come in no fixed order, so the names are sorted before comparing. The
    // sort goes by bytes, which puts capitals before small letters.
    std::sort(names.begin(), names.end());
    // notes.txt, .mp3 and depth7.mp3 are absent, and nothing appears below the two folder links.
    const std::vector<std::string> want = {
        " - Song.mp3",
        "Artist A/First/01.mp3",
        "Caps.WAVE",
        "Someone - Untagged.mp3",
        std::string("bad\xff name.mp3"),
        "d1/d2/d3/d4/d5/d6/depth6.mp3",
        "d1/d2/d3/d4/d5/depth5.mp3",
        "d1/d2/d3/d4/depth4.mp3",
        "d1/d2/d3/depth3.mp3",
        "d1/d2/depth2.mp3",
        "d1/depth1.mp3",
        "empty.flac",
        "flac/song.FLAC",
        "garbage.ogg",
        "linked.mp3",
        "m4a/song.m4a",
        "ogg/song.ogg",
        "outside.mp3",
        "pipe.mp3",
        "wav/song.wav",
    };
    EXPECT_EQ(names, want);
    // A missing folder is no error.
    std::vector<fs::path> none;
    walk_music_folder(music() / "missing", 0, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(MusicScan, SongsFromTagsNamesAndFiles) {
    TempDir data;
    const fs::path covers = data / "covers";
    MusicScanResult result = scan_music_folder_now(music(), covers);
    // The walk finds 20 names and one is skipped, which leaves 19 songs.
    EXPECT_EQ(result.skipped_names, 1u); // "bad\xff name.mp3"
    const auto& songs = result.songs;
    EXPECT_EQ(songs.size(), 19u);

    const std::string png_name = cover_file_name(png, true), jpg_name = cover_file_name(jpeg, false);
    // Files that yield no audio data still become songs, with a title from the name and duration
    // 0. linked.mp3 takes its tags from the target.
    struct Want {
        std::string path;
        std::string title, artist;
        std::optional<std::string> album;
        uint32_t duration;
        std::optional<std::string> cover;
    } wants[] = {
        {"Artist A/First/01.mp3", "Tagged Song", "Artist A", "First Album", 2, png_name},
        {"flac/song.FLAC", "Flac Song", "Zed", "Z Album", 2, jpg_name},
        {"m4a/song.m4a", "Mp4 Song", "artist a", "Second", 2, png_name},
        {"ogg/song.ogg", "Ogg Song", "Ogg Artist", std::nullopt, 2, jpg_name},
        {"wav/song.wav", "Wav Song", "Wav Artist", "Wav Album", 2, std::nullopt},
        {"Someone - Untagged.mp3", "Untagged", "Someone", std::nullopt, 2, std::nullopt},
        {"linked.mp3", "Linked Song", "Linker", std::nullopt, 2, std::nullopt},
        {" - Song.mp3", "Song", "", std::nullopt, 0, std::nullopt},
        {"garbage.ogg", "garbage", "Unknown artist", std::nullopt, 0, std::nullopt},
        {"empty.flac", "empty", "Unknown artist", std::nullopt, 0, std::nullopt},
        {"pipe.mp3", "pipe", "Unknown artist", std::nullopt, 0, std::nullopt},
        {"outside.mp3", "outside", "Unknown artist", std::nullopt, 0, std::nullopt},
        {"d1/d2/d3/d4/d5/d6/depth6.mp3", "depth6", "Unknown artist", std::nullopt, 0, std::nullopt},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.path);
        const Track* t = find(songs, "/music/" + w.path);
        // Leaves the test when the song is missing, because the checks below dereference the
        // pointer.
        ASSERT_TRUE(t);
        // The id holds the path below the music folder, so a linked song is known by its link and
        // not by its target.
        EXPECT_EQ(t->id, "local:" + (music() / w.path).string());
        EXPECT_EQ(t->title, w.title);
        EXPECT_EQ(t->artist.name, w.artist);
        EXPECT_EQ(t->artist.id, "local");
        if (w.album) {
            ASSERT_TRUE(t->album);
            EXPECT_EQ(t->album->id, "local-album:" + *w.album);
            EXPECT_EQ(t->album->title, *w.album);
        } else {
            EXPECT_FALSE(t->album);
        }
        EXPECT_EQ(t->duration, w.duration);
        if (w.cover) {
            // The scan has one picture per song, so both cover sizes point to the same file.
            EXPECT_EQ(t->cover_small, file_uri(covers / *w.cover));
            EXPECT_EQ(t->cover_big, t->cover_small);
        } else {
            EXPECT_FALSE(t->cover_small);
            EXPECT_FALSE(t->cover_big);
        }
        EXPECT_FALSE(t->explicit_);
        EXPECT_TRUE(t->featured.empty());
        EXPECT_EQ(t->rank, 0u);
    }
    EXPECT_EQ(read_file(covers / png_name), png); // one file for the shared picture
    EXPECT_EQ(read_file(covers / jpg_name), jpeg);
    // Four songs carry covers, but the MP3 and M4A share the PNG and the FLAC and Ogg share the
    // JPEG, so two files remain. No partly written file may be left beside them.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(covers)) {
        EXPECT_FALSE(e.path().string().ends_with(".part")) << e.path();
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

// Tag writers store several values the way each format keeps them: an ID3v2.4 text frame holds
// them NUL-separated, Vorbis comments repeat the field, an MP4 atom holds several data items.
TEST(MusicScanTags, SeveralValuesGiveTheFirst) {
    TempDir dir;
    auto list = [](const char* first, const char* second) {
        TagLib::StringList l;
        l.append(TagLib::String(first, TagLib::String::UTF8));
        l.append(TagLib::String(second, TagLib::String::UTF8));
        return l;
    };
    const TagLib::StringList titles = list("Song One", "Song Two"), artists = list("Ana", "Bo"),
                             albums = list("First Album", "Other Album");
    // ID3v2Tag(true) creates the tag when the file has none. The tag takes ownership of the frames
    // added to it, so they are not deleted here.
    auto id3 = [&](const fs::path& path) {
        TagLib::MPEG::File f(path.c_str());
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        for (const auto& [id, values] :
             {std::pair{"TIT2", titles}, std::pair{"TPE1", artists}, std::pair{"TALB", albums}}) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
            frame->setText(values);
            tag->addFrame(frame);
        }
        // Version 4 keeps the values NUL-separated. StripOthers removes other kinds of tag, so the
        // values can come from this tag alone.
        return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    };
    // Serves FLAC and Ogg, which both keep Vorbis comments. The false argument makes addField
    // append; replacing would leave just the second value.
    auto xiph = [&](TagLib::Ogg::XiphComment* tag) {
        for (const auto& [key, values] :
             {std::pair{"TITLE", titles}, std::pair{"ARTIST", artists}, std::pair{"ALBUM", albums}})
            for (const auto& v : values)
                tag->addField(key, v, false);
    };
    auto flac = [&](const fs::path& path) {
        TagLib::FLAC::File f(path.c_str());
        xiph(f.xiphComment(true));
        return f.save();
    };
    auto ogg = [&](const fs::path& path) {
        TagLib::Ogg::Vorbis::File f(path.c_str());
        xiph(f.tag());
        return f.save();
    };
    auto mp4 = [&](const fs::path& path) {
        TagLib::MP4::File f(path.c_str());
        TagLib::MP4::Tag* tag = f.tag();
        // \251 is octal for byte 0xA9, which starts these atom names. An octal escape ends after
        // three digits, while a hexadecimal one would also swallow the A of "ART".
        tag->setItem("\251nam", TagLib::MP4::Item(titles));
        tag->setItem("\251ART", TagLib::MP4::Item(artists));
        tag->setItem("\251alb", TagLib::MP4::Item(albums));
        return f.save();
    };
    // std::function lets the four tagging lambdas, each of its own type, stand in one table beside
    // the codec their format needs.
    struct Case {
        std::string name, codec;
        std::function<bool(const fs::path&)> tag;
    } cases[] = {
        {"v24.mp3", "libmp3lame", id3},
        {"comments.flac", "flac", flac},
        {"comments.ogg", "libvorbis", ogg},
        {"atoms.m4a", "aac", mp4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.name;
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-c:a", c.codec, path.string()}));
        // Each lambda returns the result of save(), so a tag that was not written fails here and
        // is not mistaken for a reading error.
        ASSERT_TRUE(c.tag(path));
        const Track t = scan_music_file(path, dir / "covers");
        EXPECT_EQ(t.title, "Song One");
        EXPECT_EQ(t.artist.name, "Ana");
        ASSERT_TRUE(t.album);
        EXPECT_EQ(t.album->title, "First Album");
        EXPECT_EQ(t.album->id, "local-album:First Album");
    }
}

TEST_F(MusicScan, OrderIsArtistThenAlbumThenTitle) {
    TempDir data;
    const auto songs = scan_music_folder_now(music(), data / "covers").songs;
    std::vector<std::string> order;
    // Cuts off "local:", which is six characters, to get back to the path.
    for (const Track& t : songs)
        order.push_back(fs::path(t.id.substr(6)).lexically_relative(music()).string());
    const std::vector<std::string> want = {
        " - Song.mp3",            // empty artist name first
        "Artist A/First/01.mp3",  // artist a: "first album"
        "m4a/song.m4a",           // artist a: "second"
        "linked.mp3",             // linker
        "ogg/song.ogg",           // ogg artist
        "Someone - Untagged.mp3", // someone
        "Caps.WAVE",              // unknown artist, by title: caps
        "d1/depth1.mp3",          // depth1 .. depth6 by title
        "d1/d2/depth2.mp3",
        "d1/d2/d3/depth3.mp3",
        "d1/d2/d3/d4/depth4.mp3",
        "d1/d2/d3/d4/d5/depth5.mp3",
        "d1/d2/d3/d4/d5/d6/depth6.mp3",
        "empty.flac",
        "garbage.ogg",
        "outside.mp3",
        "pipe.mp3",
        "wav/song.wav",   // wav artist
        "flac/song.FLAC", // zed
    };
    EXPECT_EQ(order, want);
}

TEST_F(MusicScan, EqualKeysKeepPathOrderAndNoAlbumComesFirst) {
    auto make = [](std::string path, std::string title, std::optional<std::string> album) {
        Track t;
        t.id = "local:" + path;
        t.title = std::move(title);
        t.artist.name = "X";
        if (album)
            t.album = AlbumRef{"local-album:" + *album, *album};
        return t;
    };
    // The three songs without an album come before "/4". Among them "A" and "a" are equal keys and
    // keep the order /2, /3, and "b" follows.
    std::vector<Track> list = {make("/1", "b", {}), make("/2", "A", {}), make("/3", "a", {}),
                               make("/4", "a", "Al")};
    // The sort has to be stable: the comparison does not separate /2 from /3, so std::sort could
    // return them in either order.
    std::stable_sort(list.begin(), list.end(), local_song_less);
    std::vector<std::string> ids;
    for (const Track& t : list)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"local:/2", "local:/3", "local:/1", "local:/4"}));
}

TEST_F(MusicScan, AnExistingCoverIsUsedUnchanged) {
    TempDir data;
    const fs::path covers = data / "covers";
    const std::string name = cover_file_name(png, true);
    // Puts other content under the name the PNG cover will get. If it survives the scan, an
    // existing file is accepted by its name, without a look at its contents.
    write_file(covers / name, "kept");
    (void)scan_music_folder_now(music(), covers);
    EXPECT_EQ(read_file(covers / name), "kept");
}

TEST_F(MusicScan, JobSendsOneListAndAProblemLine) {
    TempDir data;
    auto [tx, rx] = make_channel<std::vector<Track>>();
    int repaints = 0;
    // The job runs to its end inside this call, so the list is already waiting when try_recv asks
    // for it. The sender is moved in and is gone afterwards.
    music_scan_job(std::move(tx), music(), data / "covers", [&] { ++repaints; });
    std::vector<Track> got;
    ASSERT_EQ(rx.try_recv(got), RecvStatus::Value);
    EXPECT_EQ(got.size(), 19u);
    EXPECT_EQ(repaints, 1);
    // Disconnected, and not merely empty, shows that one list was sent and that no more can
    // follow.
    EXPECT_EQ(rx.try_recv(got), RecvStatus::Disconnected);

    // A missing folder sends an empty list.
    auto [tx2, rx2] = make_channel<std::vector<Track>>();
    // An empty repaint callback is allowed. The empty list is still sent, so a receiver learns
    // that the scan is over.
    music_scan_job(std::move(tx2), music() / "missing", data / "covers", {});
    ASSERT_EQ(rx2.try_recv(got), RecvStatus::Value);
    EXPECT_TRUE(got.empty());
}

} // namespace
} // namespace vorna
