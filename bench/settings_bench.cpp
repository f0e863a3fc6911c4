// The settings page on the headless App with the 50,000-song library: a frame at the top of the page,
// at Playback with the equaliser open, and at the end with 40 backups listed, each against the same
// frame on a page that draws nothing; then the same with 200 user themes and 100 saved presets.
// After the first frame the page reads nothing from disk: the counter is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "library/backup.h"
#include "support/big_library.h"
#include "support/page_bench.h"
#include "themes/theme.h"
#include "ui/pages/settings_links.h"

namespace {

using namespace vorna;

std::vector<Theme> many_themes(size_t n) {
    std::vector<Theme> out;
    for (size_t i = 0; i < n; ++i) {
        Theme t;
        t.name = fmt::format("Theme {}", i);
        ColorScheme s;
        s.name = "Dark";
        s.main = Color::rgb(20, 20, 20);
        s.text = Color::rgb(240, 240, 240);
        s.button = Color::rgb(120, 80, 240);
        t.schemes = {s, s};
        t.builtin = i == 0;
        out.push_back(std::move(t));
    }
    return out;
}

struct SettingsApp {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-settings-bench";
    std::unique_ptr<gui::KvStore> store;
    std::unique_ptr<gui::HeadlessRunner> runner;
    App* app = nullptr;
    std::vector<Theme> themes;

    SettingsApp(bool crowded) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "backups");
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
        Saved lib = bench::make_library();
        for (int i = 0; i < 40; ++i)
            (void)write_backup(Saved{}, BackupKind::Saved, dir / "backups", 1700000000 + static_cast<uint64_t>(i));
        store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options = bench::bench_app_options();
        options.intro = false;
        options.start_job = [](std::string, std::function<void()> body) {
            body(); // inline, so the backups list arrives at once
            return true;
        };
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            store.get());
        app->saved = std::move(lib);
        app->saved.settings.eq_enabled = true;
        if (crowded) {
            themes = many_themes(200);
            pages::settings_links().themes = [this](App&) -> const std::vector<Theme>& { return themes; };
            for (int i = 0; i < 100; ++i)
                app->saved.settings.eq_custom.push_back(EqPreset{fmt::format("My preset {}", i + 1), {}});
        }
        runner->step();
    }
    ~SettingsApp() {
        runner.reset();
        std::filesystem::remove_all(dir);
    }
};

constexpr double tick = 1e-4;

// Args: where (0 an empty page, 1 the top, 2 Playback, 3 the end), crowded (200 themes, 100 presets).
void BM_SettingsFrame(benchmark::State& state) {
    const pages::SettingsLinks links = pages::settings_links();
    {
        SettingsApp bench(state.range(1) == 1);
        App& app = *bench.app;
        gui::Ctx& ctx = bench.runner->ctx();
        const int where = static_cast<int>(state.range(0));
        app.navigate(Page(where == 0 ? Page::Kind::Home : Page::Kind::Settings), ctx);
        if (where == 2)
            app.settings_section = "Playback";
        if (where == 3)
            app.settings_section = "Troubleshooting";
        for (int i = 0; i < 40; ++i)
            bench.runner->step(tick);
        const uint64_t reads = app.settings_disk_reads;
        for (auto _ : state)
            bench.runner->step(tick);
        state.counters["disk_reads_after_warmup"] = static_cast<double>(app.settings_disk_reads - reads);
    }
    pages::settings_links() = links;
}
BENCHMARK(BM_SettingsFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"where", "crowded"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
