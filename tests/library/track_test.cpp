/*
 * Checks that a song keeps its content when it is written as library notation and read back, and
 * that older or incomplete texts are taken or refused by fixed rules. Two helpers wrap the writer
 * and the reader, so the tests compare whole texts and whole songs. The cover and artist name
 * rules are tried on songs built in memory. The legacy artwork test joins both sides: it reads an
 * old layout, saves it in the present one and reads that again.
 */
#include "library/track.h"

#include <gtest/gtest.h>

#include "base/result.h"
#include "library/notation.h"

using namespace vorna;

namespace {

std::string written(const Track& t) {
    NotationWriter w;
    write_track(w, t);
    return w.out;
}

// A text counts as read only when finish() also succeeds after read_track(). Either failure is
// reported through the reader's own error text.
Result<Track> parsed(const std::string& text) {
    NotationReader r(text);
    Track t;
    if (!read_track(r, t) || !r.finish())
        return fail(r.error());
    return t;
}

// The large cover, preview, artist picture and featured list stay unset, so the expected text also
// shows how absent values are written.
Track example() {
    Track t;
    t.id = "dz:1";
    t.title = "A";
    t.duration = 224;
    t.artist = {"27", "B", std::nullopt};
    t.album = AlbumRef{"302", "C"};
    t.cover_small = "D";
    t.rank = 5;
    return t;
}

} // namespace

TEST(Track, ExampleSongByteForByte) {
    // The text is compared whole, so the field order, the lack of spaces and the None and Some
    // forms are all part of the file layout.
    EXPECT_EQ(written(example()),
              "(id:\"dz:1\",title:\"A\",duration:224,artist:(id:\"27\",name:\"B\",picture:None),"
              "album:Some((id:\"302\",title:\"C\")),cover_small:Some(\"D\"),cover_big:None,explicit:false,"
              "preview:None,featured:[],rank:5)");
    auto back = parsed(written(example()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, example());
}

TEST(Track, RankZeroAndEmptyPartsAreWrittenAsTheLayoutSays) {
    Track t;
    t.id = "x";
    // A rank of 0 is left out of the text, while other empty fields are still written.
    EXPECT_EQ(written(t),
              "(id:\"x\",title:\"\",duration:0,artist:(id:\"\",name:\"\",picture:None),album:None,"
              "cover_small:None,cover_big:None,explicit:false,preview:None,featured:[])");
    t.rank = 1;
    t.featured = {{"1", "F", "p"}};
    EXPECT_TRUE(written(t).ends_with(",featured:[(id:\"1\",name:\"F\",picture:Some(\"p\"))],rank:1)"));
    auto back = parsed(written(t));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
}

TEST(Track, ReadingRules) {
    // Each row tries one rule. A struct name may be missing but must be right if given, unknown
    // fields are skipped, and a repeated field fails. Because user is another name for artist,
    // giving both is a repeat too. Optional values need Some or None around them. A duration must
    // fit 32 unsigned bits: 4294967295 is read, 4294967296 is not.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"(id:\"dz:1\")", true},
        {"Track(id:\"dz:1\")", true},
        {"Song(id:\"dz:1\")", false},
        {"(id:\"dz:1\",user:(id:\"5\",name:\"A\"))", true},
        {"(artist:(name:\"A\"),user:(name:\"B\"))", false},
        {"(id:\"a\",id:\"a\")", false},
        {"(extra:[(a:1),(b:2)],id:\"x\")", true},
        {"(duration:-1)", false},
        {"(duration:4294967296)", false},
        {"(duration:4294967295)", true},
        {"(title:5)", false},
        {"(artist:(id:27))", false},
        {"(artist:AlbumRef(id:\"1\"))", false},
        {"(artist:ArtistRef(id:\"1\"))", true},
        {"(album:(id:\"1\"))", false},
        {"(album:Some(AlbumRef()))", true},
        {"(album:Some(()))", true},
        {"(cover_small:\"x\")", false},
        {"(artwork:Some((r#150x150:Some(\"a\"),r#480x480:None)))", true},
        {"(artwork:Some(LegacyArtwork(r#480x480:Some(\"b\"),other:{\"k\":[1]})))", true},
        {"(artwork:Some((r#150x150:None,r#150x150:None)))", false},
        {"(featured:[(name:\"x\"),],)", true},
        {"(id:\"x\" title:\"y\")", false},
        {"(id:\"x\"", false},
    };
    for (const auto& c : cases) {
        auto r = parsed(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text << (r ? "" : ": " + r.error());
    }
    auto user = parsed("(id:\"dz:1\",user:(id:\"5\",name:\"A\"))");
    ASSERT_TRUE(user);
    Track expect;
    expect.id = "dz:1";
    expect.artist = {"5", "A", std::nullopt};
    EXPECT_EQ(*user, expect);
    // The old name is accepted only on reading; a save writes the field as artist.
    EXPECT_NE(written(*user).find("artist:(id:\"5\""), std::string::npos);
    EXPECT_EQ(written(*user).find("user"), std::string::npos);
}

TEST(Track, CoverRules) {
    Track t;
    EXPECT_EQ(t.small_cover(), std::nullopt);
    t.artwork = LegacyArtwork{};
    // Legacy artwork without any picture counts as no cover.
    EXPECT_EQ(t.small_cover(), std::nullopt);
    t.artwork->large = "L";
    // The large legacy picture stands in for a missing small one, until a small one is set.
    EXPECT_EQ(t.small_cover(), "L");
    EXPECT_EQ(t.big_cover(), "L");
    t.artwork->small = "S";
    EXPECT_EQ(t.small_cover(), "S");
    t.cover_small = "";
    EXPECT_EQ(t.small_cover(), ""); // present but empty: the legacy artwork is not consulted
    t.cover_big = "B";
    EXPECT_EQ(t.big_cover(), "B");
}

TEST(Track, LegacyArtworkPictureSurvivesASave) {
    auto old = parsed("(id:\"dz:9\",artwork:Some((r#480x480:Some(\"https://x/480.jpg\"))))");
    ASSERT_TRUE(old) << old.error();
    EXPECT_TRUE(old->artwork.has_value()); // kept while the program runs
    EXPECT_EQ(old->small_cover(), "https://x/480.jpg");
    EXPECT_EQ(old->big_cover(), "https://x/480.jpg");
    std::string text = written(*old);
    // The artwork field is not written, so its picture must have moved into the cover fields of
    // the saved text; otherwise the checks after the second read would find no cover.
    EXPECT_EQ(text.find("artwork"), std::string::npos);
    auto again = parsed(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->small_cover(), "https://x/480.jpg");
    EXPECT_EQ(again->big_cover(), "https://x/480.jpg");
}

TEST(Track, ArtistNames) {
    Track t;
    t.artist.name = "A";
    EXPECT_EQ(t.artist_names(), "A");
    t.featured = {{"", "B", {}}, {"", "A", {}}};
    // The names are joined in order without removing repeats, so a featured artist with the main
    // artist's name is listed again.
    EXPECT_EQ(t.artist_names(), "A, B, A");
}
