#pragma once
// A headless window whose whole area is one toolkit root, drawn by a given body every frame: what the
// widget benchmarks measure their frames on.
#include <functional>
#include <memory>
#include <utility>

#include <imgui/imgui.h>

#include "gui/fonts.h"
#include "gui/headless.h"
#include "gui/ui.h"

namespace vorna::bench {

class RootApp : public gui::AppHooks {
public:
    RootApp(gui::Ctx& ctx, std::function<void(gui::Ui&)> body) : body_(std::move(body)) {
        install_fonts(ctx);
    }
    void ui(gui::Ctx& ctx) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar();
        gui::Ui root = gui::Ui::root(ctx, "root");
        body_(root);
        ImGui::End();
    }

private:
    std::function<void(gui::Ui&)> body_;
};

inline std::unique_ptr<gui::HeadlessRunner> root_runner(float width, float height,
                                                        std::function<void(gui::Ui&)> body) {
    gui::HeadlessOptions o;
    o.window.width = width;
    o.window.height = height;
    return std::make_unique<gui::HeadlessRunner>(
        o, [body](gui::Ctx& ctx, gui::KvStore*) { return std::make_unique<RootApp>(ctx, body); });
}

} // namespace vorna::bench
