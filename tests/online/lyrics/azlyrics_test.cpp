/*
 * Exercises the lyrics lookup on strings alone, from the keys for an address to the text of a
 * page. Names become keys and title candidates, the names in a page's bold texts are compared with
 * the wanted song, and the lyrics are picked from its div blocks. Very large pages and long names
 * go through the same functions. The similarity is also compared with a plain, slower version kept
 * here as a reference.
 */
#include "online/lyrics/azlyrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/unicode.h"

using namespace vorna;

TEST(AzLyricsKeys, AddressKeysAndCandidates) {
    // An accented letter falls back to its base letter, ß becomes ss and & becomes "and", while Æ,
    // Ð and Cyrillic letters are dropped. A name made only of such letters gives an empty key.
    const std::pair<const char*, const char*> keys[] = {
        {"Let It Be", "letitbe"},
        {"Beyoncé & JAY-Z", "beyonceandjayz"},
        {"Mötley Crüe", "motleycrue"},
        {"Straße", "strasse"},
        {"Кино", ""},
        {"Æon Ðust", "onust"},
        {"Song (feat. X)", "songfeatx"},
    };
    for (auto [in, want] : keys)
        EXPECT_EQ(azlyrics_key(in), want) << in;
    EXPECT_EQ(azlyrics_artist_key("The Beatles"), "beatles");
    // Only one leading article is removed, and only when a space follows it, which is why Theo
    // keeps its first letters.
    EXPECT_EQ(azlyrics_artist_key("The The"), "the");
    EXPECT_EQ(azlyrics_artist_key("  THE band "), "band");
    EXPECT_EQ(azlyrics_artist_key("Theo"), "theo");
    EXPECT_EQ(azlyrics_artist_key("宇多田ヒカル"), ""); // fifth byte inside a character: no failure

    using V = std::vector<std::string>;
    // The order of the candidates is part of the result: a title with a bracketed guest comes
    // shortened first, one with a dash suffix comes in full first.
    EXPECT_EQ(azlyrics_title_candidates("Song (feat. X)"), (V{"Song", "Song (feat. X)"}));
    EXPECT_EQ(azlyrics_title_candidates("Song - Remastered 2011"), (V{"Song - Remastered 2011", "Song"}));
    EXPECT_EQ(azlyrics_title_candidates("  Plain "), (V{"Plain"}));
}

TEST(AzLyricsKeys, JaroWinkler) {
    // All 6 letters match and t and h are swapped, which counts as one transposition: (1 + 1 +
    // 5/6) / 3 = 0.944. The common prefix of 3 adds 0.3 of the remaining 0.056, giving 0.961.
    EXPECT_NEAR(jaro_winkler("martha", "marhta"), 0.961, 0.001);
    EXPECT_EQ(jaro_winkler("abc", "abc"), 1.0);
    EXPECT_EQ(jaro_winkler("", ""), 1.0);
    EXPECT_EQ(jaro_winkler("a", ""), 0.0);
    EXPECT_EQ(jaro_winkler("abc", "xyz"), 0.0);
    EXPECT_NEAR(jaro_winkler("dixon", "dicksonx"), 0.813, 0.001);
    EXPECT_TRUE(azlyrics_names_match("The Beatles", "Let It Be", "Beatles", "Let it be!"));
    // The title is equal here, but artist and title must both match.
    EXPECT_FALSE(azlyrics_names_match("Someone Else", "Let It Be", "Beatles", "Let It Be"));
    EXPECT_FALSE(azlyrics_names_match("Beatles", std::string(100000, 'x'), "Beatles", "Let It Be"));
}

TEST(AzLyricsPage, Entities) {
    // Named quotes turn into straight ones, whereas numeric references keep the exact character,
    // as 2019 does. Entity names are case-sensitive. Surrogates, values past 10FFFF and unknown or
    // empty references stay as written, and a lone & must not swallow the entity after it.
    const std::pair<const char*, const char*> cases[] = {
        {"a &amp; b", "a & b"},
        {"it&#39;s", "it's"},
        {"&#x2019;&#X2019;", "\u2019\u2019"},
        {"&lt;&gt;&quot;&apos;&nbsp;&rsquo;&lsquo;&rdquo;&ldquo;", "<>\"' ''\"\""},
        {"&ndash;&mdash;&hellip;", "\u2013\u2014\u2026"},
        {"&AMP; &nope; & no; &abcdefghij; &#xD800; &#x110000; &a; &#; &#x;",
         "&AMP; &nope; & no; &abcdefghij; &#xD800; &#x110000; &a; &#; &#x;"},
        {"&#0;", "\uFFFD"},
        {"&&amp;", "&&"},
        {"&abcdefghi;", "&abcdefghi;"},
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(decode_html_entities(in), want) << in;
}

TEST(AzLyricsPage, NamesAndBoldTexts) {
    // The unquoted bold text in between is passed over. The quoted title has to come after the
    // artist's heading; the checks below show that the reverse order gives nothing.
    const std::string page = "<b>X Lyrics</b> <b>no quotes</b> <b>\"Y\"</b>";
    auto names = page_song_names(page);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::make_pair(std::string("X"), std::string("Y")));
    EXPECT_EQ(page_names_text(names), "Some((\"X\", \"Y\"))");
    EXPECT_EQ(page_names_text(std::make_pair(std::string("a\"b"), std::string("c\\d"))),
              "Some((\"a\\\"b\", \"c\\\\d\"))");
    EXPECT_EQ(page_names_text(std::nullopt), "None");
    // Inner tags vanish, entities are decoded and the ends are trimmed.
    EXPECT_EQ(bold_text("<b> <i>A</i> &amp; B </b>", 0), "A & B");
    EXPECT_EQ(bold_text("<b>A <unclosed</b>", 0), "A");
    EXPECT_EQ(bold_text("<b>open", 0), std::nullopt);
    EXPECT_FALSE(page_song_names("<b>X Lyrics</b>"));
    EXPECT_FALSE(page_song_names("<b>\"Y\"</b><b>X Lyrics</b>"));
    EXPECT_FALSE(page_song_names("<b>Lyrics</b><b>\"Y\"</b>"));
    EXPECT_FALSE(page_song_names("nothing"));
}

TEST(AzLyricsPage, LyricsBlocks) {
    const std::string four =
        "<div>aaaaaaaaaaaaaaa<br>bbbbbbbbbbbbbbb<br>ccccccccccccccc<br>ddddddddddddddd</div>";
    ASSERT_TRUE(azlyrics_lyrics_text(four)); // 60 bytes with line breaks... 4*15 + 3
    // Four lines of 15 letters and three line breaks make 63 bytes.
    EXPECT_EQ(azlyrics_lyrics_text(four)->size(), 63u);
    EXPECT_FALSE(azlyrics_lyrics_text(
        "<div>aaaaaaaaaaaaaa<br>bbbbbbbbbbbbbb<br>cccccccccccccc<br>ddddddddddddd</div>"))
        << "59 bytes";
    // This text is longer than the accepted one above, so it is refused for its number of lines.
    EXPECT_FALSE(azlyrics_lyrics_text(
        "<div>aaaaaaaaaaaaaaaaaaaaaaaaa<br>bbbbbbbbbbbbbbbbbbbbbbbbbb<br>ccccccccccccccccccccccc</div>"))
        << "three lines";
    // br forms, comments, CR/LF in text, blank runs.
    auto text =
        azlyrics_lyrics_text("<div class=x>skip</div><div>\r\n<br><!-- <br> -->one line here<BR/>two lines "
                             "here<br /><br><br>three lines here<br>four &amp; four and more</div>");
    ASSERT_TRUE(text);
    // The leading line break is trimmed and the br inside the comment adds no line. Three breaks
    // in a row shrink to a single blank line.
    EXPECT_EQ(*text, "one line here\ntwo lines here\n\nthree lines here\nfour & four and more");
    // Of equal blocks the earlier wins.
    auto two = azlyrics_lyrics_text(
        "<div>1111111111111111<br>a<br>b<br>c<br>dddddddddddddddddddddddddddddddddddddd</div>"
        "<div>2222222222222222<br>a<br>b<br>c<br>dddddddddddddddddddddddddddddddddddddd</div>");
    ASSERT_TRUE(two);
    EXPECT_TRUE(two->starts_with("1111")) << *two;
    EXPECT_FALSE(azlyrics_lyrics_text("<div>no end"));
    EXPECT_FALSE(azlyrics_lyrics_text("<div><!-- never closed<br>a<br>b<br>c<br>d</div>"));
}

// Hostile pages of 10 MiB are scanned once, not once per opener.
TEST(AzLyricsPage, HostilePagesStayLinear) {
    std::string divs;
    // The only closing tag comes after two million openers, so searching for it anew from each
    // opener would take quadratic time. No time is asserted; a slow scan shows in how long the
    // test runs.
    for (size_t i = 0; i < 2000000; ++i)
        divs += "<div>";
    divs += "</div>";
    EXPECT_FALSE(azlyrics_lyrics_text(divs));
    std::string bolds;
    while (bolds.size() < 10 * 1024 * 1024)
        bolds += "<b>";
    EXPECT_FALSE(page_song_names(bolds));
    // The same openers are tried first with no closing tag at all, then with one at the very end.
    bolds += "</b>";
    EXPECT_FALSE(page_song_names(bolds));
    // Here the page is well formed and the huge name is really returned, so the comparison has to
    // cope with it too.
    std::string names = "<b>" + std::string(10 * 1024 * 1024, 'x') + " Lyrics</b><b>\"Y\"</b>";
    auto n = page_song_names(names);
    ASSERT_TRUE(n);
    EXPECT_FALSE(azlyrics_names_match(n->first, n->second, "Artist", "Y"));
    EXPECT_EQ(decode_html_entities(std::string(1 << 20, '&')).size(), size_t{1} << 20);
}

namespace {

// The similarity exactly as it is defined: each character of a searches its whole window of b.
double plain_jaro_winkler(std::u32string_view a, std::u32string_view b) {
    if (a.empty() || b.empty())
        return a.empty() && b.empty() ? 1.0 : 0.0;
    const size_t longest = std::max(a.size(), b.size());
    // For texts shorter than 2, subtracting 1 would wrap the unsigned value, so the window is 0.
    // For two texts of 6 it is 2.
    const size_t w = longest / 2 >= 1 ? longest / 2 - 1 : 0;
    std::vector<bool> a_hit(a.size()), b_hit(b.size());
    size_t m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i >= w ? i - w : 0; j < std::min(b.size(), i + w + 1); ++j)
            if (!b_hit[j] && b[j] == a[i]) {
                // Both sides are marked, so a character of b serves only one character of a; the
                // first free one in the window wins.
                a_hit[i] = b_hit[j] = true;
                ++m;
                break;
            }
    if (m == 0)
        return 0.0;
    // Each match marked one character on either side, so both strings have length m and can share
    // the index k below.
    std::u32string ma, mb;
    for (size_t i = 0; i < a.size(); ++i)
        if (a_hit[i])
            ma += a[i];
    for (size_t j = 0; j < b.size(); ++j)
        if (b_hit[j])
            mb += b[j];
    size_t differ = 0;
    for (size_t k = 0; k < m; ++k)
        differ += ma[k] != mb[k];
    // Two differing places make one transposition: "th" against "ht" counts 1.
    const double t = static_cast<double>(differ) * 0.5, md = static_cast<double>(m);
    const double jaro =
        (md / static_cast<double>(a.size()) + md / static_cast<double>(b.size()) + (md - t) / md) / 3.0;
    size_t l = 0;
    while (l < 4 && l < a.size() && l < b.size() && a[l] == b[l])
        ++l;
    return jaro + (1.0 - jaro) * 0.1 * static_cast<double>(l);
}

std::string utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        append_utf8(out, c);
    return out;
}

} // namespace

// Texts of few letters repeat each letter many times, so most characters meet several equal ones
// in their window, taken or not, at its edges or past them.
TEST(AzLyricsKeys, JaroWinklerIsTheSimilarityAsDefined) {
    // The letters take one, two or three bytes in UTF-8, so a window counted in bytes instead of
    // characters would give other results.
    const char32_t letters[] = {U'a', U'b', U'c', U'é', U'東'};
    // The fixed seed repeats the same texts on every run, so a failing pair can be reproduced.
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        const size_t kinds = 1 + rng() % std::size(letters);
        std::u32string a, b;
        for (size_t i = rng() % 30; i > 0; --i)
            a += letters[rng() % kinds];
        b = a;
        for (size_t i = rng() % 6; i > 0 && !b.empty(); --i) // a few changes, so that most characters match
            b[rng() % b.size()] = letters[rng() % kinds];
        // Without this step both texts would have equal lengths; about a third of the rounds get
        // an independent b instead.
        if (rng() % 3 == 0) {
            b.clear();
            for (size_t i = rng() % 30; i > 0; --i)
                b += letters[rng() % kinds];
        }
        // The doubles are compared exactly, so even a harmless reordering of the arithmetic in
        // either version may fail here.
        ASSERT_EQ(jaro_winkler(utf8(a), utf8(b)), plain_jaro_winkler(a, b)) << utf8(a) << " / " << utf8(b);
    }
    // Two long texts: one of few letters in one order against another.
    std::u32string x, y;
    // At 3,000 characters the window is 1,499 to each side, far wider than in the random rounds.
    for (size_t i = 0; i < 3000; ++i) {
        x += letters[i % 3];
        y += letters[(i * 7 + i / 5) % 4];
    }
    EXPECT_EQ(jaro_winkler(utf8(x), utf8(y)), plain_jaro_winkler(x, y));
}
