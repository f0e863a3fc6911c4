/*
 * Computes SipHash-1-3 over bytes that may arrive in pieces: write completes the partial word kept
 * in tail_, mixes whole eight-byte words into the state, and keeps the rest for the next call. How
 * the input is split does not change the result. finish works on copies, so writing may go on
 * after it.
 */
#include "base/hash.h"

namespace vorna {
namespace {

inline uint64_t rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

inline void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

inline uint64_t load_le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

void SipHasher13::write(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    length_ += n;
    // Bytes topping up a partial word first, then whole words, then the new partial word.
    while (n > 0 && ntail_ != 0) {
        tail_ |= static_cast<uint64_t>(*p++) << (8 * ntail_);
        --n;
        if (++ntail_ == 8) {
            v3_ ^= tail_;
            round(v0_, v1_, v2_, v3_);
            v0_ ^= tail_;
            tail_ = 0;
            ntail_ = 0;
        }
    }
    // Here either n is 0 or no partial word is pending: after 3 bytes, a write of 10 spends 5 on
    // the tail and leaves 5.
    uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    for (; n >= 8; p += 8, n -= 8) {
        const uint64_t m = load_le64(p);
        v3 ^= m;
        round(v0, v1, v2, v3);
        v0 ^= m;
    }
    v0_ = v0, v1_ = v1, v2_ = v2, v3_ = v3;
    for (; n > 0; --n)
        tail_ |= static_cast<uint64_t>(*p++) << (8 * ntail_++);
}

void SipHasher13::write_u64(uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
    write(std::span(b, 8));
}

uint64_t SipHasher13::finish() const {
    uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // ntail_ is below 8 between calls, so the tail fills at most the low seven bytes and the
    // length modulo 256 has the top byte to itself.
    uint64_t last = tail_ | (static_cast<uint64_t>(length_ & 0xff) << 56);
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(std::span<const uint8_t> bytes) {
    SipHasher13 h;
    h.write(bytes);
    return h.finish();
}

} // namespace vorna
