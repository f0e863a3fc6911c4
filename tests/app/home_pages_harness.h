#pragma once
// The router harness in a tall window (so whole pages are laid out), with page data built by the
// test and helpers that find drawn texts and controls.
#include <memory>
#include <string>
#include <vector>

#include "online/deezer/deezer_pages.h"
#include "online/search/search.h"
#include "router_harness.h"
#include "widgets/scaffold.h"

namespace vorna::test {

class TallRouterHarness : public RouterHarness {
protected:
    float width = 1200, height = 3000;

    void start_tall() {
        options.page_loaders = loaders;
        start_window();
    }
    // The App with whatever options.page_loaders holds (the program's own when unset).
    void start_window() {
        runner.reset();
        gui::HeadlessOptions o;
        o.window.width = width;
        o.window.height = height;
        o.start_time = 100;
        runner = std::make_unique<gui::HeadlessRunner>(
            o,
            [this](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                ctx.shapes().enable(true);
                return std::make_unique<RouterHooks>(std::move(made));
            },
            store.get());
        frame();
    }
    void step(double dt) {
        ctx().shapes().clear();
        runner->step(dt);
    }
    void move_to(ImVec2 at) {
        runner->push(gui::Event::moved(at.x, at.y));
        frame();
    }
    // Runs every held job and drains the answers; then two frames.
    void finish_all() {
        while (!jobs.empty())
            finish(0);
        frame();
        frame();
    }
    const gui::Shape* text_shape(const std::string& t) {
        for (const auto& s : ctx().shapes().shapes())
            if (s.kind == gui::ShapeKind::Text && s.text == t)
                return &s;
        return nullptr;
    }
    size_t texts_drawn(const std::string& t) {
        size_t n = 0;
        for (const auto& s : ctx().shapes().shapes())
            n += s.kind == gui::ShapeKind::Text && s.text == t;
        return n;
    }
    // The placeholder rows of the loading state: one title bar per row.
    size_t skeleton_rows_drawn() {
        size_t n = 0;
        for (size_t i = 0; i < 10; ++i)
            for (const auto& s : ctx().shapes().shapes())
                if (s.kind == gui::ShapeKind::RectFilled && s.rect.GetWidth() == skeleton_title_width(i) &&
                    s.rect.GetHeight() == 10) {
                    ++n;
                    break;
                }
        return n;
    }

    static PageOutcome data_of(PageData::Value value) {
        auto d = std::make_shared<PageData>();
        d->value = std::move(value);
        return PageOutcome(PageDataBox(std::move(d)));
    }
    static std::vector<Track> songs(const std::string& prefix, size_t n) {
        std::vector<Track> out;
        for (size_t i = 1; i <= n; ++i)
            out.push_back(song("dz:" + std::to_string(100 + i), prefix + std::to_string(i)));
        return out;
    }
    static Visit visit(Place place, std::string title, uint32_t count = 1, uint64_t last = 0) {
        Visit v;
        v.place = std::move(place);
        v.title = std::move(title);
        v.count = count;
        v.last = last;
        return v;
    }
};

} // namespace vorna::test
