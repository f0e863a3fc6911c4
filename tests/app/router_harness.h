#pragma once
// The App on the headless runner with the page router alone drawing a window-sized page area each frame,
// the shape log on, page-data jobs held by the test, the catalogue unreachable and the cover dialog
// recorded instead of shown.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <imgui/imgui.h>

#include "app/jobs/jobs.h"
#include "app/pages/page_test_support.h"
#include "audio/audio_test_util.h"
#include "ui/pages/seams.h"

namespace vorna::test {

class RouterHooks : public gui::AppHooks {
public:
    explicit RouterHooks(std::unique_ptr<App> app) : app_(std::move(app)) {}
    void logic(gui::Ctx& ctx) override { app_->logic(ctx); }
    // The page area alone, without the window shell around it, so labels are the page's own.
    void ui(gui::Ctx& ctx) override {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("##pages", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        gui::Ui area = gui::Ui::root(ctx, "page_area");
        app_->page_router(area);
        ImGui::End();
    }
    void save(gui::KvStore& storage) override { app_->save(storage); }
    double auto_save_interval() const override { return app_->auto_save_interval(); }

private:
    std::unique_ptr<App> app_;
};

class RouterHarness : public PagesHarness {
    struct Hold {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    std::shared_ptr<Hold> hold_ = std::make_shared<Hold>();

protected:
    std::vector<size_t> pictures;

    RouterHarness() {
        // Songs started by a click stay loading until the test ends, so the queue stays as the page left it.
        options.link_resolver = [hold = hold_](LoadJob) -> LinkResolver {
            return [hold](const StatusCallback&) -> Result<ResolvedStream> {
                std::unique_lock lock(hold->mutex);
                hold->changed.wait(lock, [&] { return hold->released; });
                return fail(std::string("no links here"));
            };
        };
        options.job_calls = JobCalls{};
        options.job_sleep = [](std::chrono::milliseconds) {};
        pages::PageSeams& s = pages::page_seams();
        s = {};
        s.pick_picture = [this](App&, size_t i, gui::Ctx&) { pictures.push_back(i); };
    }
    ~RouterHarness() override {
        pages::page_seams() = {};
        {
            std::lock_guard lock(hold_->mutex);
            hold_->released = true;
        }
        hold_->changed.notify_all();
        // The loader threads ask the runner for a repaint as they end: they must be gone first.
        if (app)
            test::eventually([&] { return app->player->load_status_slot.use_count() == 1; });
    }

    void start_router() {
        options.page_loaders = loaders;
        runner.reset();
        runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                ctx.shapes().enable(true);
                return std::make_unique<RouterHooks>(std::move(made));
            },
            store.get());
        frame();
    }

    void frame() {
        ctx().shapes().clear();
        runner->step();
    }
    void open(Page p) {
        app->navigate(std::move(p), ctx());
        frame();
        frame();
    }

    bool drew(const std::string& text) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text == text)
                return true;
        return false;
    }
    const gui::WidgetInfo* widget(const std::string& label) { return ctx().find_widget(label); }

    void click_at(ImVec2 at, int button = 0) {
        runner->push(gui::Event::moved(at.x, at.y));
        frame();
        runner->push(gui::Event::press(button, true));
        frame();
        runner->push(gui::Event::press(button, false));
        frame();
    }
    // Clicks the control labelled `label` in its middle; false when no such control was drawn.
    bool click(const std::string& label, int button = 0) {
        const gui::WidgetInfo* w = widget(label);
        if (!w)
            return false;
        click_at(w->rect.GetCenter(), button);
        return true;
    }
};

inline Track song(std::string id, std::string title, uint32_t duration = 200) {
    Track t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.duration = duration;
    t.artist.name = "Artist " + t.title;
    return t;
}

inline std::vector<std::string> ids_of(const std::vector<Track>& songs) {
    std::vector<std::string> out;
    for (const Track& t : songs)
        out.push_back(t.id);
    return out;
}

} // namespace vorna::test
