#pragma once
// The program built beside the tests, started as its own process: its path, a start with a chosen
// environment, waits for what it writes, and the PNG captures it leaves.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorna::fakes {
class FakeServer;
}

namespace vorna::test {

// The vorna binary beside the test binary.
std::filesystem::path program_path();

// Why a test of the real program can't run here (no display, no program), or nothing.
std::optional<std::string> real_program_unavailable();

// Polls until `done` holds or the limit passes; the last answer.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step = std::chrono::milliseconds(50));

struct ProgramStart {
    // Inherited variables left out, by the start of "NAME=value"...
    std::vector<std::string> drop = {"VORNA_", "SDL_AUDIODRIVER="};
    // ...unless they start with one of these.
    std::vector<std::string> keep = {};
    // "NAME=value" added after the inherited ones. SDL_AUDIODRIVER=dummy comes unless one is named
    // here; leak checks are always off (the program is often killed).
    std::vector<std::string> env = {};
    std::vector<std::string> args = {};
    // Where its error output goes; the test's own when unset.
    std::optional<std::filesystem::path> stderr_to = std::nullopt;
};

// A started program, killed when dropped while it still runs.
class Program {
public:
    explicit Program(const ProgramStart& start);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Whether it has ended (its status is kept then).
    bool ended();
    std::optional<int> status() const { return status_; }
    // Waits for it to end, up to the limit; kills it when it does not. Its status, or none.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    void kill();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Waits until the file has bytes; false when the program ended first or the limit passed.
bool wait_for_file(const std::filesystem::path& path, Program& program, std::chrono::milliseconds limit);

// The variables that send the program's requests to the fake server, with its own certificate.
std::vector<std::string> fake_server_env(const fakes::FakeServer& fake);

// Starts the program, waits up to `limit` for the capture it writes to `shot` (VORNA_DEBUG_CAPTURE),
// ends it and keeps a copy as test-artifacts/<kept_as>. The copy, or none when nothing was drawn.
std::optional<std::filesystem::path> capture_program(ProgramStart start, const std::filesystem::path& shot,
                                                     const std::string& kept_as,
                                                     std::chrono::milliseconds limit);

// Copies a file into test-artifacts/ under the name; the copy.
std::filesystem::path keep_artifact(const std::filesystem::path& file, const std::string& name);

// A control as the program's accessibility log (VORNA_DEBUG_ACCESS_LOG) lists it, its rect in the
// window's pixels.
struct LoggedControl {
    std::string role, label, state;
    int x = 0, y = 0, w = 0, h = 0;
};
std::vector<LoggedControl> read_access_log(const std::filesystem::path& log);
// The first control of that label (and role, when given) in the log that a click can reach (no
// overlay covers it).
std::optional<LoggedControl> find_control(const std::filesystem::path& log, const std::string& label,
                                          const std::string& role = "");

// A PNG read back as RGBA.
struct PngImage {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    bool loaded() const { return !rgba.empty(); }
    std::array<int, 3> at(int x, int y) const;
    // Pixels of the rect (clipped to the image) closer to the colour than `slack` (summed over the
    // channels).
    size_t count(int x0, int y0, int x1, int y1, std::array<int, 3> c, int slack) const;
    size_t count(std::array<int, 3> c, int slack) const { return count(0, 0, w, h, c, slack); }
};
PngImage load_png(const std::filesystem::path& png);

} // namespace vorna::test
