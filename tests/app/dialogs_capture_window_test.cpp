// Every dialog of the walk, the four update banners, the credits loading, loaded and scrolling, and both crop
// masks with a picture, drawn by the real App in one real window, one scene after another, each
// captured to test-artifacts/dialog_<name>.png and checked at a few places.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/app.h"
#include "online/deezer/deezer_fetch.h"
#include "support/dialog_scenes.h"
#include "support/temp.h"
#include "support/window_capture.h"
#include "themes/look.h"
#include "ui/crop/crop_dialog.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/dialogs/host.h"

namespace vorna {
namespace {

Track song(int i) { return test::dialog_song(i); }

ReleaseInfo release() { return test::dialog_release(); }

// A picture of soft diagonal bands with a bright disc off centre, so the masks show where they cut.
CropImage picture(uint32_t w, uint32_t h) {
    // Each pixel takes four bytes, in the order red, green, blue, alpha. Widening w to size_t
    // first keeps the whole product out of 32-bit arithmetic.
    CropImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.rgba.data() + (size_t(y) * w + x) * 4;
            // The disc's centre is at 0.6 of the width and 0.45 of the height, its radius 0.18 of
            // the height: 1200 × 800 gives centre (720, 360) and radius 144. The float products
            // turn x and y into floats too, so a pixel left of or above the centre gets a negative
            // offset, not a wrapped unsigned one.
            const float dx = x - w * 0.6f, dy = y - h * 0.45f;
            const bool disc = dx * dx + dy * dy < (h * 0.18f) * (h * 0.18f);
            // The largest band values are 40 + 159, 60 + 119 and 140 + 99, so no channel passes
            // 255 and the casts don't wrap.
            p[0] = disc ? 250 : static_cast<uint8_t>(40 + (x + y) % 160);
            p[1] = disc ? 210 : static_cast<uint8_t>(60 + (x * 2) % 120);
            p[2] = disc ? 90 : static_cast<uint8_t>(140 + (y % 100));
            p[3] = 255;
        }
    return img;
}

// One state of the app to draw, with what the test expects of it. The name is the key in both maps
// of Shots and part of the PNG's name, so it must be unique: with a duplicate, the number of
// images could never reach the number of scenes and the run would go on to its frame limit.
struct Scene {
    std::string name;
    std::string topmost; // ui::topmost_dialog_name while shown
    bool backdrop = true;
    std::function<void(App&, gui::Ctx&)> open;
    // Left empty by scenes that need no such step, so it has to be tested before the call: calling
    // an empty std::function throws.
    std::function<void(gui::Ctx&)> after_frame = {}; // run after each of its frames
};

// Written by ScenesApp while the window runs and read by the test afterwards, so the test owns it
// and ScenesApp only refers to it. The shared pointers keep the pixels alive for the checks.
struct Shots {
    std::map<std::string, std::shared_ptr<const painter::ColorImage>> images;
    std::map<std::string, std::string> topmost;
    // Counts calls of ui, not of logic; the current scene and the step within it are both worked
    // out from this number.
    int frames = 0;
};

// Runs before each scene is opened and once more before the window closes, so that one scene's
// state doesn't show in the next one's capture.
void close_everything(App& app, gui::Ctx& ctx) {
    test::close_dialogs(app, ctx);
    app.update.banner_closed = false;
}

// Both pictures are 3:2, so the disc lies at the same relative place in each, with a radius of 144
// in the first and 72 in the second.
void open_crop(App& app, CropTarget target) {
    test::open_crop(app, target, picture(1200, 800), picture(600, 400));
}

// Built twice, by ScenesApp for drawing and by the test for checking, and matched by name, so each
// call has to return the same list. Scenes are drawn in this order.
std::vector<Scene> scenes() {
    std::vector<Scene> s;
    s.push_back({"crash_notice", "crash-notice", true, [](App& a, gui::Ctx&) {
                     a.crash_notice = CrashNotice{"/tmp/vorna-crash.txt",
                                                  "Vorna 2.3.1 stopped: segmentation fault in the audio thread\n"
                                                  "  0 vorna::mix_block\n  1 vorna::audio_loop\n  2 start_thread\n"};
                 }});
    s.push_back({"report_form", "report-form", true, [](App& a, gui::Ctx&) {
                     a.report_form = ReportForm{"The queue stops after the second song when shuffle is on.", true};
                 }});
    s.push_back({"update", "update", true, [](App& a, gui::Ctx&) { a.update.state = update::Available{release()}; }});
    s.push_back({"restore", "restore", true, [](App& a, gui::Ctx&) {
                     auto lib = std::make_shared<Saved>();
                     lib->playlists.resize(3);
                     a.pending_restore = PendingRestore{"20 December 2026, 18:04", lib};
                 }});
    s.push_back({"credits_loading", "credits", true, [](App& a, gui::Ctx&) {
                     a.credits_song = song(1);
                     a.credits_state = App::CreditsLoading{};
                 }});
    s.push_back({"credits_loaded", "credits", true, [](App& a, gui::Ctx&) {
                     a.credits_song = song(1);
                     auto c = std::make_shared<SongCredits>();
                     c->contributors = {{"Luma Reyes", "Main artist"}, {"Tomas Vell", "Featured artist"}, {"Ines Okafor", "Composer"},
                                        {"Dario Mint", "Producer"}};
                     c->genres = {{"Electro"}, {"Pop"}};
                     c->album = "Glass Hours";
                     c->label = "Northlight Records";
                     c->release_date = "2024-03-08";
                     c->isrc = "GBXYZ2400012";
                     c->bpm = 118;
                     a.credits_state = std::shared_ptr<const SongCredits>(c);
                 }});
    s.push_back({"credits_many", "credits", true, [](App& a, gui::Ctx&) {
                     a.credits_song = song(1);
                     auto c = std::make_shared<SongCredits>();
                     // Enough rows that the list has to scroll. Even i gives a writer, so "Session
                     // Player 1" is a writer and "Session Player 2" a musician.
                     for (int i = 0; i < 120; ++i)
                         c->contributors.push_back({"Session Player " + std::to_string(i + 1), i % 2 ? "Musician" : "Writer"});
                     c->isrc = "GBXYZ2400012";
                     a.credits_state = std::shared_ptr<const SongCredits>(c);
                 }});
    s.push_back({"import", "import", true, [](App& a, gui::Ctx&) {
                     a.import_dialog_open = true;
                     a.import_link = "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M";
                 }});
    s.push_back({"account", "account", true, [](App& a, gui::Ctx&) { open_account_dialog(a, AccountMode::SignIn).user = "mira"; }});
    s.push_back({"profile_editor", "profile-editor", true, [](App& a, gui::Ctx&) {
                     a.profile_edit = ProfileEdit{"Mira", "Night drives and old synths.", std::nullopt, false};
                 }});
    s.push_back({"crop_profile", "crop", true, [](App& a, gui::Ctx&) { open_crop(a, crop::ProfilePicture{}); }});
    s.push_back({"crop_cover", "crop", true, [](App& a, gui::Ctx&) { open_crop(a, crop::PlaylistCover{0}); }});
    s.push_back({"pick_artists", "pick-artists", true, [](App& a, gui::Ctx&) {
                     PickArtists p;
                     const char* names[] = {"Luma Reyes", "Tomas Vell", "Ines Okafor", "Dario Mint", "Sola",
                                            "The Quiet Hours", "Kaito", "Mare Nox", "Juniper Bay", "Odd Atlas"};
                     for (int i = 0; i < 10; ++i) {
                         ArtistInfo ar;
                         ar.id = std::to_string(500 + i);
                         ar.name = names[i];
                         p.found_artists.push_back(ar);
                     }
                     // Copies of found entries, ids 501 and 504, so that the picked artists match
                     // cards in the list. They have to be taken before p is moved from.
                     p.picked_artists = {p.found_artists[1], p.found_artists[4]};
                     a.pick_artists = std::move(p);
                 },
                 [](gui::Ctx& ctx) {
                     // A card with the keyboard focus.
                     if (const gui::WidgetInfo* w = ctx.find_widget("Ines Okafor"); w && !ctx.focus().has(w->id))
                         ctx.focus().request(w->id);
                 }});
    // Index 0 is the one playlist that the ScenesApp constructor saves; without it this scene
    // would name a playlist that doesn't exist.
    s.push_back({"delete_playlist", "delete-playlist", true, [](App& a, gui::Ctx&) { a.delete_playlist_confirm = 0; }});
    s.push_back({"new_playlist", "new-playlist", true, [](App& a, gui::Ctx&) {
                     a.new_playlist_dialog.emplace(std::string("Sunday morning"), std::vector<Track>{song(2)});
                 }});
    s.push_back({"rename_playlist", "rename-playlist", true,
                 [](App& a, gui::Ctx&) { a.rename_playlist_form.emplace(0, "Road trip (old)"); }});
    // The banners, with the dialog already answered.
    s.push_back({"banner_available", "", false, [](App& a, gui::Ctx&) {
                     // The same state as in the "update" scene; the answered flag set below is
                     // what makes the difference between the dialog and the banner.
                     a.update.state = update::Available{release()};
                     a.update_dialog_answered = true;
                 }});
    s.push_back({"banner_downloading", "", false, [](App& a, gui::Ctx&) {
                     a.update.state = update::Downloading{release(), std::make_shared<std::atomic<float>>(0.42f)};
                 }});
    s.push_back({"banner_installing", "", false, [](App& a, gui::Ctx&) { a.update.state = update::Installing{}; }});
    s.push_back({"banner_failed", "", false, [](App& a, gui::Ctx&) {
                     a.update.state = update::DownloadFailed{release(), "The download was cut off (12.1 of 48.0 MB)"};
                 }});
    return s;
}

// A scene opens at its frame 0 and is captured at frame 18, which leaves the interface time to
// settle first and five more frames before the next scene opens.
constexpr int frames_per_scene = 24;

class ScenesApp : public gui::AppHooks {
public:
    ScenesApp(gui::Ctx& ctx, Shots& shots) : shots_(shots), scenes_(scenes()) {
        app_ = std::make_unique<App>(ctx, nullptr, test::still_app_options());
        LocalPlaylist p;
        p.name = "Road trip";
        for (int i = 0; i < 6; ++i)
            p.tracks.push_back(song(i));
        // Set before the first frame, since the page chosen below and several scenes refer to
        // playlist 0.
        app_->saved.playlists = {p};
        app_->saved.artists_picked = true;
        app_->page = Page::local(0);
    }
    std::array<float, 4> clear_color() const override { return test::main_clear_color(); }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        const int frame = shots_.frames++;
        const size_t k = static_cast<size_t>(frame / frames_per_scene);
        const int at = frame % frames_per_scene;
        // Opening comes before app_->ui, so the scene's first frame already draws its own state.
        // Frame 42, for example, is scene 1 at step 18, and frame 48 opens scene 2.
        if (k < scenes_.size() && at == 0) {
            close_everything(*app_, ctx);
            scenes_[k].open(*app_, ctx);
        }
        app_->ui(ctx);
        if (k < scenes_.size() && scenes_[k].after_frame)
            scenes_[k].after_frame(ctx);
        if (k < scenes_.size() && at == frames_per_scene - 6) {
            // Recorded in the same frame as the screenshot request, so the name and the picture
            // describe the same moment.
            shots_.topmost[scenes_[k].name] = ui::topmost_dialog_name(*app_);
            // The scene's index travels in the item number, so a picture is filed under the right
            // scene even if it arrives after the next one has opened: item 103 belongs to scene 3,
            // "restore". The loop below checks the range before it subtracts 100, so other items
            // are passed over.
            ctx.request_screenshot(static_cast<painter::CaptureItem>(100 + k));
        }
        for (const auto& s : ctx.screenshots())
            if (s.item >= 100 && s.item - 100 < scenes_.size())
                shots_.images[scenes_[s.item - 100].name] = s.image;
        // Ends as soon as every scene has its picture. The frame limit stops a run in which one
        // never arrives: 20 scenes of 24 frames plus 200 make 680, and the test then fails on the
        // missing name.
        if (shots_.images.size() == scenes_.size() || frame > frames_per_scene * int(scenes_.size()) + 200) {
            close_everything(*app_, ctx);
            ctx.send(gui::ViewportCommand::close());
        } else {
            // The scenes advance by frames, so another one is asked for even when nothing on
            // screen changes; otherwise the run could stall.
            ctx.request_repaint_after(0.02);
        }
    }

private:
    Shots& shots_;
    std::vector<Scene> scenes_;
    std::unique_ptr<App> app_;
};

// The size here has to match the one given to run_window, because the points checked are places in
// that window.
std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y) {
    return test::pixel(img, x, y, 1280, 800);
}

using test::distance;

using DialogsCaptureWindow = test::WindowTest;

TEST_F(DialogsCaptureWindow, EveryDialogBannerAndCropMask) {
    Shots shots;
    const bool ran = test::run_window("Vorna dialogs", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<ScenesApp>(ctx, shots);
    });
    // Without a single picture the test is skipped; once there is at least one, any scene lacking
    // its own is a failure.
    if (!ran || shots.images.empty())
        GTEST_SKIP() << "no window could be opened";
    const LookColors c = start_look().colors;
    for (const Scene& s : scenes()) {
        SCOPED_TRACE(s.name);
        const auto it = shots.images.find(s.name);
        ASSERT_TRUE(it != shots.images.end() && it->second);
        const painter::ColorImage& img = *it->second;
        test::keep_png(img, "dialog_" + s.name);
        EXPECT_EQ(shots.topmost[s.name], s.topmost);
        // The sidebar's empty lower part: darkened by the backdrop only while a dialog is open.
        const int plain = distance(pixel(img, 60, 640), c.sidebar);
        // The backdrop is expected to bring each channel down to about 0.61 of its value, so 100
        // becomes about 61. With a dialog open the pixel only has to be nearer to this colour than
        // to the plain one; without one it must be within 12 of the plain colour.
        const int dark = distance(pixel(img, 60, 640), c.sidebar.scaled(155.0f / 255.0f));
        if (s.backdrop)
            EXPECT_LT(dark, plain);
        else
            EXPECT_LT(plain, 12);
    }
}

} // namespace
} // namespace vorna
