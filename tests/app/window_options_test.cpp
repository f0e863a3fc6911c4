// The main window as the start-up asks for it, under the test display: the minimum size, the
// desktop's name for the program, the icon, a maximized start from window.json, and the title-bar
// colours the App records on the window.
#include <dlfcn.h>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/start/icon.h"
#include "app/start/startup.h"
#include "base/perf.h"
#include "gui/runner.h"
#include "painter/frame_stats.h"
#include "support/temp.h"

// After every other header: Xlib's macros (None, Bool, Status) clash with them.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

namespace vorna {
namespace {

using namespace std::chrono_literals;

// A window property read through Xlib, loaded at run time (the tests do not link X11).
struct XProperty {
    std::string type;
    std::vector<unsigned long> items; // 32-bit items widen to long
    std::string bytes;                // 8-bit items
};

// Gives nullopt when libX11 or one of its functions cannot be loaded, when the window is not an
// X11 window, or when the property cannot be read. Callers check for that before they look at the
// contents.
std::optional<XProperty> x_property(SDL_Window* w, const char* name) {
    // Loaded on the first call and kept for the rest of the process, since the handle is static
    // and is not closed.
    static void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return std::nullopt;
    // decltype takes the function's type from the X11 header without calling it, so the signature
    // is checked but no link to the library is needed.
    auto atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(lib, "XInternAtom"));
    auto get = reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(lib, "XGetWindowProperty"));
    auto atom_name = reinterpret_cast<decltype(&XGetAtomName)>(dlsym(lib, "XGetAtomName"));
    // Hides the C library's free in this function. Memory handed out by Xlib has to go back
    // through XFree, which is what free means from here on.
    auto free = reinterpret_cast<decltype(&XFree)>(dlsym(lib, "XFree"));
    SDL_SysWMinfo wm;
    // SDL reads the version in the structure to know its layout, so it must be filled in before
    // SDL_GetWindowWMInfo is called.
    SDL_VERSION(&wm.version);
    if (!atom || !get || !atom_name || !free || !SDL_GetWindowWMInfo(w, &wm) || wm.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    Display* d = wm.info.x11.display;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 4 MiB are read in one call. The 256 × 256 icon
    // needs 65538 units and fits. Null data is treated like a failed call.
    if (get(d, wm.info.x11.window, atom(d, name, False), 0, 1 << 20, False, AnyPropertyType, &type, &format,
            &n, &after, &data) != Success ||
        !data)
        return std::nullopt;
    XProperty p;
    if (char* t = atom_name(d, type)) {
        p.type = t;
        free(t);
    }
    // Xlib returns items of format 32 as an array of long, which is 8 bytes per item on 64-bit
    // Linux. Reading them as uint32_t would give wrong values there.
    if (format == 32)
        p.items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
    else if (format == 8)
        p.bytes.assign(reinterpret_cast<char*>(data), n);
    // Atoms are numbers handed out by the X server and differ from one session to another, so
    // their names are added to bytes, each followed by a space, and can be searched as text.
    if (type == XA_ATOM)
        for (unsigned long a : p.items)
            if (char* t = atom_name(d, Atom(a))) {
                p.bytes += std::string(t) + " ";
                free(t);
            }
    free(data);
    return p;
}

// Belongs to the test and is only referred to by Probe, so the values are still there after the
// runner has destroyed the App and its window.
struct Facts {
    int min_w = 0, min_h = 0;
    std::optional<XProperty> wm_class, icon, state;
    std::map<uint32_t, uint32_t> title_bar;
    int frames = 0;
};

// The App inside the real runner; after a few frames it notes what the window shows and closes.
class Probe final : public gui::AppHooks {
public:
    Probe(gui::Ctx& ctx, gui::KvStore* store, Facts& facts) : facts_(facts) {
        AppOptions options;
        // Sound goes to a capture stream, the player thread and the jobs stay off, and sleeping
        // returns at once, so the App runs here without a sound device or background work of its
        // own.
        options.open_output = [] {
            return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
        };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.sleep = [](std::chrono::nanoseconds) {};
        app_ = std::make_unique<App>(ctx, store, std::move(options));
    }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        // True for the third frame only, so the window is read once, and before the close command
        // is sent. Earlier frames ask for another repaint, as an idle window might otherwise never
        // reach the third.
        if (++facts_.frames == 3) {
            SDL_Window* w = gui::sdl_window(ctx);
            if (w) {
                SDL_GetWindowMinimumSize(w, &facts_.min_w, &facts_.min_h);
                facts_.wm_class = x_property(w, "WM_CLASS");
                facts_.icon = x_property(w, "_NET_WM_ICON");
                facts_.state = x_property(w, "_NET_WM_STATE");
            }
            facts_.title_bar = gui::title_bar_attributes(ctx);
            ctx.send(gui::ViewportCommand::close());
        } else {
            ctx.request_repaint();
        }
    }

private:
    Facts& facts_;
    std::unique_ptr<App> app_;
};

TEST(AppWindowOptions, MinimumSizeDesktopNameIconMaximizedStartAndTitleBarColours) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no test display";
    // Keeps the CPU Vulkan driver loaded to the end, so the leak check can name what it keeps.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    test::TempDir dir;
    test::ScopedEnv env;
    // Set before the App is created, so that it works in the temporary folder. The debug switches
    // are unset because values from the caller's environment could open another page.
    env.set("VORNA_DATA_DIR", dir.path().string());
    for (const char* v : {"VORNA_DEBUG_OPEN", "VORNA_DEBUG_CAPTURE", "VORNA_DEBUG_IMPORT"})
        env.set(v, std::nullopt);
    env.set("VORNA_DEBUG_TITLEBAR", "1");
    test::write_file(dir / "window.json",
                     R"({"pos":[40,30],"size":[1100,700],"maximized":true,"scale":1.0})");
    StartWindow start = start_window_options(true, std::nullopt, dir.path(), VirtualScreen{});
    ASSERT_TRUE(start.window.maximized);

    gui::RunOptions options;
    options.window = start.window;
    Facts facts;
    // The title-bar trace goes to stderr, so the capture surrounds the whole run. It is ended
    // right after the run, ahead of the skips and asserts that can leave the test early.
    testing::internal::CaptureStderr();
    auto ran = gui::run(options, [&](gui::Ctx& ctx, gui::KvStore* store) -> std::unique_ptr<gui::AppHooks> {
        return std::make_unique<Probe>(ctx, store, facts);
    });
    const std::string trace = testing::internal::GetCapturedStderr();
    // Runs before the first possible exit, giving library writes up to five seconds to finish
    // while the temporary folder still exists.
    wait_for_library_writes(5s);
    // These two flags are global to the process and are put back here so that later tests do not
    // inherit what this run set.
    painter::frame_skip_enabled.store(false);
    software_drawing.store(false);
    // Only a missing graphics adapter skips the test; a run that failed for another reason is
    // reported by the assert below.
    if (!ran && ran.error().rfind("RequestAdapterError", 0) == 0)
        GTEST_SKIP() << "no Vulkan device: " << ran.error();
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_GE(facts.frames, 3);

    EXPECT_EQ(facts.min_w, 980);
    EXPECT_EQ(facts.min_h, 620);
    ASSERT_TRUE(facts.wm_class);
    // The length is given because the text contains NUL characters, at which a plain conversion
    // would stop. WM_CLASS holds two NUL-terminated names, so 2 × (12 + 1) = 26 bytes.
    EXPECT_EQ(facts.wm_class->bytes, std::string("vorna-player\0vorna-player\0", 26));
    ASSERT_TRUE(facts.icon);
    // The property starts with the width and the height, followed by 256 × 256 pixels row by row,
    // one item per pixel.
    ASSERT_GE(facts.icon->items.size(), 2u + 256 * 256);
    EXPECT_EQ(facts.icon->items[0], 256u);
    EXPECT_EQ(facts.icon->items[1], 256u);
    const gui::WindowIcon drawn = program_icon();
    // Row 128, column 40 is pixel 32808. In the property it lies two items further on, and in the
    // RGBA bytes at four times the number.
    const size_t middle = size_t(128) * 256 + 40; // on the disc, left of the note
    const uint8_t* px = &drawn.rgba[middle * 4];
    // The mask keeps the low 32 bits, because a pixel with its top bit set, as full opacity has,
    // can arrive sign-extended in the wider long.
    EXPECT_EQ(facts.icon->items[2 + middle] & 0xFFFFFFFFu,
              uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2])
        << "ARGB as the window system keeps it";
    ASSERT_TRUE(facts.state);
    EXPECT_NE(facts.state->bytes.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos)
        << facts.state->bytes;

    // The built-in dark scheme: its sidebar colour (15, 15, 19) as the caption with its text colour
    // (237, 237, 241), so the dark title bar; colours as 0x00BBGGRR.
    EXPECT_EQ(facts.title_bar, (std::map<uint32_t, uint32_t>{{gui::title_bar_dark_mode, 1},
                                                             {gui::title_bar_border_color, 0x130F0F},
                                                             {gui::title_bar_caption_color, 0x130F0F},
                                                             {gui::title_bar_text_color, 0xF1EDED}}));
    // Applied once in these frames (the first), traced attribute by attribute in the order set.
    std::vector<std::string> lines;
    for (size_t at = trace.find("titlebar: "); at != std::string::npos; at = trace.find("titlebar: ", at + 1))
        lines.push_back(trace.substr(at, trace.find('\n', at) - at));
    ASSERT_EQ(lines.size(), 4u) << trace;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].starts_with("titlebar: hwnd 0x")) << lines[i];
    // The attributes come in the order dark mode, caption, text, border, the same order that
    // title_bar_colours_of returns them in.
    EXPECT_TRUE(lines[0].ends_with("attribute 20 = 0x1: hr 0x0")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("attribute 35 = 0x130f0f: hr 0x0")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("attribute 36 = 0xf1eded: hr 0x0")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("attribute 34 = 0x130f0f: hr 0x0")) << lines[3];
}

TEST(AppWindowOptions, TitleBarAttributesFollowTheCaptionColour) {
    struct Case {
        uint32_t caption, text, dark;
    };
    // The dark flag follows the brightness of the caption: mid grey 0x7F7F7F still counts as dark,
    // while pure green counts as light.
    for (const Case& c :
         {Case{0x000000, 0xFFFFFF, 1}, Case{0xF5F5F5, 0x111111, 0}, Case{0x7F7F7F, 0xFFFFFF, 1},
          Case{0x00FF00, 0x000000, 0}, Case{0x3366CC, 0xEEDDCC, 1}}) {
        const auto attrs = title_bar_colours_of(c.caption, c.text).attributes;
        ASSERT_EQ(attrs.size(), 4u);
        // Swaps red and blue and leaves green in place: 0x3366CC becomes 0xCC6633.
        auto ref = [](uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); };
        EXPECT_EQ(attrs[0], std::pair(gui::title_bar_dark_mode, c.dark)) << std::hex << c.caption;
        EXPECT_EQ(attrs[1], std::pair(gui::title_bar_caption_color, ref(c.caption)));
        EXPECT_EQ(attrs[2], std::pair(gui::title_bar_text_color, ref(c.text)));
        EXPECT_EQ(attrs[3], std::pair(gui::title_bar_border_color, ref(c.caption)));
    }
}

TEST(AppWindowOptions, StartOptionsOfBothProfiles) {
    test::TempDir dir;
    StartWindow normal = start_window_options(false, std::nullopt, dir.path(), VirtualScreen{});
    EXPECT_EQ(normal.window.title, "Vorna");
    EXPECT_EQ(normal.window.app_id, "vorna-player");
    EXPECT_EQ(normal.window.min_size, (std::pair{980.0f, 620.0f}));
    EXPECT_FALSE(normal.window.maximized) << "only from window.json";
    EXPECT_EQ(normal.window.icon.width, 256u);
    EXPECT_EQ(normal.window.icon.rgba.size(), size_t(256) * 256 * 4);
    StartWindow tall = start_window_options(true, "900", dir.path(), VirtualScreen{});
    EXPECT_EQ(tall.window.title, "Vorna (separate profile)");
    EXPECT_EQ(tall.window.min_size, normal.window.min_size) << "the minimum holds for any height";
    EXPECT_EQ(program_icon(0).rgba.size(), 0u);
    const gui::WindowIcon icon = program_icon(64);
    // Byte 3 is the alpha of the first pixel, at the top left. The next check reads pixel 32 × 64
    // + 32 = 2080, so its alpha is byte 8323.
    EXPECT_EQ(icon.rgba[3], 0) << "the corner lies outside the disc";
    EXPECT_EQ(icon.rgba[(size_t(32) * 64 + 32) * 4 + 3], 255) << "the middle is opaque";
}

TEST(AppWindowOptions, GpuOptionsFavourLowPowerAndLowMemory) {
    const painter::GpuSetup defaults = painter::default_gpu_setup();
    const painter::GpuSetup start = start_gpu_options();
    EXPECT_EQ(start.power_preference, painter::PowerPreference::LowPower);
    EXPECT_EQ(start.validation, defaults.validation);
    ASSERT_TRUE(start.device_descriptor && defaults.device_descriptor);
    painter::AdapterInfo adapter;
    adapter.name = "llvmpipe";
    // Both functions get the same adapter, so a difference between the two results comes from the
    // wrapper and not from the input.
    const painter::DeviceDescriptor made = (*start.device_descriptor)(adapter);
    const painter::DeviceDescriptor plain = (*defaults.device_descriptor)(adapter);
    EXPECT_EQ(made.memory_hint, painter::MemoryHint::MemoryUsage);
    EXPECT_EQ(made.label, plain.label) << "everything else as the default made it";
    EXPECT_EQ(made.max_texture_dimension_2d, plain.max_texture_dimension_2d);

    // The wrapper keeps what the function it wraps decided.
    const painter::DeviceDescriptorFn custom = [](const painter::AdapterInfo& a) {
        painter::DeviceDescriptor d;
        d.label = a.name;
        d.max_texture_dimension_2d = 2048;
        return d;
    };
    const painter::DeviceDescriptor wrapped = memory_usage_device_descriptor(custom, adapter);
    EXPECT_EQ(wrapped.label, "llvmpipe");
    EXPECT_EQ(wrapped.max_texture_dimension_2d, 2048u);
    EXPECT_EQ(wrapped.memory_hint, painter::MemoryHint::MemoryUsage);
}

} // namespace
} // namespace vorna
