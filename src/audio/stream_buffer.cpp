#include "audio/stream_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorna {

std::shared_ptr<StreamBuffer> StreamBuffer::from_bytes(std::vector<uint8_t> bytes) {
    auto buffer = make();
    buffer->total_len_ = bytes.size();
    buffer->data_ = std::move(bytes);
    buffer->finished_ = true;
    return buffer;
}

void StreamBuffer::append(const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        data_.insert(data_.end(), bytes, bytes + count);
    }
    changed_.notify_all();
}

void StreamBuffer::mark_finished(std::optional<uint64_t> total_len) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        if (total_len)
            total_len_ = total_len;
    }
    changed_.notify_all();
}

void StreamBuffer::set_total_len(uint64_t total) {
    {
        std::lock_guard lock(mutex_);
        total_len_ = total;
    }
    changed_.notify_all();
}

std::optional<uint64_t> StreamBuffer::total_len() const {
    std::lock_guard lock(mutex_);
    return total_len_;
}

uint64_t StreamBuffer::held() const {
    std::lock_guard lock(mutex_);
    return data_.size();
}

bool StreamBuffer::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool StreamBuffer::aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
}

bool StreamBuffer::wait_for_bytes(uint64_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return data_.size() >= count || finished_ || aborted_; });
}

StreamReader::StreamReader(std::shared_ptr<StreamBuffer> buffer, std::optional<uint64_t> byte_len,
                           bool seekable)
    : byte_len_(byte_len), buffer_(std::move(buffer)), seekable_(seekable) {}

StreamReader::~StreamReader() {
    if (buffer_->reader_count_.fetch_sub(1) == 1) {
        {
            std::lock_guard lock(buffer_->mutex_);
            buffer_->aborted_ = true;
        }
        buffer_->changed_.notify_all();
    }
}

size_t StreamBuffer::read(uint64_t& pos, uint8_t* out, size_t n) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pos < data_.size()) {
            size_t count = static_cast<size_t>(std::min<uint64_t>(n, data_.size() - pos));
            std::memcpy(out, data_.data() + pos, count);
            pos += count;
            return count;
        }
        if (finished_ || aborted_ || n == 0)
            return 0;
        changed_.wait(lock);
    }
}

Result<uint64_t> StreamBuffer::seek(uint64_t& pos, SeekFrom from, int64_t offset) {
    int64_t base = 0;
    switch (from) {
    case SeekFrom::Start:
        if (offset < 0)
            return fail(seek_before_start);
        pos = static_cast<uint64_t>(offset);
        return pos;
    case SeekFrom::Current:
        base = static_cast<int64_t>(pos);
        break;
    case SeekFrom::End: {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return total_len_ || finished_ || aborted_; });
        uint64_t end = total_len_ ? *total_len_ : data_.size();
        base = static_cast<int64_t>(std::min<uint64_t>(end, std::numeric_limits<int64_t>::max()));
        break;
    }
    }
    // Overflow would wrap to a huge position; treat it like a negative one.
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return fail(seek_before_start);
    pos = static_cast<uint64_t>(target);
    return pos;
}

size_t StreamReader::read(uint8_t* out, size_t n) {
    return buffer_->read(pos_, out, n);
}

Result<uint64_t> StreamReader::seek(SeekFrom from, int64_t offset) {
    return buffer_->seek(pos_, from, offset);
}

Result<uint64_t> StreamReader::stream_len() {
    uint64_t keep = pos_;
    auto end = seek(SeekFrom::End, 0);
    pos_ = keep;
    return end;
}

std::unique_ptr<StreamReader> make_stream_reader(const std::shared_ptr<StreamBuffer>& buffer,
                                                 std::optional<uint64_t> byte_len, bool seekable) {
    buffer->count_reader();
    return std::make_unique<StreamReader>(buffer, byte_len, seekable);
}

} // namespace vorna
