#pragma once
// The App with injected page loaders and a launcher that keeps page-data jobs until a test runs
// them, so loads can be held "in flight" without threads or timing.
#include <functional>
#include <string>
#include <vector>

#include "app/app_harness.h"

namespace vorna::test {

class PagesHarness : public AppHarness {
protected:
    struct Job {
        std::string label;
        std::function<void()> body;
    };
    std::vector<Job> jobs;
    PageLoaders loaders;
    std::vector<std::string> loads; // "kind:input" of every loader call, in call order
    PerfFlags saved_flags = active_perf_flags.load();

    PagesHarness() {
        auto ok = [] { return PageOutcome(PageDataBox{}); };
        loaders.home = [this, ok](HomeSeeds) { return record("home", ""), ok(); };
        loaders.charts = [this, ok](uint32_t g) { return record("charts", std::to_string(g)), ok(); };
        loaders.search = [this, ok](std::string t, std::shared_ptr<const TasteProfile>) {
            return record("search", t), ok();
        };
        loaders.playlist = [this, ok](std::string t) { return record("playlist", t), ok(); };
        loaders.album = [this, ok](std::string t) { return record("album", t), ok(); };
        loaders.artist = [this, ok](std::string t) { return record("artist", t), ok(); };
        loaders.mix = [this, ok](std::string t) { return record("mix", t), ok(); };
        loaders.song = [this, ok](uint64_t n) { return record("song", std::to_string(n)), ok(); };
        loaders.public_playlist = [this, ok](std::string t) { return record("public", t), ok(); };
        loaders.user = [this, ok](std::string t) { return record("user", t), ok(); };
        options.start_job = [this](std::string label, std::function<void()> body) {
            jobs.push_back({std::move(label), std::move(body)});
            return true;
        };
    }
    ~PagesHarness() override { active_perf_flags.store(saved_flags); }

    void record(const char* kind, const std::string& input) {
        std::lock_guard lock(loads_mutex);
        loads.push_back(std::string(kind) + ":" + input);
    }

    void start_pages() {
        options.page_loaders = loaders;
        start();
    }
    gui::Ctx& ctx() { return runner->ctx(); }

    // Runs the job at `i` (removing it) and hands its message to the App.
    void finish(size_t i = 0) {
        auto job = std::move(jobs.at(i));
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
        job.body();
        app->drain_channels(ctx());
    }

    const PageEntry* entry(const std::string& key) const {
        auto it = app->page_cache.find(key);
        return it == app->page_cache.end() ? nullptr : &it->second;
    }

private:
    std::mutex loads_mutex;
};

} // namespace vorna::test
