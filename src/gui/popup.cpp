#include "gui/popup.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/perf.h"

namespace vorna::gui {

namespace {

struct PopupLook {
    Color fill = Color::hex(0x16161b);
    Color border = Color::hex(0x2c2c36);
    float radius = 8;
};
PopupLook& popup_look() {
    static PopupLook look;
    return look;
}

constexpr ImGuiWindowFlags menu_flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;

// Draws an open popup's body in a top-down region as wide as the popup was last frame.
bool run_popup(Ui& parent, Id id, ImGuiWindowFlags flags, const std::function<void(Ui&)>& body) {
    Ctx& ctx = parent.ctx();
    const PopupLook& look = popup_look();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, look.radius);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, to_imgui(look.fill));
    ImGui::PushStyleColor(ImGuiCol_Border, to_imgui(look.border));
    bool open = ImGui::BeginPopupEx(id, flags | menu_flags);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    if (!open)
        return false;
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    Id width_key = make_id(id, "popup-width");
    float& width = ctx.memory().get_or<float>(width_key, 0.0f);
    ImVec2 at = w->DC.CursorPos;
    Ui ui(ctx, id, ImRect(at, ImVec2(at.x + width, at.y + 100000.0f)), ImRect(w->ClipRect));
    bool close = false;
    ui.set_close_request(&close);
    // Escape closes the topmost popup only, and no one else sees the key.
    ImGuiContext& g = *GImGui;
    constexpr int escape = 41; // SDL scancode
    if (g.OpenPopupStack.Size == g.BeginPopupStack.Size && ctx.input().consume_key(escape)) {
        ImGui::ClosePopupToLevel(g.BeginPopupStack.Size - 1, true); // not the menus that opened it
        ImGui::EndPopup();
        return false;
    }
    body(ui);
    ImRect used = ui.min_rect();
    width = std::max(used.GetWidth(), ui.max_rect().GetWidth());
    if (close)
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return true;
}

void open(Ctx& ctx, Id id) {
    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
    ctx.request_repaint(); // the popup is measured on a hidden first frame
}

} // namespace

void set_popup_look(Color fill, Color border, float radius) {
    popup_look() = PopupLook{fill, border, radius};
}

bool popup_open(Ui&, Id id) {
    return ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
}

bool context_menu(Ui& ui, const Response& target, Id id, const std::function<void(Ui&)>& body) {
    if (target.secondary_clicked || target.long_touched)
        open(ui.ctx(), id);
    return run_popup(ui, id, ImGuiWindowFlags_None, body);
}

bool popup_below(Ui& ui, const Response& opener, Id id, const std::function<void(Ui&)>& body) {
    // The press outside closes an open popup before the release reaches the opener, so remember
    // whether it was open when the button went down.
    Id was_key = make_id(id, "was-open");
    bool& was_open = ui.ctx().memory().get_or<bool>(was_key, false);
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        was_open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
    if (opener.clicked) {
        if (was_open && !opener.key_activated)
            ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
        else if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
            open(ui.ctx(), id);
        was_open = false;
    }
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        ImGui::SetNextWindowPos(ImVec2(opener.rect.Min.x, opener.rect.Max.y + 4), ImGuiCond_Always);
    return run_popup(ui, id, ImGuiWindowFlags_None, body);
}

bool submenu(Ui& ui, const Response& row, Id id, const std::function<void(Ui&)>& body) {
    bool is_open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
    if ((row.hovered || row.clicked) && !is_open)
        open(ui.ctx(), id);
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        ImGui::SetNextWindowPos(ImVec2(row.rect.Max.x + 4, row.rect.Min.y - 6), ImGuiCond_Always);
    return run_popup(ui, id, ImGuiWindowFlags_ChildMenu, body);
}

void close_menu(Ui& ui) {
    if (bool* flag = ui.close_request())
        *flag = true;
}

void close_submenus(Ui&) {
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size > g.BeginPopupStack.Size)
        ImGui::ClosePopupToLevel(g.BeginPopupStack.Size, true);
}

namespace {
struct ScrollAnim {
    float from = 0, to = 0;
    double start = 0;
    float seconds = 0;
};
} // namespace

void scroll_area(Ui& ui, Id id, ImVec2 size, const std::function<void(Ui&)>& body) {
    if (size.y <= 0)
        size.y = ui.available().y;
    if (size.x <= 0)
        size.x = ui.available().x;
    ImRect r = ui.reserve(size);
    ImGui::SetCursorScreenPos(r.Min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild(id, size, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    Ctx& ctx = ui.ctx();
    if (ScrollAnim* a = ctx.memory().get<ScrollAnim>(w->ID)) {
        double t = a->seconds > 0 ? (ctx.time() - a->start) / a->seconds : 1.0;
        t = std::clamp(t, 0.0, 1.0);
        float u = 1.0f - static_cast<float>(t);
        float y = a->from + (a->to - a->from) * (1.0f - u * u * u);
        ImGui::SetScrollY(w, y);
        if (t >= 1.0)
            ctx.memory().remove(w->ID);
        else
            ctx.request_repaint();
        ctx.request_repaint(); // the new offset applies at the next frame's start
    }
    ImVec2 at = w->DC.CursorPos;
    Ui inner(ctx, make_id(id, "content"), ImRect(at, ImVec2(at.x + size.x, at.y + 1e7f)), ImRect(w->ClipRect));
    inner.set_item_spacing(ui.item_spacing());
    inner.set_scroll_window(w);
    body(inner);
    // A thin bar over the right edge: it takes no width, so the content never narrows when it shows.
    if (w->ScrollMax.y > 0) {
        constexpr float bar = 8;
        ImRect bb(w->InnerRect.Max.x - bar, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y);
        ImS64 v = static_cast<ImS64>(w->Scroll.y);
        ImS64 avail = static_cast<ImS64>(w->InnerRect.GetHeight());
        ImS64 contents = static_cast<ImS64>(w->ContentSize.y);
        ImGui::PushClipRect(bb.Min, bb.Max, false);
        if (ImGui::ScrollbarEx(bb, make_id(id, "bar"), ImGuiAxis_Y, &v, avail, contents, ImDrawFlags_RoundCornersAll))
            ImGui::SetScrollY(w, static_cast<float>(v));
        ImGui::PopClipRect();
    }
    ImGui::EndChild();
}

void scroll_to_rect(Ui& ui, const ImRect& r, bool centre, float seconds) {
    auto* w = static_cast<ImGuiWindow*>(ui.scroll_window());
    if (!w)
        return;
    Ctx& ctx = ui.ctx();
    ScrollAnim* running = ctx.memory().get<ScrollAnim>(w->ID);
    float current = running ? running->to : w->Scroll.y;
    // Positions are of this frame, drawn at the current offset.
    float shift = running ? running->to - w->Scroll.y : 0.0f;
    ImRect vis = w->InnerRect;
    float top = r.Min.y - shift, bottom = r.Max.y - shift;
    float target = current;
    if (centre)
        target = current + ((top + bottom) / 2 - vis.GetCenter().y);
    else if (top < vis.Min.y)
        target = current - (vis.Min.y - top);
    else if (bottom > vis.Max.y)
        target = current + std::min(bottom - vis.Max.y, top - vis.Min.y);
    target = std::max(0.0f, target);
    if (target == current)
        return;
    if (motion_off.load(std::memory_order_relaxed))
        seconds = 0;
    ctx.memory().insert(w->ID, ScrollAnim{w->Scroll.y, target, ctx.time(), seconds});
    ctx.request_repaint();
}

std::optional<float> scroll_offset(Ctx& ctx, Id id) {
    ContextScope scope(ctx.imgui());
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* w : g.Windows)
        if (w->ChildId == id || w->ID == id)
            return w->Scroll.y;
    return std::nullopt;
}

} // namespace vorna::gui
