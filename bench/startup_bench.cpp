// Start-up with a large library: building the App (library load from the toolkit's store, audio
// output, start-up state) and its first frame on the headless runner, and the resident memory after.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    options.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
    };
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

// The real program beside the benchmarks, under the display: from its start to the capture of its
// fifth frame (an upper bound of the first painted frame), and its resident memory after 10 s idle.
void BM_ProgramFirstFramesAndIdleMemory(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
    if (!std::getenv("DISPLAY") || !fs::exists(program)) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-program-bench-{}", ::getpid());
    fs::create_directories(dir);
    std::ofstream(dir / "library.ron") << *Saved::write_text(large_library());
    for (auto _ : state) {
        fs::remove(dir / "shot.png", ec);
        fs::remove_all(dir / "data", ec);
        std::string data = "VORNA_DATA_DIR=" + dir.string(),
                    shot = "VORNA_DEBUG_CAPTURE=" + (dir / "shot.png").string();
        std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
        std::string audio = "SDL_AUDIODRIVER=dummy", home = std::string("HOME=") + dir.string();
        char* envp[] = {data.data(), shot.data(), display.data(), audio.data(), home.data(), nullptr};
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp) != 0) {
            state.SkipWithError("could not start the program");
            break;
        }
        while (fs::file_size(dir / "shot.png", ec) == 0 || ec)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double first_frames_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        long rss = 0;
        {
            std::ifstream in(fmt::format("/proc/{}/status", pid));
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("VmRSS:", 0) == 0)
                    rss = std::strtol(line.c_str() + 6, nullptr, 10);
        }
        ::kill(pid, SIGTERM); // the window system's quit
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.counters["five_frames_ms"] = first_frames_ms;
        state.counters["idle_rss_MB"] = double(rss) / 1024.0;
        state.ResumeTiming();
    }
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProgramFirstFramesAndIdleMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
