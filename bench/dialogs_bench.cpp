// The dialogs on the headless App with the 50,000-song library: the frame in which each dialog opens
// and the frame after it, against the same frames with nothing open (a 1 MB crash report, a restore
// of a 50,000-song backup, credits of 200 people, the frame in which a 6000 × 4000 crop picture
// arrives, the setup's theme step ...), each dialog opened once before timing. The first opening
// in a run, whose new font sizes are baked on the bake's thread while frames go on. And the host's
// own cost with nothing open: frames that walk the host 101 times against plain frames, taken in
// turn so that both see the same machine (a hundredth of the difference is one walk).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "app/app.h"
#include "gui/fonts.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "online/deezer/deezer_fetch.h"
#include "support/big_library.h"
#include "ui/crop/crop_dialog.h"
#include "ui/dialogs/account_dialog.h"
#include "ui/dialogs/host.h"

namespace {

using namespace vorna;

enum Kind : int {
    none, crash_notice, report_form, update_offer, restore, credits, import_dialog, account, profile_editor, crop,
    pick_artists, delete_playlist, new_playlist, rename_playlist, setup_theme, kinds
};
constexpr const char* kind_names[kinds] = {"none",    "crash_1mb",      "report_form",     "update",
                                           "restore_50k", "credits_200", "import",        "account",
                                           "profile_editor", "crop_6000x4000", "pick_artists", "delete_playlist",
                                           "new_playlist", "rename_playlist", "setup_theme"};

// Runs the App's frame, and more host walks after it when asked.
class Hooks : public gui::AppHooks {
public:
    Hooks(std::unique_ptr<App> app, int& extra_walks) : app_(std::move(app)), extra_walks_(extra_walks) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        for (int i = 0; i < extra_walks_; ++i)
            ui::dialogs_ui(*app_, ctx);
    }
    void save(gui::KvStore& kv) override { app_->save(kv); }
    App* app() { return app_.get(); }

private:
    std::unique_ptr<App> app_;
    int& extra_walks_;
};

CropImage noise(uint32_t w, uint32_t h) {
    CropImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 0)};
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = static_cast<uint8_t>(i * 7);
        img.rgba[i + 1] = static_cast<uint8_t>(i >> 9);
        img.rgba[i + 2] = 128;
        img.rgba[i + 3] = 255;
    }
    return img;
}

struct DialogsApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-dialogs-bench";
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;
    int extra_walks = 0;
    CrashNotice crash; // as the program reads it: with where its lines start
    std::shared_ptr<Saved> backup;
    std::shared_ptr<const SongCredits> people;
    std::shared_ptr<const CropImage> big;
    CropImage preview;

    // fonts_in_background: as in the window, a new text size is baked on its own thread while the
    // frames go on; otherwise each pass waits for its bake.
    explicit DialogsApp(bool fonts_in_background = false) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        ::unsetenv("VORNA_DEBUG_OPEN");
        store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        options.start_job = [](std::string, std::function<void()>) { return false; };
        options.sleep = [](std::chrono::nanoseconds) {};
        options.trim_working_set = [] {};
        gui::HeadlessOptions headless;
        headless.fonts_in_background = fonts_in_background;
        runner = std::make_unique<gui::HeadlessRunner>(
            headless,
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<Hooks>(std::make_unique<App>(ctx, kv, options), extra_walks);
                app = made->app();
                return made;
            },
            store.get());
        app->saved = bench::make_library();
        app->saved.artists_picked = true;
        backup = std::make_shared<Saved>(bench::make_library());
        std::string crash_text;
        for (int line = 0; crash_text.size() < (1u << 20); ++line)
            crash_text += fmt::format("  {:5} vorna::frame_{}::draw at src/ui/page_{}.cpp:{}\n", line, line % 97, line % 31, line);
        crash.report = dir / "crash.txt";
        crash.line_starts = report_line_starts(crash_text);
        crash.text = std::move(crash_text);
        auto c = std::make_shared<SongCredits>();
        for (int i = 0; i < 200; ++i)
            c->contributors.push_back({fmt::format("Person Number {}", i), i % 3 ? "Composer" : "Producer"});
        c->album = "Glass Hours";
        c->label = "Northlight Records";
        c->release_date = "2024-03-08";
        people = c;
        big = std::make_shared<const CropImage>(noise(6000, 4000));
        preview = noise(1024, 683);
        runner->step();
    }
    ~DialogsApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }

    void close_all() {
        gui::Ctx& ctx = runner->ctx();
        app->crash_notice.reset();
        app->report_form.reset();
        app->update.state = update::Idle{};
        app->update_dialog_answered = false;
        app->pending_restore.reset();
        app->credits_song.reset();
        app->import_dialog_open = false;
        app->account_dialog.reset();
        app->profile_edit.reset();
        ui::close_crop(*app, ctx);
        app->pick_artists.reset();
        app->delete_playlist_confirm.reset();
        app->new_playlist_dialog.reset();
        app->rename_playlist_form.reset();
        app->setup.reset();
    }

    void open(Kind k) {
        switch (k) {
        case none: break;
        case crash_notice: app->crash_notice = crash; break;
        case report_form: app->report_form = ReportForm{std::string(2900, 'x'), true}; break;
        case update_offer: {
            ReleaseInfo r;
            r.version = "2.4.0";
            r.page_url = "https://example.com/releases/2.4.0";
            app->update.state = update::Available{r};
            break;
        }
        case restore: app->pending_restore = PendingRestore{"20 December 2026, 18:04", backup}; break;
        case credits:
            app->credits_song = app->saved.liked.front();
            app->credits_state = people;
            break;
        case import_dialog:
            app->import_dialog_open = true;
            app->import_link = "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M";
            break;
        case account: open_account_dialog(*app, AccountMode::SignIn); break;
        case profile_editor: app->profile_edit = ProfileEdit{"Mira", "Night drives.", std::nullopt, false}; break;
        case crop: {
            auto [tx, rx] = make_channel<CropPictureMessage>();
            auto made = std::make_shared<CropPicture>();
            made->image = big; // shared, as the loader hands it on: no copy and no free per pass
            // The preview is made on a thread of its own, as the loader makes it: a copy on this
            // thread would leave the frame's caches cold, which the loader never does.
            std::thread([&] { made->preview = preview; }).join();
            tx.send(CropPictureMessage(std::move(made)));
            CropState s;
            s.target = crop::PlaylistCover{0};
            s.picture_rx = std::move(rx);
            app->crop = std::move(s);
            break;
        }
        case pick_artists: {
            PickArtists p;
            for (int i = 0; i < 24; ++i) {
                ArtistInfo a;
                a.id = std::to_string(900 + i);
                a.name = fmt::format("Artist {}", i);
                p.found_artists.push_back(a);
            }
            app->pick_artists = std::move(p);
            break;
        }
        case delete_playlist: app->delete_playlist_confirm = 0; break;
        case new_playlist: app->new_playlist_dialog.emplace(std::string("Sunday"), std::vector<Track>{}); break;
        case rename_playlist: app->rename_playlist_form.emplace(0, "Road trip"); break;
        case setup_theme:
            app->setup.emplace();
            app->setup->step = setup_theme;
            break;
        case kinds: break;
        }
    }
};

constexpr double tick = 1e-4;

// Args: the dialog, and the frame (0 the one in which it opens, 1 the next). Each pass times a
// frame with nothing open and then the dialog's frame, so both see the same machine: the time is
// the dialog's frame, "plain_us" the frame with nothing open and "ratio" the one over the other.
void BM_DialogFrame(benchmark::State& state) {
    DialogsApp bench;
    const Kind kind = static_cast<Kind>(state.range(0));
    const bool next = state.range(1) == 1;
    for (int i = 0; i < 20; ++i)
        bench.runner->step(tick);
    // Opened once before timing: the first opening in a run also bakes the dialog's new font sizes
    // into the atlas (BM_DialogFirstOpening measures that).
    bench.open(kind);
    for (int i = 0; i < 4; ++i)
        bench.runner->step(tick);
    using clock = std::chrono::steady_clock;
    auto timed_step = [&] {
        const auto t0 = clock::now();
        bench.runner->step(tick);
        return std::chrono::duration<double>(clock::now() - t0).count();
    };
    double plain = 0, dialog = 0;
    for (auto _ : state) {
        bench.close_all();
        bench.runner->step(tick);
        plain += timed_step();
        bench.open(kind);
        if (next)
            bench.runner->step(tick);
        const double d = timed_step();
        dialog += d;
        state.SetIterationTime(d);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_us"] = plain / n * 1e6;
    state.counters["ratio"] = dialog / plain;
    state.SetLabel(kind_names[kind]);
    bench.close_all();
}
BENCHMARK(BM_DialogFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kinds - 1, 1), {0, 1}})
    ->ArgNames({"dialog", "next"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first opening of a dialog in a run: the frame in which it opens (frame 0) and the next
// (frame 1), which bakes the dialog's new sizes. With background 1 as in the window: the next
// frame only starts the bake on its thread and draws with the nearest sizes, and frame 2 is the
// one that swaps the finished bake in; with background 0 the next frame waits for the bake.
void BM_DialogFirstOpening(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int frame = static_cast<int>(state.range(1));
    const bool background = state.range(2) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<DialogsApp>(background);
        gui::FontCache& fonts = bench->runner->ctx().fonts();
        for (int i = 0; i < 20; ++i)
            bench->runner->step(tick);
        while (fonts.pending()) { // the page's own sizes
            fonts.wait();
            bench->runner->step(tick);
        }
        bench->open(kind);
        for (int i = 0; i < frame; ++i)
            bench->runner->step(tick);
        while (frame == 2 && fonts.baking() && !fonts.baked())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        bench->runner->step(tick);
        state.PauseTiming();
        bench->close_all();
        bench.reset(); // a bake still running is dropped
        state.ResumeTiming();
    }
    state.SetLabel(kind_names[kind]);
}
BENCHMARK(BM_DialogFirstOpening)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int kind : {none, rename_playlist, crop})
            for (int frame : {0, 1, 2})
                for (int background : {0, 1})
                    if (frame < 2 || background)
                        b->Args({kind, frame, background});
    })
    ->ArgNames({"dialog", "frame", "background"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The host with nothing open: a plain frame, and a frame with 100 more walks, in turn. The time is
// the plain frame's; "walk_share" is one walk's part of it.
void BM_HostIdle(benchmark::State& state) {
    DialogsApp bench;
    for (int i = 0; i < 20; ++i)
        bench.runner->step(tick);
    using clock = std::chrono::steady_clock;
    constexpr int walks = 100;
    double plain = 0, walked = 0;
    for (auto _ : state) {
        bench.extra_walks = 0;
        auto t0 = clock::now();
        bench.runner->step(tick);
        auto t1 = clock::now();
        bench.extra_walks = walks;
        bench.runner->step(tick);
        auto t2 = clock::now();
        const double p = std::chrono::duration<double>(t1 - t0).count();
        plain += p;
        walked += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(p);
    }
    bench.extra_walks = 0;
    const double n = static_cast<double>(state.iterations());
    state.counters["walk_us"] = (walked - plain) / walks / n * 1e6;
    state.counters["walk_share"] = (walked - plain) / walks / plain;
}
BENCHMARK(BM_HostIdle)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
