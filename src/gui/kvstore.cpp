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
    v.size = v.text.size();
    v.hash = text_hash(v.text);
    v.offset = offset;
    v.length = length;
    v.on_disk = true;
    v.kept = keep;
    if (!keep)
        std::string().swap(v.text);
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
    values_.clear();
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
        v.text = std::move(d.value);
        if (v.text.size() >= spill_bytes)
            leave_on_disk(v, d.start, d.end - d.start, true);
    }
    return {};
}

std::optional<std::string> KvStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    if (it->second.on_disk && !it->second.kept)
        return read_back(it->second);
    return it->second.text;
}

std::optional<std::string> KvStore::take(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end() || !it->second.kept)
        return get(key);
    Value& v = it->second;
    v.kept = false;
    return std::exchange(v.text, std::string());
}

void KvStore::set(std::string_view key, std::string value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        const Value& old = it->second;
        if (old.on_disk && !old.kept ? old.size == value.size() && old.hash == text_hash(value)
                                     : old.text == value)
            return;
    }
    Value v;
    v.text = std::move(value);
    values_.insert_or_assign(std::string(key), std::move(v));
    dirty_ = true;
}

void KvStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    values_.erase(it);
    dirty_ = true;
}

size_t KvStore::held_bytes() const {
    size_t n = 0;
    for (const auto& [k, v] : values_)
        n += v.text.size();
    return n;
}

Result<void> KvStore::flush() {
    if (!dirty_ || !path_)
        return {};
    if (unread_)
        return fail(fmt::format("{} couldn't be read, so it is not written", path_->string()));
    // A text left on disk that no longer reads back as itself (the file was changed under us) is
    // dropped; the App sets the library again at its next save.
    std::map<std::string_view, std::string> back;
    for (auto it = values_.begin(); it != values_.end();) {
        if (it->second.on_disk && !it->second.kept) {
            auto text = read_back(it->second);
            if (!text) {
                it = values_.erase(it);
                continue;
            }
            back.emplace(it->first, std::move(*text));
        }
        ++it;
    }
    // The whole text, noting where each large value lands so that it can be left on disk afterwards.
    NotationWriter w;
    std::map<std::string_view, std::pair<size_t, size_t>> landed;
    w.ch('{');
    bool first = true;
    for (const auto& [k, v] : values_) {
        if (!first)
            w.ch(',');
        first = false;
        w.text(k);
        w.ch(':');
        const size_t start = w.out.size();
        const std::string& text = v.on_disk && !v.kept ? back.at(k) : v.text;
        w.text(text);
        // A text with ill-formed UTF-8 reads back changed, so it stays in memory.
        if (text.size() >= spill_bytes && (v.on_disk || is_valid_utf8(text)))
            landed.emplace(k, std::pair{start, w.out.size() - start});
    }
    w.ch('}');
    std::error_code ec;
    std::filesystem::create_directories(path_->parent_path(), ec);
    auto written = write_file_atomic(*path_, w.out);
    if (!written)
        return written;
    std::string().swap(w.out);
    for (auto& [k, v] : values_)
        if (auto at = landed.find(k); at != landed.end()) {
            if (v.on_disk) {
                v.offset = at->second.first;
                v.length = at->second.second;
                if (v.kept)
                    std::string().swap(v.text);
                v.kept = false;
            } else {
                leave_on_disk(v, at->second.first, at->second.second);
            }
        }
    dirty_ = false;
    return {};
}

} // namespace vorna::gui
