/*
 * Drives a Runtime without a window: each step moves a virtual clock, runs one pass and gives its
 * output to a painter that records texture sizes and an update count. The runner is also the
 * runtime's Platform, so opened and closed viewports land in public containers. Pushed events wait
 * in the runtime until a pass takes them.
 */
#include "gui/headless.h"

#include <algorithm>

#include "base/release.h"

namespace vorna::gui {

// Sets come before frees, so a texture both set and freed in one pass ends up absent.
void RecordingPainter::paint(const PassOutput& pass) {
    for (const auto& [id, deltas] : pass.textures.set)
        for (const auto& d : deltas) {
            ++updates_;
            // A delta with a position patches part of a texture: it counts as an update but leaves
            // the recorded size alone.
            if (!d.pos)
                textures_[id] = {d.width, d.height};
        }
    for (TextureId id : pass.textures.free)
        textures_.erase(id);
}

HeadlessRunner::HeadlessRunner(HeadlessOptions options, const AppFactory& factory, KvStore* store)
    : options_(std::move(options)), clock_(std::make_shared<std::atomic<double>>(options_.start_time)), now_(*clock_) {
    repaint_ = std::make_shared<RepaintSignal>([clock = clock_] { return clock->load(); });
    runtime_ = std::make_unique<Runtime>(*this, repaint_, store);
    runtime_->fonts().bake_in_background(options_.fonts_in_background);
    windows[main_viewport] = options_.window;
    ViewportInfo info;
    info.width = options_.window.width;
    info.height = options_.window.height;
    info.pixels_per_point = options_.pixels_per_point;
    info.focused = true;
    runtime_->start(info, factory);
}

HeadlessRunner::~HeadlessRunner() {
    // The runtime holds a reference to this object, so it ends while the members declared after it
    // still exist.
    runtime_.reset();
}

ViewportInfo HeadlessRunner::open_viewport(ViewportId id, const WindowOptions& options) {
    windows[id] = options;
    ViewportInfo info;
    info.width = options.width;
    info.height = options.height;
    info.pixels_per_point = options_.pixels_per_point;
    info.position = options.position;
    return info;
}

void HeadlessRunner::close_viewport(ViewportId id) {
    windows.erase(id);
    closed.push_back(id);
}

void HeadlessRunner::push(const Event& event, ViewportId viewport) {
    runtime_->queue_events(viewport, {&event, 1});
}

// The returned reference points into passes_, so it holds only until the next step.
const PassOutput& HeadlessRunner::step(double dt) {
    now_.store(now_.load() + dt);
    // Due requests are cleared before the pass, so that one made during the pass still counts
    // afterwards.
    repaint_->clear_due(now_.load());
    const double frame_start = options_.frame_clock ? options_.frame_clock() : 0.0;
    if (!options_.keep_every_pass) {
        // As the painter does once it has uploaded them: a big picture's pages go back off the frame.
        for (PassOutput& pass : passes_)
            for (auto& [id, deltas] : pass.textures.set)
                for (auto& delta : deltas)
                    release_later(std::move(delta.pixels));
        passes_.clear();
    }
    passes_.push_back(runtime_->run_pass(now_.load()));
    painter_.paint(passes_.back());
    const double waited = runtime_->take_frame_waits();
    if (options_.frame_clock)
        runtime_->set_previous_frame_cpu(std::max(0.0, options_.frame_clock() - frame_start - waited));
    if (passes_.back().quit)
        quit_ = true;
    return passes_.back();
}

int HeadlessRunner::run_until_idle(int max_passes) {
    int n = 0;
    while (n < max_passes && (runtime_->has_queued_input() || repaint_->due(now_.load()))) {
        // Time stands still here, so a repaint due later stays pending; max_passes ends the loop
        // when each pass asks for another.
        step(0.0);
        ++n;
    }
    return n;
}

} // namespace vorna::gui
