#pragma once
// A runner without a window for tests: scripted input, a virtual clock, and a recording painter
// that keeps every pass's draw data and the textures it was given.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/runtime.h"

namespace vorna::gui {

struct HeadlessOptions {
    WindowOptions window;
    float pixels_per_point = 1.0f;
    double start_time = 0.0;
    // When set, each pass's time on this clock (seconds), less the waits the hooks report, becomes
    // the next pass's previous_frame_cpu; without it nothing is measured.
    std::function<double()> frame_clock;
    // Font bakes after the first on their thread, as in the window; off, each pass that needs a
    // bake waits for it, so that what a frame draws never depends on timing.
    bool fonts_in_background = false;
    // Every pass's output stays for tests that look back at earlier ones; otherwise only the last
    // is kept, so a long run holds one frame's vertices and textures, not all of them.
    bool keep_every_pass = false;
};

// Keeps what a painter would be given.
class RecordingPainter {
public:
    void paint(const PassOutput& pass);
    const std::map<TextureId, std::pair<uint32_t, uint32_t>>& textures() const { return textures_; }
    size_t texture_updates() const { return updates_; }

private:
    std::map<TextureId, std::pair<uint32_t, uint32_t>> textures_;
    size_t updates_ = 0;
};

class HeadlessRunner final : public Platform {
public:
    HeadlessRunner(HeadlessOptions options, const AppFactory& factory, KvStore* store = nullptr);
    ~HeadlessRunner() override;

    void push(const Event& event, ViewportId viewport = main_viewport);
    void advance(double seconds) { now_.store(now_.load() + seconds); }
    double now() const { return now_.load(); }
    // Advances the clock by dt and runs one pass.
    const PassOutput& step(double dt = 1.0 / 60.0);
    // Runs passes while input waits or a repaint is due now; returns how many ran.
    int run_until_idle(int max_passes = 100);
    bool repaint_due() const { return repaint_->due(now_.load()); }
    std::optional<double> next_repaint() const { return repaint_->earliest(); }

    // Every pass so far with keep_every_pass, else only the last.
    const std::vector<PassOutput>& passes() const { return passes_; }
    const PassOutput& last() const { return passes_.back(); }
    const RecordingPainter& painter() const { return painter_; }
    Runtime& runtime() { return *runtime_; }
    Ctx& ctx(ViewportId viewport = main_viewport) { return *runtime_->context(viewport); }
    bool quit() const { return quit_; }

    // What the program did to the platform.
    std::string clipboard_text;
    std::vector<std::string> opened_urls;
    std::vector<std::pair<ViewportId, ViewportCommand>> commands;
    std::map<ViewportId, WindowOptions> windows; // open ones
    std::vector<ViewportId> closed;
    std::vector<DisplayBounds> displays; // what display_bounds reports

    void set_clipboard(const std::string& text) override { clipboard_text = text; }
    std::string clipboard() override { return clipboard_text; }
    bool open_url(const std::string& url) override {
        opened_urls.push_back(url);
        return true;
    }
    ViewportInfo open_viewport(ViewportId id, const WindowOptions& options) override;
    void close_viewport(ViewportId id) override;
    void command(ViewportId id, const ViewportCommand& c) override { commands.emplace_back(id, c); }
    std::vector<DisplayBounds> display_bounds() override { return displays; }

private:
    HeadlessOptions options_;
    // Shared with the repaint signal, which job threads may still call after the runner is gone.
    std::shared_ptr<std::atomic<double>> clock_;
    std::atomic<double>& now_;
    std::shared_ptr<RepaintSignal> repaint_;
    std::unique_ptr<Runtime> runtime_;
    RecordingPainter painter_;
    std::vector<PassOutput> passes_;
    bool quit_ = false;
};

} // namespace vorna::gui
