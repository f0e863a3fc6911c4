/*
 * Checks the JSON form of Settings in both directions: the defaults written as exact text, and
 * text read back through json::read_text and settings_from_json. Reading goes through
 * read_settings, which fills an object that starts at its defaults, so an expectation names only
 * what differs from them. Accepted text is compared as a whole Settings, which also catches a
 * field changed by mistake. Refused text is compared by its complete message, position included.
 */
#include "library/settings_json.h"

#include <functional>

#include <gtest/gtest.h>

#include "library/backup_json.h"

namespace vorna {
namespace {

// Keys absent from the text leave the defaults of s in place. On failure the partly filled object
// is dropped and only the error is passed on.
Result<Settings> read_settings(std::string_view text) {
    Settings s;
    auto done = json::read_text(text, [&](json::Reader& r) { return settings_from_json(r, s); });
    if (!done)
        return fail(done.error());
    return s;
}

// The literal pins key names, their order and the number format, so adding, moving or renaming a
// field means changing it here too. Floats keep a decimal point (0.0), an unset optional becomes
// null, and the member explicit_ is stored as "explicit".
TEST(SettingsJson, DefaultsAreWrittenInDeclaredOrderAndReadBack) {
    JsonText out;
    ASSERT_TRUE(write_settings_json(out, Settings{}));
    EXPECT_EQ(
        out.text(),
        R"({"language":"English","stream_quality":"Auto","download_quality":"High","show_local_files":false,)"
        R"("crossfade_secs":0.0,"gapless":true,"automix":false,"mono":false,"eq_enabled":false,)"
        R"("eq_gains":[0.0,0.0,0.0,0.0,0.0,0.0],"eq_preset":"Flat","eq_custom":[],"offline_dir":null,)"
        R"("high_contrast":false,"reduce_motion":false,"moving_background":true,"art_cache_mb":300,)"
        R"("replay_cache_mb":1000,"perf_mode":"Normal","perf_keep":[],"mini_open":false,"mini_pos":null,)"
        R"("mini_on_top":true,"lyrics_size":1,"lyrics_center":true,"mini_lyrics":false,"lyrics_panel":false,)"
        R"("discord_status":false,"check_updates":true,"update_checked_at":0,"theme":"Default","scheme":"",)"
        R"("found_secret_theme":false,"explicit":true})");
    auto back = read_settings(out.text());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, Settings{});
}

// An object is matched by key and an array by declared order, and either may leave fields out.
// Keys are case-sensitive: "Language" counts as unknown and is skipped, just as old_option is
// together with its nested value.
TEST(SettingsJson, ReadsByKeyAndByPosition) {
    struct Case {
        const char* text;
        std::function<void(Settings&)> expect; // applied to the defaults
    };
    // Some less obvious forms are accepted: an enum as a map of one member holding null, an
    // integer for a float, and null for a float, which gives 0 here. 255 is the largest value
    // lyrics_size can take.
    const Case cases[] = {
        {"{}", [](Settings&) {}},
        {R"({"perf_mode":"Gaming"})", [](Settings& s) { s.perf_mode = Mode::Gaming; }},
        {R"({"Language":"German"})", [](Settings&) {}},
        {R"({"perf_mode":{"UltraLow":null}})", [](Settings& s) { s.perf_mode = Mode::UltraLow; }},
        {R"({"crossfade_secs":3})", [](Settings& s) { s.crossfade_secs = 3.0f; }},
        {R"({"crossfade_secs":null})", [](Settings&) {}},
        {R"({"lyrics_size":255})", [](Settings& s) { s.lyrics_size = 255; }},
        {R"({"eq_gains":[1,2,3,4,5,6]})", [](Settings& s) { s.eq_gains = {1, 2, 3, 4, 5, 6}; }},
        {R"({"eq_gains":[1,null,3,4,5,6]})", [](Settings& s) { s.eq_gains = {1, 0, 3, 4, 5, 6}; }},
        {R"({"offline_dir":null})", [](Settings&) {}},
        {R"({"offline_dir":"/m"})", [](Settings& s) { s.offline_dir = std::filesystem::path("/m"); }},
        {R"({"mini_pos":[1520,80.5]})",
         [](Settings& s) {
             s.mini_pos = std::pair{1520.0f, 80.5f};
         }},
        {R"({"eq_custom":[["A",[3,1.5,0,0,-2,4]]]})",
         [](Settings& s) {
             s.eq_custom = {{"A", {3, 1.5f, 0, 0, -2, 4}}};
         }},
        {R"({"old_option":[[1,2],"x"],"gapless":false})", [](Settings& s) { s.gapless = false; }},
        {R"(["German","Low","High"])",
         [](Settings& s) {
             // The third element, "High", is already the default download_quality, so two
             // assignments are enough. The other 31 fields, beyond the end of the array, keep
             // their defaults.
             s.language = Language::German;
             s.stream_quality = Quality::Low;
         }},
    };
    for (const auto& c : cases) {
        auto s = read_settings(c.text);
        // Stops at the first refused text, since s holds no value to compare then.
        ASSERT_TRUE(s) << c.text << ": " << s.error();
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(*s, expected) << c.text;
    }
}

TEST(SettingsJson, RefusesWrongForms) {
    // Columns count from 1 and point at the start of the offending value. In the art_cache_mb rows
    // the brace, the quoted key and the colon take 16 characters, so the value is at 17. A
    // duplicate is reported at the second key, and a wrong length at the opening bracket of the
    // array concerned, even when it is nested. 300.0 is refused for an integer field although it
    // is a whole number.
    const std::pair<const char*, const char*> cases[] = {
        {"null", "invalid type: null, expected struct Settings at line 1 column 1"},
        {"5", "invalid type: integer `5`, expected struct Settings at line 1 column 1"},
        {R"({"language":"English","language":"German"})", "duplicate field `language` at line 1 column 23"},
        {R"({"perf_mode":"ultralow"})",
         "unknown variant `ultralow`, expected one of `Normal`, `Gaming`, `UltraLow` at line 1 column 14"},
        {R"({"perf_mode":{"UltraLow":1}})", "invalid type: integer `1`, expected unit at line 1 column 26"},
        {R"({"perf_mode":{}})",
         "invalid length 0, expected enum Mode as a map of one member at line 1 column 14"},
        {R"({"art_cache_mb":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 17"},
        {R"({"art_cache_mb":300.5})",
         "invalid type: floating point `300.5`, expected u64 at line 1 column 17"},
        {R"({"art_cache_mb":300.0})",
         "invalid type: floating point `300.0`, expected u64 at line 1 column 17"},
        {R"({"art_cache_mb":"300"})", "invalid type: string \"300\", expected u64 at line 1 column 17"},
        {R"({"lyrics_size":256})", "invalid value: integer `256`, expected u8 at line 1 column 16"},
        {R"({"eq_gains":[0,0,0,0,0]})",
         "invalid length 5, expected an array of length 6 at line 1 column 13"},
        {R"({"eq_gains":[0,0,0,0,0,0,0]})",
         "invalid length 7, expected an array of length 6 at line 1 column 13"},
        {R"({"theme":null})", "invalid type: null, expected a string at line 1 column 10"},
        {R"({"gapless":0})", "invalid type: integer `0`, expected a boolean at line 1 column 12"},
        {R"({"mini_pos":[1]})", "invalid length 1, expected a tuple of size 2 at line 1 column 13"},
        {R"({"eq_custom":[["A",[0,0,0,0,0,0],1]]})",
         "invalid length 3, expected a tuple of size 2 at line 1 column 15"},
        {R"({"perf_keep":"lyrics"})",
         "invalid type: string \"lyrics\", expected a sequence at line 1 column 14"},
        {R"([null])", "invalid type: null, expected enum Language at line 1 column 2"},
    };
    for (const auto& [text, error] : cases) {
        auto s = read_settings(text);
        // A text that was accepted has no error to compare, so this has to come first.
        ASSERT_FALSE(s) << text;
        EXPECT_EQ(s.error(), error) << text;
    }
    // Every field by position, then one element more.
    const std::string all =
        R"(["English","Auto","High",false,0.0,true,false,false,false,[0,0,0,0,0,0],"Flat",[],null,)"
        R"(false,false,true,300,1000,"Normal",[],false,null,true,1,true,false,false,false,true,0,)"
        R"("Default","",false,true)";
    // The closing bracket is left off the shared text so that it can end in two ways: here with
    // exactly 34 elements, below with one more.
    auto whole = read_settings(all + "]");
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, Settings{});
    // The count includes the surplus element, giving 35, and the position is that of the outer
    // bracket.
    EXPECT_EQ(read_settings(all + ",1]").error(),
              "invalid length 35, expected struct Settings with 34 elements at line 1 column 1");
}

} // namespace
} // namespace vorna
