/*
 * Gives each viewport a thin handle on the shared Runtime, and holds keyboard focus, ImGui context
 * switching and small animations. Focus runs one frame behind the drawing: entries and regions
 * gathered during a frame are swapped out by the next begin_frame, which sorts them, checks that
 * the focused control was drawn and then applies Tab. It therefore has to run before the new
 * frame's controls are drawn. Animations keep their state in the context's memory by id and ask
 * for frames while they move.
 */
#include "gui/ctx.h"

#include <utility>

#include <algorithm>
#include <cmath>

#include <imgui/imgui.h>

#include "gui/runtime.h"

namespace vorna::gui {

Ctx::Ctx(Runtime& runtime, ViewportId viewport, ImGuiContext* imgui)
    : runtime_(runtime), viewport_(viewport), imgui_(imgui) {}

double Ctx::time() const {
    return runtime_.time();
}

uint64_t Ctx::frame() const {
    // ImGui reads the count from the current context, so this viewport's is made current for the
    // call and the former one is put back on return.
    ContextScope scope(imgui_);
    return static_cast<uint64_t>(ImGui::GetFrameCount());
}

RepaintHandle Ctx::repaint() const {
    return RepaintHandle(runtime_.repaint_signal(), viewport_);
}

void Ctx::request_repaint_after(double seconds, SourceLocation where) const {
    // Without a signal the request is dropped.
    if (const auto& signal = runtime_.repaint_signal())
        signal->request_joined(viewport_, seconds, where);
}

const std::vector<RepaintCause>& Ctx::repaint_causes() const {
    return runtime_.repaint_causes();
}

std::optional<double> Ctx::previous_frame_cpu() const {
    return runtime_.previous_frame_cpu();
}

void Ctx::copy_text(std::string text) {
    runtime_.platform().set_clipboard(text);
}

std::string Ctx::clipboard_text() {
    return runtime_.platform().clipboard();
}

// Compares case-sensitively and does not trim. Control characters, space and DEL are refused
// anywhere in the text; the unsigned type keeps bytes from 0x80 up from looking negative and being
// refused as well.
bool link_allowed(std::string_view url) {
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7F)
            return false;
    auto starts = [&](std::string_view p) { return url.substr(0, p.size()) == p; };
    if (starts("https://"))
        return url.size() > 8;
    // Plain http only to this machine (local test servers).
    for (std::string_view local :
         {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
        if (starts(local))
            return true;
    return url == "http://127.0.0.1" || url == "http://localhost";
}

bool Ctx::open_url(std::string_view url) {
    if (!link_allowed(url))
        return false;
    return runtime_.platform().open_url(std::string(url));
}

void Ctx::send(ViewportCommand command) {
    runtime_.send(viewport_, std::move(command));
}

void Ctx::request_screenshot(painter::CaptureItem item) {
    capture_requests_.push_back(item);
    // The request waits in the list, so a frame is asked for even if nothing else changes.
    request_repaint();
}

TextureManager& Ctx::textures() {
    return runtime_.textures();
}

LoaderRegistry& Ctx::loaders() {
    return runtime_.loaders();
}

FontCache& Ctx::fonts() {
    return runtime_.fonts();
}

// Needs the exact label; of several equal ones the first reported wins. The pointer goes into the
// log, so do not keep it once the log changes.
const WidgetInfo* Ctx::find_widget(std::string_view label) const {
    for (const WidgetInfo& w : access_log_)
        if (w.label == label)
            return &w;
    return nullptr;
}

bool FocusState::shown() const {
    return focused_ != 0 && shown_;
}

bool FocusState::shown(Id id) const {
    return has(id) && shown_;
}

// Focus with the ring shown, unlike point_at, which moves it without one.
void FocusState::request(Id id) {
    focused_ = id;
    shown_ = true;
}

void FocusState::point_at(Id id) {
    focused_ = id;
    shown_ = false;
}

// holding_ was filled by begin_frame from the last frame's regions, so a region drawn for the
// first time is not in it yet.
bool FocusState::holds(Id region) const {
    return region != 0 &&
           (focused_ == region || std::find(holding_.begin(), holding_.end(), region) != holding_.end());
}

// Entries trade places only within their own row; row 0 means none and stays put. A (row 1, x 50),
// B (row 0), C (row 1, x 10) becomes C, B, A. Positions of a row as a whole do not move, and equal
// x keeps drawing order.
void FocusState::order_rows(std::vector<Entry>& entries) {
    std::vector<size_t> at;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].row != 0)
            at.push_back(k);
    // Each row's places, in drawing order, get its controls sorted by their centres.
    std::stable_sort(at.begin(), at.end(),
                     [&](size_t a, size_t b) { return entries[a].row < entries[b].row; });
    std::vector<Entry> row;
    for (size_t i = 0, j = 0; i < at.size(); i = j) {
        row.clear();
        for (j = i; j < at.size() && entries[at[j]].row == entries[at[i]].row; ++j)
            row.push_back(entries[at[j]]);
        std::stable_sort(row.begin(), row.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
        for (size_t k = i; k < j; ++k)
            entries[at[k]] = row[k - i];
    }
}

// Handles focus that sits on a region's id instead of a control's: it goes to the region's first
// usable entry, or the last when the latest Tab step went backwards.
void FocusState::enter_region(const std::function<bool(size_t)>& in_walk) {
    if (focused_ == 0 || std::find(last_order_.begin(), last_order_.end(), focused_) != last_order_.end())
        return;
    const auto part = std::find_if(last_regions_.begin(), last_regions_.end(),
                                   [&](const Region& r) { return r.id == focused_; });
    if (part == last_regions_.end())
        return;
    const size_t n = last_entries_.size();
    const bool forward = entering_ > 0;
    for (size_t i = 0; i < part->to - part->from; ++i) {
        const size_t k = forward ? part->from + i : part->to - 1 - i;
        if (in_walk(k)) {
            focused_ = last_entries_[k].id;
            return;
        }
    }
    // Nothing to focus in it: on to the stop after it (before it with Shift+Tab).
    focused_ = 0;
    for (size_t i = 0; i < n; ++i) {
        // Walks round all entries starting just outside the region. With 5 entries and region 1 to
        // 3 (3 excluded), forward tries 3, 4, 0, 1, 2 and backward 0, 4, 3, 2, 1. If none is
        // usable, focus stays 0.
        const size_t k = forward ? (part->to + i) % n : (part->from + n - 1 - i) % n;
        if (in_walk(k)) {
            focused_ = last_entries_[k].id;
            return;
        }
    }
}

void FocusState::begin_frame(InputFrame& input) {
    previous_ = focused_;
    last_entries_.swap(entries_);
    entries_.clear();
    last_regions_.swap(regions_);
    regions_.clear();
    scope_stack_.clear();
    // Sorted before last_order_ is built from it, so Tab follows the rows from left to right.
    order_rows(last_entries_);
    last_order_.clear();
    for (const Entry& e : last_entries_)
        last_order_.push_back(e.id);
    // The trap is taken and reset, so it lasts one frame and has to be set again during each frame
    // that needs it.
    const Id trap = std::exchange(next_trap_, 0);
    auto in_walk = [&](size_t k) {
        return trap == 0 || (k < last_entries_.size() && last_entries_[k].scope == trap);
    };
    // Comes before the lookup below, which would not find a region's id among the controls and
    // would drop the focus.
    enter_region(in_walk);
    if (focused_ == 0 && last_focused_ != 0)
        last_focused_ = before_ = 0; // given up while drawn (a field's editing ended): Tab starts over
    if (focused_ != 0) {
        const auto at = std::find(last_order_.begin(), last_order_.end(), focused_);
        if (at == last_order_.end()) {
            // last_focused_ is cleared too; otherwise the next frame would take this for focus
            // given up and wipe before_.
            focused_ = last_focused_ = 0; // not drawn: no key may reach it; Tab goes on from before_
        } else {
            const auto k = static_cast<size_t>(at - last_order_.begin());
            last_focused_ = focused_;
            before_ = k > 0 ? last_order_[k - 1] : 0;
            if (!in_walk(k))
                focused_ = 0; // behind the dialog that holds the keys
        }
    }
    // Done before Tab is handled, so a Tab in the same frame shows the ring again.
    for (const Event& e : input.events())
        if (e.type == Event::Type::PointerButton && e.down)
            shown_ = false;
    constexpr int tab = 43; // SDL_SCANCODE_TAB
    int step = 0;
    if (input.consume_key(tab, ModNone))
        step = 1;
    else if (input.consume_key(tab, ModShift))
        step = -1;
    if (step != 0) {
        std::vector<Id> walk;
        for (size_t k = 0; k < last_order_.size(); ++k)
            if (in_walk(k))
                walk.push_back(last_order_[k]);
        if (!walk.empty()) {
            const long n = static_cast<long>(walk.size());
            auto place = [&](Id id) -> long {
                const auto it = id == 0 ? walk.end() : std::find(walk.begin(), walk.end(), id);
                return it == walk.end() ? -1 : static_cast<long>(it - walk.begin());
            };
            long i;
            // Adding n keeps the remainder from going negative: of three, Tab from 2 gives 0 and
            // Shift+Tab from 0 gives 2. If B vanished from A, B, C, before_ is A: Tab goes to C
            // and Shift+Tab to A.
            if (const long f = place(focused_); f >= 0)
                i = (f + step + n) % n;
            else if (const long b = place(before_); b >= 0)
                i = step > 0 ? (b + 1) % n : b; // the control gone from between b and the next
            else
                i = step > 0 ? 0 : n - 1;
            focused_ = walk[static_cast<size_t>(i)];
            shown_ = true;
            entering_ = step;
        }
    }
    // The drawn parts the focus is in stay drawn.
    holding_.clear();
    // Looked up again because Tab may have moved the focus. A region covers from up to but not
    // including to.
    const auto at =
        focused_ == 0 ? last_order_.end() : std::find(last_order_.begin(), last_order_.end(), focused_);
    if (at != last_order_.end()) {
        const auto k = static_cast<size_t>(at - last_order_.begin());
        for (const Region& r : last_regions_)
            if (r.from <= k && k < r.to)
                holding_.push_back(r.id);
    }
}

// Scopes may nest: each restores the context that was current when it began.
ContextScope::ContextScope(ImGuiContext* ctx) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(ctx);
}

ContextScope::~ContextScope() {
    ImGui::SetCurrentContext(previous_);
}

void show_viewport(Ctx& parent, ViewportId id, const WindowOptions& options,
                   const std::function<void(Ctx&)>& body) {
    Runtime& runtime = parent.runtime();
    Ctx& ctx = runtime.begin_viewport(id, options);
    // The body runs before this call returns, so it may capture locals by reference.
    body(ctx);
    runtime.end_viewport(ctx);
}

namespace {
struct Anim {
    float value;
    double last;
};

// Moves linearly: with span 1 and 0.2 s, a 16 ms frame moves 0.08. The first use starts at the
// target, so nothing moves when a control appears.
float animate(Ctx& ctx, Id id, float target, float seconds, float span) {
    double now = ctx.time();
    Anim* a = ctx.memory().get_transient<Anim>(id, now);
    if (!a) {
        ctx.memory().get_or_transient(id, Anim{target, now}, now);
        ctx.memory().set_rest(id, true);
        return target;
    }
    if (seconds <= 0.0f || span <= 0.0f) {
        a->value = target;
    } else {
        float step = static_cast<float>(now - a->last) / seconds * span;
        // min and max stop exactly on the target, which lets the test for rest below compare with
        // ==.
        if (a->value < target)
            a->value = std::min(target, a->value + step);
        else
            a->value = std::max(target, a->value - step);
    }
    // Updated at rest as well, so a later change does not start with one big step for the time
    // spent still.
    a->last = now;
    bool rest = a->value == target;
    // At rest an entry is dropped after a while; it comes back at its target, which looks the same.
    ctx.memory().set_rest(id, rest);
    // Frames are requested only while moving; at rest the animation causes none.
    if (!rest)
        ctx.request_repaint();
    return a->value;
}
} // namespace

float animate_bool(Ctx& ctx, Id id, bool target, float seconds) {
    // The span is fixed at 1, so turning back halfway takes half the time.
    return animate(ctx, id, target ? 1.0f : 0.0f, seconds, 1.0f);
}

float animate_value(Ctx& ctx, Id id, float target, float seconds) {
    Anim* a = ctx.memory().get<Anim>(id);
    float span = a ? std::fabs(target - a->value) : 0.0f;
    // The whole way from the current value takes `seconds`; a new target restarts the timing.
    struct Span {
        float target, span;
    };
    // Kept under a different id because the Anim already uses this one.
    Span& s = ctx.memory().get_or<Span>(id ^ 0x9e3779b9u, Span{target, span});
    // Measured once per target: going from 0 to 100 the span is 100; turned back at 30 it becomes
    // 30, and that shorter way takes the full time again.
    if (s.target != target)
        s = Span{target, span};
    return animate(ctx, id, target, seconds, s.span);
}

} // namespace vorna::gui
