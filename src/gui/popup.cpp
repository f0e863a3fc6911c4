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

// Set when Escape closed the submenu id: it stays closed while the pointer stays on its row. The
// frame it was last looked at, so that a menu closed meanwhile forgets it.
struct KeyClosed {
    uint64_t frame = 0;
};
Id key_closed_id(Id id) {
    return make_id(id, "key-closed");
}

// Draws an open popup's body in a top-down region as wide as the popup was last frame.
bool run_popup(Ui& parent, Id id, ImGuiWindowFlags flags, const std::function<void(Ui&)>& body) {
    Ctx& ctx = parent.ctx();
    const PopupLook& look = popup_look();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(popup_padding, popup_padding));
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
        if (flags & ImGuiWindowFlags_ChildMenu) {
            // Else its row's hover opens it again at once.
            ctx.memory().insert(key_closed_id(id), KeyClosed{ctx.frame()});
            ctx.memory().get_transient<KeyClosed>(key_closed_id(id), ctx.time());
        }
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

// The window area popups may take: the window less the toolkit's safe margin.
ImRect popup_bounds() {
    const ImGuiViewport* v = ImGui::GetMainViewport();
    ImRect r(v->Pos, ImVec2(v->Pos.x + v->Size.x, v->Pos.y + v->Size.y));
    r.Expand(ImVec2(-GImGui->Style.DisplaySafeAreaPadding.x, -GImGui->Style.DisplaySafeAreaPadding.y));
    return r;
}

// The size the popup id takes this frame, once it has been measured.
std::optional<ImVec2> popup_size(Id id) {
    char name[20];
    ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", id); // as BeginPopupEx names it
    ImGuiWindow* w = ImGui::FindWindowByName(name);
    if (!w || !w->WasActive)
        return std::nullopt;
    return ImGui::CalcWindowNextAutoFitSize(w);
}

// Where the pointer heads while a submenu of the menu being drawn is open. On its way across the
// menu's other entries towards the submenu, those entries neither light nor close it, until the
// pointer rests or turns away.
struct MenuAim {
    uint64_t frame = 0;
    Id row = 0;                      // the entry whose submenu is open
    ImVec2 last{-FLT_MAX, -FLT_MAX}; // the pointer at the last look
    double moved = 0;                // its last step towards the submenu
    bool heading = false;            // this frame's answer
};
constexpr double aim_rest = 0.3; // seconds at rest that end a heading

bool in_triangle(ImVec2 p, ImVec2 a, ImVec2 b, ImVec2 c) {
    auto side = [](ImVec2 u, ImVec2 v, ImVec2 q) {
        return (v.x - u.x) * (q.y - u.y) - (v.y - u.y) * (q.x - u.x);
    };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// The submenu open over the menu being drawn, when it showed last frame.
ImGuiWindow* open_submenu() {
    ImGuiContext& g = *GImGui;
    const int level = g.BeginPopupStack.Size;
    if (level == 0 || level >= g.OpenPopupStack.Size)
        return nullptr;
    ImGuiWindow* w = g.OpenPopupStack[level].Window;
    return w && w->WasActive && !w->Hidden ? w : nullptr;
}

// The menu being drawn's aim, looked at once a frame; none outside a popup.
MenuAim* menu_aim(Ctx& ctx) {
    ImGuiContext& g = *GImGui;
    if (g.BeginPopupStack.Size == 0)
        return nullptr;
    const double now = ctx.time();
    const Id key = make_id(g.BeginPopupStack.back().PopupId, "aim");
    MenuAim& aim = ctx.memory().get_or_transient<MenuAim>(key, MenuAim{}, now);
    if (aim.frame == ctx.frame())
        return &aim;
    aim.frame = ctx.frame();
    const ImVec2 p = g.IO.MousePos;
    const bool known = ImGui::IsMousePosValid(&p) && ImGui::IsMousePosValid(&aim.last);
    ImGuiWindow* sub = aim.row ? open_submenu() : nullptr;
    if (!sub || !known) {
        aim.heading = false;
    } else if (p.x != aim.last.x || p.y != aim.last.y) {
        // A step inside the triangle from the last place to the submenu's near edge heads for it.
        const ImRect r = sub->Rect();
        const bool right = r.Min.x >= aim.last.x, left = r.Max.x <= aim.last.x;
        const float edge = right ? r.Min.x : r.Max.x;
        aim.heading =
            (right || left) && in_triangle(p, aim.last, ImVec2(edge, r.Min.y), ImVec2(edge, r.Max.y));
        if (aim.heading)
            aim.moved = now;
    } else {
        aim.heading = aim.heading && now - aim.moved < aim_rest;
    }
    aim.last = p;
    if (!sub)
        aim.row = 0;
    if (aim.heading)
        ctx.request_repaint_after(aim_rest - (now - aim.moved)); // the rest that ends it
    ctx.memory().set_rest(key, !sub);
    return &aim;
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
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) {
        // Below the opener from its left end; where the window ends first, shifted to end with the
        // opener (and no further than the window's edge), or above it.
        constexpr float gap = 4;
        const ImRect& o = opener.rect;
        ImVec2 at(o.Min.x, o.Max.y + gap);
        if (const std::optional<ImVec2> size = popup_size(id)) {
            const ImRect b = popup_bounds();
            if (at.x + size->x > b.Max.x)
                at.x = o.Max.x - size->x;
            at.x = std::max(b.Min.x, std::min(at.x, b.Max.x - size->x));
            if (at.y + size->y > b.Max.y)
                at.y = o.Min.y - gap - size->y >= b.Min.y ? o.Min.y - gap - size->y : b.Max.y - size->y;
            at.y = std::max(b.Min.y, at.y);
        }
        ImGui::SetNextWindowPos(at, ImGuiCond_Always);
    }
    return run_popup(ui, id, ImGuiWindowFlags_None, body);
}

bool menu_entry_hovered(Ui& ui, const Response& entry) {
    if (!entry.hovered)
        return false;
    const MenuAim* aim = menu_aim(ui.ctx());
    return !aim || !aim->heading || aim->row == entry.id;
}

bool submenu(Ui& ui, const Response& row, Id id, const std::function<void(Ui&)>& body) {
    bool is_open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
    Ctx& ctx = ui.ctx();
    Memory& memory = ctx.memory();
    // A hand on the mouse never rests still: after Escape, moves on the row keep the submenu closed,
    // until the pointer leaves the row or clicks it.
    const Id closed_key = key_closed_id(id);
    bool kept_closed = false;
    if (KeyClosed* k = memory.get_transient<KeyClosed>(closed_key, ctx.time())) {
        const bool on_row = row.rect.Contains(GImGui->IO.MousePos);
        kept_closed = k->frame + 1 >= ctx.frame() && on_row && !row.clicked;
        if (kept_closed)
            k->frame = ctx.frame();
        else
            memory.remove(closed_key);
    }
    if (((menu_entry_hovered(ui, row) && !kept_closed) || row.clicked) && !is_open)
        open(ui.ctx(), id);
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
        return false;
    if (MenuAim* aim = menu_aim(ui.ctx()))
        aim->row = row.id;
    // Beside the row: the toolkit keeps it inside the window, on the left when the right has no room.
    ImGui::SetNextWindowPos(ImVec2(row.rect.Max.x + 4, row.rect.Min.y - 6), ImGuiCond_Always);
    // A child of the menu's window, so that the menu keeps the pointer and its clicks while the
    // submenu is open.
    return run_popup(ui, id, ImGuiWindowFlags_ChildMenu | ImGuiWindowFlags_ChildWindow, body);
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

void scroll_area(Ui& ui, Id id, ImVec2 size, const std::function<void(Ui&)>& body, ScrollBar bar_place) {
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
    // Whether the bar shows this frame, from the content's height of the last one.
    const bool bar_shows = w->ScrollMax.y > 0;
    const bool beside = bar_place == ScrollBar::Beside;
    const float width = beside && bar_shows ? std::max(1.0f, size.x - scroll_bar_room) : size.x;
    ImVec2 at = w->DC.CursorPos;
    Ui inner(ctx, make_id(id, "content"), ImRect(at, ImVec2(at.x + width, at.y + 1e7f)), ImRect(w->ClipRect));
    inner.set_item_spacing(ui.item_spacing());
    inner.set_scroll_window(w);
    body(inner);
    // Content that starts or stops needing the bar is laid out again beside it, or without it.
    const float content = std::floor(w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y); // as the toolkit does
    if (beside && (content > w->InnerRect.GetHeight()) != bar_shows)
        ctx.request_repaint();
    // A thin bar over the right edge; over the content unless that keeps room for it.
    if (bar_shows) {
        constexpr float bar = 8;
        ImRect bb(w->InnerRect.Max.x - bar, w->InnerRect.Min.y, w->InnerRect.Max.x, w->InnerRect.Max.y);
        ImS64 v = static_cast<ImS64>(w->Scroll.y);
        ImS64 avail = static_cast<ImS64>(w->InnerRect.GetHeight());
        ImS64 contents = static_cast<ImS64>(w->ContentSize.y);
        ImGui::PushClipRect(bb.Min, bb.Max, false);
        if (ImGui::ScrollbarEx(bb, make_id(id, "bar"), ImGuiAxis_Y, &v, avail, contents,
                               ImDrawFlags_RoundCornersAll))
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
    // What shows of the area: its inner rectangle as its parents clip it.
    ImRect vis = w->InnerClipRect;
    float top = r.Min.y - shift, bottom = r.Max.y - shift;
    float target = current;
    if (centre)
        target = current + ((top + bottom) / 2 - vis.GetCenter().y);
    else if (top < vis.Min.y) // offsets are whole points: round so that no part stays out
        target = std::floor(current - (vis.Min.y - top));
    else if (bottom > vis.Max.y)
        target = std::ceil(current + std::min(bottom - vis.Max.y, top - vis.Min.y));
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
