// Reading share codes: golden codes from a second implementation, the writer's codes read back, and
// every way a code can be damaged.
#include "online/imports/share_code.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/share_code.h"
#include "base/base64.h"
#include "import_fake.h"

using namespace vorna;
using vorna::test::import_fixture;

namespace {

// Packs JSON the way the reader unpacks it: raw deflate, then base64url, then the prefix. It takes
// the text as it stands, so tests can wrap JSON with missing keys, wrong types or extra text that
// share_code would have no songs to produce from.
std::string code_of(std::string_view json) {
    return "vorna1:" + base64url_encode(*deflate_raw(json));
}

// Trailing newlines of the fixture file are taken off, because some tests append to the code,
// slice it or change its last character and need that to be a payload character.
std::string golden(const std::string& name) {
    std::string c = import_fixture("share_codes/" + name + ".code");
    while (!c.empty() && c.back() == '\n')
        c.pop_back();
    return c;
}

SharedSong song(std::string t, std::string a, uint32_t d, std::optional<std::string> c) {
    return SharedSong{std::move(t), std::move(a), d, std::move(c)};
}

} // namespace

TEST(ShareCodeReader, GoldenCodes) {
    // The entries mix two kinds, a bare catalogue number and a song with its details. The numbers
    // are spelled uint64_t{...} so that they select the number kind. The table includes the
    // largest values of both integer types: 4294967295 as a duration and UINT64_MAX as a catalogue
    // number.
    struct Case {
        std::string name;
        SharedList list;
    } cases[] = {
        {"mixed",
         {"Road trip",
          "Mia",
          {uint64_t{3135556},
           song("One More Time", "Daft Punk", 320,
                "https://e-cdns-images.dzcdn.net/images/cover/a/1000x1000-000000-80-0-0.jpg"),
           song("\u00c7a va", "Zaz", 0, std::nullopt), uint64_t{42}}}},
        {"empty", {"Only local", "", {}}},
        {"escapes",
         {"Say \"hi\"\nnow \u2014 \u00e9t\u00e9", "J\u00fcrgen", {song("Tab\there", "\\back", 4294967295u, std::nullopt)}}},
        {"lenient", {"Loose", "", {uint64_t{7}, song("Dance", "Nina", 0, std::nullopt)}}},
        {"array_form", {"Arr", "Owner", {UINT64_MAX, song("T", "A", 5, "http://x.test/c.jpg")}}},
        {"unsafe_cover", {"Covers", "", {song("A", "B", 1, std::nullopt), song("C", "D", 2, std::nullopt)}}},
    };
    for (const Case& c : cases) {
        auto read = read_share_code(golden(c.name));
        ASSERT_TRUE(read) << c.name << ": " << read.error();
        EXPECT_EQ(*read, c.list) << c.name;
    }
}

TEST(ShareCodeReader, TheWriterMakesTheGoldenJson) {
    // Five tracks go in and four entries come out, as the list for "mixed" in GoldenCodes shows.
    // The local file is left out, dz:3135556 shrinks to its number without title or artist,
    // dz:0042 becomes 42, and the two imp: tracks travel with their details.
    auto track = [](std::string id, std::string title, std::string artist, uint32_t d,
                    std::optional<std::string> cover) {
        Track t;
        t.id = std::move(id);
        t.title = std::move(title);
        t.artist.name = std::move(artist);
        t.duration = d;
        t.cover_big = std::move(cover);
        return t;
    };
    std::vector<Track> songs{
        track("dz:3135556", "Harder", "Daft Punk", 224, std::nullopt),
        track("local:/music/a.mp3", "Mine", "Me", 10, std::nullopt),
        track("imp:spotify:daftpunk-onemoretime-0", "One More Time", "Daft Punk", 320,
              "https://e-cdns-images.dzcdn.net/images/cover/a/1000x1000-000000-80-0-0.jpg"),
        track("imp:youtube:abcdefghijk", "\u00c7a va", "Zaz", 0, std::nullopt),
        track("dz:0042", "Forty-two", "X", 1, std::nullopt),
    };
    std::string json = share_code_json("Road trip", "Mia", songs);
    // The JSON is compared as text, so the order of keys, the escapes and the spacing all have to
    // stay as they are in the fixture.
    EXPECT_EQ(json, import_fixture("share_codes/mixed.json"));
    // What the writer makes, the reader gives back.
    auto read = read_share_code(*share_code(LocalPlaylist{"Road trip", songs, {}, {}, {}, 0}, "Mia"));
    ASSERT_TRUE(read);
    // Only the lists read from both codes are compared, not the codes: two deflate implementations
    // may pack the same JSON into different bytes.
    EXPECT_EQ(*read, *read_share_code(golden("mixed")));
}

TEST(ShareCodeReader, RoundTripOfEveryShareableSong) {
    std::vector<Track> songs;
    for (int i = 0; i < 300; ++i) {
        Track t;
        // The ids rotate through three forms. The last one has the dz: prefix but no plain number
        // after it; what becomes of it is left to shareable_songs_iter, and the test asks only
        // that the code read back agrees with that function.
        t.id = i % 3 == 0 ? "dz:" + std::to_string(i * 7919) : i % 3 == 1 ? "imp:x:" + std::to_string(i) : "dz:+12a";
        // A quote, a backslash, a newline and a non-ASCII letter in each title send every one of
        // them through JSON escaping and back.
        t.title = "T\"\\\n\u00e9" + std::to_string(i);
        t.artist.name = "A" + std::to_string(i % 11);
        t.duration = static_cast<uint32_t>(i * 13);
        // Odd songs get a cover. As the id form repeats every three songs and the cover every two,
        // each form occurs both with and without one.
        if (i % 2)
            t.cover_big = "https://c.test/" + std::to_string(i);
        songs.push_back(t);
    }
    auto read = read_share_code(*share_code(LocalPlaylist{"N", songs, {}, {}, {}, 0}, ""));
    ASSERT_TRUE(read);
    const auto written = shareable_songs_iter(songs);
    // The sizes must agree before the loop, which indexes both sequences with the same i.
    ASSERT_EQ(read->entries.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        if (auto* n = std::get_if<uint64_t>(&written[i])) {
            // std::get throws when the entry read back is of the other kind, so a number that
            // returned as a song can't pass unnoticed.
            EXPECT_EQ(std::get<uint64_t>(read->entries[i]), *n);
        } else {
            const ShareSong& w = std::get<ShareSong>(written[i]);
            EXPECT_EQ(std::get<SharedSong>(read->entries[i]), song(w.title, w.artist, w.duration, w.cover));
        }
    }
}

TEST(ShareCodeReader, DamagedAndForgivenCodes) {
    const std::string good = golden("mixed");
    // The prefix "vorna1:" is seven characters long; the cases below put it back around changed
    // payloads.
    const std::string payload = good.substr(7);
    std::string split = "vorna1:";
    // A separator follows every 20 characters and the two kinds alternate: after i = 19 the
    // Unicode spaces, after i = 39 a line break, after i = 59 the spaces again.
    for (size_t i = 0; i < payload.size(); ++i) {
        split += payload[i];
        if (i % 20 == 19)
            split += i % 40 == 39 ? "\r\n" : "\xC2\xA0 \t\xE3\x80\x80"; // no-break and ideographic spaces too
    }
    const std::string last = payload.substr(payload.size() - 1);
    // Each refused case is meant to fail at one layer. Rounding to a multiple of 4 keeps whole
    // base64 groups: "cut short" therefore still decodes and fails as an unfinished deflate
    // stream, while one character more leaves a remainder of 1, whose 6 bits can't fill a byte.
    // Among the JSON cases, 18446744073709551616 and 4294967296 are one past the largest 64-bit
    // and 32-bit values, and 1.0 and 1e3 are refused although their values are whole.
    struct Case {
        std::string name;
        std::string code;
        bool readable;
    } cases[] = {
        {"split over lines and spaces", split, true},
        {"trimmed around", "\n  " + good + " \n", true},
        {"one =", good + "=", true},
        {"many =", good + "=====", true},
        {"= inside", "vorna1:" + payload.substr(0, 4) + "=" + payload.substr(4), false},
        {"plus", "vorna1:" + payload.substr(0, 8) + "+" + payload.substr(9), false},
        {"slash", "vorna1:" + payload.substr(0, 8) + "/" + payload.substr(9), false},
        {"one character over", "vorna1:" + payload.substr(0, payload.size() / 4 * 4) + "A", false},
        {"prefix alone", "vorna1:", false},
        {"prefix and white space", "vorna1: \n\t ", false},
        {"capital prefix", "VORNA1:" + payload, false},
        {"cut short", "vorna1:" + payload.substr(0, payload.size() / 2 / 4 * 4), false},
        {"not deflate", "vorna1:" + base64url_encode(std::string_view("{\"n\":\"x\",\"o\":\"\",\"t\":[]}")), false},
        {"trailing bytes after the stream", "vorna1:" + base64url_encode(*deflate_raw(R"({"n":"x","t":[]})") + "zz"), false},
        {"o missing", code_of(R"({"n":"x","t":[]})"), true},
        {"n missing", code_of(R"({"o":"","t":[]})"), false},
        {"t missing", code_of(R"({"n":"x","o":""})"), false},
        {"n null", code_of(R"({"n":null,"o":"","t":[]})"), false},
        {"duplicate key", code_of(R"({"n":"x","n":"y","t":[]})"), false},
        {"trailing text", code_of(R"({"n":"x","t":[]} x)"), false},
        {"two values", code_of(R"({"n":"x","t":[]}{})"), false},
        {"entry string", code_of(R"({"n":"x","t":["1"]})"), false},
        {"entry null", code_of(R"({"n":"x","t":[null]})"), false},
        {"entry negative", code_of(R"({"n":"x","t":[-1]})"), false},
        {"entry fraction", code_of(R"({"n":"x","t":[1.0]})"), false},
        {"entry exponent", code_of(R"({"n":"x","t":[1e3]})"), false},
        {"entry too large", code_of(R"({"n":"x","t":[18446744073709551616]})"), false},
        {"entry array", code_of(R"({"n":"x","t":[["T","A",1,null]]})"), false},
        {"entry without t", code_of(R"({"n":"x","t":[{"a":"A"}]})"), false},
        {"entry without a", code_of(R"({"n":"x","t":[{"t":"T"}]})"), false},
        {"d fraction", code_of(R"({"n":"x","t":[{"t":"T","a":"A","d":1.5}]})"), false},
        {"d too large", code_of(R"({"n":"x","t":[{"t":"T","a":"A","d":4294967296}]})"), false},
        {"c number", code_of(R"({"n":"x","t":[{"t":"T","a":"A","c":1}]})"), false},
        {"array of two", code_of(R"(["x",""])"), false},
        {"array of four", code_of(R"(["x","",[],1])"), false},
        {"not an object", code_of(R"("x")"), false},
    };
    for (const Case& c : cases) {
        auto read = read_share_code(c.code);
        EXPECT_EQ(read.has_value(), c.readable) << c.name;
        // Every refusal carries the same text, whichever layer found the damage.
        if (!read)
            EXPECT_EQ(read.error(), share_code_damaged_text) << c.name;
    }
    // Non-zero leftover bits in the last character: the same length, another last character.
    std::string spare = good;
    const size_t rest = payload.size() % 4;
    // A remainder of 1 can't occur in valid base64, so it would mean that the fixture itself is
    // broken.
    ASSERT_NE(rest, 1u);
    // With no remainder all bits of the last character carry data and there is nothing to vary. A
    // remainder of 2 leaves 4 spare bits and a remainder of 3 leaves 2.
    if (rest != 0) {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        // The position in the alphabet is the character's 6-bit value, so flipping bit 0 turns A
        // (0) into B (1), for example. The decoded bytes would be the same, yet the reader must
        // accept only one spelling.
        const size_t v = alphabet.find(spare.back());
        spare.back() = alphabet[v ^ 1]; // the lowest bit is always a spare one
        EXPECT_FALSE(read_share_code(spare)) << "spare bits";
    }
}

TEST(ShareCodeReader, InflationIsBoundedAtFourMebibytes) {
    const std::string head = R"({"n":"x","o":"","t":[]})";
    // White space after the JSON value is allowed, so the padding changes the inflated size and
    // nothing else.
    std::string at_limit = head + std::string(share_code_inflate_limit - head.size(), ' ');
    EXPECT_TRUE(read_share_code(code_of(at_limit)));
    // One more space leaves the JSON just as valid; the refusal can only come from the size.
    at_limit += ' ';
    auto over = read_share_code(code_of(at_limit));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), share_code_damaged_text);
}

// Adds nothing to ImportFake but a suite name. GoogleTest builds a new fixture object for each
// TEST_F.
struct ShareCodeImport : vorna::test::ImportFake {};

TEST_F(ShareCodeImport, EntriesBecomeSongsInOrder) {
    ImportEnv env = import_env();
    std::vector<uint64_t> asked;
    // Replaces the catalogue lookup, so the test sees which numbers are asked for and in what
    // order. Number 42 fails in order to show that one missing song is counted and skipped without
    // ending the import.
    env.get_song = [&](uint64_t n) -> Result<Track> {
        asked.push_back(n);
        if (n == 42)
            return fail(std::string("gone"));
        Track t;
        t.id = "dz:" + std::to_string(n);
        t.title = "Catalogue";
        return t;
    };
    const std::string code = code_of(
        R"({"n":"Mix","o":"","t":[{"t":"One More Time","a":"Daft Punk","c":"https://c/x.jpg"},42,7,{"t":"One More Time","a":"Daft Punk","d":9,"c":null},7]})");
    auto got = import_share_code(code, progress, cancel, env);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->name, "Mix");
    // An empty "o" in the code comes out as no owner rather than as an empty name.
    EXPECT_EQ(got->owner, std::nullopt);
    EXPECT_EQ(got->failed, 1u);
    // The repeated 7 is fetched twice and gives two songs: duplicates are neither merged nor
    // cached.
    EXPECT_EQ(asked, (std::vector<uint64_t>{42, 7, 7}));
    ASSERT_EQ(got->songs.size(), 4u);
    // The key is made of artist, title and a position. Without the position, the two entries for
    // the same song would share one id.
    EXPECT_EQ(got->songs[0].id, "imp:shared:daftpunk-onemoretime-0");
    // The single address in "c" fills both cover sizes.
    EXPECT_EQ(got->songs[0].cover_small, "https://c/x.jpg");
    EXPECT_EQ(got->songs[0].cover_big, "https://c/x.jpg");
    // The first entry has no "d", and a missing duration reads as 0.
    EXPECT_EQ(got->songs[0].duration, 0u);
    EXPECT_EQ(got->songs[1].id, "dz:7");
    EXPECT_EQ(got->songs[2].id, "imp:shared:daftpunk-onemoretime-3"); // the position counts every entry
    EXPECT_EQ(got->songs[2].duration, 9u);
    EXPECT_EQ(got->songs[2].cover_big, std::nullopt);
    EXPECT_EQ(got->songs[3].id, "dz:7");
    // One pause after every number entry, none after the details.
    EXPECT_EQ(recorded(), std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(120)));
    auto p = copy_progress(progress);
    EXPECT_EQ(p.text, "Getting songs…");
    // The last progress left behind is 4 of 5, although all five entries have been handled by
    // then.
    EXPECT_EQ(p.done, 4u);
    EXPECT_EQ(p.total, 5u);
}

TEST_F(ShareCodeImport, DamagedCodeAndCancel) {
    auto damaged = import_share_code("vorna1:!!", progress, cancel, import_env());
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), share_code_damaged_text);
    EXPECT_EQ(copy_progress(progress).text, ""); // no progress before the failure

    ImportEnv env = import_env();
    env.get_song = [&](uint64_t) -> Result<Track> {
        // The flag is raised during the first lookup, which itself succeeds. The import must still
        // end with the cancel text instead of returning the song it already has.
        cancel = true;
        return Track{};
    };
    auto cancelled = import_share_code(code_of(R"({"n":"x","t":[1,2,3]})"), progress, cancel, env);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), import_cancelled_text);
}

TEST_F(ShareCodeImport, CatalogueSongsComeFromTheFake) {
    fake.on("api.deezer.com", "/track/3135556", fakes::Reply::json(import_fixture("deezer/track.json")));
    // This answer is a JSON body holding an error object in place of a song; it has to count as a
    // failed entry. Of the four entries in "mixed", three songs remain.
    fake.on("api.deezer.com", "/track/42", fakes::Reply::json(R"({"error":{"type":"DataException","message":"no data","code":800}})"));
    auto got = import_share_code(golden("mixed"), progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->owner, "Mia");
    ASSERT_EQ(got->songs.size(), 3u);
    EXPECT_TRUE(got->songs[0].id.starts_with("dz:"));
    EXPECT_EQ(got->failed, 1u);
    EXPECT_EQ(share_code_failed_note(got->failed),
              "1 of the code's songs couldn't be loaded from Deezer; import it again later.");
}

// A code's songs are bounded before any of them is fetched: 10,000 entries are taken, one more is
// refused with a text that names the limit.
TEST_F(ShareCodeImport, SongsBeyondTheLimitRefuseTheWholeCode) {
    // Every entry is the number 7, which also shows that the limit counts entries and not
    // different songs.
    auto code_with = [](size_t entries) {
        std::string json = R"({"n":"Big","o":"","t":[)";
        for (size_t i = 0; i < entries; ++i)
            json += i ? ",7" : "7";
        return code_of(json + "]}");
    };
    ImportEnv env = import_env();
    size_t asked = 0;
    env.get_song = [&](uint64_t n) -> Result<Track> {
        ++asked;
        Track t;
        t.id = "dz:" + std::to_string(n);
        return t;
    };
    auto at_limit = import_share_code(code_with(import_song_limit), progress, cancel, env);
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(at_limit->songs.size(), import_song_limit);

    // The first import has raised the counter once per entry; without the reset the last check
    // would see those calls.
    asked = 0;
    auto over = import_share_code(code_with(import_song_limit + 1), progress, cancel, env);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), share_code_too_many_text);
    // The limit is written out in the message, while the codes above are built from
    // import_song_limit. A new limit needs both changed.
    EXPECT_NE(over.error().find("10,000"), std::string::npos);
    EXPECT_EQ(asked, 0u) << "nothing fetched for a refused code";
}

// Names, owners, titles and artists from a code are kept to 200 characters, cut between whole
// characters; the song's id is built from the cut texts.
TEST_F(ShareCodeImport, LongTextsAreCutBeforeTheyAreStored) {
    // About a million letters stay below the inflate limit of four mebibytes, so the code is
    // readable and only the cut shortens the name.
    const std::string long_name(1 << 20, 'n');
    // The bare e would fit as character 200, but its two marks would be 201 and 202. Keeping the
    // letter alone would change the text, so 199 letters remain.
    const std::string accents =
        std::string(199, 'a') + "e\xcc\x81\xcc\x81" + "tail"; // é with two marks at 200
    const std::string json = R"({"n":")" + long_name + R"(","o":")" + accents + R"(","t":[{"t":")" +
                             std::string(5000, 't') + R"(","a":")" + std::string(300, 'x') + R"("}]})";
    auto got = import_share_code(code_of(json), progress, cancel, import_env());
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->name, std::string(200, 'n'));
    EXPECT_EQ(got->owner, std::string(199, 'a')) << "the cluster that crosses the limit goes whole";
    ASSERT_EQ(got->songs.size(), 1u);
    EXPECT_EQ(got->songs[0].title, std::string(200, 't'));
    EXPECT_EQ(got->songs[0].artist.name, std::string(200, 'x'));
    // With the prefix, two texts of 200, the dashes and the position, the id comes to about 414
    // bytes; uncut texts would give more than 5,000.
    EXPECT_LT(got->songs[0].id.size(), 500u);
}
