/*
 * Draws the App, or only its page area, in a real window of the test process and brings one
 * captured frame back as an image. A capture function gives run_window a factory for its hooks;
 * the hooks draw each frame and end it with capture_step, which asks for the screenshot, stores it
 * when it arrives and closes the window. The hooks write through references to the caller's
 * variables, which stay alive because run_window returns only after the window has closed.
 */
#include "support/window_capture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <imgui/imgui.h>
#include <stb_image_write.h>

#include "gui/fonts_data.h"
#include "gui/pictures.h"
#include "gui/runner.h"
#include "gui/ui.h"

namespace vorna::test {

namespace {
// A run that hands out the test screens as CTest resources (scripts/test) names the screen of
// each window test as "id:95,slots:1": it is drawn there, whatever DISPLAY the run started with.
[[maybe_unused]] const bool display_given = [] {
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (!given)
        return false;
    std::string_view spec(given);
    if (spec.rfind("id:", 0) != 0)
        return false;
    spec.remove_prefix(3);
    // The text between "id:" and the comma is the display number, so "id:95,slots:1" gives ":95".
    // Without a comma, find returns npos and substr takes all the rest.
    const std::string display = ":" + std::string(spec.substr(0, spec.find(',')));
    return setenv("DISPLAY", display.c_str(), 1) == 0;
}();
} // namespace

std::optional<std::string> window_unavailable(std::initializer_list<const char*> fonts) {
    if (!std::getenv("DISPLAY"))
        return "no display";
    for (const char* k : fonts)
        if (embedded_font(k).empty())
            return "the UI fonts were not there at build time";
    return std::nullopt;
}

void window_test_env(ScopedEnv& env, const std::filesystem::path& data, std::optional<std::string> accounts) {
    env.set("VORNA_DATA_DIR", data.string());
    // Unset, so that a value inherited from the shell can't open a page or ask for a capture.
    env.set("VORNA_DEBUG_OPEN", std::nullopt);
    env.set("VORNA_DEBUG_CAPTURE", std::nullopt);
    // With nullopt the inherited value stays in place, while an empty string is set as a value of
    // its own.
    if (accounts)
        env.set("VORNA_DEBUG_ACCOUNTS", *accounts);
}

Saved settled_library() {
    Saved s;
    s.setup_done = s.intro_seen = s.account_asked = s.artists_picked = true;
    s.settings.check_updates = false;
    return s;
}

AppOptions window_app_options() {
    AppOptions options;
    options.start_player_thread = false;
    options.intro = false;
    options.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
    };
    return options;
}

AppOptions still_app_options() {
    AppOptions options = window_app_options();
    options.start_jobs = false;
    options.first_run_setup = false;
    options.update_checks = false;
    // The function handed in is dropped without being run, and false tells the caller so.
    options.start_job = [](std::string, std::function<void()>) { return false; };
    return options;
}

bool run_window(const std::string& title, float width, float height, const gui::AppFactory& make) {
    // Mesa's software Vulkan driver. RTLD_NODELETE keeps it mapped until the process ends, even
    // after it is closed again. The result isn't looked at, so the run goes on where the library
    // is missing.
    dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
    // The current look is shared by the whole process; without this, a look set by an earlier test
    // would change the colours here.
    set_current_look(start_look());
    gui::RunOptions options;
    options.window.title = title;
    options.window.width = width;
    options.window.height = height;
    options.window.resizable = false;
    return bool(gui::run(options, make));
}

void capture_step(gui::Ctx& ctx, bool now, int frame, int frame_limit,
                  std::shared_ptr<const painter::ColorImage>& image, painter::CaptureItem item) {
    // The image may come in a later frame, so the loop below runs in each frame, whether or not
    // that frame asked.
    if (now)
        ctx.request_screenshot(item);
    for (const auto& s : ctx.screenshots())
        if (s.item == item)
            image = s.image;
    // The frame limit keeps a test from hanging when no image comes; the caller's pointer then
    // stays empty. Otherwise a repaint is asked for, as a window without input might not draw
    // again by itself.
    if (image || frame > frame_limit)
        ctx.send(gui::ViewportCommand::close());
    else
        ctx.request_repaint_after(0.02);
}

void draw_page_area(App& app, gui::Ctx& ctx) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(24, 0));
    ImGui::Begin("##pages", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    // Begin has already taken the padding for this window. Popping it here keeps it from windows
    // that the pages open inside.
    ImGui::PopStyleVar();
    gui::Ui area = gui::Ui::root(ctx, "page_area");
    app.page_router(area);
    ImGui::End();
}

std::array<float, 4> main_clear_color() {
    const Color m = current_look().colors.main;
    return {m.r / 255.0f, m.g / 255.0f, m.b / 255.0f, 1.0f};
}

void keep_png(const painter::ColorImage& img, const std::string& name) {
    std::filesystem::create_directories("test-artifacts");
    // The last argument is the length of a row in bytes: four per pixel, with no gap between rows.
    stbi_write_png(("test-artifacts/" + name + ".png").c_str(), int(img.width), int(img.height), 4,
                   img.rgba.data(), int(img.width * 4));
}

std::array<int, 3> pixel(const painter::ColorImage& img, float x, float y, float width, float height) {
    // Scales window units to image pixels: in a 2560 pixel wide capture of a 1280 wide window, x =
    // 100 reads column 200. The point must lie inside the window, as x equal to width is already
    // one column too far.
    const uint32_t px = static_cast<uint32_t>(x * img.width / width),
                   py = static_cast<uint32_t>(y * img.height / height);
    const uint8_t* p = img.rgba.data() + (size_t(py) * img.width + px) * 4;
    return {p[0], p[1], p[2]};
}

int distance(std::array<int, 3> a, Color b) {
    // Runs from 0 for equal colours to 765 for black against white; (10, 20, 30) against (13, 18,
    // 30) gives 5.
    return std::abs(a[0] - b.r) + std::abs(a[1] - b.g) + std::abs(a[2] - b.b);
}

namespace {

// Makes the same 64 × 64 picture for each request and answers at once, so there is no cache to
// forget or measure and nothing is ever pending.
class GradientPictures : public gui::BytesLoader {
public:
    std::string_view id() const override { return "pictures"; }
    gui::BytesPoll load(std::string_view uri) override {
        if (uri.rfind("pic://", 0) != 0)
            return gui::BytesPoll::not_supported();
        return gui::BytesPoll::ready(test::png_of(64, 64, false));
    }
    void forget(std::string_view) override {}
    void forget_all() override {}
    void end_pass(uint64_t) override {}
    size_t byte_size() const override { return 0; }
    bool has_pending() const override { return false; }
};

// Keeps references to the scene and the image, so both must outlive the window. The scene's
// prepare step runs in the constructor, before the first frame is drawn.
class PageAreaHooks : public gui::AppHooks {
public:
    PageAreaHooks(gui::Ctx& ctx, const AppOptions& options, const PageAreaScene& scene,
                  std::shared_ptr<const painter::ColorImage>& image)
        : scene_(scene), image_(image) {
        app_ = std::make_unique<App>(ctx, nullptr, options);
        if (scene_.prepare)
            scene_.prepare(*app_, ctx);
    }
    std::array<float, 4> clear_color() const override { return main_clear_color(); }
    void ui(gui::Ctx& ctx) override {
        const int frame = ++frames_;
        if (scene_.before)
            scene_.before(*app_, ctx);
        draw_page_area(*app_, ctx);
        if (scene_.after)
            scene_.after(*app_, ctx);
        // Asks once, in frame 40. When no image has come by frame 400, frame 401 closes the
        // window.
        capture_step(ctx, frame == 40, frame, 400, image_);
    }

private:
    const PageAreaScene& scene_;
    std::shared_ptr<const painter::ColorImage>& image_;
    std::unique_ptr<App> app_;
    int frames_ = 0;
};

class OpenedPageHooks : public gui::AppHooks {
public:
    OpenedPageHooks(gui::Ctx& ctx, gui::KvStore* kv, PageShot& shot) : shot_(shot) {
        // The program's own jobs (the cover-art downloader among them), against the fakes only.
        app_ = std::make_unique<App>(ctx, kv, window_app_options()); // opens VORNA_DEBUG_OPEN's page
    }
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    void ui(gui::Ctx& ctx) override {
        app_->ui(ctx);
        ++frames_;
        const PageEntry* entry = app_->current_page_entry();
        // Only frames with a ready entry count towards the capture, so a slow page delays it
        // instead of being caught empty. frames_ counts them all and ends the wait after 900.
        if (entry && entry->ready())
            ++ready_frames_;
        if (ready_frames_ == 120)
            shot_.had_data = true;
        capture_step(ctx, ready_frames_ == 120, frames_, 900, shot_.image, 7);
    }
    void save(gui::KvStore&) override {}

private:
    PageShot& shot_;
    std::unique_ptr<App> app_;
    int frames_ = 0, ready_frames_ = 0;
};

} // namespace

std::shared_ptr<gui::BytesLoader> gradient_pictures() {
    return std::make_shared<GradientPictures>();
}

std::shared_ptr<const painter::ColorImage> capture_page_area(const std::string& title, float width,
                                                             float height, const AppOptions& options,
                                                             const PageAreaScene& scene) {
    std::shared_ptr<const painter::ColorImage> image;
    const bool ran = run_window(title, width, height, [&](gui::Ctx& ctx, gui::KvStore*) {
        return std::make_unique<PageAreaHooks>(ctx, options, scene, image);
    });
    return ran ? image : nullptr;
}

PageShot capture_opened_page(ScopedEnv& env, const Page& page) {
    PageShot shot;
    // Must come before run_window, because the App opens the named page while it is being made.
    // The caller's ScopedEnv puts the old value back later.
    env.set("VORNA_DEBUG_OPEN", "page:" + page_debug_text(page));
    const bool ran = run_window("Vorna", 1280, 800, [&](gui::Ctx& ctx, gui::KvStore* kv) {
        return std::make_unique<OpenedPageHooks>(ctx, kv, shot);
    });
    if (!ran)
        shot.image.reset();
    return shot;
}

// Call this before capture_opened_page, not after it: window_test_env unsets the VORNA_DEBUG_OPEN
// that the capture sets.
void opened_page_env(ScopedEnv& env, const std::filesystem::path& dir, const std::string& accounts) {
    window_test_env(env, dir, accounts);
    env.set("VORNA_DEBUG_SECRET_STORE", "memory");
    env.set("HOME", dir.string());
    env.set("USERPROFILE", dir.string());
    env.set("VORNA_TOOLS_DIR", (dir / "tools").string());
}

} // namespace vorna::test
