/*
 * Runs the program as a child process and measures it from outside: CPU time comes from /proc,
 * frames and their causes from the trace that its stderr writes to a file, and key presses go
 * through the X server. wait_for_window stores the window id, so it must succeed before press_key
 * or start_playing can work. measure_program takes a cpu() and a frames_so_far() reading at both
 * ends of a span and subtracts them. The text helpers then turn causes and spans into short report
 * lines.
 */
#include "support/program.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fmt/format.h>

extern char** environ;

namespace vorna::bench {

namespace fs = std::filesystem;

std::optional<fs::path> program_beside_benchmarks() {
    std::error_code ec;
    // The link gives this binary's own path whatever the working directory is. `ec` is tested
    // before exists() reuses it, so a failed read is not overwritten.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
    if (ec || !fs::exists(program, ec))
        return std::nullopt;
    return program;
}

int env_count(const char* name, int fallback) {
    const char* v = std::getenv(name);
    // atoi gives 0 for text without a leading number, so "abc", "0" and "-3" all end in the
    // fallback, while "12x" counts as 12.
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// The process id in the name keeps benchmark processes running at the same time apart. Leftovers
// under the same name are cleared first, so the folder starts empty. Errors are swallowed here and
// in the destructor.
BenchDir::BenchDir(const std::string& name)
    : path(fs::temp_directory_path() / fmt::format("vorna-{}-{}", name, ::getpid())) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
}

BenchDir::~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

namespace {

// The playback log in a program's folder says a song was handed to the player.
bool playback_started(const fs::path& dir) {
    // Each call reads the log from its start, so a line left by an earlier run in the same folder
    // counts as well. A log that does not exist yet reads as not started.
    std::ifstream in(dir / "logs" / "playback-debug.log");
    std::string line;
    while (std::getline(in, line))
        if (line.find("song handed to the player") != std::string::npos)
            return true;
    return false;
}

} // namespace

fs::path make_song(const fs::path& path, const std::string& source, double seconds,
                   const std::vector<std::string>& codec_args) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-loglevel",
                                     "error",  "-y",       "-f",
                                     "lavfi",  "-i",       source + ":duration=" + std::to_string(seconds),
                                     "-ac",    "2"};
    // ffmpeg applies options to the file named after them, so the codec arguments go behind the
    // input and in front of the output path.
    args.insert(args.end(), codec_args.begin(), codec_args.end());
    args.push_back(path.string());
    // These pointers lead into the strings of `args`, which must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Starting at 1 makes a failed spawn end in the empty path too; only a normal exit with code 0
    // leaves 0 here.
    int status = 1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    return status == 0 ? path : fs::path();
}

int closed_port() {
    // A port the kernel just handed out and that is closed again: nothing else takes it this soon.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel to pick a free one; getsockname reads back which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Returned when no socket could be made, bound or read back.
    int port = 9;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

namespace {

// Xlib and its test extension, loaded when first needed: the benchmarks link neither.
struct X {
    void* xlib = nullptr;
    void* xtst = nullptr;
    Display* (*open_display)(const char*) = nullptr;
    int (*close_display)(Display*) = nullptr;
    Window (*default_root)(Display*) = nullptr;
    Atom (*intern_atom)(Display*, const char*, Bool) = nullptr;
    Status (*query_tree)(Display*, Window, Window*, Window*, Window**, unsigned int*) = nullptr;
    int (*get_property)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                        unsigned long*, unsigned char**) = nullptr;
    Status (*get_attributes)(Display*, Window, XWindowAttributes*) = nullptr;
    int (*free)(void*) = nullptr;
    int (*set_focus)(Display*, Window, int, Time) = nullptr;
    KeySym (*string_to_keysym)(const char*) = nullptr;
    KeyCode (*keysym_to_keycode)(Display*, KeySym) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*display_width)(Display*, int) = nullptr;
    int (*display_height)(Display*, int) = nullptr;
    Bool (*fake_key)(Display*, unsigned int, Bool, unsigned long) = nullptr;
    int (*fake_motion)(Display*, int, int, int, unsigned long) = nullptr;

    X() {
        xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        // With either library missing, all function pointers stay null and ready() answers false.
        if (!xlib || !xtst)
            return;
        // The cast takes its type from the member passed in, so each member's signature must match
        // the library's function. dlsym gives null for a name it can't find, which ready() then
        // catches.
        auto get = [](void* lib, auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        };
        get(xlib, open_display, "XOpenDisplay");
        get(xlib, close_display, "XCloseDisplay");
        get(xlib, default_root, "XDefaultRootWindow");
        get(xlib, intern_atom, "XInternAtom");
        get(xlib, query_tree, "XQueryTree");
        get(xlib, get_property, "XGetWindowProperty");
        get(xlib, get_attributes, "XGetWindowAttributes");
        get(xlib, free, "XFree");
        get(xlib, set_focus, "XSetInputFocus");
        get(xlib, string_to_keysym, "XStringToKeysym");
        get(xlib, keysym_to_keycode, "XKeysymToKeycode");
        get(xlib, sync, "XSync");
        get(xlib, display_width, "XDisplayWidth");
        get(xlib, display_height, "XDisplayHeight");
        get(xtst, fake_key, "XTestFakeKeyEvent");
        get(xtst, fake_motion, "XTestFakeMotionEvent");
    }
    // To be checked before any of the pointers is called; a new member belongs in this list too.
    bool ready() const {
        return open_display && close_display && default_root && intern_atom && query_tree && get_property &&
               get_attributes && free && set_focus && string_to_keysym && keysym_to_keycode && sync &&
               display_width && display_height && fake_key && fake_motion;
    }
};

X& x() {
    // Loaded at the first call and kept until the process ends, so the pointers stay valid between
    // calls.
    static X loaded;
    return loaded;
}

// The first mapped top window whose _NET_WM_PID is pid; 0 when none.
Window window_of(Display* d, pid_t pid) {
    X& xl = x();
    // True asks for the atom only if it exists already. When no client has created it, no window
    // can carry a process id and the search ends here.
    const Atom pid_atom = xl.intern_atom(d, "_NET_WM_PID", True);
    if (pid_atom == None)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!xl.query_tree(d, xl.default_root(d), &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (xl.get_property(d, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                            &after, &data) == Success &&
            data) {
            // Xlib hands 32-bit properties over as an array of long, even where long has 64 bits,
            // hence the read through a long pointer. Anything but one 32-bit item becomes -1,
            // which matches no running process.
            const long owner = items == 1 && format == 32 ? *reinterpret_cast<long*>(data) : -1;
            XWindowAttributes attributes{};
            // A program can own top windows that are not shown; only a viewable one is taken.
            if (owner == pid && xl.get_attributes(d, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            // Xlib allocated the property data, so it has to be freed for each window looked at,
            // matching or not.
            xl.free(data);
        }
    }
    if (children)
        xl.free(children);
    return found;
}

// utime + stime of a /proc stat line, in seconds, and the name between its parentheses.
std::pair<std::string, double> read_stat(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    // A thread name may itself hold spaces and parentheses, so it runs to the last closing one:
    // "42 (a) b) S 1" gives the name "a) b".
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return {{}, 0.0};
    // Skips the parenthesis and the space after it, so that the first field read is the state.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // Both times are counted in clock ticks: at 100 ticks a second, 250 user and 50 system ticks
    // make 3.0 seconds.
    static const double tick = double(::sysconf(_SC_CLK_TCK));
    return {line.substr(open + 1, close - open - 1), double(utime + stime) / tick};
}

// A thread's time on a core from its schedstat, to the nanosecond (stat counts 10 ms ticks, too
// coarse for threads that wake briefly); the stat figure where schedstat is missing.
double thread_secs(const fs::path& task, double stat_secs) {
    std::ifstream in(task / "schedstat");
    unsigned long long ns = 0;
    // The first number in schedstat is the time spent running, in nanoseconds.
    return in >> ns ? double(ns) / 1e9 : stat_secs;
}

} // namespace

RunningProgram::RunningProgram(const fs::path& program, const fs::path& dir,
                               const std::vector<std::string>& extra_env)
    : dir_(dir) {
    std::error_code ec;
    const fs::path run = dir / "run";
    fs::create_directories(run, ec);
    fs::permissions(run, fs::perms::owner_all, ec);
    // The child gets this list as its whole environment and inherits nothing else, so DISPLAY and
    // PATH are passed on by hand. Any other variable it needs must come through `extra_env`.
    std::vector<std::string> env = {"VORNA_DATA_DIR=" + dir.string(),
                                    "HOME=" + dir.string(),
                                    "XDG_RUNTIME_DIR=" + run.string(),
                                    std::string("DISPLAY=") +
                                        (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""),
                                    "SDL_AUDIODRIVER=dummy",
                                    "VORNA_DEBUG_REPAINT=1"};
    if (const char* path = std::getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    // Appended, not merged: a name already set above stays in the list, in front of the extra one.
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // Points into the strings of `env`, so nothing may be added to `env` from here until the
    // spawn.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Truncating the file means that frames_so_far and causes_after see only the frames of this
    // run, even in a folder used before.
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    // A failed spawn leaves the id unspecified; -1 is what started(), alive(), stop() and cpu()
    // take as no program.
    if (posix_spawn(&pid_, path.c_str(), &files, nullptr, argv, envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
}

RunningProgram::~RunningProgram() {
    stop();
}

// waitpid answers 0 while the child runs. Once it has ended, this call also collects its exit
// status, and later calls get -1, which counts as not alive as well.
bool RunningProgram::alive() {
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

void RunningProgram::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // 1000 rounds of 10 ms give the program 10 seconds to save and quit before it is killed.
    for (int i = 0; i < 1000; ++i) {
        // Covers both the child's id, when it has just ended, and -1, when alive() has collected
        // it before.
        if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second stop(), such as the one from the destructor, do nothing.
    pid_ = -1;
}

bool RunningProgram::wait_for_window(double limit_secs) {
    X& xl = x();
    if (!xl.ready() || pid_ <= 0)
        return false;
    Display* d = xl.open_display(nullptr);
    if (!d)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_secs);
    // The alive() test ends the wait early when the program dies at its start. A window found by
    // an earlier call is kept, so a repeated call returns true without searching again.
    while (!window_ && std::chrono::steady_clock::now() < end && alive()) {
        window_ = window_of(d, pid_);
        if (!window_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xl.close_display(d);
    return window_ != 0;
}

bool RunningProgram::press_key(const char* keysym) {
    X& xl = x();
    if (!xl.ready() || !window_)
        return false;
    Display* d = xl.open_display(nullptr);
    if (!d)
        return false;
    // The pointer rests in the screen's far corner, away from the window's controls.
    xl.fake_motion(d, -1, xl.display_width(d, 0) - 1, xl.display_height(d, 0) - 1, 0);
    // The server sends a faked key to whichever window has the focus, so the focus must be set
    // first.
    xl.set_focus(d, window_, RevertToParent, CurrentTime);
    // Sync waits until the server has handled the requests so far; the pause after it gives the
    // program time to react to its new focus.
    xl.sync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A name X doesn't know, or a key missing from the keyboard map, gives code 0, and the result
    // is false.
    const KeyCode code = xl.keysym_to_keycode(d, xl.string_to_keysym(keysym));
    const bool ok = code != 0 && xl.fake_key(d, code, True, 0);
    xl.sync(d, False);
    // The press has reached the server by now, so the key is held for about 60 ms before its
    // release.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    xl.fake_key(d, code, False, 0);
    xl.sync(d, False);
    xl.close_display(d);
    return ok;
}

// The process's own stat line still includes threads that have ended, while the task folder lists
// only living ones. The total can therefore be more than the sum of `threads`; busiest_threads
// reports that difference.
ProgramCpu RunningProgram::cpu() const {
    ProgramCpu out;
    if (pid_ <= 0)
        return out;
    const fs::path proc = fs::path("/proc") / std::to_string(pid_);
    out.total_secs = read_stat(proc / "stat").second;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
        auto [name, stat_secs] = read_stat(task.path() / "stat");
        const double secs = thread_secs(task.path(), stat_secs);
        // Threads of a pool ("llvmpipe-3") go together; the UI thread is the process's own.
        if (task.path().filename() == std::to_string(pid_))
            name = "main";
        else if (const size_t dash = name.find_last_of('-');
                 dash != std::string::npos && dash + 1 < name.size() &&
                 name.find_first_not_of("0123456789", dash + 1) == std::string::npos)
            name.resize(dash);
        // Adds up threads of equal name: "llvmpipe-0" with 1.5 s and "llvmpipe-1" with 2.0 s
        // become "llvmpipe" with 3.5 s. Names like "worker-a" or "worker-" keep their ending, as
        // no number follows the dash.
        out.threads[name] += secs;
    }
    return out;
}

uint64_t RunningProgram::frames_so_far() const {
    std::ifstream in(dir_ / "stderr.txt");
    std::string line;
    // Keeps the highest number, not a count of lines, so other output between the frames does no
    // harm. A missing file gives 0.
    uint64_t last = 0;
    while (std::getline(in, line))
        if (line.rfind("frame ", 0) == 0)
            last = std::max<uint64_t>(last, std::strtoull(line.c_str() + 6, nullptr, 10));
    return last;
}

// A line "frame 120 [input, timer]" read with `after_frame` 100 adds one to "input" and one to
// "timer". The counts can thus add up to more than the number of frames.
std::map<std::string, uint64_t> RunningProgram::causes_after(uint64_t after_frame) const {
    std::map<std::string, uint64_t> out;
    std::ifstream in(dir_ / "stderr.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("frame ", 0) != 0 || std::strtoull(line.c_str() + 6, nullptr, 10) <= after_frame)
            continue;
        const size_t open = line.find('['), close = line.rfind(']');
        // Catches a line without brackets as well as an empty pair "[]", so a frame without a
        // cause still shows up.
        if (open == std::string::npos || close == std::string::npos || close <= open + 1) {
            ++out["(none)"];
            continue;
        }
        // Views the text of `line`, which the next getline replaces; the map keys are therefore
        // copied into strings.
        std::string_view rest(line.data() + open + 1, close - open - 1);
        while (!rest.empty()) {
            // Without a further comma, substr takes all that is left and the loop ends.
            const size_t comma = rest.find(", ");
            ++out[std::string(rest.substr(0, comma))];
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
        }
    }
    return out;
}

ProgramSpan measure_program(RunningProgram& program, double secs, const std::function<void()>& meanwhile,
                            double period) {
    const ProgramCpu before = program.cpu();
    const uint64_t frames_before = program.frames_so_far();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(secs));
    // Deadlines count from `start`, not from the end of the last call, so the time `meanwhile`
    // takes doesn't add up. With a period of 1.0, the third call comes at 2 s even if each one
    // lasts 0.3 s. After a call longer than a period, the next follows at once until the schedule
    // is caught up.
    if (meanwhile)
        for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
            meanwhile();
            std::this_thread::sleep_until(
                std::min(end, start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                          std::chrono::duration<double>(period * i))));
        }
    std::this_thread::sleep_until(end);
    const ProgramCpu after = program.cpu();
    const uint64_t frames_after = program.frames_so_far();
    ProgramSpan span;
    // Measured, not copied from `secs`: a last `meanwhile` call may run past `end`, and the rates
    // per minute need the real length.
    span.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    span.cpu_secs = after.total_secs - before.total_secs;
    // The counts are unsigned, so a lower second reading would wrap to a huge number; it becomes 0
    // instead.
    span.frames = frames_after >= frames_before ? frames_after - frames_before : 0;
    // A thread name new since the first reading counts from 0. A name gone by the second reading
    // is left out, and its time remains only in `cpu_secs`.
    for (const auto& [name, s] : after.threads) {
        const auto was = before.threads.find(name);
        span.threads[name] = s - (was == before.threads.end() ? 0.0 : was->second);
    }
    return span;
}

bool wait_until_quiet(RunningProgram& p, double limit_secs) {
    // The limit is tested before each one-second sample, so the wait can run over it by about a
    // second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_secs);
    while (std::chrono::steady_clock::now() < end && p.alive()) {
        const uint64_t before = p.frames_so_far();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Going from frame 40 to 42 within the second counts as quiet, to 43 does not.
        if (p.frames_so_far() - before <= 2)
            return true;
    }
    return false;
}

std::string start_playing(RunningProgram& p, const fs::path& dir) {
    if (!p.press_key("space"))
        return "could not press a key in the window (X test extension)";
    // 100 rounds of 100 ms make the 10 seconds. The log is read once more after the loop, so a
    // line written during the last pause still counts.
    for (int i = 0; i < 100 && !playback_started(dir); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return playback_started(dir) ? std::string() : "the song did not start";
}

std::string top_causes(const std::map<std::string, uint64_t>& causes, size_t count) {
    // A map is ordered by its keys, so the pairs are copied out to be sorted by count. Causes with
    // equal counts come in no fixed order.
    std::vector<std::pair<std::string, uint64_t>> v(causes.begin(), causes.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (size_t i = 0; i < v.size() && i < count; ++i)
        out += fmt::format("{}{} x{}", i ? " | " : "", v[i].first, v[i].second);
    return out.empty() ? "none" : out;
}

std::string busiest_threads(const ProgramSpan& span, size_t count) {
    std::vector<std::pair<std::string, double>> v(span.threads.begin(), span.threads.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    double living = 0;
    // Sums all threads, not just the `count` shown, so that the remainder below holds no thread
    // that is still running.
    for (const auto& [name, secs] : v)
        living += secs;
    // Cuts the six decimals of to_string to five characters: 1.234567 becomes "1.234" and
    // 12.345678 becomes "12.34".
    for (size_t i = 0; i < v.size() && i < count; ++i)
        out += (i ? ", " : "") + v[i].first + " " + std::to_string(v[i].second).substr(0, 5) + " s";
    // Threads that ended within the span count in the process's total only.
    return out + ", threads that ended " +
           std::to_string(std::max(0.0, span.cpu_secs - living)).substr(0, 5) + " s";
}

// Counts only time on a core, not sleep. The starting point means nothing by itself: subtract two
// readings made on the same thread.
double thread_cpu_secs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double process_cpu_secs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Sorts its own copy, so the caller's order stays. {4, 1, 3} gives 3, {4, 1, 3, 2} gives the mean
// of the middle pair, 2.5, and an empty list gives 0.
double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace vorna::bench
