#pragma once
// Exact hashes that stored files depend on: changing either changes file names and save checks.
#include <cstdint>
#include <span>
#include <string_view>

namespace vorna {

// SipHash-1-3 with a zero key (the same function as CPython's bytes hash with PYTHONHASHSEED=0).
uint64_t siphash13(std::span<const uint8_t> bytes);
inline uint64_t siphash13(std::string_view text) {
    return siphash13(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Incremental SipHash-1-3 with a zero key, for hashing a record field by field.
class SipHasher13 {
public:
    void write(std::span<const uint8_t> bytes);
    void write(std::string_view text) {
        write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    void write_u8(uint8_t v) { write(std::span(&v, 1)); }
    void write_u64(uint64_t v); // little-endian bytes
    uint64_t finish() const;

private:
    uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL;
    uint64_t v2_ = 0x6c7967656e657261ULL, v3_ = 0x7465646279746573ULL;
    uint64_t tail_ = 0;
    unsigned ntail_ = 0;
    uint64_t length_ = 0;
};

// FNV-1a, 64-bit.
constexpr uint64_t fnv1a64(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace vorna
