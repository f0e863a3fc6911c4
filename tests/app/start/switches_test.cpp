/*
 * Checks how the text of a start switch becomes the StartSwitch that says which page, account form
 * or dialog comes up first. describe flattens a result to one line, and the table compares that
 * line for each pair of switch and import text. Input that is not an exact, well-formed switch
 * falls back to plain Home. The last test goes through the environment variables instead, where
 * the import link counts only together with the import switch.
 */
#include "app/start/switches.h"

#include <gtest/gtest.h>

#include "support/temp.h"

using namespace vorna;

namespace {

// One line per switch result, so the table reads at a glance.
std::string describe(const StartSwitch& s) {
    // Indexed by the numeric value of Page, so the names must stand in the order of the enum; a
    // page inserted in the middle there needs its name at the same place here.
    static const char* pages[] = {"Home",   "Liked",  "LikedAlbums", "Recent", "Queue", "Settings",
                                  "Search", "Artist", "Public",      "User",   "Local"};
    std::string out = pages[static_cast<int>(s.page)];
    // Tied to the page and not to a nonzero number, because 0 is a valid playlist: "playlist:0"
    // must read "Local#0".
    if (s.page == StartSwitch::Page::Local)
        out += "#" + std::to_string(s.playlist);
    if (!s.text.empty())
        out += "(" + s.text + ")";
    if (s.focus_search)
        out += " focus";
    if (s.intro)
        out += " intro" + (s.greeting ? "(" + *s.greeting + ")" : std::string());
    if (s.account) {
        // The mode is printed as its number, so reordering the mode enum changes the expected
        // texts, for example "account6" for reset.
        out += " account" + std::to_string(static_cast<int>(s.account->mode));
        if (s.account->needs_email)
            out += " keep";
        if (!s.account->message.empty())
            out += " message";
    }
    if (s.edit_profile)
        out += " edit-profile";
    if (s.new_profile)
        out += " new-profile";
    if (s.open_artist_picker)
        out += " picker";
    if (s.open_import)
        out += " import(" + s.import_link + ")";
    if (s.page_debug)
        out += " page:" + *s.page_debug;
    return out;
}

} // namespace

// Matching is exact: a capital letter or a space at either end gives Home. 18446744073709551615 is
// the largest 64-bit number and is accepted; one more must give Home and not wrap round to
// playlist 0.
TEST(StartSwitches, Table) {
    struct Case {
        std::optional<std::string> open, import;
        const char* result;
    } cases[] = {
        {std::nullopt, std::nullopt, "Home"},
        {"", std::nullopt, "Home"},
        {"liked", std::nullopt, "Liked"},
        {"Liked", std::nullopt, "Home"},
        {" liked", std::nullopt, "Home"},
        {"liked ", std::nullopt, "Home"},
        {"liked-albums", std::nullopt, "LikedAlbums"},
        {"recent", std::nullopt, "Recent"},
        {"queue", std::nullopt, "Queue"},
        {"settings", std::nullopt, "Settings"},
        {"diagnostics", std::nullopt, "Home page:Diagnostics"},
        {"Diagnostics", std::nullopt, "Home"},
        {"diagnostics:", std::nullopt, "Home"},
        {"search:", std::nullopt, "Search focus"},
        {"search:daft punk", std::nullopt, "Search(daft punk) focus"},
        {"artist:27", std::nullopt, "Artist(27)"},
        {"public:abc", std::nullopt, "Public(abc)"},
        {"user:", std::nullopt, "User"},
        {"user:mira", std::nullopt, "User(mira)"},
        {"playlist:0", std::nullopt, "Local#0"},
        {"playlist:18446744073709551615", std::nullopt, "Local#18446744073709551615"},
        {"playlist:18446744073709551616", std::nullopt, "Home"},
        {"playlist:-1", std::nullopt, "Home"},
        {"playlist:two", std::nullopt, "Home"},
        {"playlist: 1", std::nullopt, "Home"},
        {"playlist:", std::nullopt, "Home"},
        {"intro", std::nullopt, "Home intro"},
        {"welcome", std::nullopt, "Home intro(@mirae)"},
        {"signin", std::nullopt, "Home account0"},
        {"signup", std::nullopt, "Home account1"},
        {"forgot", std::nullopt, "Home account5"},
        {"reset", std::nullopt, "Home account6 message"},
        {"add-email", std::nullopt, "Home account7 keep"},
        {"edit-profile", std::nullopt, "Home edit-profile"},
        {"new-profile", std::nullopt, "Home new-profile"},
        {"pick-artists", std::nullopt, "Home picker"},
        {"import", std::nullopt, "Home import()"},
        {"import", "https://youtube.com/playlist?list=PL1",
         "Home import(https://youtube.com/playlist?list=PL1)"},
        {"import", "\xff\xfe", "Home import()"},
        {"liked\xff", std::nullopt, "Home"},
        {"something-else", "x", "Home"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(read_start_switch(c.open, c.import)), c.result) << (c.open ? *c.open : "(unset)");

    // The table only shows that a message exists, so its wording is compared here.
    const auto reset = read_start_switch("reset", std::nullopt);
    EXPECT_EQ(reset.account->message,
              "If that account has an email address, a code is on its way. Check your "
              "spam folder if it doesn't arrive in a minute.");
    EXPECT_EQ(sample_greeting.size(), 6u);
}

TEST(StartSwitches, ImportLinkIsReadOnlyForTheImportSwitch) {
    test::ScopedEnv env;
    env.set("VORNA_DEBUG_IMPORT", "https://open.spotify.com/playlist/1");
    env.set("VORNA_DEBUG_OPEN", "import");
    EXPECT_EQ(describe(start_switch_from_env()), "Home import(https://open.spotify.com/playlist/1)");
    // The import link from above stays set, which proves that the queue switch ignores it.
    env.set("VORNA_DEBUG_OPEN", "queue");
    EXPECT_EQ(describe(start_switch_from_env()), "Queue");
    env.set("VORNA_DEBUG_OPEN", std::nullopt);
    EXPECT_EQ(describe(start_switch_from_env()), "Home");
}
