// The shared, unchanging text: copies share one node, threads copy and drop it at once, it compares
// and hashes as its characters do, and a pool gives equal texts one node.
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "base/shared_str.h"

namespace vorna {
namespace {

TEST(SharedStr, CopiesShareOneNodeAndTheEmptyTextHoldsNone) {
    SharedStr none, empty(""), a("Song");
    EXPECT_EQ(none.node(), nullptr);
    EXPECT_EQ(empty.node(), nullptr) << "an empty text is the null one";
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.str(), "");
    EXPECT_STREQ(none.c_str(), "");

    SharedStr b = a;
    EXPECT_TRUE(b.same_node(a));
    EXPECT_EQ(a.use_count(), 2u);
    {
        SharedStr c = b;
        EXPECT_EQ(a.use_count(), 3u);
    }
    EXPECT_EQ(a.use_count(), 2u);
    SharedStr moved = std::move(b);
    EXPECT_EQ(a.use_count(), 2u) << "a move takes the count over";
    EXPECT_TRUE(b.empty());

    moved = std::string("Other");
    EXPECT_EQ(a.use_count(), 1u) << "assigning drops the old node";
    EXPECT_EQ(a, "Song");
    EXPECT_EQ(moved, "Other");
    EXPECT_FALSE(moved.same_node(SharedStr("Other"))) << "texts made apart are apart";
    const std::string& ref = a;
    EXPECT_EQ(ref, "Song");
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(fmt::format("[{:>6}]", a), "[  Song]");
}

TEST(SharedStr, ComparesAsItsCharacters) {
    struct Case {
        const char* a;
        const char* b;
        int order; // -1, 0, 1
    };
    const Case cases[] = {
        {"", "", 0},        {"", "a", -1},     {"a", "", 1},    {"abc", "abc", 0},
        {"abc", "abd", -1}, {"ab", "abc", -1}, {"b", "abc", 1}, {"Ä", "Z", 1}, // bytes, not letters
    };
    auto sign = [](std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; };
    for (const auto& c : cases) {
        const SharedStr a(c.a), b(c.b);
        const std::string bs(c.b);
        const std::string_view bv(c.b);
        SCOPED_TRACE(fmt::format("'{}' against '{}'", c.a, c.b));
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a == bs, c.order == 0);
        EXPECT_EQ(bs == a, c.order == 0);
        EXPECT_EQ(a == bv, c.order == 0);
        EXPECT_EQ(a == c.b, c.order == 0);
        EXPECT_EQ(a != c.b, c.order != 0);
        EXPECT_EQ(sign(a <=> b), c.order);
        EXPECT_EQ(sign(a <=> bs), c.order);
        EXPECT_EQ(sign(a <=> bv), c.order);
        EXPECT_EQ(sign(a <=> c.b), c.order);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(bs<a, c.order> 0);
        EXPECT_EQ(std::hash<SharedStr>{}(a) == std::hash<SharedStr>{}(b), c.order == 0);
        EXPECT_EQ(std::hash<SharedStr>{}(a), std::hash<std::string_view>{}(c.a));
    }
    std::unordered_set<SharedStr> set{SharedStr("x"), SharedStr("x"), SharedStr("y")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(SharedStr("a") + "b" + SharedStr("c"), "abc");
}

TEST(SharedStr, ThreadsCopyAndDropOneNodeAtOnce) {
    // Under the sanitizers a count that is not atomic, or a node freed while held, shows here.
    const SharedStr text(std::string(100, 'x'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&text] {
            std::vector<SharedStr> copies;
            for (int i = 0; i < 2000; ++i) {
                copies.push_back(text);
                if (i % 3 == 0)
                    copies.erase(copies.begin());
            }
            for (const auto& c : copies)
                ASSERT_EQ(c.size(), 100u);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(text.use_count(), 1u);
}

TEST(TextPool, GivesEqualTextsOneNodeThatOutlivesThePool) {
    SharedStr a, b, c, empty;
    {
        TextPool pool;
        pool.reserve(2);
        a = pool.intern("album");
        b = pool.intern(std::string("alb") + "um");
        c = pool.intern("artist");
        empty = pool.intern("");
        for (int i = 0; i < 1000; ++i) // grows past what was reserved
            pool.intern(fmt::format("text {}", i));
        EXPECT_EQ(pool.intern("album").node(), a.node()) << "still found after growing";
        EXPECT_EQ(pool.size(), 1002u);
        EXPECT_EQ(a.use_count(), 3u) << "two copies and the pool's";
    }
    EXPECT_TRUE(a.same_node(b));
    EXPECT_FALSE(a.same_node(c));
    EXPECT_EQ(a.use_count(), 2u) << "the pool's count went with it";
    EXPECT_EQ(a, "album");
    EXPECT_EQ(c, "artist");
    EXPECT_EQ(empty.node(), nullptr);
}

} // namespace
} // namespace vorna
