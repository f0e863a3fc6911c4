// The library pages on the headless App: the first frame after opening an own playlist, Local
// Files or Liked Songs of 10,000 songs against one of 10, and a later frame of each. Liked Songs'
// copy of the liked list is built on the first frame; it is measured on its own as well.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"

namespace {

using namespace vorna;

std::vector<Track> library_songs(size_t n, std::string_view prefix) {
    std::vector<Track> songs;
    songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Track t;
        t.id = fmt::format("{}{}", prefix, 4000000 + i);
        t.title = fmt::format("Song number {} (Live)", i);
        t.duration = 150 + static_cast<uint32_t>(i % 200);
        t.artist.id = fmt::format("{}", i % 2000);
        t.artist.name = fmt::format("Artist {}", i % 2000);
        t.album = AlbumRef{fmt::format("{}", 900000 + i % 800), fmt::format("Album {}", i % 800)};
        t.cover_small = fmt::format("https://pics.example/{}.jpg", i % 800);
        songs.push_back(std::move(t));
    }
    return songs;
}

class Hooks : public gui::AppHooks {
public:
    explicit Hooks(std::unique_ptr<App> app) : app_(std::move(app)) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##pages", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        app_->page_router(area);
        ImGui::End();
    }

private:
    std::unique_ptr<App> app_;
};

struct PagesApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-library-pages-bench";
    gui::KvStore store{dir / "app.ron"};
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;

    explicit PagesApp(size_t n) {
        std::filesystem::create_directories(dir);
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        AppOptions options;
        options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.start_job = [](std::string, std::function<void()>) { return true; }; // jobs never run
        options.sleep = [](std::chrono::nanoseconds) {};
        options.trim_working_set = [] {};
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return std::make_unique<Hooks>(std::move(made));
            },
            &store);
        LocalPlaylist list;
        list.name = "Big";
        list.tracks = library_songs(n, "dz:");
        app->saved.playlists = {list};
        app->saved.liked = library_songs(n, "dz:");
        app->liked_snapshot.reset();
        app->local_tracks = library_songs(n, "local:/music/");
        runner->step();
    }
    ~PagesApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
};

Page page_of(int64_t kind) {
    switch (kind) {
    case 0:
        return Page::local(0);
    case 1:
        return Page(Page::Kind::LocalFiles);
    default:
        return Page(Page::Kind::Liked);
    }
}

// A tiny step of the runner's clock, so that the App's 15-second housekeeping (saving the library)
// stays out of the measured frames.
constexpr double tick = 1e-4;

// Args: page (0 own playlist, 1 Local Files, 2 Liked Songs), songs, first (1) or later (0) frame.
void BM_LibraryPageFrame(benchmark::State& state) {
    PagesApp bench(static_cast<size_t>(state.range(1)));
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target = page_of(state.range(0));
    const bool first = state.range(2) == 1;
    app.navigate(target, ctx);
    // Warm-up: the font atlas bakes the sizes a page asks for over its first frames.
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    for (auto _ : state) {
        if (first) {
            app.navigate(Page(Page::Kind::Home), ctx);
            bench.runner->step(tick);
            app.liked_snapshot.reset(); // a liked list just changed, as on a first opening
        }
        const auto start = std::chrono::steady_clock::now();
        if (first)
            app.navigate(target, ctx);
        bench.runner->step(tick);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_LibraryPageFrame)
    ->ArgsProduct({{0, 1, 2}, {10, 10000}, {1, 0}})
    ->ArgNames({"page", "songs", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

// The Liked Songs copy alone.
void BM_LikedSnapshot(benchmark::State& state) {
    const std::vector<Track> liked = library_songs(static_cast<size_t>(state.range(0)), "dz:");
    for (auto _ : state) {
        auto snapshot = std::make_shared<const std::vector<Track>>(liked);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_LikedSnapshot)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
