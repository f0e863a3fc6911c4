/*
 * Checks the library record as text: what the writer lays out, what the parser accepts or refuses,
 * and that one undoes the other. Fixed texts pin the layout and the reading rules, random
 * libraries cover combinations of field values, and cut or damaged texts must fail as a whole.
 * Later tests look at memory: equal texts are held once after a read, and tiny records are refused
 * when they would need far more room than their text. Several of these run the backup's JSON
 * reader over the same data, since both readers must keep the same rules.
 */
#include "library/saved.h"

#include "base/tr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <fmt/format.h>

#include "base/held.h"
#include "library/backup_json.h"
#include "library/notation.h"
#include "support/repeated.h"

using namespace vorna;
using vorna::test::repeated;
namespace fs = std::filesystem;

namespace {

// A failed write is recorded and gives an empty text, so the calling test goes on to its own
// checks without reading a missing value.
std::string text_of(const Saved& s) {
    auto t = Saved::write_text(s);
    EXPECT_TRUE(t) << t.error();
    return t.value_or("");
}

} // namespace

// Pins field order and default values at the start, middle and end. The settings in between are
// left out of the comparison, so a new setting doesn't break this test.
TEST(Saved, DefaultTextBeginsAndEndsAsLaidOut) {
    std::string t = text_of(Saved{});
    EXPECT_TRUE(t.starts_with("(liked:[],recent:[],playlists:[],volume:0.8,repeat:Off,shuffle:false,"
                              "last_track:None,light_mode:false,autoplay:true,youtube_ids:{},settings:("))
        << t;
    EXPECT_TRUE(t.ends_with(",last_queue:[],last_queue_pos:0,last_position:0.0)")) << t;
    EXPECT_NE(
        t.find(",downloads:{},liked_added:{},album_genres:{},views:{},played_artists:[],played_albums:[],"
               "visits:[],profile:(name:\"\",picture:None,bio:\"\",created:0,skipped:false),"
               "featured_checked:[],account_asked:false,liked_albums:[],liked_playlists:[],"
               "followed_artists:[],artists_picked:false,intro_seen:false,setup_done:false,artist_ids:{},"
               "recent_searches:[],taste_related:[],taste_related_at:0,"),
        std::string::npos)
        << t;
    // The default library has no text values with blanks in them, so a blank or line break could
    // come just from the layout, which is meant to have none.
    EXPECT_EQ(t.find_first_of(" \n"), std::string::npos);
    auto back = Saved::parse(t);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, Saved{});
}

TEST(Saved, EmptyRecordIsTheDefaultLibrary) {
    for (const char* text : {"()", "Saved()", " /* c */ Saved ( ) // end", "(,)"}) {
        auto s = Saved::parse(text);
        // A comma needs a field before it. A trailing comma after a real field is fine, so this is
        // the one spelling of an empty record in the list that fails.
        if (std::string(text) == "(,)") {
            EXPECT_FALSE(s) << text;
            continue;
        }
        ASSERT_TRUE(s) << text << ": " << s.error();
        EXPECT_EQ(*s, Saved{});
        EXPECT_FLOAT_EQ(s->volume, 0.8f);
        EXPECT_TRUE(s->autoplay);
    }
}

TEST(Saved, ReadingRulesTable) {
    // Names are matched exactly: Volume is an unknown field, so it is skipped and doesn't clash
    // with volume. Skipped values must still be well formed. An optional value needs its
    // Some(...), a record may carry its own type name but no other, and a field given twice is an
    // error. For numbers, too small reads as zero while too large fails: 1e39 is past the largest
    // float, about 3.4e38.
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"(volume:1)", true},
        {"(volume:0.5,volume:0.5)", false},
        {"(Volume:[1,(a:2)],volume:0.5)", true},
        {"(future_field:Some((x:[{\"a\":1}])))", true},
        {"(future_field:[(x:1)", false},
        {"(repeat:All)", true},
        {"(repeat:all)", false},
        {"(repeat:Shuffle)", false},
        {"(last_track:None)", true},
        {"(last_track:Some((id:\"a\")))", true},
        {"(last_track:(id:\"a\"))", false},
        {"Library()", false},
        {"() x", false},
        {"() // comment", true},
        {"(volume:0.5,)", true},
        {"(volume:0.5", false},
        {"", false},
        {"   ", false},
        {"\xef\xbb\xbf()", false},
        {"(views:{\"a\":(1,2)})", true},
        {"(views:{\"a\":(1,2,3)})", false},
        {"(views:{\"a\":(1)})", false},
        {"(views:{\"a\":(1,-2)})", false},
        {"(taste_related:[(\"1\",0.5)])", true},
        {"(taste_related:[(\"1\",0.5,1)])", false},
        {"(taste_related:[(1,0.5)])", false},
        {"(taste_related:[(\"1\",NaN)])", true},
        {"(volume:inf)", true},
        {"(volume:-inf)", true},
        {"(volume:1e39)", false},
        {"(volume:555555E55555555555555555555555-782)", false},
        {"(volume:1e-99999999999999999999999)", true},
        {"(taste_related:[(\"1\",1e99999999999999999999)])", false},
        {"(last_queue_pos:99999999999999999999)", false},
        {"(playlists:[(name:\"a\")])", false},
        {"(playlists:[(tracks:[])])", false},
        {"(playlists:[(name:\"a\",tracks:[])])", true},
        {"(playlists:[()])", false},
        {"(featured_checked:[\"a\",\"a\"])", true},
        {"(settings:Settings())", true},
        {"(settings:Config())", false},
        {"(settings:None)", false},
        {"(profile:Profile(name:\"x\"))", true},
        {"(profile:(picture:\"/p.png\"))", false},
        {"(profile:(picture:Some(\"/p.png\")))", true},
        {"(liked_playlists:[AlbumInfo()])", false},
        {"(liked_playlists:[PlaylistInfo()])", true},
        {"(liked_albums:[()],followed_artists:[()],liked_playlists:[()])", true},
        {"(recent_searches:[\"a\",\"b\",],)", true},
        {"(youtube_ids:{\"a\":\"b\",})", true},
        {"(youtube_ids:{a:\"b\"})", false},
        {"(downloads:{\"a\":\"C:\\\\Music\\\\x.m4a\"})", true},
        {"(liked:[(id:\"a\")] recent:[])", false},
        {"(liked:[(id:\"\xc3\x28\")])", false},
        {"(liked:[(title:\"\\u{e9}\")])", true},
        {"(liked:[(title:\"abc)])", false},
        {"(liked:[(title:\"a\\zb\")])", false},
        {"(liked:[/* unterminated ])", false},
    };
    for (const auto& c : cases) {
        auto r = Saved::parse(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text << (r ? "" : ": " + r.error());
        if (!r) {
            // Whatever rule is broken, the message has to name a line, so that someone editing the
            // file by hand can find the place.
            EXPECT_NE(r.error().find("line "), std::string::npos) << r.error();
        }
    }
}

TEST(Saved, DepthLimitAlsoInsideSkippedField) {
    // The root record is level 1 and a field value level 2; 126 lists then reach 128 exactly.
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(Saved::parse("(unknown:" + nested(126) + ")"));
    // One list more makes 1 + 1 + 127 = 129 levels, although the field is unknown and its value is
    // thrown away.
    auto over = Saved::parse("(unknown:" + nested(127) + ")");
    ASSERT_FALSE(over);
    EXPECT_NE(over.error().find("nesting"), std::string::npos);
    // Within a known field too.
    EXPECT_FALSE(Saved::parse("(recent_searches:" + nested(127) + ")"));
    // A deep value inside a skipped field of a song.
    EXPECT_FALSE(Saved::parse("(liked:[(x:" + nested(125) + ")])"));
    // The record, the list and the song around it use up levels too, so fewer lists fit here than
    // directly under the root: 122 read and 125 don't.
    EXPECT_TRUE(Saved::parse("(liked:[(x:" + nested(122) + ")])"));
}

// Keys inside a map follow another rule than record fields: a repeated key is accepted and the
// later value replaces the earlier one, where a repeated field makes the parse fail.
TEST(Saved, MapsKeepTheLastValueOfARepeatedKey) {
    auto s = Saved::parse("(youtube_ids:{\"a\":\"1\",\"a\":\"2\"},liked_added:{\"x\":1,\"x\":9})");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->youtube_ids.at("a"), "2");
    EXPECT_EQ(s->liked_added.at("x"), 9u);
}

// Uses values that are easy to get wrong: Windows paths and quotes that need escapes, a pair
// written in round brackets, an empty list as a map value, and a weight that needs full double
// precision.
TEST(Saved, FieldWritersLayOutTheirValues) {
    Saved s;
    s.downloads["dz:42"] = std::filesystem::path("C:\\Music\\offline\\Artist - Title [dz42].m4a");
    s.views["dz:1"] = {42, 1000};
    s.album_genres["7"] = {};
    s.taste_related = {{"27", 1.0}, {"142", 1.0 - 1.0 / 24}};
    s.profile.picture = std::filesystem::path("/data/covers/me.png");
    // Place::liked() carries no value and is written as the bare word Liked, while a place with a
    // value is written as a call, as in Yours("...").
    s.visits.push_back({Place::liked(), "Liked Songs", "Playlist", "vorna://liked", false, 1, 5});
    s.visits.push_back({Place::yours("My \"mix\" \\"), "t", "s", std::nullopt, false, 2, 6});
    std::string t = text_of(s);
    EXPECT_NE(t.find("downloads:{\"dz:42\":\"C:\\\\Music\\\\offline\\\\Artist - Title [dz42].m4a\"}"),
              std::string::npos);
    EXPECT_NE(t.find("views:{\"dz:1\":(42,1000)}"), std::string::npos);
    EXPECT_NE(t.find("album_genres:{\"7\":[]}"), std::string::npos);
    EXPECT_NE(t.find("taste_related:[(\"27\",1.0),(\"142\",0.9583333333333334)]"), std::string::npos);
    EXPECT_NE(t.find("profile:(name:\"\",picture:Some(\"/data/covers/me.png\"),"), std::string::npos);
    EXPECT_NE(
        t.find(
            "visits:[(place:Liked,title:\"Liked Songs\",subtitle:\"Playlist\",image:Some(\"vorna://liked\"),"
            "round:false,count:1,last:5),(place:Yours(\"My \\\"mix\\\" \\\\\"),title:\"t\",subtitle:\"s\","
            "image:None,round:false,count:2,last:6)]"),
        std::string::npos)
        << t;
    auto back = Saved::parse(t);
    ASSERT_TRUE(back) << back.error();
    // The checks above look at pieces of the text; this one makes sure that nothing else was lost
    // or changed on the way.
    EXPECT_EQ(*back, s);
}

// Runs field writers on their own, without a whole library around them. A lone field comes out
// without a comma in front, so the separator must depend on what the writer already holds.
TEST(Saved, SingleFieldWriters) {
    struct Case {
        std::function<void(NotationWriter&)> write;
        const char* text;
    } cases[] = {
        {[](NotationWriter& w) { write_repeat(w, Repeat::All); }, "repeat:All"},
        {[](NotationWriter& w) { write_last_queue_pos(w, 500); }, "last_queue_pos:500"},
        {[](NotationWriter& w) { write_liked_albums(w, {}); }, "liked_albums:[]"},
        {[](NotationWriter& w) {
             write_liked_playlists(w, {PlaylistInfo{"9", "P", std::nullopt, "C", 3}});
         },
         "liked_playlists:[(id:\"9\",title:\"P\",picture:None,creator:\"C\",nb_tracks:3)]"},
        {[](NotationWriter& w) {
             // The empty second artist shows that default values are written out in full and that
             // records in a list are parted by a comma alone.
             write_followed_artists(w, {ArtistInfo{"27", "A", "p", std::nullopt, 5, 2}, ArtistInfo{}});
         },
         "followed_artists:[(id:\"27\",name:\"A\",picture:Some(\"p\"),picture_xl:None,fans:5,albums:2),"
         "(id:\"\",name:\"\",picture:None,picture_xl:None,fans:0,albums:0)]"},
    };
    for (const auto& c : cases) {
        // A new writer for each row, because out keeps growing and would carry the earlier field
        // along.
        NotationWriter w;
        c.write(w);
        EXPECT_EQ(w.out, c.text);
    }
}

TEST(Saved, InvalidPathFailsTheWholeText) {
    // Puts the bad path in one place at a time: a download, the profile picture, the offline
    // folder and a playlist cover. One field that forgot to report its failure would otherwise be
    // hidden by the others.
    for (int where = 0; where < 4; ++where) {
        Saved s;
        std::filesystem::path bad("/m/\xff\xfe.m4a");
        if (where == 0)
            s.downloads["a"] = bad;
        if (where == 1)
            s.profile.picture = bad;
        if (where == 2)
            s.settings.offline_dir = bad;
        if (where == 3)
            s.playlists.push_back({"p", {}, bad, {}, {}, 0});
        auto t = Saved::write_text(s);
        // There is no partial result: one unwritable path means no text at all, so a damaged
        // library can't replace a good file.
        ASSERT_FALSE(t) << where;
        EXPECT_EQ(t.error(), "path contains invalid UTF-8 characters");
    }
}

// The writer puts in a finite value instead: volume goes to its default 0.8, the position and the
// weight to 0.0. The parse at the end proves that the text stays readable.
TEST(Saved, NonFiniteNumbersNeverReachTheFile) {
    Saved s;
    s.volume = NAN;
    s.last_position = INFINITY;
    s.taste_related = {{"1", NAN}};
    std::string t = text_of(s);
    EXPECT_NE(t.find("volume:0.8,"), std::string::npos);
    EXPECT_TRUE(t.ends_with("last_position:0.0)"));
    EXPECT_NE(t.find("taste_related:[(\"1\",0.0)]"), std::string::npos);
    EXPECT_TRUE(Saved::parse(t));
}

// A hand-edited or damaged library.ron may hold inf or NaN: it still loads, and each such value
// takes its field's default, so that it never reaches a backup.
TEST(Saved, NonFiniteNumbersReadAsTheFieldDefault) {
    const Saved d;
    const Settings ds;
    // How much is replaced depends on the field. In a list of gains just the bad number becomes
    // 0.0 and its neighbours stay, but a window position with one bad coordinate is dropped whole,
    // as half a position is of no use. The tests capture d and ds by reference; both are declared
    // before the table and outlive it.
    struct Field {
        const char* name;
        std::string text; // "{}" stands for the number
        std::function<bool(const Saved&)> is_default;
    } fields[] = {
        {"volume", "(volume:{})", [&](const Saved& s) { return s.volume == d.volume; }},
        {"last_position", "(last_position:{})",
         [&](const Saved& s) { return s.last_position == d.last_position; }},
        {"crossfade_secs", "(settings:(crossfade_secs:{}))",
         [&](const Saved& s) { return s.settings.crossfade_secs == ds.crossfade_secs; }},
        {"eq_gains", "(settings:(eq_gains:(1.0,{},2.0,3.0,4.0,5.0)))",
         [&](const Saved& s) { return s.settings.eq_gains == EqGains{1.0f, 0.0f, 2.0f, 3.0f, 4.0f, 5.0f}; }},
        {"eq_custom", "(settings:(eq_custom:[(\"Mine\",({},0.5,0.0,0.0,0.0,0.0))]))",
         [&](const Saved& s) {
             // The size is tested first, so a missing preset fails the check and isn't read past
             // the end of the list.
             return s.settings.eq_custom.size() == 1 &&
                    s.settings.eq_custom[0].gains == EqGains{0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
         }},
        {"mini_pos", "(settings:(mini_pos:Some((10.0,{}))))",
         [&](const Saved& s) { return !s.settings.mini_pos; }},
        {"taste weight", "(taste_related:[(\"7\",{})])",
         [&](const Saved& s) {
             // Just the weight is replaced; the entry and its id "7" stay in the list.
             return s.taste_related.size() == 1 && s.taste_related[0].first == "7" &&
                    s.taste_related[0].second == 0.0;
         }},
    };
    for (const auto& f : fields)
        for (const char* word : {"inf", "-inf", "+inf", "NaN", "-NaN"}) {
            const std::string text = fill_template(f.text, word);
            auto s = Saved::parse(text);
            ASSERT_TRUE(s) << text << ": " << s.error();
            EXPECT_TRUE(f.is_default(*s)) << text;
            // Written and read again, it stays the same.
            auto again = Saved::parse(*Saved::write_text(*s));
            ASSERT_TRUE(again) << text;
            // Comparing with == works just because the bad numbers are gone: a NaN left in the
            // record would be unequal even to itself.
            EXPECT_EQ(*again, *s) << text;
        }
}

// public_id and published are left out of the text while they are unset, so an unpublished
// playlist has four fields and a published one six.
TEST(Saved, PlaylistLayoutAndRules) {
    LocalPlaylist p{"Mine", {}, std::nullopt, {}, std::nullopt, 0};
    NotationWriter w;
    write_local_playlist(w, p);
    EXPECT_EQ(w.out, "(name:\"Mine\",tracks:[],cover:None,added:{})");
    p.public_id = "abc";
    p.published = p.fingerprint();
    NotationWriter w2;
    write_local_playlist(w2, p);
    EXPECT_EQ(w2.out, "(name:\"Mine\",tracks:[],cover:None,added:{},public_id:Some(\"abc\"),published:" +
                          std::to_string(p.published) + ")");

    auto s = Saved::parse("(playlists:[(name:\"a\",tracks:[],added:{\"not-in-tracks\":5})])");
    ASSERT_TRUE(s) << s.error();
    const auto& read = s->playlists.at(0);
    EXPECT_EQ(read.cover, std::nullopt);
    EXPECT_EQ(read.public_id, std::nullopt);
    EXPECT_EQ(read.published, 0u);
    // Added times aren't matched against the songs: an entry for an id that isn't in tracks is
    // kept as read.
    EXPECT_EQ(read.added.at("not-in-tracks"), 5u);
}

// A missing field inside a nested record takes that record's default, whether the record is
// written as () or with its type name. The other way round, the writer spells out every field of
// an empty album.
TEST(Saved, SubRecordDefaults) {
    auto s = Saved::parse("(liked_albums:[(id:\"1\")],followed_artists:[ArtistInfo()],profile:())");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->liked_albums.at(0).artist, ArtistRef{});
    EXPECT_EQ(s->followed_artists.at(0), ArtistInfo{});
    EXPECT_EQ(s->profile, Profile{});
    AlbumInfo a;
    NotationWriter w;
    write_album_info(w, a);
    EXPECT_EQ(w.out,
              "(id:\"\",title:\"\",cover:None,cover_small:None,artist:(id:\"\",name:\"\",picture:None),"
              "release_date:None,record_type:\"\",nb_tracks:0,label:None)");
}

// Unlike most records, a visit has required fields: leaving out place, title, subtitle, round,
// count or last fails. image may be missing, unknown fields are skipped and order is free. Place
// names are case-sensitive, Album needs a value and Liked takes none. count is 32 bits wide, so
// 4294967295 reads and one more is refused.
TEST(Saved, VisitRules) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"(place:Album(\"1\"),title:\"\",subtitle:\"\",round:false,count:1,last:0)", true},
        {"Visit(place:Liked,title:\"\",subtitle:\"\",round:false,count:1,last:0,image:None)", true},
        {"Place(place:Liked,title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
        {"(place:Liked,title:\"\",subtitle:\"\",round:false,last:0)", false},
        {"(place:Liked,title:\"\",subtitle:\"\",round:false,count:1)", false},
        {"(place:Liked,subtitle:\"\",round:false,count:1,last:0)", false},
        {"(title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
        {"(place:Liked,title:\"\",round:false,count:1,last:0)", false},
        {"(place:Liked,title:\"\",subtitle:\"\",count:1,last:0)", false},
        {"(place:album(\"1\"),title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
        {"(place:Album,title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
        {"(place:Liked(\"x\"),title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
        {"(place:Mix(\"m\"),title:\"\",subtitle:\"\",round:false,count:4294967295,last:0,x:[1])", true},
        {"(place:Mix(\"m\"),title:\"\",subtitle:\"\",round:false,count:4294967296,last:0)", false},
        {"(place:Liked,place:Liked,title:\"\",subtitle:\"\",round:false,count:1,last:0)", false},
    };
    for (const auto& c : cases) {
        auto r = Saved::parse("(visits:[" + c.text + "])");
        EXPECT_EQ(r.has_value(), c.ok) << c.text << (r ? "" : ": " + r.error());
    }
    // Reading sets no cap at 25 entries and keeps their order. The loop leaves a comma after the
    // last visit, which the notation allows.
    std::string many = "(visits:[";
    for (int i = 0; i < 25; ++i)
        many += "(place:Album(\"" + std::to_string(i) +
                "\"),title:\"\",subtitle:\"\",round:false,count:1,last:0),";
    many += "])";
    auto s = Saved::parse(many);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->visits.size(), 25u);
    EXPECT_EQ(s->visits[24].place, Place::album("24"));
}

// Random libraries written and read back are the same record.
namespace {

// Builds a random library from one generator, so the seed decides the whole record and a failing
// seed can be run again with the same build. Each helper draws from the shared rng, so adding or
// moving a draw changes every value after it for that seed. The values are picked so that a
// correct writer and reader must give them back unchanged; values that the writer replaces on
// purpose, such as NaN, are kept out.
struct Gen {
    std::mt19937_64 rng;
    explicit Gen(uint64_t seed) : rng(seed) {}
    // Gives 0 up to below - 1. below must not be 0, as the remainder would then be undefined.
    uint64_t n(uint64_t below) { return rng() % below; }
    bool b() { return n(2) == 1; }
    std::string text() {
        static const char* pieces[] = {"a",           "Z",        " ",
                                       "\"",          "\\",       "'",
                                       "\t",          "\n",       "\r",
                                       "\x01",        "\xc3\xa9", "\xe6\x97\xa5",
                                       "\xcc\x81",    "\xc2\xa0", "\xf0\x9f\x8e\xb5",
                                       "/*",          "//",       ")",
                                       "]",           "}",        ",",
                                       ":",           "r#",       "\xe2\x80\xa8",
                                       "\xef\xbb\xbf"};
        std::string s;
        for (uint64_t i = n(6); i > 0; --i)
            s += pieces[n(std::size(pieces))];
        // One text in ten ends in a zero byte. It can't be among the pieces, since those are C
        // strings and would end there.
        if (n(10) == 0)
            s.push_back('\0');
        return s;
    }
    std::optional<std::string> opt() { return b() ? std::optional(text()) : std::nullopt; }
    // Mixes both zeros, exact binary fractions, negative sevenths and large values. None of them
    // is infinite or NaN, because the writer would replace those and the round trip would no
    // longer match.
    float f() {
        switch (n(5)) {
        case 0:
            return 0.0f;
        case 1:
            return -0.0f;
        case 2:
            // A whole number under 2^24 fits a float exactly, and ldexp then scales it by a power
            // of two from 2^-60 to 2^19 without rounding.
            return std::ldexp(static_cast<float>(n(1u << 24)), static_cast<int>(n(80)) - 60);
        case 3:
            return -static_cast<float>(n(1000)) / 7.0f;
        default:
            return static_cast<float>(rng()) / 3.0f;
        }
    }
    // Dropping 11 of the 64 bits leaves 53, which is what a double holds exactly.
    double d() { return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(n(120)) - 100); }
    // Half of the numbers are under 100 and half use the full 64 bits, so both short and longest
    // forms are written. Casts to uint32_t elsewhere keep the low 32 bits.
    uint64_t u() { return b() ? n(100) : rng(); }
    ArtistRef artist() { return {text(), text(), opt()}; }
    Track track() {
        Track t;
        t.id = text();
        t.title = text();
        t.duration = static_cast<uint32_t>(u());
        t.artist = artist();
        if (b())
            t.album = AlbumRef{text(), text()};
        t.cover_small = opt();
        t.cover_big = opt();
        t.explicit_ = b();
        t.preview = opt();
        for (uint64_t i = n(3); i > 0; --i)
            t.featured.push_back(artist());
        t.rank = b() ? 0 : u();
        return t;
    }
    std::vector<Track> tracks() {
        std::vector<Track> v;
        for (uint64_t i = n(4); i > 0; --i)
            v.push_back(track());
        return v;
    }
    Visit visit() {
        Place p{static_cast<Place::Kind>(n(6)), text()};
        // Liked is written without its value, so a text left here would be lost on the way and the
        // record read back would differ.
        if (p.kind == Place::Kind::Liked)
            p.value.clear();
        return {p, text(), text(), opt(), b(), static_cast<uint32_t>(u()), u()};
    }
    Saved saved() {
        Saved s;
        s.liked = tracks();
        s.recent = tracks();
        for (uint64_t i = n(3); i > 0; --i) {
            LocalPlaylist p{
                text(), tracks(), b() ? std::optional<std::filesystem::path>(text()) : std::nullopt,
                {},     opt(),    b() ? u() : 0};
            // Random keys, so the entry normally names no song of the playlist; such entries have
            // to survive the round trip as well.
            p.added[text()] = u();
            s.playlists.push_back(p);
        }
        s.volume = f();
        s.repeat = static_cast<Repeat>(n(3));
        s.shuffle = b();
        if (b())
            s.last_track = track();
        s.light_mode = b();
        s.autoplay = b();
        s.youtube_ids[text()] = text();
        s.settings.crossfade_secs = f();
        s.settings.eq_gains = {f(), f(), f(), f(), f(), f()};
        s.settings.eq_custom.push_back({text(), {f(), f(), f(), f(), f(), f()}});
        s.settings.theme = text();
        s.settings.perf_keep = {text()};
        s.settings.mini_pos = std::pair{f(), f()};
        s.settings.lyrics_size = static_cast<uint8_t>(n(256));
        s.downloads[text()] = std::filesystem::path(text());
        s.liked_added[text()] = u();
        s.album_genres[text()] = {text(), text()};
        s.views[text()] = {u(), u()};
        s.played_artists = {visit()};
        s.played_albums = {visit(), visit()};
        s.visits = {visit(), visit(), visit()};
        s.profile = {text(), b() ? std::optional<std::filesystem::path>(text()) : std::nullopt, text(), u(),
                     b()};
        s.featured_checked = {text(), text()};
        s.account_asked = b();
        s.liked_albums = {{text(), text(), opt(), opt(), artist(), opt(), text(), u(), opt()}};
        s.liked_playlists = {{text(), text(), opt(), text(), u()}};
        s.followed_artists = {{text(), text(), opt(), opt(), u(), u()}};
        s.artists_picked = b();
        s.intro_seen = b();
        s.setup_done = b();
        s.artist_ids[text()] = text();
        s.recent_searches = {text(), text()};
        s.taste_related = {{text(), d()}, {text(), 1.0}};
        s.taste_related_at = u();
        s.last_queue = tracks();
        s.last_queue_pos = u();
        s.last_position = f();
        return s;
    }
};

} // namespace

TEST(Saved, RandomLibrariesRoundTrip) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        Gen g(seed);
        Saved s = g.saved();
        // The text is kept in a variable because it is parsed next and also printed when the
        // records differ.
        auto text = Saved::write_text(s);
        ASSERT_TRUE(text) << seed << ": " << text.error();
        auto back = Saved::parse(*text);
        ASSERT_TRUE(back) << seed << ": " << back.error();
        // Compared inside ASSERT_TRUE so that a failure shows the seed and the written text. Since
        // -0.0 equals 0.0, a lost sign of zero would not be noticed here.
        ASSERT_TRUE(*back == s) << "seed " << seed << "\n" << *text;
    }
}

// Hand-written and older library files (also the fuzzer's seeds) read whole.
TEST(Saved, FixtureFilesRead) {
    fs::path folder = fs::path(VORNA_TEST_DIR) / "fixtures" / "library" / "corpus";
    // Counted so that an empty folder can't pass: the loop would then check nothing and report no
    // failure.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Binary mode hands the parser the file's bytes as they are, line endings included.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto s = Saved::parse(text);
        ASSERT_TRUE(s) << entry.path() << ": " << s.error();
        ++count;
    }
    EXPECT_GE(count, 3);
    std::ifstream in(folder / "legacy.ron", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto legacy = Saved::parse(text).value();
    ASSERT_EQ(legacy.liked.size(), 1u);
    EXPECT_EQ(legacy.liked[0].artist.name, "U");
    EXPECT_EQ(legacy.liked[0].small_cover(), "s");
    // Writes the old file in today's layout and reads that again, so the small cover has to
    // survive the change of form and not just the first read.
    auto again = Saved::parse(Saved::write_text(legacy).value()).value();
    EXPECT_EQ(again.liked[0].small_cover(), "s");
}

// A library cut short anywhere never reads partly.
TEST(Saved, EveryTruncationFails) {
    // A fixed seed gives a library with many fields filled in, so the cuts land inside texts,
    // numbers, maps and nested records. The cuts start at 0, the empty text, and move by 1 within
    // 400 bytes of either end and by 11 in between, which keeps the run short. The end test adds
    // 400 to n because subtracting it from the size would wrap round for a shorter text.
    Gen g(7);
    Saved s = g.saved();
    std::string text = Saved::write_text(s).value();
    // Every cut near both ends, and a spread of cuts in between.
    for (size_t n = 0; n < text.size(); n += (n < 400 || n + 400 > text.size()) ? 1 : 11)
        ASSERT_FALSE(Saved::parse(std::string_view(text).substr(0, n))) << n;
    // Shows that the failures above came from the cuts and not from the text itself.
    EXPECT_TRUE(Saved::parse(text));
}

// A read holds each text once where songs repeat it: an album's songs share its album, artist and
// cover texts, and the same song in several lists shares all of its texts; both readers alike (the
// backup leaves the queue out, so the repeat is in the recent songs).
TEST(Saved, ReadSongsShareEqualTexts) {
    // Songs with the same album number get equal album and cover texts, and the artist is the same
    // for all of them. The id, title and preview depend on i alone.
    auto song = [](int i, int album) {
        Track t;
        t.id = fmt::format("dz:{}", i);
        t.title = fmt::format("Song number {}", i);
        t.artist = {"27", "An artist with a long name", "https://example.com/artist/27.jpg"};
        t.album = AlbumRef{fmt::format("{}", 300 + album), fmt::format("Album title {}", album)};
        t.cover_small = fmt::format("https://example.com/cover/{}/56x56.jpg", album);
        t.preview = fmt::format("https://example.com/preview/{}.mp3", i);
        return t;
    };
    Saved s;
    // Songs 1 and 2 are on album 0 and song 3 on album 1, which gives one pair that should share
    // album texts and one that shouldn't.
    s.liked = {song(1, 0), song(2, 0), song(3, 1)};
    s.playlists.push_back(LocalPlaylist{});
    s.playlists[0].name = "Mine";
    s.playlists[0].tracks = {song(2, 0)};
    s.playlists[0].tracks[0].title = "Song number 2 (live)"; // the same id, another record
    s.recent = {song(3, 1)};
    const std::string ron = Saved::write_text(s).value();
    const std::string json = library_json(s).value();
    // Runs the same checks on both readers. The trace names the form, as a failed line would
    // otherwise not tell which reader it was.
    for (const auto& [form, read] :
         {std::pair{"notation", Saved::parse(ron)}, {"json", read_backup_text(json)}}) {
        SCOPED_TRACE(form);
        ASSERT_TRUE(read.has_value()) << read.error();
        // Equality is asserted first because the checks below index into these lists and look
        // inside optional values.
        ASSERT_EQ(read->liked, s.liked);
        ASSERT_EQ(read->playlists.at(0).tracks, s.playlists[0].tracks);
        ASSERT_EQ(read->recent, s.recent);
        const auto& liked = read->liked;
        // Two separate copies would also compare equal, so == can't show sharing; same_node tells
        // whether both refer to one held text.
        EXPECT_TRUE(liked[0].album->title.same_node(liked[1].album->title));
        EXPECT_TRUE(liked[0].cover_small->same_node(*liked[1].cover_small));
        EXPECT_TRUE(liked[0].artist.name.same_node(liked[2].artist.name));
        EXPECT_TRUE(liked[0].artist.picture->same_node(*liked[2].artist.picture));
        // The counter-check: different titles must not share, or same_node could be true for
        // everything.
        EXPECT_FALSE(liked[0].album->title.same_node(liked[2].album->title));
        const Track& queued = read->recent[0];
        EXPECT_TRUE(queued.id.same_node(liked[2].id));
        EXPECT_TRUE(queued.title.same_node(liked[2].title));
        EXPECT_TRUE(queued.preview->same_node(*liked[2].preview));
        const Track& other = read->playlists[0].tracks[0];
        EXPECT_EQ(other.title, "Song number 2 (live)") << "a song changed in one list keeps its own texts";
        // The id text is equal to that of liked[1] but is not shared, because texts such as id and
        // title are shared between lists when the whole song is equal, and here the titles differ.
        EXPECT_FALSE(other.id.same_node(liked[1].id));
    }
}

// A song is held at far more than its shortest text, so a text of tiny songs is refused before it
// can need far more memory than its size; songs of 32 bytes and more, and tens of thousands of
// shorter ones, still read. The same holds across lists, in the notation and in the JSON.
TEST(Saved, TinySongsCantOutgrowTheirText) {
    // lists counts the liked songs as the first list, so 1 gives no playlists and 1000 gives 999
    // of them, each with n songs. The comma after the last song and the last playlist can stay, as
    // the notation allows it.
    auto ron = [&](std::string_view song, size_t n, size_t lists) {
        std::string text = "(liked:[" + repeated(song, n) + "],playlists:[";
        for (size_t i = 1; i < lists; ++i)
            text += "(name:\"p\",tracks:[" + repeated(song, n) + "]),";
        return text + "])";
    };
    auto json = [&](std::string_view song, size_t n, size_t lists) {
        std::string one = repeated(song, n);
        // JSON allows no trailing comma, so the last one is taken off. This needs n to be at least
        // 1, since an empty string has nothing to remove.
        one.pop_back();
        std::string text = R"({"liked":[)" + one + R"(],"playlists":[)";
        for (size_t i = 1; i < lists; ++i)
            text += (i > 1 ? "," : "") + (R"({"name":"p","tracks":[)" + one + "]}");
        return text + R"(],"profile":{}})";
    };
    const std::string_view ron_tiny = "(),", ron_short = "(id:\"123\",title:\"1\",duration:0),";
    const std::string_view json_tiny = "{},", json_short = R"({"id":"1","title":"","artist":{}},)";
    // Guards the case names below, which speak of 32 bytes, and that figure includes the
    // separating comma.
    ASSERT_EQ(ron_short.size(), 32u);
    // The pairs show that the bound is on songs against text, not on songs alone: 1000 lists of
    // 100 tiny songs are refused, though no list is long, while 3 lists of 40000 songs read, which
    // is more songs but also more text for each.
    const struct {
        std::string_view name;
        std::string text;
        bool is_json;
        bool reads;
    } cases[] = {
        {"notation: tens of thousands of tiny songs", ron(ron_tiny, 60000, 1), false, true},
        {"notation: many tiny songs", ron(ron_tiny, 200000, 1), false, false},
        {"notation: tiny songs over many lists", ron(ron_tiny, 100, 1000), false, false},
        {"notation: many songs of 32 bytes", ron(ron_short, 40000, 3), false, true},
        {"json: tens of thousands of tiny songs", json(json_tiny, 60000, 1), true, true},
        {"json: many tiny songs", json(json_tiny, 200000, 1), true, false},
        {"json: tiny songs over many lists", json(json_tiny, 100, 1000), true, false},
        {"json: many songs of 35 bytes", json(json_short, 40000, 3), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = c.is_json ? read_backup_text(c.text) : Saved::parse(c.text);
        ASSERT_EQ(read.has_value(), c.reads) << (read ? std::string() : read.error());
        // A refusal must be for this reason; a mistake in the built text would fail as well and
        // would otherwise pass unnoticed.
        if (!read)
            EXPECT_NE(read.error().find("too many records for the size of the text"), std::string::npos)
                << read.error();
    }
}

// Every list of records is bounded the way songs are: a record that holds nothing still stands for a
// sixth of its size in the text, past the first 2 MiB so counted. Tiny records up to that read, more
// are refused at the record past the bound; the shortest records the program writes always read.
TEST(Saved, EmptyRecordsCantOutgrowTheirText) {
    // 2 MiB is 2097152 bytes. Until the records read stand for more than this plus the text read,
    // no limit applies.
    constexpr size_t free = size_t{2} << 20;
    // One row for each list of records. Rows with a records function are tested at the exact
    // bound; those with nullptr are tested just for the size of their shortest written form, so
    // their units stay empty.
    struct Kind {
        const char* name;
        const char* key;
        std::string_view ron_unit, json_unit;
        size_t held;                                 // what one record is held at
        std::function<size_t(const Saved&)> records; // how many were read
        std::function<void(Saved&)> add_shortest;    // one more of the shortest record written
    };
    const Kind kinds[] = {
        {"liked albums", "liked_albums", "(),", "{},", sizeof(AlbumInfo),
         [](const Saved& s) { return s.liked_albums.size(); },
         [](Saved& s) { s.liked_albums.emplace_back(); }},
        {"followed artists", "followed_artists", "(),", "{},", sizeof(ArtistInfo),
         [](const Saved& s) { return s.followed_artists.size(); },
         [](Saved& s) { s.followed_artists.emplace_back(); }},
        {"liked playlists", "liked_playlists", "(),", "{},", sizeof(PlaylistInfo),
         [](const Saved& s) { return s.liked_playlists.size(); },
         [](Saved& s) { s.liked_playlists.emplace_back(); }},
        {"own playlists", "playlists", "(name:\"\",tracks:[]),", R"({"name":"","tracks":[]},)",
         sizeof(LocalPlaylist), [](const Saved& s) { return s.playlists.size(); },
         [](Saved& s) { s.playlists.emplace_back(); }},
        {"recent songs", "recent", "(),", "{},", sizeof(Track),
         [](const Saved& s) { return s.recent.size(); }, [](Saved& s) { s.recent.emplace_back(); }},
        {"history entries", "visits", "", "", sizeof(Visit), nullptr,
         [](Saved& s) { s.visits.emplace_back(); }},
        {"artists played", "played_artists", "", "", sizeof(Visit), nullptr,
         [](Saved& s) { s.played_artists.emplace_back(); }},
        {"related artists", "taste_related", "", "", sizeof(std::pair<std::string, double>), nullptr,
         [](Saved& s) { s.taste_related.emplace_back(); }},
        {"featured artists", "featured", "", "", sizeof(ArtistRef), nullptr,
         [](Saved& s) {
             // Featured artists live inside a song, so one liked song is made first. It is in both
             // records compared below, and its size cancels out.
             if (s.liked.empty())
                 s.liked.emplace_back();
             s.liked[0].featured.emplace_back();
         }},
        {"custom presets", "eq_custom", "", "", sizeof(EqPreset), nullptr,
         [](Saved& s) { s.settings.eq_custom.emplace_back(); }},
    };
    // Gives the text up to the first record. It is used both to build a text and to measure it, so
    // the computed error column stays right if this changes.
    auto head = [](const Kind& k, bool is_json) {
        if (!is_json)
            return fmt::format("({}:[", k.key);
        // The JSON always carries a playlists list. When playlists is the list under test, the
        // empty one is left out so that the key doesn't appear twice.
        const bool playlists = std::string_view(k.key) == "playlists";
        return fmt::format(R"({{"liked":[],"profile":{{}}{},"{}":[)", playlists ? "" : R"(,"playlists":[])",
                           k.key);
    };
    auto text = [&](const Kind& k, bool is_json, size_t n) {
        std::string units = repeated(is_json ? k.json_unit : k.ron_unit, n);
        if (is_json)
            units.pop_back();
        return head(k, is_json) + units + (is_json ? "]}" : "])");
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const size_t stands_for = held_text_bytes_of(k.held);
        // The shortest record written, with its separator, stands for no more than its text.
        Saved one, two;
        k.add_shortest(one);
        k.add_shortest(two);
        k.add_shortest(two);
        // Two records minus one leaves exactly one record and its separator, as everything around
        // them is the same. If a written record were shorter than what it stands for, a large
        // library saved by the program could be refused when read.
        EXPECT_GE(text_of(two).size() - text_of(one).size(), stands_for);
        EXPECT_GE(library_json(two)->size() - library_json(one)->size(), stands_for);
        if (!k.records)
            continue;
        for (const bool is_json : {false, true}) {
            SCOPED_TRACE(is_json ? "backup" : "library.ron");
            const size_t unit = (is_json ? k.json_unit : k.ron_unit).size();
            const size_t before = head(k, is_json).size();
            // The search below ends just because each record adds more to what is held than to the
            // text. With stands_for no larger than unit, its condition would stay true for ever.
            ASSERT_GT(stands_for, unit);
            // The first record past the bound ends where the text read can no longer hold it.
            size_t past = 1;
            // Record number past ends at before + past * unit - 1, its comma not counted. Were
            // stands_for 43 with unit 3 and before 15, 52429 records would give 2254447 against
            // 2254453 and fit, while 52430 would give 2254490 against 2254456, so past would be
            // 52430.
            while (past * stands_for <= before + past * unit - 1 + free)
                ++past;
            auto read = [&](size_t n) {
                return is_json ? read_backup_text(text(k, true, n)) : Saved::parse(text(k, false, n));
            };
            // The largest count that fits must read in full, which shows that the bound isn't one
            // record too strict.
            auto fits = read(past - 1);
            ASSERT_TRUE(fits) << fits.error();
            EXPECT_EQ(k.records(*fits), past - 1);
            // The extra 1000 records lengthen the text but must not help: the bound looks at the
            // text read so far, so the refusal still comes at record past and not further on.
            auto refused = read(past + 1000);
            ASSERT_FALSE(refused);
            // Columns start at 1, so this is the comma right after the refused record, which is
            // why the notation's message says it found one.
            const size_t column = before + past * unit;
            EXPECT_EQ(refused.error(),
                      is_json
                          ? fmt::format("{} at line 1 column {}", too_many_records_text, column)
                          : fmt::format("line 1, column {}: {} (found `,`)", column, too_many_records_text))
                << refused.error();
        }
    }
    // Tiny records inside others count with them: playlists of empty songs, a song of empty artists.
    const struct {
        const char* name;
        std::string text;
        bool is_json;
    } nested[] = {
        {"notation: playlists of empty songs",
         "(playlists:[" + repeated("(name:\"\",tracks:[(),(),()]),", 40000) + "])", false},
        {"notation: a song of empty artists", "(liked:[(featured:[" + repeated("(),", 1200000) + "])])",
         false},
        {"json: a song of empty artists",
         R"({"liked":[{"featured":[)" + repeated("{},", 1200000) + R"({}]}],"playlists":[],"profile":{}})",
         true},
    };
    // The bound has to add up records at different depths. 40000 playlists of three empty songs
    // make 120000 songs without a long song list anywhere, and the featured artists all sit in a
    // single song.
    for (const auto& c : nested) {
        SCOPED_TRACE(c.name);
        auto read = c.is_json ? read_backup_text(c.text) : Saved::parse(c.text);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(too_many_records_text), std::string::npos) << read.error();
    }
}
