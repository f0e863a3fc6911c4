#pragma once
// One song's encoded bytes in memory. The streaming side appends; decoders read through a
// StreamReader, which waits for bytes that have not arrived yet.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/result.h"

namespace vorna {

enum class SeekFrom { Start, Current, End };

class StreamBuffer {
public:
    static std::shared_ptr<StreamBuffer> make() { return std::make_shared<StreamBuffer>(); }
    // A buffer already holding a whole file: total length set and finished.
    static std::shared_ptr<StreamBuffer> from_bytes(std::vector<uint8_t> bytes);
    // The same over a regular file mapped read-only: the whole file is held, but only the pages
    // read come into memory. Should the file shrink meanwhile, the bytes past its new end read as
    // the end of the stream rather than bringing the program down.
    static Result<std::shared_ptr<StreamBuffer>> map_file(int fd, uint64_t size);
    ~StreamBuffer();

    void append(const uint8_t* bytes, size_t count);
    // No more bytes will come; total_len becomes the given length when there is one.
    void mark_finished(std::optional<uint64_t> total_len = std::nullopt);
    void set_total_len(uint64_t total);

    std::optional<uint64_t> total_len() const;
    uint64_t held() const;
    bool finished() const;
    bool aborted() const;
    uint64_t reader_count() const { return reader_count_.load(); }
    // Waits (up to the limit) until at least `count` bytes are held or no more can come.
    bool wait_for_bytes(uint64_t count, std::chrono::milliseconds limit) const;

    // The first step of making a reader; the StreamReader constructor takes the count over.
    void count_reader() { reader_count_.fetch_add(1); }

    // A reader's read and seek, on the reader's own position. A read copies up to n bytes from
    // pos and advances it (0 means the end), waiting while the bytes have not arrived. A seek
    // sets pos, or fails with "seek before start" and leaves it; from the end it waits for the
    // length.
    size_t read(uint64_t& pos, uint8_t* out, size_t n);
    Result<uint64_t> seek(uint64_t& pos, SeekFrom from, int64_t offset);

private:
    friend class StreamReader;
    mutable std::mutex mutex_; // guards data_, total_len_, finished_, aborted_
    mutable std::condition_variable changed_;
    std::vector<uint8_t> data_;
    // A mapped file instead of data_: fixed from the start, so read without the mutex.
    const uint8_t* mapped_ = nullptr;
    uint64_t mapped_len_ = 0;
    std::atomic<bool> mapped_lost_{false}; // the file shrank under the mapping
    std::optional<uint64_t> total_len_;
    bool finished_ = false;
    bool aborted_ = false;
    std::atomic<uint64_t> reader_count_{0};
};

inline constexpr const char* seek_before_start = "seek before start";

// The decoder's handle on a buffer. The buffer must already have counted this reader.
class StreamReader {
public:
    StreamReader(std::shared_ptr<StreamBuffer> buffer, std::optional<uint64_t> byte_len, bool seekable);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Copies up to n bytes; 0 means the end. Waits while the bytes have not arrived.
    size_t read(uint8_t* out, size_t n);
    // New position, or "seek before start". Seeking from the end waits for the length.
    Result<uint64_t> seek(SeekFrom from, int64_t offset);
    void rewind() { pos_ = 0; }
    Result<uint64_t> stream_len();
    uint64_t stream_position() const { return pos_; }
    bool is_seekable() const { return seekable_; }
    std::optional<uint64_t> byte_len() const { return byte_len_; }
    const std::shared_ptr<StreamBuffer>& buffer() const { return buffer_; }

private:
    std::optional<uint64_t> byte_len_;
    std::shared_ptr<StreamBuffer> buffer_;
    uint64_t pos_ = 0;
    bool seekable_;
};

// The share 0..1 of a song held in its buffer; written by streaming, read by seeking. Its mutex is
// taken after a buffer's, never before.
class DownloadFraction {
public:
    explicit DownloadFraction(float value = 0.0f) : value_(value) {}
    float get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(float value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

private:
    mutable std::mutex mutex_; // guards value_
    float value_;
};

// Counts a reader and makes it in one step.
std::unique_ptr<StreamReader> make_stream_reader(const std::shared_ptr<StreamBuffer>& buffer,
                                                 std::optional<uint64_t> byte_len, bool seekable);

} // namespace vorna
