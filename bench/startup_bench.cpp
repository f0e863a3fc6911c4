// Start-up with a large library: building the App (library load from the toolkit's store, audio
// output, start-up state) and its first frame on the headless runner, and the resident memory after.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"

namespace {

using namespace vorna;

long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    return 0;
}

Saved large_library() {
    Saved s;
    for (int i = 0; i < 50000; ++i) {
        Track t;
        t.id = fmt::format("dz:{}", 1000000 + i);
        t.title = fmt::format("Song number {} (Remastered)", i);
        t.duration = 180 + i % 120;
        t.artist.id = fmt::format("{}", i % 3000);
        t.artist.name = fmt::format("Artist {}", i % 3000);
        t.album = AlbumRef{fmt::format("{}", i % 8000), fmt::format("Album {}", i % 8000)};
        t.cover_small = fmt::format("https://e-cdns-images.dzcdn.net/images/cover/{:032x}/56x56.jpg", i);
        t.cover_big = fmt::format("https://e-cdns-images.dzcdn.net/images/cover/{:032x}/500x500.jpg", i);
        s.liked.push_back(std::move(t));
    }
    s.last_queue.assign(s.liked.begin(), s.liked.begin() + 3000);
    s.last_track = s.last_queue[10];
    s.last_queue_pos = 10;
    return s;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-startup-bench";
    std::filesystem::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    const std::string text = *Saved::write_text(large_library());
    AppOptions options;
    options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    options.start_jobs = false;
    for (auto _ : state) {
        gui::KvStore store;
        store.set(library_storage_key, text);
        gui::HeadlessRunner runner(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                return std::make_unique<App>(ctx, kv, options);
            },
            &store);
        runner.step();
        state.PauseTiming();
        state.counters["rss_MB"] = double(status_kb("VmRSS:")) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["library_MB"] = double(text.size()) / (1024.0 * 1024.0);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
