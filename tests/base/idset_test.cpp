// The liked-song id set: a sorted array that must behave as a set.
#include <gtest/gtest.h>

#include "base/boxed.h"
#include "base/idset.h"

namespace vorna {
namespace {

TEST(IdSet, BehavesAsASetWhateverTheOrderOfIds) {
    // The ids arrive unsorted and with one repeat, so the constructor has to sort them and drop
    // duplicates. The order is by characters, not by number: "dz:10" comes before "dz:3" because
    // '1' is less than '3'.
    IdSet ids({"dz:3", "dz:1", "local:ü", "dz:3", "", "dz:10"});
    EXPECT_EQ(ids.size(), 5u) << "repeats count once";
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end()),
              (std::vector<std::string>{"", "dz:1", "dz:10", "dz:3", "local:ü"}));
    for (std::string_view id : {"dz:1", "dz:10", "dz:3", "local:ü", ""})
        EXPECT_TRUE(ids.contains(id)) << id;
    // These are near misses: a prefix of held ids, a longer form of one, and a plain u for ü. A
    // search that trusted its nearest neighbour would accept them.
    for (std::string_view id : {"dz:2", "dz:", "dz:100", "local:u"})
        EXPECT_FALSE(ids.contains(id)) << id;

    EXPECT_TRUE(ids.insert("dz:2"));
    EXPECT_FALSE(ids.insert("dz:2"));
    EXPECT_EQ(ids.erase("dz:1"), 1u);
    EXPECT_EQ(ids.erase("dz:1"), 0u);
    EXPECT_EQ(ids.count("dz:2"), 1u);
    // insert must put a new id in its sorted place and not at the end.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids, IdSet({"local:ü", "dz:3", "dz:2", "dz:10", ""}));
}

TEST(Boxed, CopiesItsValueAndComparesByIt) {
    Boxed<std::string> none, a(std::string("x"));
    EXPECT_FALSE(none);
    Boxed<std::string> b = a;
    EXPECT_TRUE(b == a);
    *b = "y";
    EXPECT_EQ(*a, "x") << "a copy owns its own value";
    EXPECT_FALSE(b == a);
    // Assigning nullopt drops the value, and two empty boxes compare equal.
    b = std::nullopt;
    EXPECT_TRUE(b == none);
    EXPECT_EQ(Boxed<std::string>(std::optional<std::string>("z")).to_optional(), "z");
}

} // namespace
} // namespace vorna
