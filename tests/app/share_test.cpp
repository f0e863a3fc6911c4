// Share-page links and playlist share codes: what a pasted link opens, and codes decoded here
// (prefix, Base64, raw inflate) against the exact JSON.
#include <gtest/gtest.h>

#include <zlib.h>

#include "app/share_code.h"
#include "app/share_link.h"
#include "base/base64.h"

namespace vorna {

// It has to stand in the namespace of Page, outside the unnamed one below, because GoogleTest
// finds PrintTo by argument-dependent lookup. A failed comparison of pages, also inside an
// optional, then prints the page's text instead of its raw bytes.
void PrintTo(const Page& page, std::ostream* os) { *os << page_debug_text(page); }

namespace {

std::string inflate_raw(const std::vector<uint8_t>& bytes) {
    // Zeroed fields leave zalloc, zfree and opaque null, which makes zlib use its own allocator.
    z_stream z{};
    // Negative window bits mean raw deflate with a 32 KB window: no zlib header is expected and no
    // checksum follows the data.
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out;
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[4096];
    int status;
    // Each pass offers the whole buffer again and appends only the part that was filled. Z_OK
    // means there may be more; input that is cut short ends the loop with Z_BUF_ERROR, so it
    // cannot spin.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// The checks are EXPECT because ASSERT may not be used in a function that returns a value. Bytes
// that fail to decode give an empty string, so the caller's comparison fails as well.
std::string decode_code(const std::string& code) {
    EXPECT_TRUE(code.starts_with("vorna1:")) << code;
    // 7 is the length of "vorna1:".
    auto bytes = base64url_decode(std::string_view(code).substr(7));
    EXPECT_TRUE(bytes.has_value());
    return bytes ? inflate_raw(*bytes) : std::string();
}

Track song(std::string id, std::string title, std::string artist, uint32_t duration,
           std::optional<std::string> cover = std::nullopt) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.artist.name = std::move(artist);
    t.duration = duration;
    t.cover_big = std::move(cover);
    return t;
}

TEST(Base64Url, RoundTripsAndRefusesOtherForms) {
    // One byte left over takes two characters and two take three, without padding. The last row
    // reaches both special characters: fb ff splits into 62, 63 and 60, which are "-", "_" and
    // "8".
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xfb\xff", "-_8"},
    };
    for (const auto& [plain, encoded] : rows) {
        EXPECT_EQ(base64url_encode(plain), encoded);
        auto back = base64url_decode(encoded);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
    // Padding, a lone last character, the other alphabet's characters, stray low bits.
    for (const char* bad : {"Zg==", "Z", "Zm9v+", "Zm9v/", "Zm 9", "Zh"})
        EXPECT_FALSE(base64url_decode(bad)) << bad;
    // All 256 byte values, zero included, so the string's length counts and not a terminator. 256
    // is 85 groups of three and one byte over, so the short last group is covered too.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string code = base64url_encode(all);
    EXPECT_EQ(code.find_first_of("=+/"), std::string::npos);
    auto back = base64url_decode(code);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), all);
}

TEST(ShareCode, DecodesToTheExactCompactJson) {
    LocalPlaylist p;
    p.name = "Road \"trip\"\nnight";
    // A "dz:" id that reads as a 64-bit number becomes that bare number and its title is dropped:
    // 0042 gives 42, +7 gives 7. One past the largest value (2^64) or with a letter in it falls
    // back to a song object, as other ids do. The local file is left out.
    p.tracks = {
        song("dz:0042", "Ignored", "Ignored", 1),
        song("local:/music/a.mp3", "Mine", "Me", 100),
        song("imp:1", "Café", "Björk", 245, "https://e-cdns-images.dzcdn.net/x/500x500.jpg"),
        song("dz:18446744073709551616", "Too big", "A\\B", 10),
        song("dz:+7", "Plus", "P", 3),
        song("dz:7a", "Letter", "L", 4),
        song("yt:abc", std::string("bad \xff byte"), "Tab\there", 5),
    };
    // The guest must not show up in the code: "a" below is "Björk" alone.
    p.tracks[2].featured.push_back(ArtistRef{"9", "Guest", std::nullopt});
    const auto code = share_code(p, "Mirae");
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(code->find_first_of("=+/", 7), std::string::npos);
    // The text is compared whole, so key order, the null for a lacking cover and the escapes are
    // fixed. The stray byte ff comes out as the replacement character.
    EXPECT_EQ(decode_code(*code),
              R"({"n":"Road \"trip\"\nnight","o":"Mirae","t":[42,)"
              R"({"t":"Café","a":"Björk","d":245,"c":"https://e-cdns-images.dzcdn.net/x/500x500.jpg"},)"
              R"({"t":"Too big","a":"A\\B","d":10,"c":null},7,)"
              R"({"t":"Letter","a":"L","d":4,"c":null},)"
              R"({"t":"bad � byte","a":"Tab\there","d":5,"c":null}]})");
}

TEST(ShareCode, ShareableSongsInPlaylistOrder) {
    // "dz:" without digits is no number, so that song is described by its title.
    const std::vector<Track> songs = {song("local:/a.mp3", "L", "M", 1), song("dz:+0042", "x", "y", 2),
                                      song("imp:3", "Title", "Main", 3, "c"), song("dz:", "Bare", "Z", 4)};
    EXPECT_EQ(shareable_songs_iter(songs),
              (std::vector<ShareEntry>{uint64_t{42}, ShareSong{"Title", "Main", 3, "c"},
                                       ShareSong{"Bare", "Z", 4, std::nullopt}}));
}

TEST(ShareCode, EmptyAndLocalOnlyPlaylistsGiveAnEmptyList) {
    LocalPlaylist p;
    p.name = "Mine";
    // An empty owner and an empty list are still written, not left out.
    EXPECT_EQ(decode_code(*share_code(p, "")), R"({"n":"Mine","o":"","t":[]})");
    p.tracks = {song("local:/a.flac", "A", "B", 1)};
    EXPECT_EQ(decode_code(*share_code(p, "")), R"({"n":"Mine","o":"","t":[]})");
}

TEST(ShareLink, WhatAPastedTextOpens) {
    const std::string site = std::string(share_site_base);
    struct Row {
        std::string text;
        std::optional<Page> page;
    };
    // An id has exactly ten characters and a name one to twenty. A name with a character that is
    // not allowed is passed over and the search goes on, so "bad!" yields to "good".
    const std::vector<Row> rows = {
        {site + "p.html?id=AbCdE12345", Page::public_playlist("AbCdE12345")},
        {"  " + site + "p.html?id=AbCdE12345 \n", Page::public_playlist("AbCdE12345")},
        {site + "p.html?id=AbCdE1234", std::nullopt},   // 9
        {site + "p.html?id=AbCdE123456", std::nullopt}, // 11
        {site + "p.html?id=AbCd%2012345", std::nullopt},
        {site + "u.html?id=AbCdE12345", std::nullopt}, // an id needs the playlist page
        {site + "u.html?name=mirae", Page::user("mirae")},
        {site + "u.html?name=a.b_C9", Page::user("a.b_C9")},
        {site + "u.html?name=" + std::string(20, 'x'), Page::user(std::string(20, 'x'))},
        {site + "u.html?name=" + std::string(21, 'x'), std::nullopt},
        {site + "u.html?name=", std::nullopt},
        {site + "u.html?name=mi%72ae", std::nullopt}, // no percent-decoding
        {site + "u.html?x=1&name=mirae&me=1", Page::user("mirae")},
        {site + "u.html?name=bad!&name=good", Page::user("good")},
        {site + "u.html?bare&name=ok", Page::user("ok")},
        {site + "u.html?name=first#name=second", Page::user("first")},
        {site + "u.html?x=1#&name=hidden", std::nullopt}, // a fragment holds no query
        {site + "u.html#?name=x", Page::user("x")},       // only a "#" after the "?" ends the query
        {site + "u.html", std::nullopt},
        {"https://vorna-player.github.io/Vorna/p.html?id=AbCdE12345", Page::public_playlist("AbCdE12345")},
        {"https://example.com/Vorna/u.html?name=mirae", Page::user("mirae")},
        {"https://example.com/u.html?name=mirae", std::nullopt}, // another site
        {"Daft Punk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(share_link_page(row.text), row.page) << row.text;

    // A megabyte of query stays one pass over the text.
    std::string big = site + "u.html?";
    // 400,000 characters of pairs without a name come first, so the one that counts is found only
    // at the very end.
    for (int i = 0; i < 100000; ++i)
        big += "a=b&";
    big += "name=end";
    EXPECT_EQ(share_link_page(big), Page::user("end"));
}

} // namespace
} // namespace vorna
