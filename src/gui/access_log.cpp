#include "gui/access_log.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include <cstdio>

namespace vorna::gui {

namespace {

std::string_view role_name(Role r) {
    switch (r) {
    case Role::Button: return "button";
    case Role::Checkbox: return "checkbox";
    case Role::Slider: return "slider";
    case Role::Link: return "link";
    case Role::RadioButton: return "radio";
    case Role::TextField: return "text";
    }
    return "button";
}

// Tabs and line breaks in a label would split its line.
std::string flat(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

} // namespace

void mark_covered(std::vector<WidgetInfo>& log) {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (!g)
        return;
    const auto root_under = [g](ImVec2 p) -> ImGuiID {
        // Front to back, as Dear ImGui finds the window under the pointer.
        for (int i = g->Windows.Size - 1; i >= 0; --i) {
            const ImGuiWindow* w = g->Windows[i];
            if (!w->Active || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs) ||
                !w->OuterRectClipped.Contains(p))
                continue;
            return w->RootWindow ? w->RootWindow->ID : w->ID;
        }
        return 0;
    };
    for (WidgetInfo& w : log) {
        if (w.window == 0)
            continue;
        const ImGuiID under = root_under(w.rect.GetCenter());
        w.covered = under != 0 && under != w.window;
    }
}

std::string access_log_text(const Ctx& ctx) {
    const float ppp = ctx.pixels_per_point() > 0 ? ctx.pixels_per_point() : 1.0f;
    std::string out;
    for (const WidgetInfo& w : ctx.access_log()) {
        std::string state = w.enabled ? "enabled" : "disabled";
        if (w.selected)
            state += *w.selected ? ",selected" : ",unselected";
        if (w.value && std::isfinite(*w.value))
            state += fmt::format(",value={}", *w.value);
        // What is typed stays out of the file: a text field tells only whether it is being edited.
        if (w.focused)
            state += ",focused";
        else if (ctx.focus().has(w.id))
            state += ",keys"; // the control keys go to, so that a script knows its Tab has arrived
        if (w.covered)
            state += ",covered";
        const auto px = [ppp](float v) { return static_cast<long>(std::lround(v * ppp)); };
        out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\n", role_name(w.role), flat(w.label), state, px(w.rect.Min.x),
                           px(w.rect.Min.y), px(w.rect.GetWidth()), px(w.rect.GetHeight()));
    }
    return out;
}

void write_access_log_if_asked(const Ctx& ctx) {
    static const std::string target = [] {
        const char* v = std::getenv("VORNA_DEBUG_ACCESS_LOG");
        return std::string(v ? v : "");
    }();
    if (target.empty())
        return;
    // A debugging aid read while the program runs: renamed into place whole, not forced to disk.
    const std::string text = access_log_text(ctx);
    const std::string temp = target + ".part";
    if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (std::fclose(f) == 0 && ok)
            std::rename(temp.c_str(), target.c_str());
        else
            std::remove(temp.c_str());
    }
}

} // namespace vorna::gui
