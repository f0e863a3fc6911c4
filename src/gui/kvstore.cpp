#include "gui/kvstore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "base/unicode.h"
#include "library/notation.h"

namespace vorna::gui {

namespace {

// A multiply-and-shift hash over 8-byte words, unrelated to SipHash. Only ever compared in memory.
uint64_t word_hash(std::string_view text) {
    constexpr uint64_t k = 0xff51afd7ed558ccdull;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    uint64_t last = 0;
    if (i < text.size())
        std::memcpy(&last, text.data() + i, text.size() - i);
    h = (h ^ last) * k;
    h ^= h >> 32;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 29);
}

// Two independent hashes and the length stand for a text left on disk.
uint64_t text_hash(std::string_view text) {
    return siphash13(text) ^ (word_hash(text) * 0x9E3779B97F4A7C15ull);
}

struct Decoded {
    std::string value;
    size_t start = 0, end = 0; // the encoded value's bytes in the file
};

Result<std::map<std::string, Decoded, std::less<>>> decode_at(std::string_view text) {
    NotationReader r(text);
    std::map<std::string, Decoded, std::less<>> out;
    NotationReader::Seq seq;
    if (r.begin_map()) {
        while (r.map_next(seq)) {
            std::string key;
            Decoded d;
            if (!r.read_text(key) || !r.colon())
                break;
            d.start = r.position();
            if (!r.read_text(d.value))
                break;
            d.end = r.position();
            out[std::move(key)] = std::move(d);
        }
    }
    if (r.ok())
        r.finish();
    if (!r.ok())
        return fail(r.error());
    return out;
}

std::optional<std::string> read_range(const std::filesystem::path& path, uint64_t offset, uint64_t length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes(length, '\0');
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, bytes.data() + got, length - got, off_t(offset + got));
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    if (got != length)
        return std::nullopt;
    return bytes;
}

} // namespace

KvStore::KvStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string KvStore::encode(const std::map<std::string, std::string, std::less<>>& values) {
    NotationWriter w;
    w.ch('{');
    bool first = true;
    for (const auto& [k, v] : values) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        w.text(v);
    }
    w.ch('}');
    return w.out;
}

Result<std::map<std::string, std::string, std::less<>>> KvStore::decode(std::string_view text) {
    auto decoded = decode_at(text);
    if (!decoded)
        return fail(decoded.error());
    std::map<std::string, std::string, std::less<>> out;
    for (auto& [k, d] : *decoded)
        out.emplace(k, std::move(d.value));
    return out;
}

void KvStore::leave_on_disk(Value& v, uint64_t offset, uint64_t length, bool keep) {
    v.size = v.text->size();
    v.hash = text_hash(*v.text);
    v.offset = offset;
    v.length = length;
    v.on_disk = true;
    v.kept = keep;
    if (!keep)
        v.text = std::make_shared<std::string>();
}

std::optional<std::string> KvStore::read_back(const Value& v) const {
    if (!path_)
        return std::nullopt;
    auto encoded = read_range(*path_, v.offset, v.length);
    if (!encoded)
        return std::nullopt;
    NotationReader r(*encoded);
    std::string text;
    // The file is ours, but it can still be changed under us: only the very text that was left counts.
    if (!r.read_text(text) || text.size() != v.size || text_hash(text) != v.hash)
        return std::nullopt;
    return text;
}

Result<void> KvStore::load() {
    std::unique_lock lock(mutex_);
    flushed_.wait(lock, [this] { return !flushing_; });
    values_.clear();
    version_ = written_version_ = 0;
    dirty_ = false;
    unread_ = false;
    if (!path_)
        return {};
    auto read = read_data_file(*path_);
    if (!read) {
        if (read.error().kind == ReadFailure::Kind::Missing)
            return {};
        // Writing now would replace the file with what little this run knows.
        unread_ = true;
        return fail(fmt::format("Couldn't read {}: {}", path_->string(), read_failure_reason(read.error())));
    }
    std::string text = std::move(*read);
    auto decoded = decode_at(text);
    if (!decoded)
        return fail(fmt::format("Couldn't read {}: {}", path_->string(), decoded.error()));
    std::string().swap(text);
    // A large text is kept as read until it is taken, so that its first reader needn't decode the
    // file again.
    for (auto& [k, d] : *decoded) {
        Value& v = values_[k];
        *v.text = std::move(d.value);
        v.stamp = ++next_stamp_;
        if (v.text->size() >= spill_bytes)
            leave_on_disk(v, d.start, d.end - d.start, true);
    }
    return {};
}

std::optional<std::string> KvStore::get(std::string_view key) const {
    std::unique_lock lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    if (!it->second.on_disk || it->second.kept)
        return *it->second.text;
    // A flush moves the text within the file: read where it stands once the flush is done.
    flushed_.wait(lock, [this] { return !flushing_; });
    it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    if (!it->second.on_disk || it->second.kept)
        return *it->second.text;
    return read_back(it->second);
}

std::optional<std::string> KvStore::take(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it != values_.end() && it->second.kept) {
            Value& v = it->second;
            v.kept = false;
            std::shared_ptr<std::string> text = std::exchange(v.text, std::make_shared<std::string>());
            // A flush encoding it still reads it: hand over a copy then.
            if (text.use_count() == 1)
                return std::move(*text);
            return *text;
        }
    }
    return get(key);
}

void KvStore::set_locked(std::string_view key, std::string value, uint64_t hash) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        const Value& old = it->second;
        if (old.on_disk && !old.kept ? old.size == value.size() && old.hash == hash : *old.text == value)
            return;
    }
    Value v;
    *v.text = std::move(value);
    v.hash = hash;
    v.stamp = ++next_stamp_;
    values_.insert_or_assign(std::string(key), std::move(v));
    ++version_;
    dirty_ = true;
}

void KvStore::set(std::string_view key, std::string value) {
    // The hash of a large text is worked out before the lock is taken.
    const uint64_t hash = value.size() >= spill_bytes ? text_hash(value) : 0;
    std::lock_guard lock(mutex_);
    set_locked(key, std::move(value), hash);
}

void KvStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    values_.erase(it);
    ++version_;
    dirty_ = true;
}

size_t KvStore::held_bytes() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [k, v] : values_)
        n += v.text->size();
    return n;
}

Result<void> KvStore::flush() {
    if (!dirty_.load() || !path_)
        return {};
    std::unique_lock lock(mutex_);
    return flush_locked(lock);
}

Result<void> KvStore::set_and_flush(std::string_view key, std::string value) {
    const uint64_t hash = value.size() >= spill_bytes ? text_hash(value) : 0;
    std::unique_lock lock(mutex_);
    set_locked(key, std::move(value), hash);
    if (!dirty_.load() || !path_)
        return {};
    return flush_locked(lock);
}

Result<void> KvStore::flush_locked(std::unique_lock<std::mutex>& lock) {
    if (unread_)
        return fail(fmt::format("{} couldn't be read, so it is not written", path_->string()));
    if (!dirty_.load() || flushing_)
        return {}; // the flush under way looks again once it has written
    flushing_ = true;
    struct Ended {
        KvStore& store;
        std::unique_lock<std::mutex>& lock;
        ~Ended() {
            if (!lock.owns_lock())
                lock.lock(); // left while encoding (out of memory)
            store.flushing_ = false;
            store.flushed_.notify_all();
        }
    } ended{*this, lock};

    while (dirty_.load()) {
        // What this round writes, taken under the lock; the texts are shared, not copied.
        struct Entry {
            std::string key;
            Value value;
            std::string back; // an on-disk text read back
            bool readable = true;
            std::optional<std::pair<size_t, size_t>> landed;
        };
        std::vector<Entry> entries;
        entries.reserve(values_.size());
        for (const auto& [k, v] : values_)
            entries.push_back({k, v, {}, true, std::nullopt});
        const uint64_t version = version_;
        lock.unlock();

        // A text left on disk that no longer reads back as itself (the file was changed under us) is
        // dropped; the App sets the library again at its next save.
        for (Entry& e : entries)
            if (e.value.on_disk && !e.value.kept) {
                auto text = read_back(e.value);
                e.readable = text.has_value();
                if (text)
                    e.back = std::move(*text);
            }
        // The whole text, noting where each large value lands so that it can be left on disk afterwards.
        NotationWriter w;
        w.ch('{');
        bool first = true;
        for (Entry& e : entries) {
            if (!e.readable)
                continue;
            if (!first)
                w.ch(',');
            first = false;
            w.text(e.key);
            w.ch(':');
            const size_t start = w.out.size();
            const bool from_disk = e.value.on_disk && !e.value.kept;
            const std::string& text = from_disk ? e.back : *e.value.text;
            w.text(text);
            // A text with ill-formed UTF-8 reads back changed, so it stays in memory.
            if (text.size() >= spill_bytes && (e.value.on_disk || is_valid_utf8(text))) {
                e.landed = std::pair{start, w.out.size() - start};
                if (!e.value.on_disk && e.value.hash == 0)
                    e.value.hash = text_hash(text);
            }
        }
        w.ch('}');
        std::error_code ec;
        std::filesystem::create_directories(path_->parent_path(), ec);
        auto written = write_file_atomic(*path_, w.out);
        std::string().swap(w.out);
        for (Entry& e : entries)
            std::string().swap(e.back);

        lock.lock();
        if (!written)
            return written; // still dirty: tried again at the next flush
        // Only values unchanged since the snapshot follow the file; a newer one is written next round.
        for (Entry& e : entries) {
            auto it = values_.find(e.key);
            if (it == values_.end() || it->second.stamp != e.value.stamp)
                continue;
            Value& v = it->second;
            if (!e.readable) {
                values_.erase(it);
                continue;
            }
            if (!e.landed)
                continue;
            if (v.on_disk) {
                v.offset = e.landed->first;
                v.length = e.landed->second;
                if (v.kept)
                    v.text = std::make_shared<std::string>();
                v.kept = false;
            } else {
                v.size = v.text->size();
                v.hash = e.value.hash;
                v.offset = e.landed->first;
                v.length = e.landed->second;
                v.on_disk = true;
                v.kept = false;
                v.text = std::make_shared<std::string>();
            }
        }
        written_version_ = version;
        dirty_ = version_ != written_version_;
    }
    return {};
}

} // namespace vorna::gui
