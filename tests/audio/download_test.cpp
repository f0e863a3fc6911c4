/*
 * Runs song downloads against a fake server and compares the returned size or error, the file on
 * disk, the requests and the retry waits with what each case expects. The fixture routes network
 * calls to that server, records waits instead of sleeping and puts the shared download agent's
 * limits back afterwards. A test first installs a handler that shapes the replies, then starts the
 * download, then looks at the result. The tests without the fixture check how file names are built
 * and read back, and which leftover part files are removed, with real child processes supplying
 * the process ids.
 */
#include "audio/download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/http_stream.h"
#include "base/fileops.h"
#include "base/unicode.h"
#include "fakes/fake_server.h"
#include "platform/child_process.h"
#include "support/temp.h"

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "dl.example.test";
const std::string song_link = "https://" + host + "/a";

// The factor 13 alone would repeat every 256 bytes, so two swapped pieces would look alike. The
// slow term i / 997 shifts the pattern: byte 0 is 0, while byte 1048576, the first of the second
// piece, is 1051 & 0xFF = 27.
std::string resource_of(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 13 + i / 997) & 0xFF);
    return s;
}

// stoull stops at the dash, so "bytes=1048576-2097151" gives 1048576. A request without a Range
// header gives 0, the same as one for the first piece.
uint64_t range_start(const RecordedRequest& r) {
    std::string range = r.header("range");
    return range.rfind("bytes=", 0) == 0 ? std::stoull(range.substr(6)) : 0;
}

// Ranged answers that never tell the whole length ("/*").
Reply unknown_length_reply(const RecordedRequest& r, const std::string& a) {
    // Replies other than 206 pass through unchanged; a 206 loses its known total.
    Reply reply = ranged_reply(r, a);
    if (reply.status == 206) {
        std::string range = r.header("range").substr(6);
        uint64_t first = std::stoull(range);
        uint64_t last = first + reply.body.size() - 1;
        // The old headers go first, or the reply would still carry the Content-Range that tells
        // the length.
        reply.headers.clear();
        reply.header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/*");
    }
    return reply;
}

// The order of the members matters: env is built from fake, so fake has to come first and is
// destroyed after it.
struct Download : ::testing::Test {
    FakeServer fake{{host}};
    ScopedNetEnv env{fake};
    test::TempDir dir;
    std::mutex waits_mutex; // guards waits
    std::vector<int64_t> waits;
    DownloadTiming timing;

    // Taken while the fixture is constructed, before SetUp replaces the limits, so TearDown can
    // restore the real ones.
    AgentLimits saved_limits = download_agent().limits();

    void SetUp() override {
        download_agent().set_limits({0ms, 2000ms, 2000ms});
        // This value comes back in the error text of the stalled case, "no data for 300 ms";
        // change both together.
        timing.stall_limit = 300ms;
        // Notes the wait and returns at once, so retries cost no real time. The lock allows calls
        // from several downloading threads.
        timing.sleep = [this](std::chrono::milliseconds d) {
            std::lock_guard lock(waits_mutex);
            waits.push_back(d.count());
        };
    }
    void TearDown() override {
        fake.release_stalls();
        download_agent().set_limits(saved_limits);
    }
};

} // namespace

// Each case runs the same download with another server behaviour. An empty error means the file
// must match byte for byte; otherwise the download must fail with that text and leave no file.
TEST_F(Download, ServerShapesAndTheirOutcomes) {
    struct Case {
        const char* name;
        size_t size;
        std::function<Reply(const RecordedRequest&, const std::string&)> serve;
        // The size the caller claims to know beforehand. It matters when the reply itself carries
        // no length: 700000 bytes pass when 700000 were announced and fail when 900000 were.
        std::optional<uint64_t> announced;
        std::string error;   // empty: the whole song is written
        // With 5 MiB and 100 bytes of unknown length the count is 3: the first MiB, one 4 MiB
        // chunk, and a 100-byte chunk whose shortness marks the end. At exactly 5 MiB the third
        // request falls past the end.
        size_t requests = 0; // 0: not checked
        // Waits in milliseconds, compared in order; an empty list is not checked.
        std::vector<int64_t> waited{};
    };
    // One named lambda, so that the check on the progress value can recognise by its type the
    // cases that use it.
    auto ranged = [](const RecordedRequest& r, const std::string& a) { return ranged_reply(r, a); };
    std::vector<Case> cases = {
        {"800,000 bytes in the first reply", 800000, ranged, std::nullopt, "", 1},
        {"one byte beyond the first MiB", piece_size + 1, ranged, std::nullopt, "", 2},
        {"ten MiB in pieces finishing in any order", 10 * piece_size,
         [](const RecordedRequest& r, const std::string& a) {
             // Piece k waits 7k modulo 30 ms: piece 4 waits 28 ms but piece 5 only 5 ms and piece
             // 9 only 3 ms. Later pieces can thus finish first and must still land at their own
             // offsets.
             std::this_thread::sleep_for(std::chrono::milliseconds((range_start(r) / piece_size * 7) % 30));
             return ranged_reply(r, a);
         },
         std::nullopt, "", 10},
        {"a whole-file first reply", piece_size + 5000,
         [](const RecordedRequest&, const std::string& a) { return Reply::bytes(a); }, std::nullopt, "", 1},
        {"a short first reply", 3000000,
         [](const RecordedRequest& r, const std::string& a) {
             Reply reply = ranged_reply(r, a);
             if (range_start(r) == 0) {
                 // The reply agrees with itself, but holds 500000 bytes where a full MiB was asked
                 // for and 3000000 exist. It is refused after this one request rather than
                 // continued.
                 reply.body.resize(500000);
                 reply.headers.clear();
                 reply.header("Content-Range", "bytes 0-499999/3000000");
             }
             return reply;
         },
         std::nullopt, "Download interrupted (short piece).", 1},
        {"a piece that fails five times",
         3 * piece_size,
         [](const RecordedRequest& r, const std::string& a) {
             // Only the last piece fails, on every try. Five tries have four waits between them,
             // each 400 ms longer than the one before, and the fifth failure ends the download.
             return range_start(r) == 2 * piece_size ? Reply::bytes("busy", 503) : ranged_reply(r, a);
         },
         std::nullopt,
         "The server returned an error (HTTP 503).",
         0,
         {400, 800, 1200, 1600}},
        {"a piece answered with the whole file", 2 * piece_size + 10,
         [](const RecordedRequest& r, const std::string& a) {
             // A 200 starts at byte 0, so its body cannot stand in for a piece from the middle of
             // the song.
             return range_start(r) == 0 ? ranged_reply(r, a) : Reply::bytes(a);
         },
         std::nullopt, "The server can't resume this download.", 0},
        {"a piece shorter than asked", 2 * piece_size + 10,
         [](const RecordedRequest& r, const std::string& a) {
             // The body loses its last byte while the headers made for the full piece stay, so the
             // length received has to be compared with the length asked for.
             Reply reply = ranged_reply(r, a);
             if (range_start(r) > 0)
                 reply.body.resize(reply.body.size() - 1);
             return reply;
         },
         std::nullopt, "Download interrupted (short piece).", 0},
        {"unknown length: 4 MiB chunks until a shorter one", 5 * piece_size + 100, unknown_length_reply,
         std::nullopt, "", 3},
        {"unknown length: 4 MiB chunks until past the end", 5 * piece_size, unknown_length_reply,
         std::nullopt, "", 3},
        {"a whole-file reply shorter than the announced size", 700000,
         [](const RecordedRequest&, const std::string& a) {
             Reply reply = Reply::bytes(a);
             // Chunked framing sends no length, which leaves the announced 900000 as the one sign
             // that 700000 bytes are too few.
             reply.framing = Framing::Chunked;
             return reply;
         },
         900000, "Download interrupted (the song ended early).", 1},
        {"a whole-file reply without a length, as announced", 700000,
         [](const RecordedRequest&, const std::string& a) {
             Reply reply = Reply::bytes(a);
             reply.framing = Framing::Chunked;
             return reply;
         },
         700000, "", 1},
        {"a dropped whole-file reply", 2000000,
         [](const RecordedRequest&, const std::string& a) {
             Reply reply = Reply::bytes(a);
             // The connection breaks after 1500000 of 2000000 bytes. One request is expected, so a
             // whole-file reply is not resumed here.
             reply.reset_after = 1500000;
             return reply;
         },
         std::nullopt, "Download interrupted", 1},
        {"a stalled piece", 2 * piece_size,
         [](const RecordedRequest& r, const std::string& a) {
             Reply reply = ranged_reply(r, a);
             if (range_start(r) > 0)
                 reply.stall_after = 1000;
             return reply;
         },
         std::nullopt, "Download interrupted (no data for 300 ms)", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and one list of waits; without clearing, the counts of
        // earlier cases would add up.
        fake.clear_requests();
        waits.clear();
        const std::string audio = resource_of(c.size);
        fake.on(host, "/a", [&](const RecordedRequest& r) { return c.serve(r, audio); });
        const auto dest = dir / "song.m4a";
        std::mutex progress_mutex;
        float last_progress = 0.0f;
        auto got = download_song_file(
            song_link, {}, c.announced, dest,
            [&](float f) {
                std::lock_guard lock(progress_mutex);
                // Pieces may report out of order and from several threads, so the highest value is
                // kept rather than the latest.
                last_progress = std::max(last_progress, f);
            },
            timing);
        if (c.error.empty()) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(*got, audio.size());
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary
            // data.
            EXPECT_TRUE(test::read_file(dest) == audio);
            // Of the cases above, just the one of piece_size + 1 bytes meets all three conditions:
            // longer than a piece, not a whole number of pieces, and served by the plain lambda.
            if (c.size > piece_size && c.size % piece_size != 0 && c.serve.target_type() == typeid(ranged)) {
                EXPECT_EQ(last_progress, 1.0f);
            }
        } else {
            ASSERT_FALSE(got);
            // Compares the start of the message only, so a case may give a shortened text such as
            // "Download interrupted".
            EXPECT_EQ(got.error().substr(0, c.error.size()), c.error);
            EXPECT_FALSE(std::filesystem::exists(dest)) << "a failed download leaves no file";
        }
        if (c.requests) {
            EXPECT_EQ(fake.requests_to("/a").size(), c.requests);
        }
        if (!c.waited.empty()) {
            EXPECT_EQ(waits, c.waited);
        }
    }
}

// The "offline" folder does not exist beforehand, so the download has to create it. The steps
// build on each other: the first song stays in the folder as the one entry allowed through all
// later failures.
TEST_F(Download, WholeFilesAppearOnlyCompleteAtTheirPlace) {
    const std::string audio = resource_of(2 * piece_size + 77);
    const auto final_path = dir / "offline" / "Song [dz1].m4a";
    fake.on(host, "/a", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });
    auto got = download_song_to(song_link, {}, std::nullopt, final_path, {}, timing);
    ASSERT_TRUE(got) << got.error();
    EXPECT_TRUE(test::read_file(final_path) == audio);

    // Counts whatever lies beside the first song. A temporary file counts, and so does a wrongly
    // kept "Empty" or "Other" song.
    auto leftovers = [&] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(final_path.parent_path()))
            n += e.path() != final_path;
        return n;
    };
    EXPECT_EQ(leftovers(), 0u);

    // A failed download leaves the copy already there as it was.
    fake.on(host, "/a", Reply::bytes("gone", 404));
    auto failed = download_song_to(song_link, {}, std::nullopt, final_path, {}, timing);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(test::read_file(final_path) == audio);
    EXPECT_EQ(leftovers(), 0u);

    // An empty song is not a download.
    const auto empty_path = dir / "offline" / "Empty [dz2].m4a";
    // A successful reply with no body: the status alone must not pass as a download.
    fake.on(host, "/a", Reply::bytes(""));
    auto empty = download_song_to(song_link, {}, std::nullopt, empty_path, {}, timing);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "The download was empty.");
    EXPECT_FALSE(std::filesystem::exists(empty_path));

    // A rename that fails leaves neither the song nor its temporary file.
    fake.on(host, "/a", [&](const RecordedRequest& r) { return ranged_reply(r, audio); });
    const auto other = dir / "offline" / "Other [dz3].m4a";
    // Makes each rename fail from here to the end of the test, so it has to come after the
    // download that is meant to succeed.
    ScopedFileFaults faults({.rename = [](const auto&, const auto&) { return true; }});
    auto unrenamed = download_song_to(song_link, {}, std::nullopt, other, {}, timing);
    ASSERT_FALSE(unrenamed);
    // rfind with position 0 tests the beginning of the message; the reason in the brackets is left
    // open.
    EXPECT_EQ(unrenamed.error().rfind("Couldn't save the song (", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(leftovers(), 0u);
}

TEST(DownloadFileName, NamesAreSafeLinuxFileNames) {
    auto song = [](std::string artist, std::string title, std::string id) {
        Track t;
        t.id = std::move(id);
        t.title = std::move(title);
        t.artist.name = std::move(artist);
        return t;
    };
    // Outer spaces go, the slash, colon and question mark each become an underscore, and the dot
    // at the end is dropped.
    EXPECT_EQ(file_name_part("  AC/DC: Live?. "), "AC_DC_ Live_");
    EXPECT_EQ(file_name_part(std::string(100, 'x')), std::string(80, 'x'));
    // The length 4 keeps the NUL inside the string. "d" is a literal of its own because \x85d
    // would be read as one hex number. NUL, DEL and the two-byte control character U+0085 each
    // give one underscore.
    EXPECT_EQ(file_name_part(std::string("a\0b\x7f", 4) + "c\xc2\x85" + "d"), "a_b_c_d");
    // Accented letters stay, while the colon of the id disappears between the brackets.
    EXPECT_EQ(download_file_name(song("Ána", "Río", "dz:7"), "m4a"), "Ána - Río [dz7].m4a");

    struct Case {
        const char* name;
        Track song;
        std::string want; // empty: only the rules below are checked
    };
    // 300 one-byte letters, used as both artist and title so that both are too long.
    const std::string kana(300, 'x');
    // 300 bytes in three-byte letters: a cut at a plain byte count could split a letter, which the
    // UTF-8 check below would catch.
    std::string long_title;
    for (int i = 0; i < 100; ++i)
        long_title += "\xe3\x81\x82"; // a three-byte letter
    // With dots only, artist and title both end up empty, which leaves just the separators and the
    // id. The odd id loses its colon, dots, slashes and space and becomes "impxy".
    std::vector<Case> cases = {
        {"slash and NUL", song("a/b", std::string("t\0u", 3), "dz:1"), "a_b - t_u [dz1].mp3"},
        {"a leading dot", song(".hack", "Sign", "dz:2"), "_hack - Sign [dz2].mp3"},
        {"dots only", song("..", "..", "dz:3"), " -  [dz3].mp3"},
        {"a long title in three-byte letters", song("Artist", long_title, "dz:1234567890"), ""},
        {"a long artist and title", song(kana, kana, "dz:99"), ""},
        {"an id with odd characters", song("A", "B", "imp:../../x y"), "A - B [impxy].mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = download_file_name(c.song, "mp3");
        if (!c.want.empty()) {
            EXPECT_EQ(name, c.want);
        }
        // The limit counts bytes, not letters, and includes the id and the extension.
        EXPECT_LE(name.size(), max_download_name_bytes);
        EXPECT_TRUE(is_valid_utf8(name));
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\0'), std::string::npos);
        EXPECT_NE(name.front(), '.');
        EXPECT_EQ(name.substr(name.size() - 4), ".mp3") << "the extension stays whole";
        // Picks out the long three-byte title: the id and the short artist must survive whole
        // while the title is cut.
        if (c.song.id == "dz:1234567890") {
            EXPECT_NE(name.find("[dz1234567890].mp3"), std::string::npos);
            EXPECT_EQ(name.rfind("Artist - ", 0), 0u) << "the title gives way first";
        }
    }
}

// A temporary name is the song's file name, a dot, the process id, a dash, a number and ".part".
// Missing or non-digit parts, a process id of 0, one too large for pid_t, and a name with nothing
// before the first dot all give no id.
TEST(DownloadParts, TheProcessIdIsReadOnlyFromATemporaryName) {
    struct Case {
        const char* name;
        std::optional<pid_t> pid;
    } cases[] = {
        {"A - B [dz1].m4a.4242-0.part", 4242},
        {"A - B [dz1].m4a.7-15.part", 7},
        {"A - B [dz1].m4a", std::nullopt},
        {"A - B [dz1].m4a.part", std::nullopt},
        {"A - B [dz1].m4a.42.part", std::nullopt},
        {"A - B [dz1].m4a.42-.part", std::nullopt},
        {"A - B [dz1].m4a.-3.part", std::nullopt},
        {"A - B [dz1].m4a.4x-3.part", std::nullopt},
        {"A - B [dz1].m4a.0-3.part", std::nullopt},
        {"A - B [dz1].m4a.99999999999999999-3.part", std::nullopt},
        {".4242-0.part", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(download_part_pid(c.name), c.pid) << c.name;
}

// At start the parts of killed downloads go; parts of this process and of another running instance
// of the program stay, and so does everything that only looks like a part.
TEST(DownloadParts, StalePartsGoAndNothingElse) {
    test::TempDir dir;
    // A process that has ended, another program that runs, and another instance of ours (a fork runs
    // the same program file).
    const pid_t dead = ::fork();
    // _exit skips the exit handlers and buffers inherited from the test program, which would
    // otherwise run a second time in the child.
    if (dead == 0)
        ::_exit(0);
    // The child is reaped right after this, since an ended but unreaped process still holds its id
    // and would look alive.
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    // Its process id is alive but belongs to another program file, so a part with that id is stale
    // too. A check for a living process alone would keep it.
    auto other = spawn_process("/bin/sleep", {"60"}, ChildInput::None);
    ASSERT_TRUE(other) << other.error();
    // Sleeps until the SIGKILL at the end of the test. It runs the same program file as this
    // process, which is what protects its part.
    const pid_t twin = ::fork();
    if (twin == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(twin, 0);

    auto part = [&](pid_t pid) { return "Artist - Song [dz1].m4a." + std::to_string(pid) + "-0.part"; };
    test::write_file(dir / part(dead), "half");
    test::write_file(dir / part(other->pid()), "half");
    test::write_file(dir / part(::getpid()), "running");
    test::write_file(dir / part(twin), "running elsewhere");
    test::write_file(dir / "Artist - Song [dz1].m4a", "whole");
    test::write_file(dir / "notes.part", "mine");
    // The folder and the link carry the dead process's id in a well-formed part name, yet they are
    // not regular files and must stay.
    std::filesystem::create_directories(dir / ("Folder." + std::to_string(dead) + "-1.part"));
    std::filesystem::create_symlink(dir / "Artist - Song [dz1].m4a",
                                    dir / ("Link." + std::to_string(dead) + "-2.part"));

    // Two go: the part of the ended process and the part of the sleep process.
    EXPECT_EQ(remove_stale_download_parts(dir.path()), 2u);
    // A set, because directory entries come in no fixed order.
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{part(::getpid()), part(twin), "Artist - Song [dz1].m4a",
                                           "notes.part", "Folder." + std::to_string(dead) + "-1.part",
                                           "Link." + std::to_string(dead) + "-2.part"}));
    ::kill(twin, SIGKILL);
    ::waitpid(twin, nullptr, 0);

    EXPECT_EQ(remove_stale_download_parts(dir / "missing"), 0u) << "no folder, nothing to do";
}
