// The catalogue playlist page on the headless App: the first frame after App::navigate to a playlist
// whose ready page-data entry holds 10,000 songs against one of 10, and a later frame of each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <imgui/imgui.h>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "online/deezer_pages.h"

namespace {

using namespace vorna;

std::vector<Track> catalogue_songs(size_t n) {
    std::vector<Track> songs;
    songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Track t;
        t.id = fmt::format("dz:{}", 4000000 + i);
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

struct CatalogueApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-catalogue-pages-bench";
    gui::KvStore store{dir / "app.ron"};
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;

    explicit CatalogueApp(size_t n) {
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
        PageData::Playlist list;
        list.info.id = "908622995";
        list.info.title = "Big list";
        list.info.creator = "Someone";
        list.info.nb_tracks = n;
        list.tracks = catalogue_songs(n);
        app->page_cache["playlist:908622995"] =
            PageEntry{PageEntry::Ready{std::make_shared<const PageData>(PageData{std::move(list)})}};
        runner->step();
    }
    ~CatalogueApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
};

constexpr double tick = 1e-4; // keeps the App's 15-second housekeeping out of the measured frames

// Args: songs, first (1) or later (0) frame.
void BM_CataloguePlaylistFrame(benchmark::State& state) {
    CatalogueApp bench(static_cast<size_t>(state.range(0)));
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    const Page target = Page::playlist("908622995");
    const bool first = state.range(1) == 1;
    app.navigate(target, ctx);
    for (int i = 0; i < 30; ++i) // the font atlas bakes the page's sizes over its first frames
        bench.runner->step(tick);
    for (int i = 0; i < 3; ++i) { // and the pages' first openings do their one-time work
        app.navigate(Page(Page::Kind::Home), ctx);
        bench.runner->step(tick);
        app.navigate(target, ctx);
        bench.runner->step(tick);
    }
    for (auto _ : state) {
        if (first) {
            app.navigate(Page(Page::Kind::Home), ctx);
            bench.runner->step(tick);
        }
        const auto start = std::chrono::steady_clock::now();
        if (first)
            app.navigate(target, ctx);
        bench.runner->step(tick);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_CataloguePlaylistFrame)
    ->ArgsProduct({{10, 10000}, {1, 0}})
    ->ArgNames({"songs", "first"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.5);

} // namespace
