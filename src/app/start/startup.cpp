#include "app/start/startup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sstream>
#include <unistd.h>

#include <SDL2/SDL.h>
#include <fmt/format.h>

#include "app/start/icon.h"
#include "base/fileops.h"
#include "base/json_reader.h"
#include "base/paths.h"
#include "base/tr.h"
#include "base/unicode.h"
#include "services/crash.h"

namespace vorna {

VirtualScreen virtual_screen() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return {};
    const int count = SDL_GetNumVideoDisplays();
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0)
            continue;
        if (!any) {
            left = r.x, top = r.y, right = r.x + r.w, bottom = r.y + r.h;
            any = true;
        } else {
            left = std::min(left, r.x), top = std::min(top, r.y);
            right = std::max(right, r.x + r.w), bottom = std::max(bottom, r.y + r.h);
        }
    }
    if (!any)
        return {};
    return {left, top, right - left, bottom - top};
}

std::vector<VirtualScreen> display_work_areas() {
    std::vector<VirtualScreen> out;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return out;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
            out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

std::pair<float, float> fit_to_work_area(const float pos[2], const float size[2], float scale,
                                         const std::vector<VirtualScreen>& work_areas) {
    if (work_areas.empty() || !(scale > 0))
        return {size[0], size[1]};
    const double left = double(pos[0]) * scale, top = double(pos[1]) * scale;
    const double right = left + double(size[0]) * scale, bottom = top + double(size[1]) * scale;
    const VirtualScreen* chosen = nullptr;
    for (const auto& a : work_areas)
        if (left >= a.x && left < double(a.x) + a.width && top >= a.y && top < double(a.y) + a.height) {
            chosen = &a;
            break;
        }
    if (!chosen) {
        double best = 0;
        for (const auto& a : work_areas) {
            const double w = std::min(right, double(a.x) + a.width) - std::max(left, double(a.x));
            const double h = std::min(bottom, double(a.y) + a.height) - std::max(top, double(a.y));
            if (w > 0 && h > 0 && w * h > best) {
                best = w * h;
                chosen = &a;
            }
        }
    }
    if (!chosen)
        chosen = &work_areas.front();
    const float most_w = std::max(min_window_width, float(chosen->width / double(scale)));
    const float most_h = std::max(min_window_height, float(chosen->height / double(scale)));
    return {std::min(size[0], most_w), std::min(size[1], most_h)};
}

bool window_state_acceptable(const float pos[2], const float size[2], float scale,
                             const VirtualScreen& screen) {
    for (float v : {pos[0], pos[1], size[0], size[1], scale})
        if (!std::isfinite(v))
            return false;
    if (!(scale > 0))
        return false;
    const float w = size[0], h = size[1];
    if (w < min_window_width || w > 16000 || h < min_window_height || h > 16000)
        return false;
    if (!(pos[0] > -10000) || !(pos[1] > -10000))
        return false;
    if (screen.width > 0 && screen.height > 0) {
        const double left = double(pos[0]) * scale, top = double(pos[1]) * scale;
        const double right = left + double(w) * scale;
        const double vx = screen.x, vy = screen.y, vw = screen.width, vh = screen.height;
        if (!(left <= vx + vw - 100 && right >= vx + 100 && top >= vy - 10 && top <= vy + vh - 60))
            return false;
    }
    return true;
}

bool window_state_acceptable(const float pos[2], const float size[2], float scale) {
    return window_state_acceptable(pos, size, scale, virtual_screen());
}

std::optional<WinState> parse_window_json(std::string_view text) {
    json::Reader r(text);
    WinState state;
    bool seen[4] = {false, false, false, false};
    auto pair = [](json::Reader& in, float(&out)[2]) {
        int n = 0;
        bool ok = in.read_array([&](json::Reader& e) {
            if (n >= 2)
                return e.fail("too many numbers");
            return e.read(out[n++]);
        });
        return ok && (n == 2 || in.fail("two numbers expected"));
    };
    bool ok = r.read_object([&](json::Reader& in, std::string_view key) {
        int slot = key == "pos" ? 0 : key == "size" ? 1 : key == "maximized" ? 2 : key == "scale" ? 3 : -1;
        if (slot < 0)
            return in.skip();
        if (seen[slot])
            return in.fail("duplicate key");
        seen[slot] = true;
        switch (slot) {
        case 0:
            return pair(in, state.pos);
        case 1:
            return pair(in, state.size);
        case 2: {
            bool m = false;
            if (!in.read(m))
                return false;
            state.maximized = m;
            return true;
        }
        default:
            return in.read(state.scale);
        }
    });
    if (!ok || !r.finish())
        return std::nullopt;
    for (bool s : seen)
        if (!s)
            return std::nullopt;
    return state;
}

bool separate_profile() {
    auto dir = env_var("VORNA_DATA_DIR");
    return dir && !dir->empty();
}

bool wants_uninstall_options(std::span<const std::string> args) {
    for (const auto& a : args)
        if (a == uninstall_switch)
            return true;
    return false;
}

namespace {

// Standard decimal float syntax, the whole text, no trimming.
std::optional<float> parse_height(const std::string& text) {
    if (text.empty() || !is_valid_utf8(text) || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    // strtof also takes "nan(...)", which is no decimal number.
    if (text.find('(') != std::string::npos)
        return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(begin, &end);
    if (end != begin + text.size())
        return std::nullopt;
    // strtof also reads hexadecimal numbers; the switch takes decimal ones (and inf/nan words).
    if (text.find_first_of("xX") != std::string::npos && text.find_first_of("nN") == std::string::npos)
        return std::nullopt;
    return v;
}

} // namespace

StartWindow start_window_options(bool separate, const std::optional<std::string>& debug_height,
                                 const std::filesystem::path& data_folder, const VirtualScreen& screen,
                                 const std::vector<VirtualScreen>& work_areas) {
    StartWindow out;
    out.window.title = separate ? "Vorna (separate profile)" : "Vorna";
    out.window.app_id = std::string(app_id);
    out.window.min_size = std::pair{min_window_width, min_window_height};
    out.window.icon = program_icon();
    out.window.width = default_window_width;
    out.window.height = default_window_height;
    if (debug_height)
        if (auto h = parse_height(*debug_height)) {
            out.window.height = *h;
            return out;
        }
    // Anything but a small regular file (a folder, a FIFO, a dangling link) means the default window.
    auto text = read_data_file(data_folder / "window.json", 1 << 16);
    if (!text)
        return out;
    auto state = parse_window_json(*text);
    if (!state || !window_state_acceptable(state->pos, state->size, state->scale, screen))
        return out;
    out.window.position = std::pair{state->pos[0], state->pos[1]};
    // A size saved on a larger screen (or written by hand) would make a window of gigabytes; the
    // window's own placement is what the next save records.
    const auto [w, h] = fit_to_work_area(state->pos, state->size, state->scale, work_areas);
    out.window.width = w;
    out.window.height = h;
    out.maximized = state->maximized.value_or(false);
    out.window.maximized = out.maximized;
    return out;
}

bool hand_over_to_running_instance(const InstanceOptions& options) {
    InstanceStart start = start_single_instance(options);
    switch (start.outcome) {
    case InstanceOutcome::HandedOver:
        return true;
    case InstanceOutcome::First:
        // Answering already: a start that comes while the window and the library are still being
        // built is answered at once, its show kept until the window exists.
        keep_instance_answering(std::move(start));
        return false;
    case InstanceOutcome::GoOn:
        return false;
    }
    return false;
}

bool claim_data_folder_or_tell(const std::filesystem::path& folder, bool separate) {
    (void)ensure_data_folder(folder); // a folder that can't be made shows itself as a lock that can't be had
    const DataFolderClaim claim = claim_data_folder(folder);
    if (claim == DataFolderClaim::Held)
        return true;
    // Without the lock nothing would keep a second writer out, whatever the reason.
    std::string text;
    if (claim == DataFolderClaim::Unavailable)
        text =
            tr_fill("Vorna can't lock its data folder: {} can't be used. Make sure the folder can be written "
                    "and that nothing else stands at that name, then start Vorna again.",
                    (folder / data_folder_lock_name).string());
    else if (separate)
        text = tr("Vorna is already running with this data folder. Close it, then start Vorna again.");
    else
        text = tr("Vorna is already running but isn't answering. Close it (or end it if it is stuck), then "
                  "start Vorna again.");
    std::fprintf(stderr, "%s\n", text.c_str());
    // No window of ours exists yet: the desktop's own message box says it (when there is a desktop).
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Vorna", text.c_str(), nullptr);
    return false;
}

painter::DeviceDescriptor
memory_usage_device_descriptor(const painter::DeviceDescriptorFn& default_descriptor,
                               const painter::AdapterInfo& adapter) {
    painter::DeviceDescriptor desc = default_descriptor(adapter);
    desc.memory_hint = painter::MemoryHint::MemoryUsage;
    return desc;
}

painter::GpuSetup start_gpu_options() {
    painter::GpuSetup setup = painter::default_gpu_setup();
    setup.power_preference = painter::PowerPreference::LowPower;
    auto previous = setup.device_descriptor;
    setup.device_descriptor =
        std::make_shared<const painter::DeviceDescriptorFn>([previous](const painter::AdapterInfo& adapter) {
            return memory_usage_device_descriptor(*previous, adapter);
        });
    return setup;
}

namespace {
void pass_hangup_on(int) {
    const int saved = errno;
    ::kill(::getpid(), SIGTERM);
    errno = saved;
}
} // namespace

void treat_hangup_as_terminate() {
    struct sigaction action {};
    action.sa_handler = pass_hangup_on;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

void use_program_heap_settings() {
    // Blocks of a megabyte and more (library texts, song lists, pictures) come straight from the
    // system and go back to it when freed, instead of staying in the heap after a load or a save.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // What each frame frees at the top of the heap (its vertices, its texts) stays there for the
    // next frame, up to 8 MB, instead of going back to the system and faulting in again; the
    // trims after a load and while the window is hidden still give everything back.
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    // Every thread that allocates would otherwise get a heap of its own (up to eight per core), and
    // what one frees stays in it: the start's short-lived threads (font bakes, loads, the graphics
    // driver's) left most of the start's resident memory in such heaps.
    mallopt(M_ARENA_MAX, 2);
}

int vorna_main(int argc, char** argv, const ProgramParts& parts) {
    use_program_heap_settings();
    install_crash_hook();
    treat_hangup_as_terminate();
    std::vector<std::string> args(argv, argv + argc);
    if (wants_uninstall_options(args)) {
        // As the normal start does: the measuring thread may still run, so no destructors.
        const int code = parts.run_uninstall_options();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    const bool separate = separate_profile();
    if (!separate && hand_over_to_running_instance())
        return 0;
    // Never two writers on one data folder: a holder that took no hand-over is stuck or elsewhere.
    if (!claim_data_folder_or_tell(data_dir(), separate)) {
        std::fflush(stderr);
        _exit(1);
    }
    // Power throttling: nothing to turn off on Linux.

    // The window's placement is checked against the screens, so the video system starts first,
    // after the desktop's name for the program is set.
    gui::set_app_id(std::string(app_id));
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    StartWindow start = start_window_options(separate, env_var("VORNA_DEBUG_HEIGHT"), data_dir(),
                                             virtual_screen(), display_work_areas());
    gui::RunOptions options;
    options.fonts_in_background = true; // a new text size never stalls a frame
    options.window = start.window;
    options.storage = ui_state_path();
    options.painter.setup = start_gpu_options();
    auto result = gui::run(options, parts.create_app);
    if (video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    int status = 0;
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        status = 1;
    }
    // Job threads are left to end by themselves; only the library writes are waited for, so the
    // last save reaches the disk. Leaving without destructors keeps shared state alive for them.
    parts.wait_for_library_writes(std::chrono::seconds(5));
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

} // namespace vorna
