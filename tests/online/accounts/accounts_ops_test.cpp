// The account operations' own rules: the age gate, the e-mail shape, public ids, the sign-in reply,
// the strict record readers and the songs sent when a playlist goes public.
#include <filesystem>

#include <gtest/gtest.h>

#include "online/accounts/accounts.h"
#include "support/temp.h"

using namespace vorna;
using nlohmann::json;

namespace {

// Each test gets an empty data folder and a secret store in memory, so the refusal marker is
// absent at the start and no session is left on disk. The gate is handed a fixed today,
// 2026-05-27, so the ages in the tables don't drift with the clock.
struct AgeGate : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv env;
    CivilDate today{2026, 5, 27};
    AgeGate() {
        env.set("VORNA_DATA_DIR", dir.path().string());
        env.set("VORNA_DEBUG_SECRET_STORE", "memory");
    }
    // Folds both outcomes into one string, the accepted birthday as year-month-day or the refusal
    // behind "error: ", so that a table needs just one column for what it expects.
    std::string check(const std::string& birthday, bool month_first = true) {
        auto r = check_signup_age(birthday, month_first, today);
        return r ? *r : "error: " + r.error();
    }
    // The gate remembers a refusal for age as this file in the data folder, and its mere presence
    // is what counts here.
    bool marker() const { return std::filesystem::exists(dir.path() / "no-signup"); }
};

} // namespace

TEST_F(AgeGate, Dates) {
    const std::string bad = "error: Enter your birthday.";
    // month_first matters only when the year comes last: "5/7/2000" is 7 May or 5 July, while
    // "2000/5/7" is 7 May either way. A leading sign and doubled separators are skipped over, but
    // a fourth number or a two-digit year is refused. 4294967296 is 2^32, which would wrap to year
    // 0 in 32 bits. Ages run up to 120, so 1906-05-27 passes and 1905-05-27 doesn't.
    struct Case {
        const char* birthday;
        bool month_first;
        std::string want;
    } cases[] = {
        {"2001-02-29", true, bad},
        {"31/04/2001", false, bad},
        {"2000-02-29", true, "2000-02-29"},
        {"5/7/2000", true, "2000-05-07"},
        {"5/7/2000", false, "2000-07-05"},
        {"2000/5/7", false, "2000-05-07"},
        {"2000/5/7", true, "2000-05-07"},
        {"1 2 3", true, bad},
        {"07.05.00", false, bad},
        {"+1990-05-07", true, "1990-05-07"},
        {"1990--05--07", true, "1990-05-07"},
        {"1990-05-07-1", true, bad},
        {"2001-3-7", true, "2001-03-07"},
        {"", true, bad},
        {"1990-13-01", true, bad},
        {"4294967296-01-01", true, bad},
        {"2027-01-01", true, bad},       // in the future
        {"1905-05-27", true, bad},       // 121
        {"1906-05-27", true, "1906-05-27"}, // 120
        {"2013-05-27", true, "2013-05-27"}, // 13 today
    };
    // The rows share one data folder, so none of them may be a real birthday under 13: that would
    // write the marker and turn the rows after it into refusals. A date in the future gets the
    // plain birthday message instead.
    for (const auto& c : cases)
        EXPECT_EQ(check(c.birthday, c.month_first), c.want) << c.birthday;
    // A mistyped birthday must not lock anyone out, so none of the bad rows may have left the
    // marker behind.
    EXPECT_FALSE(marker());
}

TEST_F(AgeGate, TooYoungWritesTheMarkerAndRefusesFromThenOn) {
    // Born 2013-05-28, this person turns 13 one day after the fixed today, the closest refusal to
    // the accepted 2013-05-27 in the table above.
    EXPECT_EQ(check("2013-05-28"), "error: You need to be at least 13 to make a Vorna account.");
    EXPECT_TRUE(marker());
    // Someone of 46 is now refused with the same words, because the marker outlasts the birthday
    // that caused it. Typing an older date on a second try doesn't help.
    EXPECT_EQ(check("1980-01-01"), "error: You need to be at least 13 to make a Vorna account.");
}

// Blanks around the address are tolerated, blanks inside it are not. The part after the single @
// needs a dot with text on both sides of each dot. U+2003 is a wide space of three bytes in UTF-8,
// so a check for ASCII blanks alone would let it through.
TEST(AccountRules, EmailShapes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"anna@example.com", true},   {"  anna@example.com \t", true}, {"a+b.c@mail.example.co", true},
        {"@example.com", false},      {"anna@example", false},         {"anna@.example.com", false},
        {"anna@example.com.", false}, {"anna@example..com", false},    {"an na@example.com", false},
        {"anna@exa@mple.com", false}, {"anna\u2003x@example.com", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looks_like_email(c.text), c.ok) << c.text;
}

TEST(AccountRules, PublicIdsAndLocalSongs) {
    for (const char* good : {"Ab3dE5gH9k", "0000000000", "ZZZZZZZZZZ"})
        EXPECT_TRUE(check_public_playlist_id(good)) << good;
    // An id is exactly ten ASCII letters or digits. "../me/abcd" is ten characters long, so only
    // the character rule refuses it, and the last but one has ten characters in eleven bytes.
    for (const char* bad : {"Ab3dE5gH9", "Ab3dE5gH9kk", "Ab3dE5gH_k", "../me/abcd", "Ab3dE5gH9\xc3\xa9", ""}) {
        auto r = check_public_playlist_id(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "That playlist link isn't right.");
    }
    // A song counts as local by the prefix "local:" with its colon. The bare word "local"
    // therefore stays, the prefix with nothing after it goes, and the rest keep their order.
    std::vector<Track> songs(4);
    songs[0].id = "local:/music/a.mp3";
    songs[1].id = "dz:1";
    songs[2].id = "local";
    songs[3].id = "local:";
    auto kept = songs_without_local(songs);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->id, "dz:1");
    EXPECT_EQ(kept[1]->id, "local");
}

// Days are counted from 1970-01-01. The year 2000 starts at day 10957 (30 * 365 plus 7 leap days),
// and 59 more give 11016, the leap day itself. Day -1 needs division that rounds down, since
// rounding towards zero would land in the wrong year.
TEST(AccountRules, CivilDates) {
    EXPECT_EQ(civil_from_days(0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(civil_from_days(11016), (CivilDate{2000, 2, 29}));
    EXPECT_EQ(civil_from_days(20089), (CivilDate{2025, 1, 1}));
    EXPECT_EQ(civil_from_days(-1), (CivilDate{1969, 12, 31}));
}

// Borrows the fixture for its empty folder and memory store, not for the age rules. An e-mail of
// the wrong type becomes empty and an unknown field is ignored, while a key that is missing or no
// string fails the sign-in.
TEST_F(AgeGate, SignInReply) {
    auto ok = apply_sign_in_reply(json::parse(R"({"token":"t1","user":{"username":"anna","email":5,"x":1}})"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (Session{"t1", "anna", ""}));
    EXPECT_EQ(load_account_session(), *ok);
    for (const char* bad : {R"({"token":5,"user":{}})", R"([1])", R"({"user":{"username":"a"}})"}) {
        auto r = apply_sign_in_reply(json::parse(bad));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "No sign-in key came back.") << bad;
    }
    // An empty key or name is no sign-in at all: nothing is stored.
    for (const char* hollow : {R"({"token":"","user":{}})", R"({"token":"t2","user":{"username":""}})"}) {
        auto r = apply_sign_in_reply(json::parse(hollow));
        ASSERT_FALSE(r) << hollow;
        EXPECT_TRUE(r.error().starts_with("Couldn't read the reply (")) << r.error();
    }
    // None of the failed replies above may have touched the stored session, so the first one is
    // still there. It is then cleared for the tests that follow in this process.
    EXPECT_EQ(load_account_session(), *ok);
    store_account_session(std::nullopt);
}

TEST(AccountRecords, Readers) {
    auto page = user_page_from_json(json::parse("{}"));
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, UserPage{});

    struct Case {
        const char* reply;
        bool ok;
    } users[] = {
        {R"({"avatar":null})", true},      {R"({"avatar":5})", false},        {R"({"created":1.5})", false},
        {R"({"created":-3})", false},      {R"({"created":18446744073709551615})", true},
        {R"({"username":["x"]})", false},  {R"({"extra":{"deep":[1,{"a":null}]}})", true},
    };
    // Missing and unknown fields are fine, a null avatar means none, but a known field of the
    // wrong type fails the record. The large number is 2^64 - 1, the highest value an unsigned
    // 64-bit time can hold.
    for (const auto& c : users)
        EXPECT_EQ(user_from_json(json::parse(c.reply)).has_value(), c.ok) << c.reply;

    // Picture links from outside are web links only; anything else is dropped.
    auto u = user_from_json(json::parse(R"({"avatar":"file:///dev/zero"})"));
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->avatar);
    auto l = listed_from_json(json::parse(R"({"id":"Ab3dE5gH9k","cover":"HTTPS://x/y.jpg","count":3})"));
    ASSERT_TRUE(l);
    // The scheme is compared without regard to case, and the link is kept exactly as it was sent.
    EXPECT_EQ(l->cover, "HTTPS://x/y.jpg");

    auto pub = public_from_json(json::parse(R"({"name":"Road","cover":"file:///etc/passwd",
        "tracks":[{"id":"dz:1","title":"One","duration":61,"cover_small":"file:///dev/zero",
                   "artist":{"id":"1","name":"A","picture":"data:x"}}]})"));
    ASSERT_TRUE(pub) << pub.error();
    EXPECT_FALSE(pub->cover);
    ASSERT_EQ(pub->tracks.size(), 1u);
    EXPECT_EQ(pub->tracks[0].duration, 61u);
    EXPECT_FALSE(pub->tracks[0].cover_small);
    EXPECT_FALSE(pub->tracks[0].artist.picture);
    EXPECT_TRUE(public_from_json(json::parse("{}"))->tracks.empty());
    // One bad song fails the whole playlist; a song naming a local file is left out.
    EXPECT_FALSE(public_from_json(json::parse(R"({"tracks":[{"id":"dz:1","duration":"61"}]})")));
    auto mixed = public_from_json(json::parse(R"({"tracks":[{"id":"local:/home/u/a.mp3"},{"id":"dz:2"},{"id":"local:"}]})"));
    ASSERT_TRUE(mixed) << mixed.error();
    ASSERT_EQ(mixed->tracks.size(), 1u);
    EXPECT_EQ(mixed->tracks[0].id, "dz:2");
}

// The JSON library keeps object keys sorted, so the text is stable enough to compare whole. Empty
// optionals are written as null, except rank, which is left out when unset, and "Ü" stays as raw
// UTF-8.
TEST(AccountRecords, TracksToJsonByteForByte) {
    Track a;
    a.id = "dz:1";
    a.title = "Ünder";
    a.duration = 200;
    a.artist = {"7", "Band", std::nullopt};
    a.cover_small = "https://c/s.jpg";
    Track b = a;
    b.id = "dz:2";
    b.explicit_ = true;
    b.rank = 50;
    b.album = AlbumRef{"9", "Disc"};
    b.featured = {{"8", "Guest", "https://p/g.jpg"}, {"6", "Other", std::nullopt}};
    b.cover_small.reset();
    EXPECT_EQ(tracks_to_json({&a, &b}).dump(),
              R"([{"album":null,"artist":{"id":"7","name":"Band","picture":null},"cover_big":null,)"
              R"("cover_small":"https://c/s.jpg","duration":200,"explicit":false,"featured":[],"id":"dz:1",)"
              R"("preview":null,"title":"Ünder"},)"
              R"({"album":{"id":"9","title":"Disc"},"artist":{"id":"7","name":"Band","picture":null},)"
              R"("cover_big":null,"cover_small":null,"duration":200,"explicit":true,"featured":[)"
              R"({"id":"8","name":"Guest","picture":"https://p/g.jpg"},{"id":"6","name":"Other","picture":null}],)"
              R"("id":"dz:2","preview":null,"rank":50,"title":"Ünder"}])");
}

TEST(AccountRecords, SearchAndNameRules) {
    // Cleaning lowers the case and drops what isn't a letter a to z, digit, dot or underscore, so
    // "é" vanishes and doesn't become "e". What remains is cut to 20 characters.
    EXPECT_EQ(user_search_text("  Héllo World!!  "), "hlloworld");
    EXPECT_EQ(user_search_text("Anna.K_99"), "anna.k_99");
    EXPECT_EQ(user_search_text(std::string(30, 'b')), std::string(20, 'b'));
    // A page name is refused and not cleaned, since a cleaned name could belong to someone else.
    // The long one has 21 letters, one over the limit.
    for (const char* name : {"anna k", "anna-k", "", "abcdefghijklmnopqrstu", "ann\xc3\xa9"}) {
        auto r = fetch_user_page(name);
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error(), "There's no one called that.");
    }
}
