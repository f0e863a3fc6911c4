/*
 * Checks the notation form of Settings, along with the enum names and the offline folder. The
 * helper written turns an object into text through NotationWriter, and parsed turns text into an
 * object through NotationReader. The two are not exact inverses: the writer puts the key
 * "settings:" in front, while the parser expects only the value. Tests that feed one into the
 * other therefore cut that prefix off first.
 */
#include "library/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "library/notation.h"

using namespace vorna;

namespace {

// Shared by the test of the defaults and the one for non-finite numbers, so a change to a field or
// its default is made once here. Enum names stand bare, strings are quoted, the fixed-size gains
// use parentheses and open-ended lists use square brackets.
const std::string default_entry =
    "settings:(language:English,stream_quality:Auto,download_quality:High,show_local_files:false,"
    "crossfade_secs:0.0,gapless:true,automix:false,mono:false,eq_enabled:false,"
    "eq_gains:(0.0,0.0,0.0,0.0,0.0,0.0),eq_preset:\"Flat\",eq_custom:[],offline_dir:None,"
    "high_contrast:false,reduce_motion:false,moving_background:true,art_cache_mb:300,"
    "replay_cache_mb:1000,perf_mode:Normal,perf_keep:[],mini_open:false,mini_pos:None,mini_on_top:true,"
    "lyrics_size:1,lyrics_center:true,mini_lyrics:false,lyrics_panel:false,discord_status:false,"
    "check_updates:true,update_checked_at:0,theme:\"Default\",scheme:\"\",found_secret_theme:false,"
    "explicit:true)";

std::string written(const Settings& s) {
    NotationWriter w;
    s.write(w);
    return w.out;
}

// Parses the value of a settings entry.
Result<Settings> parsed(const std::string& value) {
    NotationReader r(value);
    Settings s;
    // The || skips finish once parse has failed, so the error returned is the one parse left in
    // the reader.
    if (!Settings::parse(r, s) || !r.finish())
        return fail(r.error());
    return s;
}

} // namespace

TEST(Settings, DefaultEntryByteForByteAndBack) {
    EXPECT_EQ(written(Settings{}), default_entry);
    auto back = parsed(default_entry.substr(std::string("settings:").size()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, Settings{});
}

// Some adds its own parentheses around those of the pair, hence the double ones in mini_pos. Whole
// numbers are still written with a decimal part, so 3 becomes 3.0.
TEST(Settings, NestedShapes) {
    Settings s;
    s.eq_custom.push_back({"A", {3.0f, 1.5f, 0.0f, 0.0f, -2.0f, 4.0f}});
    s.mini_pos = std::pair{1520.0f, 80.0f};
    std::string text = written(s);
    EXPECT_NE(text.find("eq_custom:[(\"A\",(3.0,1.5,0.0,0.0,-2.0,4.0))]"), std::string::npos);
    EXPECT_NE(text.find("mini_pos:Some((1520.0,80.0))"), std::string::npos);
}

// Fields not assigned here, such as gapless, make the trip with their default values.
TEST(Settings, RoundTripOfEveryField) {
    Settings s;
    s.language = Language::German;
    s.stream_quality = Quality::Low;
    s.download_quality = Quality::Medium;
    s.show_local_files = true;
    s.crossfade_secs = 4.5f;
    s.eq_enabled = true;
    // 0.1 and 3.3 have no exact binary form, so the final comparison holds only if enough digits
    // are written to recover the same float.
    s.eq_gains = {-12.0f, -0.25f, 0.1f, 3.3f, 12.0f, -6.0f};
    // Contains both a quote and backslashes; without escaping, the inner quote would end the
    // string early.
    s.eq_preset = "My \"best\" \\ preset";
    s.eq_custom = {{"x", {1, 2, 3, 4, 5, 6}}, {"", {}}};
    s.offline_dir = std::filesystem::path("C:\\Music\\offline");
    s.art_cache_mb = 20;
    // The largest 64-bit value does not fit a signed integer or a double, so reading it through
    // either would change it.
    s.replay_cache_mb = UINT64_MAX;
    s.perf_mode = Mode::UltraLow;
    s.perf_keep = {"animations", "lookups"};
    s.mini_pos = std::pair{12.25f, -3.5f};
    s.lyrics_size = 7;
    s.update_checked_at = 1700000000;
    s.theme = "Midnight";
    s.scheme = "";
    s.explicit_ = false;
    std::string text = written(s);
    // A single backslash in the path becomes two in the written text, which takes four in this
    // literal.
    EXPECT_NE(text.find("offline_dir:Some(\"C:\\\\Music\\\\offline\")"), std::string::npos);
    // Nine is the length of "settings:", so the text passed on starts at the opening parenthesis.
    auto back = parsed(text.substr(9));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);
}

// The type name may be left out but must be Settings if present. Unknown fields are skipped with
// their nested values, a trailing comma is allowed, and a repeated field is refused. Optionals
// need None or Some, and the gains need parentheses and exactly six numbers.
TEST(Settings, ReadingRules) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"()", true},
        {"Settings(gapless:false)", true},
        {"Config(gapless:false)", false},
        {"(old_option:[(1,2),\"x\"],gapless:false)", true},
        {"(language:english)", false},
        {"(language:German)", true},
        {"(lyrics_size:7)", true},
        {"(lyrics_size:300)", false},
        {"(art_cache_mb:-1)", false},
        {"(eq_gains:(1.0,2.0,3.0,4.0,5.0))", false},
        {"(eq_gains:(1.0,2.0,3.0,4.0,5.0,6.0,7.0))", false},
        {"(eq_gains:[0.0,0.0,0.0,0.0,0.0,0.0])", false},
        {"(eq_gains:(1,2,3,4,5,6,))", true},
        {"(gapless:false,gapless:false)", false},
        {"(gapless:false,)", true},
        {"(offline_dir:None)", true},
        {"(offline_dir:\"/x\")", false},
        {"(mini_pos:Some((1.0)))", false},
        {"(mini_pos:Some((1.0,2.0)))", true},
        {"(perf_mode:Fast)", false},
        {"(crossfade_secs:NaN)", true}, // read as the default
        {"(gapless:0)", false},
    };
    for (const auto& c : cases) {
        auto r = parsed(c.text);
        // Does not stop at a mismatch, so one run reports each wrong row. The error is read only
        // when there is one.
        EXPECT_EQ(r.has_value(), c.ok) << c.text << (r ? "" : ": " + r.error());
    }
    auto g = parsed("Settings(gapless:false)");
    ASSERT_TRUE(g);
    Settings expect;
    expect.gapless = false;
    EXPECT_EQ(*g, expect);
    EXPECT_EQ(parsed("(language:German)")->language, Language::German);
    EXPECT_EQ(parsed("(lyrics_size:7)")->lyrics_size, 7);
    // The message for an unknown name lists the accepted spellings, German among them.
    EXPECT_NE(parsed("(language:english)").error().find("`German`"), std::string::npos);
}

// Fields are found by name, so their order must not matter. Three values differ from the defaults,
// so losing one of them would show in the comparison.
TEST(Settings, FieldsInReverseOrderReadTheSame) {
    Settings s;
    s.theme = "T";
    s.lyrics_size = 2;
    s.eq_gains[5] = 1.0f;
    // Ten characters cover "settings:(", and the next line drops the closing parenthesis, which
    // leaves bare fields separated by commas.
    std::string text = written(s).substr(10);
    text.pop_back();
    // Split the top-level fields and write them back in reverse order.
    std::vector<std::string> fields;
    // Counts open parentheses and brackets. Commas inside eq_gains are met at depth 1 and do not
    // split it; only those at depth 0 do.
    int depth = 0;
    bool in_text = false;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_text) {
            cur += c;
            // The character after a backslash is copied at once, so an escaped quote does not end
            // the string.
            if (c == '\\')
                cur += text[++i];
            else if (c == '"')
                in_text = false;
            continue;
        }
        if (c == '"')
            in_text = true;
        if (c == '(' || c == '[')
            ++depth;
        if (c == ')' || c == ']')
            --depth;
        if (c == ',' && depth == 0) {
            fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma follows the last field, so it is still in cur when the loop ends.
    fields.push_back(cur);
    ASSERT_EQ(fields.size(), 34u);
    std::string reversed = "(";
    // The index is lowered right after the test, so the body sees 33 down to 0 and the unsigned
    // value does not wrap there. Field 0 comes last and gets no comma.
    for (size_t i = fields.size(); i-- > 0;)
        reversed += fields[i] + (i ? "," : "");
    reversed += ")";
    auto back = parsed(reversed);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);
}

// Each bad number falls back on its own: the gain at index 2 becomes 0.0 and its neighbours stay.
// A pair with one bad half is written as None, so the valid 3.0 is dropped too.
TEST(Settings, NonFiniteNumbersAreWrittenAsDefaults) {
    Settings s;
    s.crossfade_secs = NAN;
    s.eq_gains[2] = INFINITY;
    s.mini_pos = std::pair{NAN, 3.0f};
    std::string text = written(s);
    EXPECT_EQ(text, default_entry);
}

// Names are matched with their exact case, so "gaming" is refused with a list of the valid ones.
TEST(Settings, EnumNames) {
    EXPECT_EQ(to_name(Language::Portuguese), "Portuguese");
    EXPECT_EQ(to_name(Quality::High), "High");
    EXPECT_EQ(to_name(Mode::UltraLow), "UltraLow");
    EXPECT_EQ(quality_from_name("Medium").value(), Quality::Medium);
    EXPECT_EQ(mode_from_name("Gaming").value(), Mode::Gaming);
    EXPECT_EQ(mode_from_name("gaming").error(),
              "unknown variant `gaming`, expected `Normal`, `Gaming` or `UltraLow`");
}

TEST(Settings, OfflineFolder) {
    Settings s;
    s.offline_dir = std::filesystem::path("/mnt/songs");
    EXPECT_EQ(s.offline_folder(), "/mnt/songs");
    s.offline_dir.reset();
    // Without a chosen folder only the last path component is checked, whatever directory comes
    // before it.
    EXPECT_EQ(s.offline_folder().filename(), "offline");
}
