/*
 * Drives a program running in its own process: input goes in through the X display, and results
 * come back from the access log file and from the window's pixels. Nothing about the program's
 * screen is cached, so each query parses the log again and each input looks the window up by
 * process id. Waiting is polling under a deadline, and frames are counted by watching the log file
 * change. The functions at the end judge focus rings from pixels, with one capture taken before
 * the focus arrived and one after.
 */
#include "support/program_keys.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <X11/keysym.h>
#include <fmt/format.h>

#include "support/temp.h"

namespace vorna::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ProgramStart keyed_program_start(const fs::path& dir, const fs::path& data, const fs::path& log,
                                 std::vector<std::string> extra) {
    ProgramStart s;
    s.keep = {"VORNA_DEBUG_CONNECT_TO=", "VORNA_DEBUG_CA_FILE="};
    // Appended, so whatever the drop list already holds stays. Without it the child would get the
    // inherited HOME as well as the one set below.
    s.drop.push_back("HOME=");
    s.env = {"VORNA_DATA_DIR=" + data.string(), "VORNA_DEBUG_ACCESS_LOG=" + log.string(),
             "VORNA_DEBUG_SECRET_STORE=memory", "HOME=" + dir.string(),
             "VORNA_TOOLS_DIR=" + (dir / "tools").string()};
    s.env.insert(s.env.end(), extra.begin(), extra.end());
    return s;
}

void window_size_file(const fs::path& data, int width, int height) {
    // Doubled braces print as single ones: 800 by 600 gives "size":[800,600] inside one JSON
    // object.
    write_file(data / "window.json",
               fmt::format(R"({{"pos":[40,40],"size":[{},{}],"maximized":false,"scale":1}})", width, height));
}

KeyedProgram::KeyedProgram(XDisplay& x, const ProgramStart& start, fs::path log)
    : x_(x), log_(std::move(log)), run_(start) {}

std::vector<LoggedControl> KeyedProgram::controls() const {
    std::vector<LoggedControl> out;
    for (LoggedControl& c : read_access_log(log_))
        if (c.state.find("covered") == std::string::npos)
            out.push_back(std::move(c));
    return out;
}

// The first match in log order wins. The leading comma means the word counts only after another
// part of the state, never at its start. A hit reads like "Play 12,40", so two controls with the
// same label still differ by place.
std::string KeyedProgram::keys_holder() const {
    for (const LoggedControl& c : read_access_log(log_))
        if (c.state.find(",keys") != std::string::npos || c.state.find(",focused") != std::string::npos)
            return fmt::format("{} {},{}", c.label, c.x, c.y);
    return {};
}

std::optional<LoggedControl> KeyedProgram::wait_for(const std::string& label, std::chrono::milliseconds limit,
                                                    const std::string& role) {
    std::optional<LoggedControl> found;
    // The end of the program also stops the polling, so a crash does not use up the whole limit;
    // the result is then empty unless the last look found the control.
    eventually(
        [&] {
            found = find_control(log_, label, role);
            return found || run_.ended();
        },
        limit, 20ms);
    return found;
}

bool KeyedProgram::wait_for_state(const std::string& label, const std::string& part,
                                  std::chrono::milliseconds limit) {
    // A control that is not in the log, or is covered, counts as not there yet rather than as a
    // failure.
    return eventually(
        [&] {
            const auto c = find_control(log_, label);
            return c && c->state.find(part) != std::string::npos;
        },
        limit, 20ms);
}

// An inode number can be used again once the old file is gone, so the nanosecond time and the size
// are compared too. No file gives no version.
std::optional<KeyedProgram::Version> KeyedProgram::version_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return std::nullopt;
    return Version{static_cast<unsigned long>(st.st_ino), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                   static_cast<long>(st.st_size)};
}

bool KeyedProgram::frames(int n, std::chrono::milliseconds limit) {
    return frames_after(version_of(log_), n, limit);
}

// With an empty `last` (no log existed yet) the first version to appear counts as a frame. A
// moment without a file is not counted and leaves `last` alone.
bool KeyedProgram::frames_after(std::optional<Version> last, int n, std::chrono::milliseconds limit) {
    // A frame missed between two looks only makes the wait longer.
    int seen = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (seen < n) {
        if (run_.ended() || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
        const std::optional<Version> now = version_of(log_);
        if (now && now != last) {
            ++seen;
            last = now;
        }
    }
    return true;
}

// Both conditions matter: at 60 frames a second ten frames pass in about 167 ms, while on a slow
// machine half a second may hold only a few. States are compared along with places, so a control
// that merely becomes enabled starts the count again.
bool KeyedProgram::settled(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto places = [&] {
        std::string s;
        for (const LoggedControl& c : controls())
            s += fmt::format("{}|{}|{},{},{},{}\n", c.label, c.state, c.x, c.y, c.w, c.h);
        return s;
    };
    std::string before = places();
    auto since = std::chrono::steady_clock::now();
    int still = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (!frames(1))
            return false;
        const std::string now = places();
        if (now != before) {
            before = now;
            since = std::chrono::steady_clock::now();
            still = 0;
        } else if (++still >= 10 && std::chrono::steady_clock::now() - since >= 500ms) {
            return true;
        }
    }
    return false;
}

bool KeyedProgram::take_keys() {
    const auto w = x_.window_of(run_.pid());
    if (!w)
        return false;
    x_.focus(w->id);
    move_away();
    return true;
}

void KeyedProgram::move_away() {
    if (const auto w = x_.window_of(run_.pid()))
        x_.move_to(w->x + 2, w->y + 2);
}

void KeyedProgram::key(XDisplay::KeySymbol sym, bool shift, int then_frames) {
    // Two taps of one key a moment apart look like its auto-repeat to SDL's X11 code, which then
    // drops the release between them: a hand is never that quick.
    std::this_thread::sleep_for(50ms);
    // Counted from before the press: the frame that takes it may end before the count starts.
    const std::optional<Version> before = version_of(log_);
    if (shift)
        x_.tap(XK_Shift_L, sym);
    else
        x_.tap(sym);
    // The result is dropped on purpose: a key may close the program, or change nothing that
    // animates, and callers check the outcome themselves. Zero frames returns right after the tap.
    if (then_frames > 0)
        (void)frames_after(before, then_frames);
}

// Log places are relative to the window, so its origin is added and the centre is hit: a window at
// 40,40 and a control at 100,20 of 80 by 30 give a click at 180,75.
bool KeyedProgram::click(const LoggedControl& c) {
    const auto w = x_.window_of(run_.pid());
    if (!w)
        return false;
    x_.click(w->x + c.x + c.w / 2, w->y + c.y + c.h / 2);
    return true;
}

std::optional<KeyedProgram::Pixels> KeyedProgram::pixels() {
    const auto w = x_.window_of(run_.pid());
    return w ? x_.pixels(*w) : std::nullopt;
}

bool KeyedProgram::grab(const fs::path& png) {
    auto px = pixels();
    return px && write_png(*px, png);
}

std::optional<int> KeyedProgram::close_and_wait() {
    if (const auto w = x_.window_of(run_.pid()))
        x_.close_window(w->id);
    // Polling `ended()` is what collects the exit status. A program without a window is still
    // given the 30 s to finish.
    eventually([&] { return run_.ended(); }, 30s, 20ms);
    return run_.status();
}

std::string ring_gaps(int x, int y, int w, int h, int inside, const RingPixel& is_ring) {
    // Along the middle 40 % of each side (rounded corners and round ends leave the rest), every
    // place looks across the edge for a ring pixel; the side shows when 80 % of the places find one.
    auto side = [&](bool vertical, int fixed, int outward, int from, int to) {
        // `fixed` is the first line outside the edge and `outward` points away from the control,
        // so negative `d` looks inside it. For x = 100 and inside = 2, the left side scans columns
        // 101 down to 94.
        int places = 0, found = 0;
        for (int t = from; t < to; ++t) {
            ++places;
            for (int d = -inside; d <= 5; ++d) {
                const int across = fixed + outward * d;
                if (vertical ? is_ring(across, t) : is_ring(t, across)) {
                    ++found;
                    break;
                }
            }
        }
        // Integer form of 80 %: of 40 places, 32 must hit. A side too short to have any place
        // counts as missing.
        return places > 0 && found * 5 >= places * 4;
    };
    // For a width of 100 the places run from 30 up to, not including, 70.
    const int mx0 = x + w * 3 / 10, mx1 = x + w * 7 / 10, my0 = y + h * 3 / 10, my1 = y + h * 7 / 10;
    std::string out;
    const auto add = [&](bool shows, const char* name) {
        if (!shows)
            out += (out.empty() ? "" : " ") + std::string(name);
    };
    add(side(true, x - 1, -1, my0, my1), "left");
    add(side(false, y - 1, -1, mx0, mx1), "top");
    add(side(true, x + w, 1, my0, my1), "right");
    add(side(false, y + h, 1, mx0, mx1), "bottom");
    return out;
}

std::string ring_gaps(const LoggedControl& c, int inside, const RingPixel& is_ring) {
    return ring_gaps(c.x, c.y, c.w, c.h, inside, is_ring);
}

// The returned function refers to both captures without copying them, so they must outlive it.
// Captures of different sizes never match, nor do points outside the image.
RingPixel lighter_than(const XDisplay::Pixels& now, const XDisplay::Pixels& before) {
    return [&now, &before](int x, int y) {
        if (x < 0 || y < 0 || x >= now.width || y >= now.height || now.width != before.width ||
            now.height != before.height)
            return false;
        const size_t i = (static_cast<size_t>(y) * now.width + x) * 4;
        // The signed changes of red, green and blue are summed, alpha left out: 50 more in each
        // reaches 150, while a gain in one channel is offset by a loss in another.
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d += int(now.rgba[i + k]) - int(before.rgba[i + k]);
        return d >= 150;
    };
}

} // namespace vorna::test
