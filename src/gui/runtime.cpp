/*
 * Runs the GUI one pass at a time, with one Dear ImGui context per window over a shared font
 * atlas. Between passes, events and screenshots collect per viewport, and window commands wait
 * under a mutex. run_pass carries out the commands, prepares the fonts, and runs the app's code
 * between begin_frame and end_frame of the main window; other windows nest inside it through
 * begin_viewport and end_viewport. Each end_frame turns the draw data into painter meshes in the
 * pass's output. A further viewport that isn't begun in a pass is closed at its end.
 */
#include "gui/runtime.h"

#include <algorithm>

#include <imgui/imgui_internal.h>

#include "gui/access_log.h"
#include "gui/theme.h"

namespace vorna::gui {

namespace {

// Rounds to the nearest value: with alpha 128, a channel of 200 becomes (200 * 128 + 127) / 255 =
// 100. No colour channel ends above the alpha.
uint32_t premultiplied(ImU32 c) {
    // Most vertices are opaque, or the see-through edge of a smoothed shape.
    if (c >> 24 == 255)
        return c;
    if (c >> 24 == 0)
        return 0;
    uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return r | g << 8 | b << 16 | a << 24;
}

std::string clipboard_holder; // the text Dear ImGui last asked for; UI thread only

} // namespace

std::vector<painter::ClippedPrimitive> convert_draw_data(const ImDrawData& data) {
    // Plain loops over the raw buffers: this runs over every vertex of every frame.
    std::vector<painter::ClippedPrimitive> out;
    size_t commands = 0;
    for (int l = 0; l < data.CmdListsCount; ++l)
        commands += static_cast<size_t>(data.CmdLists[l]->CmdBuffer.Size);
    out.reserve(commands);
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        const uint32_t vertex_count = static_cast<uint32_t>(list.VtxBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback || cmd.ElemCount == 0)
                continue;
            const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
            const unsigned n = cmd.ElemCount;
            painter::Mesh mesh;
            mesh.texture = TextureManager::from_imgui(cmd.TextureId);
            // The indices are 16-bit: their range is taken as signed with the top bit flipped,
            // which baseline x86-64 does eight at a time (it has no unsigned 16-bit min and max).
            static_assert(sizeof(ImDrawIdx) == 2);
            // Flipping the top bit keeps the order: 0 becomes -32768, 32768 becomes 0 and 65535
            // becomes 32767. The range starts inside out, so that the first index sets both ends.
            int16_t lo_s = INT16_MAX, hi_s = INT16_MIN;
            for (unsigned i = 0; i < n; ++i) {
                const auto v = static_cast<int16_t>(idx[i] ^ 0x8000u);
                lo_s = std::min(lo_s, v);
                hi_s = std::max(hi_s, v);
            }
            const uint32_t lo_raw = static_cast<uint16_t>(lo_s) ^ 0x8000u;
            const uint32_t hi_raw = static_cast<uint16_t>(hi_s) ^ 0x8000u;
            mesh.indices.assign(idx, idx + n); // widened as it is copied, with no zero fill first
            if (lo_raw > 0)
                for (uint32_t& i : mesh.indices)
                    i -= lo_raw; // from this mesh's first vertex
            // Indices 100 to 140 with a VtxOffset of 1000 take vertices 1100 to 1140: 41 are
            // copied, and the mesh's indices run from 0 to 40. For an empty buffer vertex_count -
            // 1 wraps round, hence the test of the count before hi is used.
            const uint32_t lo = lo_raw + cmd.VtxOffset;
            const uint32_t hi = std::min(hi_raw + cmd.VtxOffset, vertex_count - 1);
            if (vertex_count > 0 && lo <= hi) {
                mesh.vertices.resize(hi - lo + 1);
                painter::Vertex* v = mesh.vertices.data();
                const ImDrawVert* src = list.VtxBuffer.Data + lo;
                for (uint32_t k = 0; k <= hi - lo; ++k)
                    v[k] = painter::Vertex{src[k].pos.x, src[k].pos.y, src[k].uv.x, src[k].uv.y, premultiplied(src[k].col)};
            }
            painter::Rect clip{cmd.ClipRect.x - data.DisplayPos.x, cmd.ClipRect.y - data.DisplayPos.y,
                               cmd.ClipRect.z - data.DisplayPos.x, cmd.ClipRect.w - data.DisplayPos.y};
            out.push_back(painter::ClippedPrimitive{clip, std::move(mesh)});
        }
    }
    return out;
}

Runtime::Runtime(Platform& platform, std::shared_ptr<RepaintSignal> repaint, KvStore* store)
    : platform_(platform), repaint_(std::move(repaint)), store_(store),
      loaders_(textures_, [signal = repaint_] {
          signal->request(main_viewport, 0.0, SourceLocation::current(), "picture decoded");
      }) {}

// The app goes first, while the contexts it draws with still exist. The contexts are destroyed by
// hand, before the Ctx objects that lead to them are dropped.
Runtime::~Runtime() {
    app_.reset();
    fonts_.cancel(); // its thread allocates through Dear ImGui, which counts into the current context
    for (auto& [id, v] : viewports_)
        ImGui::DestroyContext(v.ctx->imgui());
    viewports_.clear();
    destroy_retired();
}

void Runtime::destroy_retired() {
    for (auto& ctx : retired_)
        ImGui::DestroyContext(ctx->imgui());
    retired_.clear();
}

Ctx* Runtime::context(ViewportId id) {
    auto it = viewports_.find(id);
    return it == viewports_.end() ? nullptr : it->second.ctx.get();
}

std::vector<Ctx*> Runtime::contexts() {
    std::vector<Ctx*> out;
    if (auto main = viewports_.find(main_viewport); main != viewports_.end())
        out.push_back(main->second.ctx.get());
    for (auto& [id, v] : viewports_)
        if (id != main_viewport)
            out.push_back(v.ctx.get());
    return out;
}

// Makes a context on the shared font atlas. This can happen in the middle of another window's
// frame, so the context that was current is put back once the new one is set up.
Runtime::Viewport& Runtime::make_viewport(ViewportId id, const ViewportInfo& info) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* imgui = ImGui::CreateContext(&fonts_.atlas());
    // Every window draws in the program's one style (spacing, padding, scroll bars).
    if (auto main = viewports_.find(main_viewport); main != viewports_.end() && id != main_viewport)
        imgui->Style = main->second.ctx->imgui()->Style;
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Lets one draw list hold more than 65,536 vertices with 16-bit indices: its commands then
    // carry a VtxOffset, which convert_draw_data adds.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendPlatformName = "vorna";
    io.BackendRendererName = "vorna-painter";
    setup_key_map(io);
    io.ClipboardUserData = this;
    io.SetClipboardTextFn = [](void* self, const char* text) {
        static_cast<Runtime*>(self)->platform().set_clipboard(text ? text : "");
    };
    io.GetClipboardTextFn = [](void* self) -> const char* {
        // Dear ImGui gets a bare pointer, so the text must outlive this call; it holds until the
        // next request.
        clipboard_holder = static_cast<Runtime*>(self)->platform().clipboard();
        return clipboard_holder.c_str();
    };
    ImGui::SetCurrentContext(previous);
    Viewport& v = viewports_[id];
    v.ctx = std::make_unique<Ctx>(*this, id, imgui);
    v.ctx->info_ = info;
    return v;
}

// The factory runs with the main context current, so a style it sets there is the one
// make_viewport copies to later windows.
void Runtime::start(const ViewportInfo& main_info, const AppFactory& factory) {
    Viewport& v = make_viewport(main_viewport, main_info);
    ContextScope scope(v.ctx->imgui());
    app_ = factory(*v.ctx, store_);
}

void Runtime::queue_events(ViewportId id, std::span<const Event> events) {
    auto it = viewports_.find(id);
    if (it == viewports_.end())
        return;
    it->second.queue.insert(it->second.queue.end(), events.begin(), events.end());
}

void Runtime::set_info(ViewportId id, const ViewportInfo& info) {
    if (auto it = viewports_.find(id); it != viewports_.end())
        it->second.ctx->info_ = info;
}

void Runtime::deliver_screenshots(std::vector<painter::ScreenshotEvent> events) {
    for (auto& e : events)
        if (auto it = viewports_.find(e.viewport); it != viewports_.end())
            it->second.screenshots.push_back(std::move(e));
}

bool Runtime::has_queued_input() const {
    return std::any_of(viewports_.begin(), viewports_.end(),
                       [](const auto& v) { return !v.second.queue.empty(); });
}

// Puts a window command in line for the next run_pass. The mutex is held just for the append, and
// the repaint request wakes a sleeping loop.
void Runtime::send(ViewportId id, ViewportCommand command) {
    {
        std::lock_guard lock(commands_mutex_);
        commands_.emplace_back(id, std::move(command));
    }
    repaint_->request(id, 0.0, SourceLocation::current(), "window command");
}

ImFont* Runtime::font(std::string_view family, float size) const {
    return fonts_.font(FontId{std::string(family), size});
}

// Runs before the pass begins a frame, as Dear ImGui locks the atlas during one. The scale of a
// window opened in mid-pass counts from the next pass on.
void Runtime::upload_font_atlas() {
    // One atlas serves every window: baked for the largest scale among them.
    float ppp = 0;
    for (const auto& [id, v] : viewports_)
        ppp = std::max(ppp, v.ctx->info_.pixels_per_point);
    fonts_.rebuild(ppp);
}

// Needs v's context to be current. It takes as many queued events as frame_batch allows: with 5
// queued and 3 taken, 2 stay and another frame is asked for.
void Runtime::begin_frame(Viewport& v) {
    Ctx& ctx = *v.ctx;
    std::vector<Event> batch(v.queue.begin(), v.queue.end());
    size_t n = frame_batch(batch);
    batch.resize(n);
    v.queue.erase(v.queue.begin(), v.queue.begin() + static_cast<std::ptrdiff_t>(n));
    if (!v.queue.empty())
        // The rest goes into the next frame, at once.
        repaint_->request(ctx.viewport(), 0.0, SourceLocation::current(), "more input");
    ctx.input_.reset(batch);
    ImGuiIO& io = ImGui::GetIO();
    apply_events(io, batch);
    io.DisplaySize = ImVec2(ctx.info_.width, ctx.info_.height);
    io.DisplayFramebufferScale = ImVec2(ctx.info_.pixels_per_point, ctx.info_.pixels_per_point);
    io.FontDefault = fonts_.default_font();
    // Dear ImGui needs a time step above zero: two frames at the same time_, or the first one of a
    // further viewport, get 0.0001 s.
    io.DeltaTime = static_cast<float>(std::max(time_ - ctx.last_frame_time_, 1e-4));
    ctx.last_frame_time_ = time_;
    ctx.screenshots_ = std::move(v.screenshots);
    v.screenshots.clear();
    ctx.focus_.begin_frame(ctx.input_);
    ctx.access_log_.clear();
    ctx.shapes_.clear();
    ctx.tooltips_.clear();
    for (const Event& e : batch) {
        if (e.type == Event::Type::PointerButton && e.button == 0) {
            // Read before touch_ is overwritten, so that the release still knows whether a long
            // touch had fired.
            bool long_one = ctx.touch_.down && ctx.touch_.fired;
            ctx.touch_ = TouchHold{e.down && e.touch, time_, io.MousePos.x, io.MousePos.y, false, !e.down && long_one};
            // A finger held still sends no events, so a frame is asked for half a second later.
            if (ctx.touch_.down)
                repaint_->request(ctx.viewport(), 0.5, SourceLocation::current(), "long touch");
        }
    }
    if (time_ - ctx.last_memory_sweep_ >= 1.0) {
        // Per-id entries of the layer at rest for 10 s go, so long lists leave nothing behind.
        ctx.memory_.sweep(time_, 10.0);
        ctx.last_memory_sweep_ = time_;
    }
    ImGui::NewFrame();
}

void Runtime::end_frame(Viewport& v) {
    ImGui::Render();
    // After the windows took their final order, which the next frame's pointer meets.
    mark_covered(v.ctx->access_log_);
    // Dear ImGui never asks for frames itself: a popup, tooltip or auto-sized window is measured
    // on a hidden first frame and shows on the next one, and a text cursor blinks.
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* w : g.Windows)
        if (w->Active && (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0)) {
            repaint_->request(v.ctx->viewport(), 0.0, SourceLocation::current(), "window measured");
            break;
        }
    if (g.IO.WantTextInput && g.IO.ConfigInputTextCursorBlink)
        repaint_->request(v.ctx->viewport(), 0.4, SourceLocation::current(), "text cursor blink");
    ViewportOutput out;
    out.id = v.ctx->viewport();
    out.info = v.ctx->info_;
    out.clear = app_ ? app_->clear_color() : std::array<float, 4>{0, 0, 0, 1};
    if (const ImDrawData* data = ImGui::GetDrawData())
        out.primitives = convert_draw_data(*data);
    out.cursor = ImGui::GetMouseCursor();
    out.text_input = ImGui::GetIO().WantTextInput;
    out.captures = std::move(v.ctx->capture_requests_);
    v.ctx->capture_requests_.clear();
    if (current_)
        current_->viewports.push_back(std::move(out));
}

// Must be paired with end_viewport, and called in each pass that is to keep the window, since
// run_pass clears shown first. The options take effect when the window is opened and not
// afterwards.
Ctx& Runtime::begin_viewport(ViewportId id, const WindowOptions& options) {
    auto it = viewports_.find(id);
    if (it == viewports_.end()) {
        ViewportInfo info = platform_.open_viewport(id, options);
        make_viewport(id, info);
        it = viewports_.find(id);
        it->second.options = options;
        it->second.ctx->last_frame_time_ = time_;
    }
    Viewport& v = it->second;
    v.shown = true;
    // Kept so that end_viewport can go back to the window in whose frame this one is nested.
    v.ctx->previous_imgui_ = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(v.ctx->imgui());
    begin_frame(v);
    return *v.ctx;
}

void Runtime::end_viewport(Ctx& ctx) {
    Viewport& v = viewports_.at(ctx.viewport());
    end_frame(v);
    ImGui::SetCurrentContext(ctx.previous_imgui_);
}

// Runs one pass over the windows, with now in seconds on the caller's clock. current_ points at
// the local output just while the pass runs, for end_frame to add to. A quit doesn't cut the pass
// short, so the output is whole.
PassOutput Runtime::run_pass(double now) {
    time_ = now;
    causes_ = repaint_->take_causes();
    PassOutput out;
    current_ = &out;
    std::vector<std::pair<ViewportId, ViewportCommand>> commands;
    {
        std::lock_guard lock(commands_mutex_);
        // Swapped out so that the platform is called without the lock held; commands sent
        // meanwhile wait for the next pass.
        commands.swap(commands_);
    }
    for (auto& [id, command] : commands) {
        if (id == main_viewport && command.kind == ViewportCommand::Kind::Close)
            out.quit = true;
        else
            platform_.command(id, command);
    }
    upload_font_atlas();
    for (auto& [id, v] : viewports_)
        v.shown = id == main_viewport;
    Viewport& main = viewports_.at(main_viewport);
    {
        ContextScope scope(main.ctx->imgui());
        begin_frame(main);
        if (main.ctx->input_.close_requested())
            out.quit = true;
        if (app_) {
            app_->logic(*main.ctx);
            app_->ui(*main.ctx);
        }
        // Further windows have ended inside the app's code, so main's output is added last and has
        // to be moved to the front.
        end_frame(main);
        if (app_)
            write_access_log_if_asked(*main.ctx);
    }
    // Main first.
    std::rotate(out.viewports.begin(), out.viewports.end() - 1, out.viewports.end());
    for (auto it = viewports_.begin(); it != viewports_.end();) {
        if (it->second.shown) {
            out.open.insert(it->first);
            ++it;
            continue;
        }
        platform_.close_viewport(it->first);
        retired_.push_back(std::move(it->second.ctx));
        it = viewports_.erase(it);
    }
    // A bake's thread allocates through Dear ImGui, which counts into whichever context is current
    // (a closing one for a moment): closed windows' contexts go once no bake runs.
    if (!fonts_.baking())
        destroy_retired();
    // Taken after the frames have ended, so that texture changes made during the pass go out
    // together with the meshes that use them.
    out.textures = textures_.take_delta();
    loaders_.end_pass(passes_++);
    current_ = nullptr;
    // Time runs from the last auto-save, and last_save_ is set before saving, so a failed write
    // waits a full interval too.
    if (app_ && store_ && now - last_save_ >= app_->auto_save_interval()) {
        last_save_ = now;
        save();
    }
    return out;
}

// Serves both the auto-save and the last save after the loop; without an app or a store it does
// nothing.
void Runtime::save() {
    if (!app_ || !store_)
        return;
    app_->save(*store_);
    (void)store_->flush(); // a failed write is tried again at the next save
}

} // namespace vorna::gui
