/*
 * Compares siphash13 and fnv1a64 with fixed results, and checks that SipHasher13 fed in pieces
 * gives the same value as the one-shot call.
 */
#include "base/hash.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorna;

// Reference values from CPython's bytes hash with PYTHONHASHSEED=0, which is SipHash-1-3 with a zero
// key (CPython maps the empty input to 0 itself, so it is left out).
TEST(SipHash13, MatchesReferenceValues) {
    std::string every_byte_four_times, fifty_foxes;
    for (int i = 0; i < 1024; ++i)
        every_byte_four_times += static_cast<char>(i % 256);
    for (int i = 0; i < 50; ++i)
        fifty_foxes += "The quick brown fox ";
    // SipHash works on blocks of 8 bytes, and the lengths cover both kinds of ending: 1024 + 3 =
    // 1027 bytes leave 3 over, while 50 * 20 = 1000 fill 125 blocks exactly. The 0xff bytes would
    // expose a char that is sign-extended when it is packed into a word.
    struct Case {
        std::string input;
        uint64_t expected;
    } cases[] = {
        {"a", 0x407448d2b89b1813ULL},
        {"abc", 0xc03bc3a0042630f2ULL},
        {"hello world", 0xb1b1f2e707e4ac8aULL},
        {"0123456789abcdef", 0x1d42b30f7e060c24ULL},
        {std::string(20, '\xff'), 0xa5e5f4ef8d505a1fULL},
        {every_byte_four_times + "abc", 0x95475f39af211f3aULL},
        {fifty_foxes, 0x379a40e5d4a79161ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(siphash13(c.input), c.expected) << c.input;
}

TEST(SipHash13, IncrementalEqualsOneShotAcrossBlockBoundaries) {
    std::string text = "The quick brown fox jumps over the lazy dog, twice over.";
    // Both ends are included, so each part is empty once. Splits inside a block make the hasher
    // carry the leftover bytes from one write to the next.
    for (size_t split = 0; split <= text.size(); ++split) {
        SipHasher13 h;
        h.write(std::string_view(text).substr(0, split));
        h.write(std::string_view(text).substr(split));
        EXPECT_EQ(h.finish(), siphash13(text)) << split;
    }
}

TEST(Fnv1a64, KnownValues) {
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}
