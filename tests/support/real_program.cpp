/*
 * Starts the built program as a child process with a chosen environment and gives tests the means
 * to watch it: polling waits, its access log parsed into controls, and its pictures loaded as
 * pixels. The child's exit status can be collected only once, so whichever call reaps it stores
 * it, and the other calls consult that stored value before touching the pid. Capturing a picture
 * combines these pieces: spawn, wait for the file, kill, then copy the result aside.
 */
#include "support/real_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

#include <stb/stb_image.h>

#include "fakes/fake_server.h"

extern char** environ;

namespace vorna::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Resolved from the running test binary, so the working directory does not matter. If the link
// cannot be read, the result is the bare relative name.
fs::path program_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "vorna";
}

std::optional<std::string> real_program_unavailable() {
    if (!std::getenv("DISPLAY"))
        return "no test display";
    if (!fs::exists(program_path()))
        return "the program is not built beside the tests";
    return std::nullopt;
}

// The condition is tried once more after the deadline, so a success during the last sleep still
// counts and a limit of zero still checks once.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(step);
    }
    return done();
}

namespace {

// Plain prefix match: entries should end in "=", as "HOME" alone would also match "HOMEPAGE=x". An
// empty list matches nothing.
bool starts_with_any(std::string_view v, const std::vector<std::string>& starts) {
    for (const auto& s : starts)
        if (v.starts_with(s))
            return true;
    return false;
}

std::vector<std::string> environment(const ProgramStart& start) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        // Keep beats drop: with "VORNA_" dropped and "VORNA_DEBUG_CA_FILE=" kept, only that one
        // variable of the family is passed on.
        if (starts_with_any(v, start.drop) && !starts_with_any(v, start.keep))
            continue;
        env.emplace_back(*e);
    }
    bool audio = false;
    for (const auto& e : start.env) {
        env.push_back(e);
        audio = audio || e.starts_with("SDL_AUDIODRIVER=");
    }
    // Keeps tests silent and independent of a sound device unless the caller names a driver.
    if (!audio)
        env.emplace_back("SDL_AUDIODRIVER=dummy");
    // In an AddressSanitizer build, leaks reported at exit would change the exit status that tests
    // read.
    env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    return env;
}

} // namespace

// The pointer arrays point into `env`, `path` and `args`, so those strings must neither move nor
// change until the spawn call returns. Both arrays need their closing null pointer.
Program::Program(const ProgramStart& start) {
    std::vector<std::string> env = environment(start);
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program_path().string();
    std::vector<std::string> args = start.args;
    std::vector<char*> argv{path.data()};
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Opened as descriptor 2 in the child only; the test's own stderr is untouched, and an earlier
    // file is emptied.
    if (start.stderr_to)
        posix_spawn_file_actions_addopen(&files, 2, start.stderr_to->c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    // With -1, `ended()` reports true and `kill()` does nothing, so a failed start needs no
    // special care later.
    if (posix_spawn(&pid_, path.c_str(), &files, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
}

Program::~Program() {
    if (!ended())
        kill();
}

// Does not block: with WNOHANG, waitpid returns 0 while the child runs. Also true for a program
// that never started, in which case no status is stored.
bool Program::ended() {
    if (status_ || pid_ <= 0)
        return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_)
        status_ = st;
    return status_.has_value();
}

// Once the child is reaped, its pid may belong to another process, hence the check of the status
// before the signal. SIGKILL cannot be caught, so the blocking wait that follows comes to an end.
void Program::kill() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
        status_ = st;
    }
}

// An empty result means the program had to be killed at the limit or never started, even though
// `kill()` stores a status of its own.
std::optional<int> Program::wait_for_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ended())
            return status_;
        std::this_thread::sleep_for(20ms);
    }
    if (ended())
        return status_;
    kill();
    return std::nullopt;
}

bool wait_for_file(const fs::path& path, Program& program, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        // On an error file_size returns the largest value, which is above zero, so the error code
        // must be checked as well. An empty file counts as not written yet.
        if (fs::file_size(path, ec) > 0 && !ec)
            return true;
        if (program.ended())
            return false; // ended before it wrote
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::vector<std::string> fake_server_env(const fakes::FakeServer& fake) {
    // Keeps a proxy set in the inherited environment from taking the loopback connections.
    return {"VORNA_DEBUG_CONNECT_TO=" + fake.connect_to(), "VORNA_DEBUG_CA_FILE=" + fakes::test_ca_file(),
            "NO_PROXY=127.0.0.1,localhost"};
}

std::optional<fs::path> capture_program(ProgramStart start, const fs::path& shot, const std::string& kept_as,
                                        std::chrono::milliseconds limit) {
    start.env.push_back("VORNA_DEBUG_CAPTURE=" + shot.string());
    Program program(start);
    if (!program.started())
        return std::nullopt;
    const bool drawn = wait_for_file(shot, program, limit);
    // The program is stopped whether or not a picture came, before the file is copied.
    if (!program.ended()) {
        std::this_thread::sleep_for(200ms); // the file is written whole; let it land
        program.kill();
    }
    if (!drawn)
        return std::nullopt;
    return keep_artifact(shot, kept_as);
}

// The folder is relative to the working directory. A file of the same name is replaced, and a
// failed copy throws.
fs::path keep_artifact(const fs::path& file, const std::string& name) {
    fs::create_directories("test-artifacts");
    const fs::path kept = fs::path("test-artifacts") / name;
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    return kept;
}

// A missing log gives an empty list, and lines without exactly seven tab-separated columns are
// skipped. The last four must be numbers, since stoi throws on anything else.
std::vector<LoggedControl> read_access_log(const fs::path& log) {
    std::ifstream in(log);
    std::vector<LoggedControl> out;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '\t'))
            cols.push_back(c);
        if (cols.size() != 7)
            continue;
        out.push_back({cols[0], cols[1], cols[2], std::stoi(cols[3]), std::stoi(cols[4]), std::stoi(cols[5]),
                       std::stoi(cols[6])});
    }
    return out;
}

std::optional<LoggedControl> find_control(const fs::path& log, const std::string& label,
                                          const std::string& role) {
    for (const LoggedControl& c : read_access_log(log))
        if (c.label == label && (role.empty() || c.role == role) &&
            c.state.find("covered") == std::string::npos)
            return c;
    return std::nullopt;
}

// The caller must keep x and y inside the image. With w = 10, pixel (3,2) starts at byte (2 * 10 +
// 3) * 4 = 92.
std::array<int, 3> PngImage::at(int x, int y) const {
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
    return {p[0], p[1], p[2]};
}

// The right and bottom bounds are exclusive, and the rectangle is clipped to the image. The summed
// channel difference must be below `slack`: 1 accepts only the exact colour, 0 accepts nothing.
size_t PngImage::count(int x0, int y0, int x1, int y1, std::array<int, 3> c, int slack) const {
    size_t n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
            const auto p = at(x, y);
            n += std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]) < slack;
        }
    return n;
}

PngImage load_png(const fs::path& png) {
    PngImage img;
    int n = 0;
    // The 4 asks for RGBA whatever the file holds, which the four-byte steps in `at()` rely on. If
    // loading fails, `rgba` stays empty.
    unsigned char* px = stbi_load(png.c_str(), &img.w, &img.h, &n, 4);
    if (px) {
        img.rgba.assign(px, px + static_cast<size_t>(img.w) * img.h * 4);
        stbi_image_free(px);
    }
    return img;
}

} // namespace vorna::test
