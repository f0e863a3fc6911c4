#pragma once
// Program start-up: the crash hook, the uninstall hand-over, the profile, the single-instance claim,
// the main window's options (size, title, the placement kept in window.json) and the runner.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/start/single_instance.h"
#include "gui/runner.h"
#include "library/winstate.h"
#include "painter/painter.h"

namespace vorna {

inline constexpr std::string_view uninstall_switch = "--uninstall-options";
inline constexpr float default_window_width = 1280, default_window_height = 800;
inline constexpr float min_window_width = 980, min_window_height = 620;
// The desktop's name for the program (X11 WM_CLASS, Wayland app id).
inline constexpr std::string_view app_id = "vorna-player";

// The screens' union in physical pixels; a zero or negative size skips the on-screen test.
struct VirtualScreen {
    int x = 0, y = 0, width = 0, height = 0;
};
// The union of SDL's display bounds (zero when the video system is not running).
VirtualScreen virtual_screen();
// Each display's work area (its bounds without the desktop's panels), in physical pixels; empty when
// the video system is not running.
std::vector<VirtualScreen> display_work_areas();

// A restored size (points) that fits the work area of the display the window lands on: the display
// holding its top-left corner, else the one it overlaps most, else the first. Never below the
// minimum window size. Unchanged when no work area is known.
std::pair<float, float> fit_to_work_area(const float pos[2], const float size[2], float scale,
                                         const std::vector<VirtualScreen>& work_areas);

// The bounds check of a window placement: finite, 980..16000 × 620..16000 points, not far off to the
// top left, and (when the screen size is known) enough of it on the screens.
bool window_state_acceptable(const float pos[2], const float size[2], float scale,
                             const VirtualScreen& screen);
bool window_state_acceptable(const float pos[2], const float size[2], float scale);

// window.json's text as a placement: an object with exactly the four keys (others skipped), nothing
// but white space after it. None on any fault.
std::optional<WinState> parse_window_json(std::string_view text);

// True when a separate profile is in use: VORNA_DATA_DIR set and not empty.
bool separate_profile();

// Whether an argument is exactly the uninstall switch.
bool wants_uninstall_options(std::span<const std::string> args);

// The main window's options: title by profile, the desktop name, minimum size and icon; VORNA_DEBUG_HEIGHT (a
// float) as the height, else the placement from window.json in the data folder when it passes the bounds
// check, its size fitted to the work area of its display.
struct StartWindow {
    gui::WindowOptions window;
    bool maximized = false;
};
StartWindow start_window_options(bool separate, const std::optional<std::string>& debug_height,
                                 const std::filesystem::path& data_folder, const VirtualScreen& screen,
                                 const std::vector<VirtualScreen>& work_areas = {});

// The single-instance step for the normal profile: true when a running instance took over (the
// start ends with status 0). A first start answers from then on (kept process-wide); the App
// attaches its window to it.
bool hand_over_to_running_instance(const InstanceOptions& options = {});

// The data folder made private and locked for this process. False when another process holds it:
// the user is told that Vorna is already running (and, for the normal profile, that it does not
// answer, since it did not take the hand-over), and the start ends without a window. False as well,
// with its own message naming the lock, when no lock can be had at all.
bool claim_data_folder_or_tell(const std::filesystem::path& folder, bool separate);

// The device the default makes for an adapter, asked to favour low memory use over speed.
painter::DeviceDescriptor
memory_usage_device_descriptor(const painter::DeviceDescriptorFn& default_descriptor,
                               const painter::AdapterInfo& adapter);
// The GPU options of the start: the painter's defaults, the low-power adapter preferred, and every
// device built through memory_usage_device_descriptor.
painter::GpuSetup start_gpu_options();

// What the start runs that lives above this folder (src/main.cpp hands it in): the App through the
// runner's creator, the wait for the App's last library writes, and the uninstall options window.
struct ProgramParts {
    gui::AppFactory create_app;
    std::function<void(std::chrono::milliseconds limit)> wait_for_library_writes;
    std::function<int()> run_uninstall_options; // the process exit status
};

// A closed terminal (SIGHUP) ends the program as SIGTERM does, through its last save: the hang-up
// is passed on to the process as SIGTERM, which the window system turns into a quit.
void treat_hangup_as_terminate();

// The whole start-up; returns the process exit status.
int vorna_main(int argc, char** argv, const ProgramParts& parts);

// The heap's rules for the whole run (benchmarks take them too, to measure what the program does).
void use_program_heap_settings();

} // namespace vorna
