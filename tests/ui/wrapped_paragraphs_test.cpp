// Wrapped paragraphs as the whole App draws them: the settings page, the dialogs, the toast, the
// library banner and the first-run setup, in every language and at window widths from the smallest
// to a wide one. A line may end in "…" only where its paragraph ends.
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "base/tr.h"
#include "dialogs_harness.h"
#include "support/cut_lines.h"
#include "support/dialog_scenes.h"
#include "ui/crop/crop_dialog.h"

namespace vorna {
namespace {

using test::cut_lines;

Track song(int i) { return test::dialog_song(i); }

// Fills all four channels with 200, alpha included. Widening w to size_t first makes the byte
// count a size_t product: 1200 × 800 × 4 is 3,840,000 bytes.
CropImage picture(uint32_t w, uint32_t h) {
    CropImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 200)};
    return img;
}

// One state of the App to measure. The name only labels failures; open runs again for each
// language and width, after close_dialogs, so it has to build its state afresh every time.
struct Scene {
    std::string name;
    std::function<void(App&, gui::Ctx&)> open;
};

// Indexed by the language number the loops pass to set_language, so the order has to follow those
// numbers and there must be at least ui_language_count entries.
const char* const languages[] = {"English", "Spanish", "Portuguese", "French", "German"};

// A test first calls start_in, then set_language and set_size, and reads the result with
// cuts_after. The App is begun once per test and only its state changes between measurements.
class WrappedParagraphs : public test::DialogsHarness {
protected:
    // The language is stored outside the App, so it is put back to 0 here, also when a test fails.
    ~WrappedParagraphs() override { ui_language.store(0); }

    // Works on its own copy of the library: the flags mark the first-run steps as done, so that
    // none of them stands in front of the page being measured. The library has to be stored before
    // begin(), which starts the App.
    void start_in(Saved saved) {
        saved.artists_picked = true;
        saved.account_asked = true;
        saved.intro_seen = true;
        saved.setup_done = true;
        saved.profile.skipped = true;
        stored_library(saved);
        begin();
    }
    // The two frames draw the open page in the new texts before a caller changes the size or opens
    // a scene.
    void set_language(uint8_t language) {
        // As the language picker leaves it: the setting, and the texts' language it applies.
        app->saved.settings.language = static_cast<Language>(language);
        ui_language.store(language);
        frames(2);
    }
    // Frames enough for the fonts the scene asks for to be baked and used; the cuts of the last.
    std::vector<std::string> cuts_after(int n = 8) {
        frames(n);
        return cut_lines(ctx().shapes().shapes());
    }
    // The shared helper is followed by clearing the toast and the library notice, and by two
    // frames without them, so that the next scene starts from the bare page.
    void close_dialogs() {
        // The test:: qualifier is needed because the member of the same name hides the free
        // function inside the class.
        test::close_dialogs(*app, ctx());
        app->toast_slot.reset();
        app->library_notice.reset();
        frames(2);
    }
};

// Window widths from the smallest window to a wide one; tall, so that the whole page is drawn.
constexpr float widths[] = {980, 1100, 1280, 1600, 1920};

// Draws the page once for every pair of language and width. Cuts are collected instead of asserted
// on the spot, so that one run lists all of them with their language and width.
TEST_F(WrappedParagraphs, SettingsPageCutsNoLineWhoseParagraphGoesOn) {
    Saved saved;
    // These options are on so that any texts shown only for an enabled option are measured too.
    saved.settings.perf_mode = Mode::Gaming;
    saved.settings.eq_enabled = true;
    saved.settings.crossfade_secs = 4;
    saved.settings.discord_status = true;
    start_in(saved);
    app->navigate(Page(Page::Kind::Settings), ctx());
    std::vector<std::string> cuts;
    for (uint8_t language = 0; language < ui_language_count; ++language) {
        set_language(language);
        for (float w : widths) {
            set_size(w, 7000);
            // A width is judged only after cuts_after has drawn its eight frames at it, so lines
            // laid out for the width before it do not count.
            for (const std::string& cut : cuts_after())
                cuts.push_back(fmt::format("{} at {}: {}", languages[language], w, cut));
        }
    }
    EXPECT_TRUE(cuts.empty()) << cuts.size() << " cut lines:\n" << fmt::format("{}", fmt::join(cuts, "\n"));
}

TEST_F(WrappedParagraphs, DialogsToastAndBannerCutNoLineWhoseParagraphGoesOn) {
    LocalPlaylist p;
    p.name = "Road trip with a long name for the message";
    for (int i = 0; i < 4; ++i)
        p.tracks.push_back(song(i));
    Saved saved;
    // The only playlist, so its index is 0. Both the page opened below and the "delete playlist"
    // scene refer to it by that index.
    saved.playlists = {p};
    start_in(saved);
    app->page = Page::local(0);
    // The lambdas capture nothing and act only on the App they are given. Those that call tr() do
    // so when opened, which is after set_language, so they get the text of the language being
    // measured.
    const std::vector<Scene> scenes = {
        {"crash notice",
         [](App& a, gui::Ctx&) {
             a.crash_notice = CrashNotice{"/tmp/vorna-crash.txt", "Vorna stopped: segmentation fault\n  0 vorna::mix\n"};
         }},
        {"report form",
         [](App& a, gui::Ctx&) { a.report_form = ReportForm{"The queue stops after the second song.", true}; }},
        {"update",
         [](App& a, gui::Ctx&) {
             ReleaseInfo r;
             r.version = "2.4.0";
             r.page_url = "https://example.com/vorna/releases/2.4.0";
             a.update.state = update::Available{r};
         }},
        {"restore",
         [](App& a, gui::Ctx&) {
             auto lib = std::make_shared<Saved>();
             lib->playlists.resize(3);
             a.pending_restore = PendingRestore{"20 December 2026, 18:04", lib};
         }},
        {"import",
         [](App& a, gui::Ctx&) {
             a.import_dialog_open = true;
             a.import_link = "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M";
         }},
        {"account notice and error",
         [](App& a, gui::Ctx&) {
             // The reference is to the dialog just opened. Notice and error are both set, so the
             // two paragraphs are measured in one drawing.
             AccountDialog& d = open_account_dialog(a, AccountMode::SignUp);
             d.notice = "We sent a code to your email. Enter it below to set a new password.";
             d.error = "Couldn't reach the Vorna server. Check your connection and try again.";
         }},
        {"welcome",
         [](App& a, gui::Ctx&) { open_account_dialog(a, AccountMode::SignIn).welcome = true; }},
        {"profile editor",
         [](App& a, gui::Ctx&) { a.profile_edit = ProfileEdit{"Mira", "Night drives and old synths.", std::nullopt, false}; }},
        {"crop",
         [](App& a, gui::Ctx&) { test::open_crop(a, crop::ProfilePicture{}, picture(1200, 800), picture(600, 400)); }},
        {"pick artists",
         [](App& a, gui::Ctx&) {
             PickArtists p;
             for (int i = 0; i < 6; ++i) {
                 ArtistInfo ar;
                 ar.id = std::to_string(500 + i);
                 ar.name = "Artist " + std::to_string(i);
                 p.found_artists.push_back(ar);
             }
             a.pick_artists = std::move(p);
         }},
        {"delete playlist", [](App& a, gui::Ctx&) { a.delete_playlist_confirm = 0; }},
        {"new playlist",
         [](App& a, gui::Ctx&) { a.new_playlist_dialog.emplace(std::string("Sunday morning"), std::vector<Track>{song(2)}); }},
        {"toast",
         [](App& a, gui::Ctx& ctx) {
             // Only the first part is translated, and its {} stays unfilled. The added English
             // sentence makes the message long enough to need several lines in every language.
             a.toast(std::string(tr("Couldn't make the copy ({})")) +
                         " The folder could not be written because the disk is full or read-only.",
                     ctx);
         }},
        {"library notice",
         [](App& a, gui::Ctx&) {
             a.library_notice = std::string(tr("Your library file could not be read, so Vorna started with an empty "
                                               "one. The old file was kept beside it."));
         }},
    };
    std::vector<std::string> cuts;
    for (uint8_t language = 0; language < ui_language_count; ++language) {
        set_language(language);
        for (float w : {980.0f, 1920.0f}) {
            // Unlike on the settings page, the height is realistic: 980 × 620 and 1920 × 1080.
            // Comparing the float with 980 is exact, because both widths are whole numbers a float
            // holds exactly.
            set_size(w, w == 980 ? 620 : 1080);
            for (const Scene& s : scenes) {
                // Closing comes first because the scene before it is still open, also across a
                // change of width or language. Without this the dialogs would pile up and a cut
                // could be reported under the wrong name.
                close_dialogs();
                s.open(*app, ctx());
                for (const std::string& cut : cuts_after())
                    cuts.push_back(fmt::format("{}, {} at {}: {}", s.name, languages[language], w, cut));
            }
        }
    }
    EXPECT_TRUE(cuts.empty()) << cuts.size() << " cut lines:\n" << fmt::format("{}", fmt::join(cuts, "\n"));
}

} // namespace
} // namespace vorna
