/*
 * Exercises a byte buffer that is filled with append while readers made by make_stream_reader
 * consume it, partly on other threads. A blocking call is started through std::async and must
 * still be pending after 20 ms; an append, mark_finished or the release of the last reader then
 * lets it return. A read gives the number of bytes copied, and 0 stands for the end, whether the
 * buffer finished or was aborted. The last test builds the same kind of buffer from a mapped file
 * and shortens that file underneath it.
 */
#include "audio/stream_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "support/temp.h"

using namespace vorna;
using namespace std::chrono_literals;

namespace {
std::vector<uint8_t> bytes(size_t n, uint8_t v = 7) {
    return std::vector<uint8_t>(n, v);
}
} // namespace

TEST(StreamBuffer, ReadAtEndWaitsForTheNextAppend) {
    auto buffer = StreamBuffer::make();
    auto b = bytes(10);
    buffer->append(b.data(), b.size());
    auto reader = make_stream_reader(buffer, std::nullopt, true);
    uint8_t out[64];
    EXPECT_EQ(reader->read(out, sizeof out), 10u);
    // The second read runs on its own thread because it blocks once the 10 held bytes are
    // consumed. It writes into out, so out must not be looked at before later.get() has returned.
    auto later = std::async(std::launch::async, [&] { return reader->read(out, sizeof out); });
    EXPECT_EQ(later.wait_for(20ms), std::future_status::timeout);
    // The value 9 differs from the 7 used before, so out[0] shows that the read went on at offset
    // 10 and did not start again.
    auto more = bytes(5, 9);
    buffer->append(more.data(), more.size());
    EXPECT_EQ(later.get(), 5u);
    EXPECT_EQ(out[0], 9);
}

TEST(StreamBuffer, EndAfterFinishedOrAborted) {
    auto finished = StreamBuffer::from_bytes(bytes(3));
    auto reader = make_stream_reader(finished, 3, true);
    uint8_t out[8];
    // There is room for 8 bytes but the finished buffer holds 3, so the first read is short and
    // the next one reports the end without waiting.
    EXPECT_EQ(reader->read(out, 8), 3u);
    EXPECT_EQ(reader->read(out, 8), 0u);

    auto streaming = StreamBuffer::make();
    make_stream_reader(streaming, std::nullopt, true).reset(); // the last reader goes: aborted
    EXPECT_TRUE(streaming->aborted());
    // A reader made after the abort does not bring the buffer back to life. Its read has to return
    // 0, since nothing will ever append here and a waiting read would hang the test.
    auto late = make_stream_reader(streaming, std::nullopt, true);
    EXPECT_EQ(late->read(out, 8), 0u);
}

TEST(StreamBuffer, SeekFromEndWaitsForTheLength) {
    auto buffer = StreamBuffer::make();
    auto reader = make_stream_reader(buffer, std::nullopt, true);
    auto pos = std::async(std::launch::async, [&] { return reader->seek(SeekFrom::End, -10); });
    EXPECT_EQ(pos.wait_for(20ms), std::future_status::timeout);
    // Held bytes alone do not settle a seek from the end, because more could follow. Only
    // mark_finished fixes the length at 100, which gives 100 - 10 = 90.
    auto b = bytes(100);
    buffer->append(b.data(), b.size());
    EXPECT_EQ(pos.wait_for(20ms), std::future_status::timeout);
    buffer->mark_finished();
    EXPECT_EQ(pos.get().value(), 90u);
}

TEST(StreamBuffer, SeekErrorsAndPositions) {
    auto buffer = StreamBuffer::make();
    // With the total announced up front, stream_len and seeks from the end work while only the
    // first 1,000,000 bytes are held.
    buffer->set_total_len(10'000'000);
    auto b = bytes(1'000'000);
    buffer->append(b.data(), b.size());
    auto reader = make_stream_reader(buffer, 10'000'000, true);

    // A refused seek must leave the position where it was, here 0.
    auto before = reader->seek(SeekFrom::Current, -1);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error(), "seek before start");
    EXPECT_EQ(reader->stream_position(), 0u);
    EXPECT_FALSE(reader->seek(SeekFrom::Start, INT64_MIN)); // 2^63 and above as unsigned
    // This is one byte too far: 10,000,000 - 10,000,001 = -1.
    EXPECT_FALSE(reader->seek(SeekFrom::End, -10'000'001));

    ASSERT_TRUE(reader->seek(SeekFrom::Start, 100));
    EXPECT_EQ(reader->stream_len().value(), 10'000'000u);
    EXPECT_EQ(reader->stream_position(), 100u);

    // Seeking past the held 1,000,000 bytes succeeds at once; it is the read at that place which
    // waits for data.
    EXPECT_EQ(reader->seek(SeekFrom::Start, 5'000'000).value(), 5'000'000u);
    uint8_t out[4];
    auto read = std::async(std::launch::async, [&] { return reader->read(out, 4); });
    EXPECT_EQ(read.wait_for(20ms), std::future_status::timeout);
    // Finishing early overrides the announced total: 5,000,000 lies beyond the 1,000,000 bytes
    // held, so the waiting read ends with 0.
    buffer->mark_finished();
    EXPECT_EQ(read.get(), 0u);
}

TEST(StreamBuffer, OnlyTheLastReaderAborts) {
    auto buffer = StreamBuffer::make();
    auto first = make_stream_reader(buffer, std::nullopt, true);
    auto second = make_stream_reader(buffer, std::nullopt, true);
    EXPECT_EQ(buffer->reader_count(), 2u);
    // No byte is ever appended, so within its 10 seconds only an abort can end this wait.
    auto waiter = std::async(std::launch::async, [&] { return buffer->wait_for_bytes(131072, 10s); });
    first.reset();
    EXPECT_FALSE(buffer->aborted());
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    second.reset();
    // The result is true although nothing arrived: it says that the waiting is over, not that
    // 131072 bytes are held.
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(buffer->aborted());
}

// A file mapped instead of copied: all of it held and finished from the start, read as from_bytes reads;
// when the file is cut short under the mapping, what is gone reads as the end instead of a crash.
TEST(StreamBuffer, AMappedFileReadsLikeItsBytesAndSurvivesBeingCutShort) {
    test::TempDir dir;
    // The 196731 bytes are a multiple of neither the 4096-byte page nor the 5000-byte chunk, so
    // the last page and the last chunk are both partly filled.
    std::string text(3 * 65536 + 123, '\0');
    // i * 7 alone repeats every 256 bytes and would make all pages alike. Adding i / 4096 shifts
    // the pattern from page to page, so bytes taken from a wrong page show up.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 7 + i / 4096);
    const auto path = dir / "song.bin";
    test::write_file(path, text);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto mapped = StreamBuffer::map_file(fd, text.size());
    ::close(fd); // the mapping outlives the descriptor
    ASSERT_TRUE(mapped) << mapped.error();
    auto buffer = *mapped;
    EXPECT_TRUE(buffer->finished());
    EXPECT_EQ(buffer->total_len(), text.size());
    EXPECT_EQ(buffer->held(), text.size());
    EXPECT_TRUE(buffer->wait_for_bytes(text.size(), 0ms));

    auto reader = make_stream_reader(buffer, text.size(), true);
    std::string got;
    uint8_t chunk[5000];
    while (size_t n = reader->read(chunk, sizeof chunk))
        got.append(reinterpret_cast<char*>(chunk), n);
    EXPECT_EQ(got, text);
    EXPECT_EQ(reader->read(chunk, sizeof chunk), 0u) << "the end stays the end";
    ASSERT_TRUE(reader->seek(SeekFrom::End, -10));
    ASSERT_EQ(reader->read(chunk, sizeof chunk), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk), 10), text.substr(text.size() - 10));

    // Cut to one page: the pages past it are gone, the first still reads.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    ASSERT_TRUE(reader->seek(SeekFrom::Start, 65536));
    EXPECT_EQ(reader->read(chunk, sizeof chunk), 0u);
    EXPECT_EQ(reader->stream_position(), 65536u);
    // Offset 0 lies within the 4096 bytes that are left and the seek there succeeds, yet the read
    // still gives 0.
    ASSERT_TRUE(reader->seek(SeekFrom::Start, 0));
    EXPECT_EQ(reader->read(chunk, 100), 0u) << "once cut short, the stream has ended";

    // An empty file maps to an empty, finished buffer.
    const auto empty = dir / "empty.bin";
    test::write_file(empty, "");
    fd = ::open(empty.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // mmap refuses a length of 0, so this result cannot come from a plain mapping of the file.
    auto none = StreamBuffer::map_file(fd, 0);
    ::close(fd);
    ASSERT_TRUE(none);
    EXPECT_EQ((*none)->total_len(), 0u);
    EXPECT_TRUE((*none)->finished());
}
