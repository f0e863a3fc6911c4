#include "gui/modal.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>
#include <imgui/imgui_stdlib.h>

#include "base/unicode.h"
#include "gui/fonts.h"
#include "gui/popup.h"

namespace vorna::gui {

namespace {

constexpr int scancode_escape = 41, scancode_enter = 40, scancode_keypad_enter = 88; // SDL

// Which modals were shown in the last frame and so far in this one, and the order in which each
// was first shown (a later one lies above).
struct ModalStack {
    uint64_t frame = 0;
    std::vector<Id> last, now;
    std::unordered_map<Id, uint64_t> order;
    uint64_t counter = 0;
};
constexpr Id modal_stack_key = 0x6d6f6461; // "moda"

ModalStack& stack_of(Ctx& ctx) {
    ModalStack& s = ctx.memory().get_or<ModalStack>(modal_stack_key, ModalStack{});
    if (s.frame != ctx.frame()) {
        s.frame = ctx.frame();
        s.last = std::move(s.now);
        s.now.clear();
        std::erase_if(s.order, [&](const auto& kv) {
            return std::find(s.last.begin(), s.last.end(), kv.first) == s.last.end();
        });
    }
    return s;
}

// The modal whose body is being drawn (bodies may nest a modal call, so a small stack).
std::vector<Id>& drawing() {
    static std::vector<Id> ids; // UI thread only
    return ids;
}

struct FrameSize {
    float height = -1; // the body's height last frame; negative before the first
};

int limit_callback(ImGuiInputTextCallbackData* data) {
    const auto limit = *static_cast<size_t*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackEdit) {
        std::string_view text(data->Buf, static_cast<size_t>(data->BufTextLen));
        const std::string_view kept = cut_chars(text, limit);
        if (kept.size() < text.size())
            data->DeleteChars(static_cast<int>(kept.size()), data->BufTextLen - static_cast<int>(kept.size()));
    }
    return 0;
}

} // namespace

size_t char_count(std::string_view text) {
    size_t n = 0, pos = 0;
    while (pos < text.size()) {
        next_char(text, pos);
        ++n;
    }
    return n;
}

std::string_view cut_chars(std::string_view text, size_t limit) {
    size_t count = 0, pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        next_char(text, pos);
        if (++count > limit)
            return text.substr(0, start);
    }
    return text;
}

bool modal_topmost(Ctx& ctx, Id id) {
    ModalStack& s = stack_of(ctx);
    Id best = 0;
    uint64_t best_order = 0;
    auto consider = [&](Id m) {
        auto it = s.order.find(m);
        if (it != s.order.end() && it->second >= best_order) {
            best_order = it->second;
            best = m;
        }
    };
    for (Id m : s.last)
        consider(m);
    for (Id m : s.now)
        consider(m);
    return best == id && id != 0;
}

void keep_modal_above_overlays(Ctx& ctx, Id id) {
    char name[32];
    std::snprintf(name, sizeof name, "##modal%08x", static_cast<unsigned>(id));
    if (ImGuiWindow* w = ImGui::FindWindowByName(name); w && w->Active)
        keep_window_in_layer(ctx, w, Layer::AboveOverlay);
}

bool appearing(Ctx& ctx, Id id) {
    // Zero before the first drawing: the toolkit counts frames from one.
    uint64_t& last = ctx.memory().get_or<uint64_t>(make_id(id, "drawn"), uint64_t{0});
    const bool first = last == 0 || last + 1 != ctx.frame();
    last = ctx.frame();
    return first;
}

bool modal_open(Ctx& ctx) {
    ModalStack& s = stack_of(ctx);
    return !s.last.empty() || !s.now.empty();
}

ModalResponse modal(Ctx& ctx, Id id, const ModalFrame& frame, const std::function<void(Ui&)>& body) {
    ModalStack& s = stack_of(ctx);
    const bool seen = std::find(s.last.begin(), s.last.end(), id) != s.last.end() ||
                      std::find(s.now.begin(), s.now.end(), id) != s.now.end();
    if (!seen)
        s.order[id] = ++s.counter; // shown for the first time: on top
    if (std::find(s.now.begin(), s.now.end(), id) == s.now.end())
        s.now.push_back(id);

    ModalResponse out;
    out.id = id;
    const float vw = std::max(ctx.info().width, 1.0f), vh = std::max(ctx.info().height, 1.0f);
    const ImRect screen(0, 0, vw, vh);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(vw, vh));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    char name[32];
    std::snprintf(name, sizeof name, "##modal%08x", static_cast<unsigned>(id));
    ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleVar(3);

    // The modals above everything drawn so far, in the order they were first shown.
    {
        std::vector<std::pair<uint64_t, ImGuiWindow*>> shown;
        for (Id m : s.now) {
            char n[32];
            std::snprintf(n, sizeof n, "##modal%08x", static_cast<unsigned>(m));
            if (ImGuiWindow* w = ImGui::FindWindowByName(n))
                shown.emplace_back(s.order[m], w);
        }
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [o, w] : shown)
            ImGui::BringWindowToDisplayFront(w);
    }

    out.topmost = modal_topmost(ctx, id);
    out.popup_open = ImGui::IsPopupOpen(static_cast<ImGuiID>(0), ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);

    Ui root = Ui::root(ctx, "modal");
    // The backdrop takes every click and drag that misses the frame.
    const Response backdrop = root.interact(screen, make_id(id, "backdrop"), SenseClick | SenseDrag);
    root.painter().rect_filled(screen, 0, modal_backdrop);

    FrameSize& size = ctx.memory().get_or<FrameSize>(make_id(id, "size"), FrameSize{});
    const float outer_w = frame.width + 2 * frame.margin;
    const float body_h = std::max(size.height, 0.0f);
    const float outer_h = body_h + 2 * frame.margin;
    const ImVec2 at(std::max(0.0f, std::floor((vw - outer_w) / 2)), std::max(0.0f, std::floor((vh - outer_h) / 2)));
    const ImRect rect(at, ImVec2(at.x + outer_w, at.y + outer_h));
    out.frame = rect;
    const Response on_frame = root.interact(rect, make_id(id, "frame"), SenseClick | SenseDrag);
    out.backdrop_clicked = backdrop.clicked && !on_frame.hovered;

    Ui inner = root.child(ImRect(ImVec2(rect.Min.x + frame.margin, rect.Min.y + frame.margin),
                                 ImVec2(rect.Min.x + frame.margin + frame.width, vh + 1e6f)),
                          Dir::TopDown, false, "body");
    const bool measured = size.height >= 0;
    if (!measured)
        inner.multiply_opacity(0); // placed once its height is known
    else {
        Painter p = root.painter();
        if (frame.fill.a > 0)
            p.rect_filled(rect, frame.radius, frame.fill);
        if (frame.border_width > 0 && frame.border.a > 0)
            p.rect_stroke(rect, frame.radius, Stroke{frame.border_width, frame.border}, StrokeKind::Inside);
    }
    bool close = false;
    inner.set_close_request(&close);
    drawing().push_back(id);
    // Tab stays among the topmost modal's own controls.
    FocusState& focus = ctx.focus();
    if (out.topmost)
        focus.hold_tab_in(id);
    focus.push_scope(id);
    body(inner);
    focus.pop_scope();
    drawing().pop_back();
    out.close_requested = close;
    const ImRect used = inner.min_rect();
    const float h = std::max(0.0f, used.Max.y - (rect.Min.y + frame.margin));
    if (std::fabs(h - size.height) > 0.5f) {
        size.height = h;
        ctx.request_repaint();
    }
    ImGui::End();
    return out;
}

bool should_close(Ctx& ctx, const ModalResponse& r) {
    if (r.backdrop_clicked || r.close_requested)
        return true;
    return r.topmost && !r.popup_open && ctx.input().consume_key(scancode_escape, ModNone);
}

bool modal_key(Ui& ui, int scancode) {
    Ctx& ctx = ui.ctx();
    const std::vector<Id>& d = drawing();
    if (d.empty() || !modal_topmost(ctx, d.back()))
        return false;
    return ctx.input().consume_key(scancode, ModNone);
}

bool in_topmost_modal(Ui& ui) {
    const std::vector<Id>& d = drawing();
    return !d.empty() && modal_topmost(ui.ctx(), d.back());
}

bool modal_escape(Ui& ui) {
    return modal_key(ui, scancode_escape);
}

bool modal_enter(Ui& ui) {
    const bool a = modal_key(ui, scancode_enter);
    const bool b = modal_key(ui, scancode_keypad_enter);
    return a || b;
}

MultilineResult multiline_edit(Ui& ui, Id id, ImVec2 size, std::string& text, const MultilineOptions& options) {
    Ctx& ctx = ui.ctx();
    MultilineResult out;
    FocusState& focus = ctx.focus();
    focus.register_focusable(id);
    struct EditMemory {
        bool editing = false;
        bool asked = false; // as the single-line field's
    };
    EditMemory& mem = ctx.memory().get_or<EditMemory>(make_id(id, "editing"), EditMemory{});
    bool& editing = mem.editing;
    const bool was_editing = editing;
    if (!focus.has(id))
        mem.asked = false;
    const ImRect rect = ui.reserve(size);
    if (focus.gained(id))
        scroll_to_focus(ui, rect);
    Painter p = ui.painter();
    p.rect_filled(rect, options.radius, options.fill);
    p.rect_stroke(rect, options.radius, Stroke{1, options.border}, StrokeKind::Inside);
    if (char_count(text) > options.char_limit)
        text = std::string(cut_chars(text, options.char_limit));
    ImFont* font = ctx.fonts().font(options.font);
    ctx.fonts().note(options.font, text); // what is typed gets its glyphs too
    if (font)
        ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, to_imgui(options.text_color));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushOverrideID(ui.id());
    ImGui::SetCursorScreenPos(rect.Min);
    if (focus.has(id) && !was_editing && !mem.asked) {
        ImGui::SetKeyboardFocusHere(0); // once: a second request would outlive a move onwards
        mem.asked = true;
    }
    const std::string label = "##multi" + std::to_string(id);
    if (was_editing && !focus.has(id) && ImGui::GetActiveID() == ImGui::GetID(label.c_str()))
        ImGui::ClearActiveID(); // the focus went elsewhere (Tab)
    size_t limit = options.char_limit;
    out.changed = ImGui::InputTextMultiline(label.c_str(), &text, ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)),
                                            ImGuiInputTextFlags_CallbackEdit, limit_callback, &limit);
    out.has_focus = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    editing = out.has_focus;
    if (out.has_focus) {
        focus.request(id);
        note_text_editing(ctx); // single-key shortcuts wait while the text is typed
    } else if (was_editing) {
        focus.surrender(id);
    }
    ImGui::PopID();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
    if (font)
        ImGui::PopFont();
    if (text.empty() && !options.hint.empty() && !out.has_focus) {
        Galley g = layout_elided(ctx, options.hint, options.font, options.hint_color, size.x - 20);
        p.text(ImVec2(rect.Min.x + 10, rect.Min.y + 8), g);
    }
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    out.response.id = id;
    out.response.rect = rect;
    out.response.hovered = hovered;
    out.response.changed = out.changed;
    out.response.has_focus = out.has_focus;
    out.response.gained_focus = out.has_focus && !was_editing;
    out.response.lost_focus = was_editing && !out.has_focus;
    report_text_field(ui, out.response, options.label.empty() ? options.hint : options.label, &text, out.has_focus);
    return out;
}

TextFieldResult masked_field(Ui& ui, Id id, const ImRect& rect, std::string& text, const TextFieldOptions& options) {
    // The single-line field with its characters hidden: the toolkit copies and cuts nothing out of
    // it, and the accessibility log names it without its text.
    TextFieldOptions masked = options;
    masked.masked = true;
    return text_field(ui, id, rect, text, masked);
}

void bounded_scroll_area(Ui& ui, Id id, float width, float max_height, const std::function<void(Ui&)>& body) {
    Ctx& ctx = ui.ctx();
    FrameSize& size = ctx.memory().get_or<FrameSize>(make_id(id, "bounded"), FrameSize{});
    const float h = std::clamp(size.height < 0 ? max_height : size.height, 1.0f, std::max(max_height, 1.0f));
    const ImVec2 start = ui.cursor();
    const ImRect place = ui.reserve(ImVec2(width, h));
    ImGui::SetCursorScreenPos(place.Min);
    float content = 0;
    Ui holder = ui.child(place, Dir::TopDown, false, "bounded");
    scroll_area(holder, id, ImVec2(width, h), [&](Ui& inner) {
        const float top = inner.cursor().y;
        body(inner);
        content = inner.min_rect().Max.y - top;
    });
    (void)start;
    if (std::fabs(content - size.height) > 0.5f) {
        size.height = content;
        ctx.request_repaint();
    }
}

float wheel_points(Ctx&) {
    return ImGui::GetIO().MouseWheel * 50.0f;
}

void set_move_cursor() {
    ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
}

void progress_bar(Ui& ui, ImVec2 size, float fraction, Color track, Color fill, float radius) {
    const ImRect r = ui.reserve(size);
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    Painter p = ui.painter();
    p.rect_filled(r, radius, track);
    if (f > 0)
        p.rect_filled(ImRect(r.Min, ImVec2(r.Min.x + r.GetWidth() * f, r.Max.y)), radius, fill);
}

} // namespace vorna::gui
