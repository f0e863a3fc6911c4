// How the readers of a user theme's files grow with their input: each reader on one shape of input
// at n and 8n bytes (support/scaling.h: t(8n)/t(n), about 8 when linear, and the peak memory beside
// the input). Goals: every ratio at most 10, the peak a small multiple of the input. The cases "at
// the limit" reach the 1 MiB a theme file may have.
//
// Then the real program (Release, beside the benchmarks or VORNA_BENCH_PROGRAM) under the display
// with a hostile user theme: its three files at VORNA_BENCH_THEME_KIB each (default the 1 MiB limit)
// in two sets of shapes (see hostile_theme).
//   BM_HostileThemeStart: from the start to the first frame, and the peak memory half a second after
//     it, with and without the theme (medians of VORNA_BENCH_ROUNDS starts each, default 3). Goals: at
//     most 1 s and 100 MB more.
//   BM_HostileThemeWritten: the program runs on the theme while the pointer keeps moving over the
//     window, so it draws all the time; then the hostile files are written. The longest wait between
//     two frames in the 4 s after that, beside the longest in the 4 s before (drawing in software
//     paces the frames, so this is the pace when nothing holds a frame up), and the UI thread's CPU
//     time in the 4 s after beyond the 4 s before. Goal: every frame under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "gui/textures.h"
#include "library/saved.h"
#include "support/memory.h"
#include "support/program.h"
#include "support/scaling.h"
#include "themes/backdrop.h"
#include "themes/theme.h"
#include "themes/theme_list.h"
#include "themes/theme_toml.h"
#include "themes/user_css.h"

using namespace vorna;
using bench::repeat_to;

namespace {

namespace fs = std::filesystem;

constexpr size_t KiB = 1024;

// Numbered lines ("k0 = 1", "k1 = 1", ...) until the text holds `bytes` bytes.
std::string numbered(size_t bytes, std::string_view head, auto line) {
    std::string out(head);
    for (size_t i = 0; out.size() < bytes; ++i)
        out += line(i);
    return out;
}

void css(std::string_view text) {
    std::vector<std::string> problems;
    benchmark::DoNotOptimize(parse_user_css(text, problems));
}

void toml(std::string_view text) {
    std::vector<std::string> problems;
    benchmark::DoNotOptimize(parse_theme_toml(text, problems));
}

// color.ini through the whole theme: the schemes are worked out and checked for contrast too.
void ini(std::string_view text) {
    benchmark::DoNotOptimize(parse_theme("Bench", text, {}, {}, std::nullopt, false));
}

// "[t0.b]", "[t1.b]", ... then "[t0]", "[t1]", ...: tables made implicitly, then each defined.
std::string tables_before_parents(size_t bytes) {
    const size_t count = bytes / 2 / 12;
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += fmt::format("[t{}.b]\n", i);
    for (size_t i = 0; i < count; ++i)
        out += fmt::format("[t{}]\n", i);
    return out;
}

// Half the text a list of selectors, half one rule body of declarations.
std::string selectors_times(size_t bytes, std::string_view selector, std::string_view declaration) {
    std::string s = repeat_to(bytes / 2, selector);
    s.pop_back(); // the last comma
    return repeat_to(bytes, declaration, s + " {", "}\n");
}

const bool user_css_cases = bench::add_scaling({
    {"user.css", "selectors x unsupported declarations", 4 * KiB,
     [](size_t b) { return selectors_times(b, ".card,", "margin:1px;"); }, css},
    {"user.css", "selectors x readable declarations", 4 * KiB,
     [](size_t b) { return selectors_times(b, ".card,", "padding:1px;"); }, css},
    {"user.css", "selectors x declarations at the limit", 128 * KiB,
     [](size_t b) { return selectors_times(b, ".card,", "margin:1px;"); }, css},
    {"user.css", "many tiny rules", 128 * KiB, [](size_t b) { return repeat_to(b, ".card{padding:1px}\n"); },
     css},
    {"user.css", "many foreign selectors", 128 * KiB, [](size_t b) { return repeat_to(b, ".x,", "", "{}"); },
     css},
    {"user.css", "many unreadable declarations", 128 * KiB,
     [](size_t b) { return repeat_to(b, "color:x;", ".card{", "}"); }, css},
    {"user.css", "one long value", 128 * KiB, [](size_t b) { return repeat_to(b, "a", ".card{color:", "}"); },
     css},
    {"user.css", "long run of comments", 128 * KiB,
     [](size_t b) { return repeat_to(b, "/**/", ".card{", "}"); }, css},
    {"user.css", "long run of !important", 128 * KiB,
     [](size_t b) { return repeat_to(b, " !important", ".card{padding:1px", "}"); }, css},
    {"user.css", "long run of parentheses", 128 * KiB,
     [](size_t b) { return repeat_to(b, "(", ".card{border:", "}"); }, css},
    {"user.css", "one long line of rules, no final newline", 128 * KiB,
     [](size_t b) { return repeat_to(b, ".card{padding:1px;color:#fff;border:1px solid #000}"); }, css},
});

const bool theme_toml_cases = bench::add_scaling({
    {"theme.toml", "one line of [", 16 * KiB, [](size_t b) { return repeat_to(b, "[", "a = "); }, toml},
    {"theme.toml", "one line of [ at the limit", 128 * KiB,
     [](size_t b) { return repeat_to(b, "[", "a = "); }, toml},
    {"theme.toml", "one line of {", 16 * KiB, [](size_t b) { return repeat_to(b, "{a=", "a = "); }, toml},
    {"theme.toml", "flat line of arrays", 16 * KiB,
     [](size_t b) { return repeat_to(b, "[1],", "a = [", "]"); }, toml},
    {"theme.toml", "flat line of arrays at the limit", 128 * KiB,
     [](size_t b) { return repeat_to(b, "[1],", "a = [", "]"); }, toml},
    {"theme.toml", "flat line of inline tables", 16 * KiB,
     [](size_t b) { return repeat_to(b, "{x=1},", "a = [", "]"); }, toml},
    {"theme.toml", "flat line of inline tables at the limit", 128 * KiB,
     [](size_t b) { return repeat_to(b, "{x=1},", "a = [", "]"); }, toml},
    {"theme.toml", "flat array of numbers", 128 * KiB,
     [](size_t b) { return repeat_to(b, "1,", "a = [", "1]"); }, toml},
    {"theme.toml", "many lines", 128 * KiB,
     [](size_t b) { return numbered(b, "", [](size_t i) { return fmt::format("k{} = 1\n", i); }); }, toml},
    {"theme.toml", "many tables", 128 * KiB,
     [](size_t b) { return numbered(b, "", [](size_t i) { return fmt::format("[t{}]\n", i); }); }, toml},
    {"theme.toml", "many array tables", 128 * KiB, [](size_t b) { return repeat_to(b, "[[a]]\n"); }, toml},
    {"theme.toml", "dotted keys revisited", 16 * KiB,
     [](size_t b) {
         return numbered(b, "", [](size_t i) { return fmt::format("k{0}.a = 1\nk{0}.b = 1\n", i); });
     },
     toml},
    {"theme.toml", "tables before their parents", 16 * KiB, tables_before_parents, toml},
    {"theme.toml", "tables before their parents at the limit", 128 * KiB, tables_before_parents, toml},
    {"theme.toml", "array tables with sub-tables", 16 * KiB,
     [](size_t b) {
         return numbered(b, "", [](size_t i) { return fmt::format("[[a{0}]]\n[a{0}.b]\n", i); });
     },
     toml},
    {"theme.toml", "dotted keys revisited at the limit", 128 * KiB,
     [](size_t b) {
         return numbered(b, "", [](size_t i) { return fmt::format("k{0}.a = 1\nk{0}.b = 1\n", i); });
     },
     toml},
    {"theme.toml", "array tables with sub-tables at the limit", 128 * KiB,
     [](size_t b) {
         return numbered(b, "", [](size_t i) { return fmt::format("[[a{0}]]\n[a{0}.b]\n", i); });
     },
     toml},
    {"theme.toml", "long dotted key", 128 * KiB, [](size_t b) { return repeat_to(b, "a.", "", "a = 1"); },
     toml},
    {"theme.toml", "long dotted header", 128 * KiB, [](size_t b) { return repeat_to(b, "a.", "[", "a]"); },
     toml},
    {"theme.toml", "long string", 128 * KiB, [](size_t b) { return repeat_to(b, "x", "name = \"", "\""); },
     toml},
    {"theme.toml", "long run of one escape", 128 * KiB,
     [](size_t b) { return repeat_to(b, "\\t", "name = \"", "\""); }, toml},
    {"theme.toml", "string beyond ASCII", 128 * KiB,
     [](size_t b) { return repeat_to(b, "\xC3\xA9", "name = \"", "\""); }, toml},
    {"theme.toml", "literal string of quotes beyond ASCII", 128 * KiB,
     [](size_t b) { return repeat_to(b, "\xC3\xA9\"", "name = '", "'"); }, toml},
    {"theme.toml", "comment beyond ASCII", 128 * KiB,
     [](size_t b) { return repeat_to(b, "\xC3\xA9", "# ", "\nname = \"x\""); }, toml},
    {"theme.toml", "one long number, no final newline", 128 * KiB,
     [](size_t b) { return repeat_to(b, "1", "a = "); }, toml},
    {"theme.toml", "many lines beyond ASCII, late fault", 128 * KiB,
     [](size_t b) { return repeat_to(b, "k = \"\xC3\xA9\xC3\xA9\"\n", "", "x = \xC3\xA9"); }, toml},
});

const bool color_ini_cases = bench::add_scaling({
    {"color.ini", "many unreadable lines", 128 * KiB, [](size_t b) { return repeat_to(b, "x\n"); }, ini},
    {"color.ini", "many bad colours", 128 * KiB, [](size_t b) { return repeat_to(b, "a=x\n"); }, ini},
    {"color.ini", "many sections", 128 * KiB, [](size_t b) { return repeat_to(b, "[s]\nmain=000\n"); }, ini},
    {"color.ini", "many keys", 128 * KiB,
     [](size_t b) { return numbered(b, "[s]\n", [](size_t i) { return fmt::format("k{}=fff\n", i); }); },
     ini},
    {"color.ini", "one long line", 128 * KiB, [](size_t b) { return repeat_to(b, "f", "main = "); }, ini},
    {"color.ini", "many CR LF lines, no final newline", 128 * KiB,
     [](size_t b) { return repeat_to(b, "main = 123456\r\n", "", "main = 1"); }, ini},
});

// A themes folder of many small theme folders, made once per size; the reader is the whole list's
// load. The input "text" is the folder's path, so peak_x means nothing here.
std::string themes_folder(size_t bytes) {
    const size_t count = bytes / 64;
    const fs::path root =
        fs::temp_directory_path() / fmt::format("vorna-theme-bench-{}-{}", ::getpid(), count);
    std::error_code ec;
    fs::remove_all(root, ec);
    for (size_t i = 0; i < count; ++i) {
        const fs::path folder = root / fmt::format("theme-{}", i);
        fs::create_directories(folder, ec);
        std::ofstream(folder / "theme.toml") << fmt::format("name = \"Theme {}\"\n", i % (count / 2 + 1));
    }
    static std::vector<fs::path> made;
    if (made.empty())
        std::atexit([] {
            std::error_code e;
            for (const fs::path& p : made)
                fs::remove_all(p, e);
        });
    made.push_back(root);
    return root.string();
}

// The backdrop's colour of a picture whose RGBA bytes are the input: square, or one pixel high.
std::string pixels(size_t bytes) {
    std::string out(bytes / 4 * 4, '\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(uint8_t((i * 2654435761u) >> 13));
    return out;
}
// The picture is made once per input, outside the timed part: what is timed is the colour alone.
void cover_colour(std::string_view rgba, bool row) {
    static std::map<const char*, gui::Rgba8Image> pictures;
    gui::Rgba8Image& p = pictures[rgba.data()];
    if (p.rgba.empty()) {
        const size_t count = rgba.size() / 4;
        p.width = row ? uint32_t(count) : uint32_t(std::sqrt(double(count)));
        p.height = row ? 1 : p.width;
        p.rgba.assign(rgba.begin(), rgba.begin() + ptrdiff_t(size_t(p.width) * p.height * 4));
    }
    benchmark::DoNotOptimize(cover_color_of(p));
}

const bool other_cases = bench::add_scaling({
    {"theme list", "many theme folders", 64 * KiB, themes_folder,
     [](std::string_view path) { benchmark::DoNotOptimize(load_themes_from(fs::path(path))); }},
    {"backdrop colour", "square picture", 4096 * KiB, pixels,
     [](std::string_view rgba) { cover_colour(rgba, false); }},
    {"backdrop colour", "one row of pixels", 4096 * KiB, pixels,
     [](std::string_view rgba) { cover_colour(rgba, true); }},
});

// The hostile theme's three files at `bytes` each: in the shapes whose cost grew with the square of
// their size (/0), or in the costliest of the shapes above as they are read today (/1).
struct HostileTheme {
    std::string user_css, theme_toml, color_ini;
};
// Each file at most `bytes` long: the shapes run past their size by less than one unit, and a theme
// file past the limit is never read, so they are made 64 bytes short of it.
HostileTheme hostile_theme(size_t bytes, int shapes) {
    bytes = bytes > 64 ? bytes - 64 : bytes;
    if (shapes == 0)
        return {selectors_times(bytes, ".card,", "margin:1px;"), repeat_to(bytes, "[", "a = "),
                repeat_to(bytes, "[s]\nmain=000\n")};
    return {repeat_to(bytes, "color:x;", ".card{", "}"), repeat_to(bytes, "\xC3\xA9", "name = \"", "\""),
            numbered(bytes, "[s]\n", [](size_t i) { return fmt::format("k{}=fff\n", i); })};
}

bool within_the_limit(const HostileTheme& t) {
    return t.user_css.size() <= theme_file_limit && t.theme_toml.size() <= theme_file_limit &&
           t.color_ini.size() <= theme_file_limit;
}

size_t hostile_bytes() {
    return size_t(bench::env_count("VORNA_BENCH_THEME_KIB", int(theme_file_limit / KiB))) * KiB;
}

std::optional<fs::path> program_to_measure() {
    if (const char* named = std::getenv("VORNA_BENCH_PROGRAM"); named && *named)
        return fs::path(named);
    return bench::program_beside_benchmarks();
}

// A library past the first-run steps and the intro, with the user theme "hostile" chosen.
std::string library_choosing_the_theme() {
    Saved s;
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    s.settings.theme = "hostile";
    return *Saved::write_text(s);
}

void write_text(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << text;
}

void write_theme(const fs::path& folder, const HostileTheme& t) {
    write_text(folder / "user.css", t.user_css);
    write_text(folder / "theme.toml", t.theme_toml);
    write_text(folder / "color.ini", t.color_ini);
}

// The times at which the program's repaint trace showed each new frame, read as it grows.
class FrameClock {
public:
    explicit FrameClock(fs::path trace) : trace_(std::move(trace)) {}
    // Reads what the trace gained; each new "frame" line counts as seen now.
    void poll() {
        std::ifstream in(trace_, std::ios::binary);
        in.seekg(std::streamoff(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        offset_ += chunk.size();
        partial_ += chunk;
        const auto now = std::chrono::steady_clock::now();
        size_t start = 0;
        for (size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1)
            if (partial_.compare(start, 6, "frame ") == 0)
                seen_.push_back(now);
        partial_.erase(0, start);
    }
    const std::vector<std::chrono::steady_clock::time_point>& seen() const { return seen_; }
    // The longest wait between two frames seen in [from, to], in ms; from the first frame seen.
    double longest_gap_ms(std::chrono::steady_clock::time_point from,
                          std::chrono::steady_clock::time_point to) const {
        double longest = 0;
        std::optional<std::chrono::steady_clock::time_point> last;
        for (const auto& t : seen_) {
            if (t < from || t > to)
                continue;
            if (last)
                longest = std::max(longest, std::chrono::duration<double, std::milli>(t - *last).count());
            last = t;
        }
        return longest;
    }

private:
    fs::path trace_;
    size_t offset_ = 0;
    std::string partial_;
    std::vector<std::chrono::steady_clock::time_point> seen_;
};

// The program's peak resident memory (VmHWM) in MB; 0 when it can't be read.
double program_peak_mb(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return double(std::strtoull(line.c_str() + 6, nullptr, 10)) / 1024.0;
    return 0;
}

// Start to first frame in ms and the peak memory in MB, on a fresh data folder with or without the
// hostile theme; none when the program did not show a frame within a minute.
std::optional<std::pair<double, double>> one_start(const fs::path& program, const fs::path& dir,
                                                   const std::string& library, const HostileTheme* theme) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    write_text(dir / "library.ron", library);
    if (theme)
        write_theme(dir / "themes" / "hostile", *theme);
    const auto start = std::chrono::steady_clock::now();
    bench::RunningProgram p(program, dir, {});
    if (!p.started())
        return std::nullopt;
    FrameClock frames(dir / "stderr.txt");
    while (frames.seen().empty() && p.alive() &&
           std::chrono::steady_clock::now() - start < std::chrono::minutes(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frames.poll();
    }
    if (frames.seen().empty())
        return std::nullopt;
    const double first_ms = std::chrono::duration<double, std::milli>(frames.seen().front() - start).count();
    // The themes are read before the first frame; a moment later the start's peak is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double peak = program_peak_mb(p.pid());
    p.stop();
    return std::pair{first_ms, peak};
}

void BM_HostileThemeStart(benchmark::State& state) {
    const auto program = program_to_measure();
    if (!std::getenv("DISPLAY") || !program) {
        state.SkipWithError("needs a display and the program built beside the benchmarks");
        return;
    }
    const bench::BenchDir dir("hostile-theme-start");
    const std::string library = library_choosing_the_theme();
    const HostileTheme theme = hostile_theme(hostile_bytes(), int(state.range(0)));
    if (!within_the_limit(theme)) {
        state.SkipWithError("a hostile file is past the size limit, so the program would not read it");
        return;
    }
    std::vector<double> first[2], peak[2]; // without, with the theme
    for (auto _ : state)
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 3); ++round)
            for (int with = 0; with < 2; ++with) {
                const auto r = one_start(*program, dir.path / "run", library, with ? &theme : nullptr);
                if (!r) {
                    state.SkipWithError("the program showed no frame within a minute");
                    return;
                }
                first[with].push_back(r->first);
                peak[with].push_back(r->second);
                fmt::print(stderr, "{} the theme: first frame {:.0f} ms, peak {:.1f} MB\n",
                           with ? "with" : "without", r->first, r->second);
            }
    const double plain_ms = bench::median_of(first[0]), hostile_ms = bench::median_of(first[1]);
    const double plain_mb = bench::median_of(peak[0]), hostile_mb = bench::median_of(peak[1]);
    state.counters["theme_kib"] = double(hostile_bytes() / KiB);
    state.counters["plain_first_frame_ms"] = plain_ms;
    state.counters["hostile_first_frame_ms"] = hostile_ms;
    state.counters["delay_ms"] = hostile_ms - plain_ms;
    state.counters["plain_peak_MB"] = plain_mb;
    state.counters["hostile_peak_MB"] = hostile_mb;
    state.counters["extra_MB"] = hostile_mb - plain_mb;
}
BENCHMARK(BM_HostileThemeStart)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Xlib and its test extension, loaded when needed (the benchmarks link neither): moves the pointer.
class Pointer {
public:
    Pointer() {
        xlib_ = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib_ || !xtst_)
            return;
        open_ = reinterpret_cast<void* (*)(const char*)>(::dlsym(xlib_, "XOpenDisplay"));
        close_ = reinterpret_cast<int (*)(void*)>(::dlsym(xlib_, "XCloseDisplay"));
        flush_ = reinterpret_cast<int (*)(void*)>(::dlsym(xlib_, "XFlush"));
        width_ = reinterpret_cast<int (*)(void*, int)>(::dlsym(xlib_, "XDisplayWidth"));
        height_ = reinterpret_cast<int (*)(void*, int)>(::dlsym(xlib_, "XDisplayHeight"));
        motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(
            ::dlsym(xtst_, "XTestFakeMotionEvent"));
        if (open_ && close_ && flush_ && width_ && height_ && motion_)
            display_ = open_(nullptr);
    }
    ~Pointer() {
        if (display_)
            close_(display_);
    }
    bool ready() const { return display_ != nullptr; }
    // To a place on a small circle around the screen's middle, where the window is.
    void move(int step) {
        const double a = step * 0.3;
        motion_(display_, -1, int(width_(display_, 0) / 2 + 60 * std::cos(a)),
                int(height_(display_, 0) / 2 + 60 * std::sin(a)), 0);
        flush_(display_);
    }

private:
    void* xlib_ = nullptr;
    void* xtst_ = nullptr;
    void* display_ = nullptr;
    void* (*open_)(const char*) = nullptr;
    int (*close_)(void*) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*width_)(void*, int) = nullptr;
    int (*height_)(void*, int) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

void BM_HostileThemeWritten(benchmark::State& state) {
    const auto program = program_to_measure();
    Pointer pointer;
    if (!std::getenv("DISPLAY") || !program || !pointer.ready()) {
        state.SkipWithError(
            "needs a display with the test extension and the program built beside the benchmarks");
        return;
    }
    const bench::BenchDir dir("hostile-theme-written");
    const HostileTheme theme = hostile_theme(hostile_bytes(), int(state.range(0)));
    if (!within_the_limit(theme)) {
        state.SkipWithError("a hostile file is past the size limit, so the program would not read it");
        return;
    }
    std::vector<double> before_ms, after_ms, extra_ui_ms;
    for (auto _ : state)
        for (int round = 0; round < bench::env_count("VORNA_BENCH_ROUNDS", 3); ++round) {
            const fs::path run = dir.path / "run";
            std::error_code ec;
            fs::remove_all(run, ec);
            write_text(run / "library.ron", library_choosing_the_theme());
            write_theme(run / "themes" / "hostile",
                        {".card { padding: 4px }\n", "name = \"hostile\"\n", "[Dark]\nmain = 101010\n"});
            bench::RunningProgram p(*program, run, {});
            if (!p.started() || !p.wait_for_window(60) || !bench::wait_until_quiet(p, 30)) {
                state.SkipWithError("the program's window did not show");
                return;
            }
            FrameClock frames(run / "stderr.txt");
            frames.poll();
            using clock = std::chrono::steady_clock;
            auto keep_drawing_for = [&](double secs) {
                const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(
                                                    std::chrono::duration<double>(secs));
                for (int step = 0; clock::now() < end; ++step) {
                    pointer.move(step);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    frames.poll();
                }
            };
            auto ui_cpu = [&p] { return p.cpu().threads["main"]; };
            const auto started = clock::now();
            const double ui_at_start = ui_cpu();
            keep_drawing_for(4.0);
            const double ui_before = ui_cpu() - ui_at_start;
            const auto written = clock::now();
            write_theme(run / "themes" / "hostile", theme);
            // The reload waits for a quarter second of quiet; the frames go on well past it.
            keep_drawing_for(4.0);
            const double ui_after = ui_cpu() - ui_at_start - ui_before;
            // A frame still held up when the time was over counts in full.
            while (frames.seen().back() < written + std::chrono::seconds(4) && p.alive() &&
                   clock::now() < written + std::chrono::minutes(5)) {
                pointer.move(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                frames.poll();
            }
            before_ms.push_back(frames.longest_gap_ms(started + std::chrono::milliseconds(300), written));
            after_ms.push_back(frames.longest_gap_ms(written, clock::now()));
            extra_ui_ms.push_back((ui_after - ui_before) * 1e3);
            fmt::print(stderr,
                       "longest wait between frames {:.0f} ms before the write, {:.0f} ms after; UI thread "
                       "{:.0f} ms of CPU in the 4 s before, {:.0f} ms in the 4 s after\n",
                       before_ms.back(), after_ms.back(), ui_before * 1e3, ui_after * 1e3);
            p.stop();
        }
    state.counters["theme_kib"] = double(hostile_bytes() / KiB);
    state.counters["longest_gap_before_ms"] = bench::median_of(before_ms);
    state.counters["longest_gap_after_ms"] = bench::median_of(after_ms);
    state.counters["worst_gap_after_ms"] = *std::max_element(after_ms.begin(), after_ms.end());
    state.counters["extra_ui_cpu_ms"] = bench::median_of(extra_ui_ms);
}
BENCHMARK(BM_HostileThemeWritten)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
