/*
 * Checks the two limits put on texts and links that come from outside. cut_outside_text runs over
 * a table of inputs and must shorten without splitting a UTF-8 sequence or a visible cluster,
 * while web_link_only must give no value for a link past outside_link_limit.
 */
#include "online/imports/import.h"

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"

using namespace vorna;

TEST(CutOutsideText, CutsOnlyLongTextsAndNeverInsideACharacterOrCluster) {
    const std::string flag = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"; // two regional indicators, one cluster
    const std::string e_acute = "e\xcc\x81";                     // e + combining acute
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"short", "Road trip", "Road trip"},
        {"exactly at the limit", std::string(200, 'a'), std::string(200, 'a')},
        {"one over", std::string(201, 'a'), std::string(200, 'a')},
        {"multi-byte characters count once",
         std::string(150, 'a') +
             [] {
                 // 150 letters and 100 two-byte characters make 350 bytes but 250 characters; 50
                 // of the accented ones stay, so that 200 characters are kept.
                 std::string s;
                 for (int i = 0; i < 100; ++i)
                     s += "\xc3\xa9";
                 return s;
             }(),
         std::string(150, 'a') +
             [] {
                 std::string s;
                 for (int i = 0; i < 50; ++i)
                     s += "\xc3\xa9";
                 return s;
             }()},
        {"a flag across the limit goes whole", std::string(199, 'a') + flag + "zz", std::string(199, 'a')},
        {"an accent across the limit stays with its letter", std::string(199, 'a') + e_acute + "zz",
         std::string(199, 'a')},
        {"a cluster within the limit is kept", std::string(197, 'a') + e_acute + "zzz",
         std::string(197, 'a') + e_acute + "z"},
        {"one cluster longer than the limit is cut between characters",
         "e" +
             [] {
                 std::string s;
                 for (int i = 0; i < 300; ++i)
                     s += "\xcc\x81";
                 return s;
             }(),
         "e" +
             [] {
                 // The whole input is one cluster of 301 characters with no earlier boundary to
                 // fall back to, so the cut lands after the letter and 199 marks.
                 std::string s;
                 for (int i = 0; i < 199; ++i)
                     s += "\xcc\x81";
                 return s;
             }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = cut_outside_text(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_TRUE(is_valid_utf8(got));
    }
}

TEST(WebLinkOnly, OverlongLinksAreDropped) {
    const std::string base = "https://e.test/";
    // The base is padded to exactly the limit here and to one byte more in the next check, so the
    // limit itself is still allowed.
    EXPECT_EQ(web_link_only(base + std::string(outside_link_limit - base.size(), 'a')).has_value(), true);
    EXPECT_EQ(web_link_only(base + std::string(outside_link_limit - base.size() + 1, 'a')), std::nullopt);
}
