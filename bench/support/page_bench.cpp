/*
 * Builds an App inside a HeadlessRunner and times single frames of it. The PageBenchApp
 * constructor prepares the data folder, has the runner make the App wrapped in Hooks, lets the
 * caller fill in data and draws one frame. time_page_frames and scroll_page then step that same
 * runner. The `app` pointer only borrows what Hooks owns, so it must not be used once the runner
 * is gone.
 */
#include "support/page_bench.h"

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include "gui/ctx.h"

namespace vorna::bench {

namespace {

class Hooks : public gui::AppHooks {
public:
    Hooks(std::unique_ptr<App> app, bool app_ui, bool router)
        : app_(std::move(app)), app_ui_(app_ui), router_(router) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        if (app_ui_)
            app_->ui(ctx);
        if (!router_)
            return;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("##pages", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        app_->page_router(area);
        ImGui::End();
    }

private:
    std::unique_ptr<App> app_;
    bool app_ui_;
    bool router_;
};

} // namespace

AppOptions bench_app_options() {
    AppOptions options;
    options.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
    };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.start_job = [](std::string, std::function<void()>) { return true; }; // jobs never run
    options.sleep = [](std::chrono::nanoseconds) {};
    options.trim_working_set = [] {};
    return options;
}

std::vector<Track> page_songs(size_t n, const SongShape& shape) {
    std::vector<Track> songs;
    songs.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Track t;
        t.id = fmt::format("{}{}", shape.prefix, shape.first_id + i);
        t.title = fmt::format("{}{}{}", shape.title, i, shape.suffix);
        // Lengths cycle: with the defaults song 0 lasts 150, song 199 lasts 349 and song 200 is
        // back at 150.
        t.duration = shape.duration + static_cast<uint32_t>(i % shape.duration_spread);
        t.artist.id = fmt::format("{}", i % shape.artists);
        t.artist.name = fmt::format("Artist {}", i % shape.artists);
        // With the defaults song 801 gets album id 900001, named "Album 1". The cover uses the
        // same remainder, so songs of one album share one picture address.
        t.album = AlbumRef{fmt::format("{}", shape.first_album + i % shape.albums),
                           fmt::format("Album {}", i % shape.albums)};
        t.cover_small = fmt::format("https://pics.example/{}.jpg", i % shape.albums);
        songs.push_back(std::move(t));
    }
    return songs;
}

PageBenchApp::PageBenchApp(const std::string& name, const std::function<void(App&, gui::Ctx&)>& fill,
                           const AppOptions& options, bool app_ui, bool router)
    : dir(std::filesystem::temp_directory_path() / name), store(dir / "app.ron") {
    // The folder and the environment variable are in place before the runner makes the App below.
    std::filesystem::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    runner = std::make_unique<gui::HeadlessRunner>(
        gui::HeadlessOptions{},
        [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
            auto made = std::make_unique<App>(ctx, kv, options);
            // Taken before the move, which leaves `made` empty.
            app = made.get();
            return std::make_unique<Hooks>(std::move(made), app_ui, router);
        },
        &store);
    fill(*app, runner->ctx());
    runner->step();
}

PageBenchApp::~PageBenchApp() {
    // The App has to end before its folder is deleted; left to the member destructors, it would
    // outlive the folder.
    runner.reset();
    std::filesystem::remove_all(dir);
}

void time_page_frames(benchmark::State& state, PageBenchApp& bench, const Page& target, bool first,
                      const Page& away, const std::function<void(App&)>& on_away) {
    App& app = *bench.app;
    gui::Ctx& ctx = bench.runner->ctx();
    for (auto _ : state) {
        // Going to `away` in every round makes each timed frame a fresh opening of `target`; the
        // clock starts only after that untimed step.
        if (first) {
            app.navigate(away, ctx);
            bench.runner->step(tick);
            if (on_away)
                on_away(app);
        }
        const auto start = std::chrono::steady_clock::now();
        if (first)
            app.navigate(target, ctx);
        bench.runner->step(tick);
        // Google Benchmark uses this figure only for benchmarks registered with UseManualTime.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void scroll_page(PageBenchApp& bench, float fraction) {
    {
        // GImGui and SetScrollY both work on the current ImGui context, so the scope has to cover
        // the search and the scroll.
        gui::ContextScope scope(bench.runner->ctx().imgui());
        ImGuiWindow* deepest = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if ((w->Flags & ImGuiWindowFlags_ChildWindow) &&
                (!deepest || w->ScrollMax.y > deepest->ScrollMax.y))
                deepest = w;
        // A `fraction` of 0.5 with a range of 3000 scrolls to 1500. Without a child window nothing
        // scrolls, but the two frames still run.
        if (deepest)
            ImGui::SetScrollY(deepest, fraction * deepest->ScrollMax.y);
    }
    // The new offset applies at the next frame's start; the rows it shows lay out on the one after.
    bench.runner->step(tick);
    bench.runner->step(tick);
}

} // namespace vorna::bench
