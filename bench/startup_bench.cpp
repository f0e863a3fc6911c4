// Start-up with a large library: building the App (library load from the toolkit's store, audio
// output, start-up state) and its first frame on the headless runner, and the resident memory after.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <malloc.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "gui/runner.h"
#include "support/big_library.h"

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
        if (std::getenv("VORNA_BENCH_MALLINFO")) {
            struct mallinfo2 mi = mallinfo2();
            fprintf(stderr, "in use %.1f MB free %.1f MB mmap %.1f MB rss %.1f MB\n", mi.uordblks / 1048576.0,
                    mi.fordblks / 1048576.0, mi.hblkhd / 1048576.0, status_kb("VmRSS:") / 1024.0);
            malloc_trim(0);
            fprintf(stderr, "after trim rss %.1f MB\n", status_kb("VmRSS:") / 1024.0);
        }
        state.ResumeTiming();
    }
    state.counters["library_MB"] = double(text.size()) / (1024.0 * 1024.0);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The real program beside the benchmarks, under the display. five_frames_ms: from its start to the
// capture of its fifth frame (with the PNG written). idle_rss_MB: its resident memory 10 s after a
// start without capture, first from library.ron, then (idle_rss_stored_MB) from the app.ron the
// first run saved when it was asked to quit.
long program_rss_kb(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

pid_t spawn_program(const std::filesystem::path& program, const std::filesystem::path& dir, bool capture) {
    std::string data = "VORNA_DATA_DIR=" + dir.string(),
                shot = "VORNA_DEBUG_CAPTURE=" + (dir / "shot.png").string();
    std::string display = std::string("DISPLAY=") + std::getenv("DISPLAY");
    std::string audio = "SDL_AUDIODRIVER=dummy", home = std::string("HOME=") + dir.string();
    std::vector<char*> envp = {data.data(), display.data(), audio.data(), home.data()};
    if (capture)
        envp.push_back(shot.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

// Starts the program on dir with a capture and stops it once the capture is written: the wall time
// from start to that point in milliseconds, or none when it could not start.
std::optional<double> time_to_capture(const std::filesystem::path& program, const std::filesystem::path& dir) {
    std::error_code ec;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn_program(program, dir, true);
    if (pid < 0)
        return std::nullopt;
    while (std::filesystem::file_size(dir / "shot.png", ec) == 0 || ec)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return ms;
}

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
    const std::string library = *Saved::write_text(large_library());
    for (auto _ : state) {
        fs::remove(dir / "shot.png", ec);
        fs::remove_all(dir / "data", ec);
        std::ofstream(dir / "library.ron") << library;
        const std::optional<double> first_frames = time_to_capture(program, dir);
        if (!first_frames) {
            state.SkipWithError("could not start the program");
            break;
        }
        const double first_frames_ms = *first_frames;
        state.PauseTiming();
        long rss[2] = {0, 0};
        fs::remove_all(dir / "data", ec);
        for (long& r : rss) {
            const pid_t pid = spawn_program(program, dir, false);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            r = program_rss_kb(pid);
            ::kill(pid, SIGTERM); // the window system's quit: the library is saved into app.ron
            ::waitpid(pid, nullptr, 0);
            fs::remove(dir / "library.ron", ec); // the second start reads the stored copy
        }
        state.counters["five_frames_ms"] = first_frames_ms;
        state.counters["idle_rss_MB"] = double(rss[0]) / 1024.0;
        state.counters["idle_rss_stored_MB"] = double(rss[1]) / 1024.0;
        state.ResumeTiming();
    }
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProgramFirstFramesAndIdleMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The two libraries the real program is started with side by side: none at all (past the first-run
// setup and the intro) and the library benchmark's 50,000 songs.
struct ProgramLibraries {
    std::string empty, large;
};
const ProgramLibraries& program_libraries() {
    static const ProgramLibraries libraries = [] {
        Saved empty;
        Saved large = bench::make_library();
        for (Saved* s : {&empty, &large}) {
            s->setup_done = true;
            s->account_asked = true;
            s->intro_seen = true; // the capture waits for no intro
        }
        return ProgramLibraries{*Saved::write_text(empty), *Saved::write_text(large)};
    }();
    return libraries;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program's resident and anonymous memory in kB.
std::pair<long, long> program_memory_kb(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/status", pid));
    std::string line;
    long rss = 0, anon = 0;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::strtol(line.c_str() + 6, nullptr, 10);
        if (line.rfind("RssAnon:", 0) == 0)
            anon = std::strtol(line.c_str() + 8, nullptr, 10);
    }
    return {rss, anon};
}

// app.ron as the program leaves it, holding the library under its key.
void write_stored_library(const std::filesystem::path& dir, const std::string& text) {
    gui::KvStore store(dir / "data" / "app.ron");
    store.set(library_storage_key, text);
    (void)store.flush();
}

// From the program's start to the capture of its fifth frame, with the empty library, the large one
// from library.ron and the large one from app.ron taken in turns, five starts each; the medians and
// their ratios to the empty start.
void BM_ProgramStartBothLibraries(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
    if (!std::getenv("DISPLAY") || !fs::exists(program)) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-start-bench-{}", ::getpid());
    const ProgramLibraries& libraries = program_libraries();
    constexpr int rounds = 5;
    std::vector<double> series_ms[3]; // empty, large from library.ron, large from app.ron
    for (auto _ : state) {
        for (int i = 0; i < 3 * rounds; ++i) {
            const int series = i % 3;
            fs::remove_all(dir, ec);
            fs::create_directories(dir);
            if (series == 2)
                write_stored_library(dir, libraries.large);
            else
                std::ofstream(dir / "library.ron") << (series == 1 ? libraries.large : libraries.empty);
            const std::optional<double> ms = time_to_capture(program, dir);
            if (!ms) {
                state.SkipWithError("could not start the program");
                return;
            }
            series_ms[series].push_back(*ms);
        }
    }
    fs::remove_all(dir, ec);
    const double empty = median(series_ms[0]), large = median(series_ms[1]), stored = median(series_ms[2]);
    auto ratio = [&](double v) { return empty > 0 ? v / empty : 0.0; };
    state.counters["empty_median_ms"] = empty;
    state.counters["large_median_ms"] = large;
    state.counters["stored_median_ms"] = stored;
    state.counters["ratio"] = ratio(large);
    state.counters["stored_ratio"] = ratio(stored);
    fmt::print(stderr,
               "five frames: empty library median {:.0f} ms, 50,000 songs median {:.0f} ms ({:.2f}x), from "
               "app.ron {:.0f} ms ({:.2f}x)\n",
               empty, large, ratio(large), stored, ratio(stored));
}
BENCHMARK(BM_ProgramStartBothLibraries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Resident memory 10 s after a start without capture: with the empty library, then with the large one
// from library.ron, then again from the app.ron the second run saved when asked to quit. The library's
// share is the difference to the empty start, also as a ratio to the size of its text.
void BM_ProgramMemoryBothLibraries(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
    if (!std::getenv("DISPLAY") || !fs::exists(program)) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-memory-bench-{}", ::getpid());
    const ProgramLibraries& libraries = program_libraries();
    for (auto _ : state) {
        std::pair<long, long> memory[3];
        for (int run = 0; run < 3; ++run) {
            if (run < 2) {
                fs::remove_all(dir, ec);
                fs::create_directories(dir);
                std::ofstream(dir / "library.ron") << (run == 0 ? libraries.empty : libraries.large);
            } else {
                fs::remove(dir / "library.ron", ec); // this start reads the stored copy
            }
            pid_t pid = spawn_program(program, dir, false);
            if (pid < 0) {
                state.SkipWithError("could not start the program");
                return;
            }
            std::this_thread::sleep_for(std::chrono::seconds(10));
            memory[run] = program_memory_kb(pid);
            ::kill(pid, SIGTERM); // the window system's quit: the library is saved into app.ron
            ::waitpid(pid, nullptr, 0);
        }
        const double text_mb = double(libraries.large.size()) / (1024.0 * 1024.0);
        auto mb = [](long kb) { return double(kb) / 1024.0; };
        const double share = mb(memory[1].first - memory[0].first);
        const double share_stored = mb(memory[2].first - memory[0].first);
        state.counters["empty_rss_MB"] = mb(memory[0].first);
        state.counters["large_rss_MB"] = mb(memory[1].first);
        state.counters["large_stored_rss_MB"] = mb(memory[2].first);
        state.counters["library_share_MB"] = share;
        state.counters["share_to_text"] = share / text_mb;
        state.counters["stored_share_to_text"] = share_stored / text_mb;
        state.counters["text_MB"] = text_mb;
        fmt::print(stderr,
                   "resident 10 s after start: empty {:.1f} MB (anonymous {:.1f}), 50,000 songs {:.1f} MB "
                   "(anonymous {:.1f}), from app.ron {:.1f} MB (anonymous {:.1f}); library share {:.1f} MB "
                   "and {:.1f} MB = {:.2f}x and {:.2f}x its {:.1f} MB text\n",
                   mb(memory[0].first), mb(memory[0].second), mb(memory[1].first), mb(memory[1].second),
                   mb(memory[2].first), mb(memory[2].second), share, share_stored, share / text_mb,
                   share_stored / text_mb, text_mb);
    }
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_ProgramMemoryBothLibraries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The library's part of a start in this process, with the 50,000-song library: from app.ron as the
// program leaves it beside library.ron (the store's load, then the App's load taking the text from
// it) against from library.ron alone (one read and parse, no store); medians of loads taken in turns,
// in this thread's CPU time (the machine's load counts less).
void BM_LibraryLoadFromAppRon(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-library-load-bench-{}", ::getpid());
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    const std::string& text = program_libraries().large;
    write_stored_library(dir, text);
    std::ofstream(dir / "library.ron") << text;
    constexpr int rounds = 9;
    std::vector<double> stored_ms, spare_ms;
    auto cpu_ms = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    auto elapsed_ms = [&](double start) { return cpu_ms() - start; };
    for (auto _ : state) {
        for (int i = 0; i < rounds; ++i) {
            {
                const double start = cpu_ms();
                gui::KvStore store(dir / "data" / "app.ron");
                (void)store.load();
                LibraryLoad loaded = load_library(&store);
                stored_ms.push_back(elapsed_ms(start));
                benchmark::DoNotOptimize(loaded);
                if (loaded.saved.playlists.size() != 200 || loaded.message)
                    state.SkipWithError("the stored library did not load");
            }
            {
                fs::rename(dir / "data" / "app.ron", dir / "app.ron.away", ec);
                const double start = cpu_ms();
                LibraryLoad loaded = load_library(nullptr);
                spare_ms.push_back(elapsed_ms(start));
                benchmark::DoNotOptimize(loaded);
                if (loaded.saved.playlists.size() != 200 || loaded.message)
                    state.SkipWithError("library.ron did not load");
                fs::rename(dir / "app.ron.away", dir / "data" / "app.ron", ec);
            }
        }
    }
    fs::remove_all(dir, ec);
    const double stored = median(stored_ms), spare = median(spare_ms);
    state.counters["app_ron_ms"] = stored;
    state.counters["library_ron_ms"] = spare;
    state.counters["ratio"] = spare > 0 ? stored / spare : 0.0;
    fmt::print(stderr,
               "library load, 50,000 songs, thread CPU: from app.ron {:.1f} ms, from library.ron {:.1f} ms, {:.2f}x\n",
               stored, spare, spare > 0 ? stored / spare : 0.0);
}
BENCHMARK(BM_LibraryLoadFromAppRon)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The App in this process under the display, on the real runner and painter: from the start of the
// runner (the window system, the GPU, App::new with the 50,000-song library from the toolkit's
// store) to the end of painting the first frame.
class FirstFrameProbe final : public gui::AppHooks {
public:
    FirstFrameProbe(gui::Ctx& ctx, gui::KvStore* store, AppOptions options)
        : app_(std::make_unique<App>(ctx, store, std::move(options))) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        if (auto t = ctx.runtime().first_painted()) {
            painted = *t;
            ctx.send(gui::ViewportCommand::close());
        } else {
            ctx.request_repaint();
        }
    }
    void save(gui::KvStore&) override {}
    inline static std::chrono::steady_clock::time_point painted{};

private:
    std::unique_ptr<App> app_;
};

void BM_FirstPaintedFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / fmt::format("vorna-first-frame-bench-{}", ::getpid());
    fs::create_directories(dir);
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
        gui::RunOptions run;
        run.window.title = "Vorna";
        run.window.app_id = "vorna-player";
        const auto start = std::chrono::steady_clock::now();
        auto ran = gui::run(run, [&](gui::Ctx& ctx, gui::KvStore*) -> std::unique_ptr<gui::AppHooks> {
            return std::make_unique<FirstFrameProbe>(ctx, &store, options);
        });
        if (!ran) {
            state.SkipWithError(ran.error().c_str());
            break;
        }
        state.counters["first_painted_ms"] =
            std::chrono::duration<double, std::milli>(FirstFrameProbe::painted - start).count();
    }
    wait_for_library_writes(std::chrono::seconds(5));
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_FirstPaintedFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
