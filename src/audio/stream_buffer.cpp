/*
 * Holds a song's bytes either in memory, growing while readers wait on a condition variable, or as
 * a read-only file mapping. An in-memory read blocks until a byte arrives at its position, the
 * data is finished or the buffer is aborted, which happens when the last reader goes. State
 * changes are made under the mutex and announced after its release. Mapped reads skip the mutex
 * and rely on a SIGBUS handler with per-thread jump state, so a file that shrinks reads as ended.
 */
#include "audio/stream_buffer.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <limits>
#include <mutex>

#include <sys/mman.h>

namespace vorna {

namespace {

// A read from a mapped file whose file was cut short faults (SIGBUS) on the pages past the new end.
// Such a fault inside a copy from a mapping jumps back to that copy, which then reports the end;
// any other goes to the handler that was there before.
thread_local sigjmp_buf copy_jump;
// The source range of the copy running on this thread, end exclusive; null outside a copy, so
// unrelated faults are passed on.
thread_local const uint8_t* copy_begin = nullptr;
thread_local const uint8_t* copy_end = nullptr;
struct sigaction previous_bus_action;

// The fault arrives on the thread that made the access, so the thread-local range and jump target
// are those of its own copy. The range is cleared here because the jump skips the clearing after
// memcpy.
void on_bus_error(int sig, siginfo_t* info, void* context) {
    const auto* at = static_cast<const uint8_t*>(info->si_addr);
    if (copy_begin && at >= copy_begin && at < copy_end) {
        copy_begin = copy_end = nullptr;
        siglongjmp(copy_jump, 1);
    }
    // The flag tells which of the two handler forms was stored, and so which one may be called.
    if (previous_bus_action.sa_flags & SA_SIGINFO) {
        previous_bus_action.sa_sigaction(sig, info, context);
        return;
    }
    if (previous_bus_action.sa_handler != SIG_IGN && previous_bus_action.sa_handler != SIG_DFL) {
        previous_bus_action.sa_handler(sig);
        return;
    }
    // The default action: returning retries the access, which now ends the program as it would have.
    ::signal(SIGBUS, SIG_DFL);
}

// Installing twice would save on_bus_error as its own predecessor, and a foreign fault would then
// call it without end.
void install_bus_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        // SA_NODEFER keeps SIGBUS unblocked while the handler runs, since a jump out of it never
        // returns normally.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous_bus_action);
    });
}

// Copies n bytes out of a mapping; false when the pages are gone (the file shrank).
bool copy_from_mapping(uint8_t* out, const uint8_t* from, size_t n) {
    // Returns 0 when called directly and 1 when the handler jumps back. The range is set only
    // afterwards, so the handler can't jump to a target not yet stored. After a failure, out may
    // be partly written.
    if (sigsetjmp(copy_jump, 1) != 0)
        return false;
    copy_begin = from;
    copy_end = from + n;
    std::memcpy(out, from, n);
    copy_begin = copy_end = nullptr;
    return true;
}

} // namespace

StreamBuffer::~StreamBuffer() {
    if (mapped_)
        ::munmap(const_cast<uint8_t*>(mapped_), static_cast<size_t>(mapped_len_));
}

// The mapping outlives the descriptor, which stays the caller's to close. The handler is in place
// before the buffer can be read.
Result<std::shared_ptr<StreamBuffer>> StreamBuffer::map_file(int fd, uint64_t size) {
    if (size == 0)
        return from_bytes({}); // nothing to map; the decoder reports the empty file
    if (size > std::numeric_limits<size_t>::max())
        return fail(std::strerror(EFBIG));
    void* at = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED)
        return fail(std::strerror(errno));
    install_bus_handler();
    auto buffer = make();
    buffer->mapped_ = static_cast<const uint8_t*>(at);
    buffer->mapped_len_ = size;
    buffer->total_len_ = size;
    buffer->finished_ = true;
    return buffer;
}

std::shared_ptr<StreamBuffer> StreamBuffer::from_bytes(std::vector<uint8_t> bytes) {
    auto buffer = make();
    buffer->total_len_ = bytes.size();
    buffer->data_ = std::move(bytes);
    buffer->finished_ = true;
    return buffer;
}

// Growing may move the storage, which is why readers copy out under the same mutex and keep no
// pointers into it.
void StreamBuffer::append(const uint8_t* bytes, size_t count) {
    {
        std::lock_guard lock(mutex_);
        data_.insert(data_.end(), bytes, bytes + count);
    }
    changed_.notify_all();
}

// Without a total, one set earlier is kept.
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
    if (mapped_)
        return mapped_len_;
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

// False means only that the limit passed. True doesn't promise count bytes: with 1000 held and
// 4096 wanted, a finished buffer returns true.
bool StreamBuffer::wait_for_bytes(uint64_t count, std::chrono::milliseconds limit) const {
    if (mapped_)
        return true;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return data_.size() >= count || finished_ || aborted_; });
}

StreamReader::StreamReader(std::shared_ptr<StreamBuffer> buffer, std::optional<uint64_t> byte_len,
                           bool seekable)
    : byte_len_(byte_len), buffer_(std::move(buffer)), seekable_(seekable) {}

StreamReader::~StreamReader() {
    // fetch_sub gives the count before the subtraction, so 1 marks the last reader. Setting the
    // flag under the mutex keeps a waiter from missing it between its check and its sleep.
    if (buffer_->reader_count_.fetch_sub(1) == 1) {
        {
            std::lock_guard lock(buffer_->mutex_);
            buffer_->aborted_ = true;
        }
        buffer_->changed_.notify_all();
    }
}

// Gives what is there rather than waiting for all n: at position 1000 with 1500 bytes held, asking
// for 4096 returns 500. Zero means the end, an abort, a lost mapping or n = 0.
size_t StreamBuffer::read(uint64_t& pos, uint8_t* out, size_t n) {
    if (mapped_) {
        if (pos >= mapped_len_ || mapped_lost_.load())
            return 0;
        size_t count = static_cast<size_t>(std::min<uint64_t>(n, mapped_len_ - pos));
        if (!copy_from_mapping(out, mapped_ + pos, count)) {
            // The loss is permanent: from here on each read reports the end, even at offsets the
            // file still has.
            mapped_lost_.store(true);
            return 0;
        }
        pos += count;
        return count;
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        // Checked before the flags, so bytes already held are still delivered after a finish or an
        // abort.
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

// A failed seek leaves pos unchanged. Positions past the end are accepted; a read there waits or
// reports the end.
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
        // The end may be unknown while data is arriving, so this can block. A known total wins
        // over the bytes held, so the result can lie ahead of what has arrived.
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

// Finds the length by seeking to the end and then restores the position, so it can block just as
// that seek does.
Result<uint64_t> StreamReader::stream_len() {
    uint64_t keep = pos_;
    auto end = seek(SeekFrom::End, 0);
    pos_ = keep;
    return end;
}

std::unique_ptr<StreamReader> make_stream_reader(const std::shared_ptr<StreamBuffer>& buffer,
                                                 std::optional<uint64_t> byte_len, bool seekable) {
    // The destructor subtracts one, so each reader must be counted before it exists; otherwise the
    // buffer could be aborted while another reader still uses it.
    buffer->count_reader();
    return std::make_unique<StreamReader>(buffer, byte_len, seekable);
}

} // namespace vorna
