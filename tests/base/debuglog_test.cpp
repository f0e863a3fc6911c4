/*
 * Tests a line logger with two ways in: debug_log_sender leaves the writing to another thread,
 * while debug_log_write has its line in the file when it returns. Tests of the first therefore
 * poll the file through wait_for_lines, and tests of the second read it directly. They cover the
 * creation of folders, the size limit, a path that cannot be opened and many threads at once.
 */
#include "base/debuglog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "support/temp.h"

using namespace vorna;
using vorna::test::read_file;
using vorna::test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// The writer runs on its own thread: wait until the file holds the expected number of lines.
std::string wait_for_lines(const fs::path& p, size_t lines) {
    // This gives up after 500 rounds of 5 ms, about 2.5 seconds of sleeping. The caller then
    // compares whatever the file holds, so a lost line fails the test instead of hanging it.
    for (int i = 0; i < 500; ++i) {
        std::string text = read_file(p);
        if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
            return text;
        std::this_thread::sleep_for(5ms);
    }
    return read_file(p);
}
} // namespace

TEST(DebugLog, FirstLineCreatesTheFolderAndFile) {
    TempDir dir;
    fs::path log = dir / "logs" / "playback-debug.log";
    debug_log_sender(log, "hello");
    EXPECT_EQ(wait_for_lines(log, 1), "hello\n");
}

TEST(DebugLog, OversizedFileStartsAfreshWithoutTouchingTheOther) {
    TempDir dir;
    fs::path playback = dir / "logs" / "playback-debug.log";
    fs::path lyrics = dir / "logs" / "lyrics-debug.log";
    vorna::test::write_file(playback, std::string(600000, 'x'));
    vorna::test::write_file(lyrics, std::string(600000, 'y'));
    // Only the file being written is measured: playback shrinks to this one line, while lyrics
    // keeps its 600000 bytes although it is just as large.
    debug_log_write({playback, "fresh"});
    EXPECT_EQ(read_file(playback), "fresh\n");
    EXPECT_EQ(fs::file_size(lyrics), 600000u);
}

TEST(DebugLog, FileAtExactlyTheLimitIsKept) {
    TempDir dir;
    fs::path log = dir / "a.log";
    vorna::test::write_file(log, std::string(debug_log_limit, 'x'));
    debug_log_write({log, "more"});
    // The limit itself is still allowed, so the line is appended: 4 characters and a newline make
    // the 5 extra bytes.
    EXPECT_EQ(fs::file_size(log), debug_log_limit + 5);
}

TEST(DebugLog, UnopenableFileLosesOnlyThatLine) {
    TempDir dir;
    fs::path log = dir / "logs" / "x.log";
    fs::create_directories(log); // a folder where the file should be: it cannot be opened
    debug_log_write({log, "lost"});
    // fs::remove deletes a directory only when it is empty, so it throws if the failed write left
    // anything inside.
    fs::remove(log);
    debug_log_write({log, "kept"});
    EXPECT_EQ(read_file(log), "kept\n");
}

TEST(DebugLog, LinesFromManyThreadsStayWhole) {
    TempDir dir;
    fs::path log = dir / "logs" / "many.log";
    constexpr int threads = 8, each = 50;
    {
        std::vector<std::jthread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int i = 0; i < each; ++i)
                    debug_log_sender(log, "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                              std::string(200, 'z'));
            });
    }
    std::istringstream in(wait_for_lines(log, threads * each));
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        // A torn line would not end in its 200 z characters. If it were shorter than 200, the
        // subtraction would wrap round and substr would throw, which fails the test as well.
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, 'z'));
        seen.insert(line);
    }
    // Every line carries its own pair of thread and number, so 8 * 50 = 400 different lines mean
    // that none was lost.
    EXPECT_EQ(seen.size(), static_cast<size_t>(threads * each));
}
