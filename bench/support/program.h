#pragma once
// The real program started beside the benchmarks under the display, in a folder of its own: its
// CPU time (whole and per thread, from /proc), the frames its repaint trace counted, and a key
// pressed in its window through the X server's test extension (so nothing in the program changes
// for the benchmark).
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vorna::bench {

// The vorna program beside this benchmark binary; none when it is not built.
std::optional<std::filesystem::path> program_beside_benchmarks();

// A song file made by ffmpeg from a lavfi source; empty when ffmpeg failed.
std::filesystem::path make_song(const std::filesystem::path& path, const std::string& source, double seconds,
                                const std::vector<std::string>& codec_args);

// A port on 127.0.0.1 that nothing listens on: every connection there is refused at once.
int closed_port();

// A whole number from the environment, `fallback` when unset or not above 0.
int env_count(const char* name, int fallback);

// A folder on the disk for one benchmark (write_bytes counts nothing on tmpfs), removed with
// everything in it at the end.
struct BenchDir {
    std::filesystem::path path;
    explicit BenchDir(const std::string& name);
    ~BenchDir();
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
};

struct ProgramCpu {
    double total_secs = 0;
    std::map<std::string, double> threads; // "main" (the UI thread) or a thread name, pools summed
};

class RunningProgram {
public:
    // Starts the program on `dir` (its data folder and home) with the display, SDL's dummy audio
    // driver, a runtime folder of its own (no other instance answers for it), the repaint trace on
    // stderr (dir/stderr.txt) and `extra_env` ("NAME=value").
    RunningProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
                   const std::vector<std::string>& extra_env);
    ~RunningProgram(); // asks it to quit (SIGTERM), then kills it after 10 s
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool alive();

    // Waits up to `limit_secs` for the program's top window; true when it is there.
    bool wait_for_window(double limit_secs);
    // Focuses the program's window and presses and releases the key (an X keysym name, e.g. "space").
    bool press_key(const char* keysym);

    ProgramCpu cpu() const;
    // The highest frame number in the repaint trace so far (0 before the first frame).
    uint64_t frames_so_far() const;
    // How often each cause was given in the trace for frames after `after_frame`.
    std::map<std::string, uint64_t> causes_after(uint64_t after_frame) const;

    // Asks the program to quit and waits for it (the window system's quit: it saves first).
    void stop();

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
};

// Waits (at most `limit_secs`) until a second passes with at most two frames: the start's frames,
// the intro among them, are over. False when it stayed busy.
bool wait_until_quiet(RunningProgram& p, double limit_secs);

// Presses space in the window and waits (at most 10 s) for the song to be handed to the player;
// an error text when it wasn't, empty when it plays.
std::string start_playing(RunningProgram& p, const std::filesystem::path& dir);

// The `count` commonest causes of frames as "cause xN | ...", "none" without any.
std::string top_causes(const std::map<std::string, uint64_t>& causes, size_t count);

// What changed between two readings, and its rate per minute of `secs`.
struct ProgramSpan {
    double cpu_secs = 0;
    uint64_t frames = 0;
    double secs = 0;
    std::map<std::string, double> threads;
    double cpu_per_minute() const { return secs > 0 ? cpu_secs * 60.0 / secs : 0.0; }
    double frames_per_minute() const { return secs > 0 ? double(frames) * 60.0 / secs : 0.0; }
};
// Measures the program for `secs` of wall time from now, calling `meanwhile` (when given) every
// `period` seconds of it: work measured against the program under the same load of the machine.
ProgramSpan measure_program(RunningProgram& program, double secs, const std::function<void()>& meanwhile = {},
                            double period = 1.0);

// The `count` busiest threads of a span as "name 1.23 s, ...".
std::string busiest_threads(const ProgramSpan& span, size_t count);

// The CPU time of the calling thread and of this whole process, in seconds.
double thread_cpu_secs();
double process_cpu_secs();

double median_of(std::vector<double> v);

} // namespace vorna::bench
