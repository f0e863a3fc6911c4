#pragma once
// The real program on the test display, driven as a user drives it: keys and clicks through XTest,
// the frames it has drawn counted by the access log it replaces after each one, its controls found
// in that log and its window read back from the X server; and focus rings found in window pixels.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/real_program.h"
#include "support/x_display.h"

namespace vorna::test {

// The environment of a real-program window test: the data folder, the access log, a secret store in
// memory, and the home and tools folders in `dir` (nothing of the machine's is read).
ProgramStart keyed_program_start(const std::filesystem::path& dir, const std::filesystem::path& data,
                                 const std::filesystem::path& log, std::vector<std::string> extra = {});

// A window.json in the data folder that opens the window at that size.
void window_size_file(const std::filesystem::path& data, int width, int height);

class KeyedProgram {
public:
    using Pixels = XDisplay::Pixels;
    KeyedProgram(XDisplay& x, const ProgramStart& start, std::filesystem::path log);
    bool started() const { return run_.started() && x_.ok(); }
    Program& process() { return run_; }

    // The last frame's controls that no overlay covers.
    std::vector<LoggedControl> controls() const;
    // The control the keys go to in the last frame, as its label and place; empty for none.
    std::string keys_holder() const;
    // Waits until a control of that label (and role) that no overlay covers is in the log.
    std::optional<LoggedControl> wait_for(const std::string& label,
                                          std::chrono::milliseconds limit = std::chrono::seconds(30),
                                          const std::string& role = "");
    // Waits until the state of the control of that label holds `part` ("disabled", ",selected").
    bool wait_for_state(const std::string& label, const std::string& part,
                        std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until `n` more frames have been drawn; false when the program ended or none came in time
    // (a window that draws only on input: use it while something animates).
    bool frames(int n, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Waits until the controls have kept their places for 10 frames and half a second (a step's or
    // a dialog's entrance is over).
    bool settled(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Gives the window the keyboard and moves the pointer to its top-left corner, away from the
    // controls; false when it has no window.
    bool take_keys();
    // A key (with Shift), then the frames that show what it did (the first of them, the one that
    // takes the key, comes in any window).
    void key(XDisplay::KeySymbol sym, bool shift = false, int then_frames = 4);
    bool click(const LoggedControl& c);
    void move_away();
    void type(const std::string& text) { x_.type(text); }
    std::optional<Pixels> pixels();
    bool grab(const std::filesystem::path& png);
    // Asks the window to close as a window manager does; the exit status, or none in time.
    std::optional<int> close_and_wait();

private:
    // What tells one version of the log from the next: each frame renames a new file into place.
    struct Version {
        unsigned long ino = 0;
        long sec = 0, nsec = 0, size = 0;
        bool operator==(const Version&) const = default;
    };
    static std::optional<Version> version_of(const std::filesystem::path& p);
    bool frames_after(std::optional<Version> last, int n,
                      std::chrono::milliseconds limit = std::chrono::seconds(30));
    XDisplay& x_;
    std::filesystem::path log_;
    Program run_;
};

// Whether a window pixel is part of a ring.
using RingPixel = std::function<bool(int x, int y)>;
// The sides of the control's rectangle (window pixels) that show no ring: along the middle of each
// side, the line from `inside` pixels within the edge to 5 outside it holds a ring pixel at most
// places. "" when the ring is whole; else the missing sides, "left top" and so on.
std::string ring_gaps(int x, int y, int w, int h, int inside, const RingPixel& is_ring);
std::string ring_gaps(const LoggedControl& c, int inside, const RingPixel& is_ring);
// Ring pixels as a capture of the same place without the focus tells them: those much lighter now
// (rings are light on the setup's dark card and in the dark dialogs; the rest holds still).
RingPixel lighter_than(const XDisplay::Pixels& now, const XDisplay::Pixels& before);

} // namespace vorna::test
