// The shared import records: link kinds, the marker search, and which links reach the outside.
#include "online/imports/import.h"

#include <gtest/gtest.h>

#include <random>

#include "base/unicode.h"
#include "online/imports/import_soundcloud.h"
#include "online/imports/import_youtube.h"

using namespace vorna;

// The share code's prefix must stand at the start of the trimmed text in exactly this case, while
// the site markers may stand anywhere in either case. Where two sites are named YouTube goes
// before Spotify, and a marker needs its slash: "soundcloud.com" alone is no link.
TEST(ImportLinkKind, ClassifiesTheTrimmedText) {
    struct Case {
        std::string text;
        // Nullopt stands for a refusal with import_not_a_link_text.
        std::optional<ImportLinkKind> kind;
    } cases[] = {
        {"  \n vorna1:abc \t", ImportLinkKind::ShareCode},
        {"vorna1:", ImportLinkKind::ShareCode},
        {"VORNA1:abc", std::nullopt},
        {"vorna1", std::nullopt},
        {"HTTPS://WWW.YOUTUBE.COM/playlist?list=x", ImportLinkKind::YouTube},
        {"https://youtu.be/abc", ImportLinkKind::YouTube},
        {"https://open.spotify.com/x youtube.com/y", ImportLinkKind::YouTube},
        {"https://open.spotify.com/playlist/abc", ImportLinkKind::Spotify},
        {"https://soundcloud.com/a/sets/b", ImportLinkKind::SoundCloud},
        {"soundcloud.com", std::nullopt},
        {"", std::nullopt},
        {"just words", std::nullopt},
    };
    for (const Case& c : cases) {
        auto kind = import_link_kind(c.text);
        if (c.kind) {
            ASSERT_TRUE(kind) << c.text;
            EXPECT_EQ(*kind, *c.kind) << c.text;
        } else {
            ASSERT_FALSE(kind) << c.text;
            EXPECT_EQ(kind.error(), import_not_a_link_text);
        }
    }
}

// The markers are found ignoring ASCII case, which is what finding them in the text's lower case
// gives: "İ" and the Kelvin sign, the other characters that lower to ASCII letters, never make one.
TEST(ImportLinkKind, MarkersMatchAsInTheLowerCase) {
    const std::string_view pieces[] = {"youtube.com/",
                                       "YOUTU.BE/",
                                       "Spotify.com/",
                                       "SOUNDCLOUD.COM/",
                                       "spot",
                                       "SPOT",
                                       "\u0130",
                                       "\u212a",
                                       "fy.com/",
                                       "i",
                                       "I",
                                       "K",
                                       "\u03a3",
                                       "\xff",
                                       " ",
                                       "soundcloud.co",
                                       "m/",
                                       "youtu"};
    // The plain way to the same answer, with the sites tried in the same order. It has no share
    // code branch because no mix of the pieces can spell that prefix.
    auto by_lower_case = [](std::string_view text) -> std::optional<ImportLinkKind> {
        const std::string lower = lowercase_text(trim_white_space(text));
        if (lower.find("youtube.com/") != std::string::npos || lower.find("youtu.be/") != std::string::npos)
            return ImportLinkKind::YouTube;
        if (lower.find("spotify.com/") != std::string::npos)
            return ImportLinkKind::Spotify;
        if (lower.find("soundcloud.com/") != std::string::npos)
            return ImportLinkKind::SoundCloud;
        return std::nullopt;
    };
    // With a fixed seed mt19937 gives the same numbers everywhere, so a failing text comes back on
    // the next run.
    std::mt19937 random(7);
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // One to six pieces to a text.
        for (int i = 1 + int(random() % 6); i > 0; --i)
            text += pieces[random() % std::size(pieces)];
        const auto kind = import_link_kind(text);
        ASSERT_EQ(kind ? std::optional(*kind) : std::nullopt, by_lower_case(text)) << text;
        found += kind.has_value();
    }
    // Agreement would mean little if nearly all the texts held no link, so a good number must have
    // been recognised.
    EXPECT_GT(found, 1000);
    EXPECT_FALSE(import_link_kind("https://open.spot\u0130fy.com/track/x"));
}

// An end mark before the start mark is passed over, and a missing mark gives nullopt. Two marks
// side by side give an empty text, which is a find.
TEST(ImportTextBetween, FirstStartThenFirstEndAfterIt) {
    EXPECT_EQ(text_between("a<s>b</e><s>c</e>", "<s>", "</e>"), "b");
    EXPECT_EQ(text_between("a</e><s>b</e>", "<s>", "</e>"), "b");
    EXPECT_EQ(text_between("a<s>b", "<s>", "</e>"), std::nullopt);
    EXPECT_EQ(text_between("a</e>b", "<s>", "</e>"), std::nullopt);
    EXPECT_EQ(text_between("<s></e>", "<s>", "</e>"), "");
}

// A marker somewhere in the text is enough for import_link_kind. Here the scheme and the host must
// fit as well, so "youtube.com/" inside a path or an option does not do.
TEST(ImportLinks, OnlyWebLinksOnTheServiceHostsGoOut) {
    struct Case {
        std::string link;
        bool youtube;
    } youtube[] = {
        {"https://www.youtube.com/playlist?list=PL1", true},
        {"http://youtube.com/playlist?list=PL1", true},
        {"https://m.youtube.com/x", true},
        {"https://music.youtube.com/playlist?list=x", true},
        {"https://youtu.be/abc", true},
        {"HTTPS://WWW.YOUTUBE.COM/x", true},
        {"https://www.youtube.com:443/x", true},
        {"--config-location=/tmp/youtube.com/x.conf", false},
        {"--cookies=youtube.com/c", false},
        {"file:///home/youtube.com/x", false},
        {"https://evil.test/youtube.com/x", false},
        {"https://youtube.com.evil.test/x", false},
        {"https://user@youtube.com/x", false},
        {"ytsearch:youtube.com/x", false},
    };
    for (const Case& c : youtube)
        EXPECT_EQ(is_youtube_link(c.link), c.youtube) << c.link;

    // The outer spaces, the query and the fragment go, and the host stays as given. Unlike the
    // YouTube check, this one takes https only.
    EXPECT_EQ(soundcloud_page_address("  https://soundcloud.com/a/sets/b?si=1#t=3 "),
              "https://soundcloud.com/a/sets/b");
    EXPECT_EQ(soundcloud_page_address("https://m.soundcloud.com/a/sets/b"),
              "https://m.soundcloud.com/a/sets/b");
    EXPECT_EQ(soundcloud_page_address("http://soundcloud.com/a/sets/b"), std::nullopt);
    EXPECT_EQ(soundcloud_page_address("https://192.168.1.1/soundcloud.com/a"), std::nullopt);
    EXPECT_EQ(soundcloud_page_address("ftp://soundcloud.com/a"), std::nullopt);

    // A web link comes back unchanged, capitals included. Other schemes end up like a link that
    // was not there.
    EXPECT_EQ(web_link_only(std::string("https://x/a.jpg")), "https://x/a.jpg");
    EXPECT_EQ(web_link_only(std::string("HTTP://x/a.jpg")), "HTTP://x/a.jpg");
    EXPECT_EQ(web_link_only(std::string("file:///dev/zero")), std::nullopt);
    EXPECT_EQ(web_link_only(std::string("local:/x.mp3")), std::nullopt);
    EXPECT_EQ(web_link_only(std::nullopt), std::nullopt);
}

TEST(ImportProgressRecord, ReplacedWhole) {
    ImportProgress p;
    // The second call must replace the text and both numbers together. The record is read through
    // copy_progress, which gives one copy of all three.
    import_progress(p, "Matching songs…", 3, 10);
    import_progress(p, "Done", 10, 10);
    auto c = copy_progress(p);
    EXPECT_EQ(c.text, "Done");
    EXPECT_EQ(c.done, 10u);
    EXPECT_EQ(c.total, 10u);
}
