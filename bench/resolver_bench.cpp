// The stream resolver against the fake yt-dlp of tests/fakes:
// - a link found ahead of time handed out by the link resolver, against one cold resolve_video
//   (counters ready_us, cold_ms and ratio, which should stay at most 1/100);
// - resolve_video through a fitting warm process, against a cold start of a fake that takes 300 ms
//   to start (counter ratio, at most 0.3);
// - process counts read off the fake's log: eight resolvers of one song, a resolution whose three
//   searches all fall back to yt-dlp, twenty warm-up requests in a burst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "app/link_resolver.h"
#include "base/perf.h"
#include "fakes/fake_ytdlp.h"
#include "online/resolver/resolver.h"
#include "online/youtube/youtube_calls.h"
#include "online/youtube/youtube_video.h"
#include "online/ytdlp/ytdlp_run.h"
#include "online/ytdlp/ytdlp_warm.h"
#include "support/temp.h"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

// This and the next two structs are the tables that resolvers of the same songs share through
// link_tables. Each has its own mutex and sits behind a shared_ptr, so it lasts as long as any job
// that uses it.
struct Running {
    std::mutex mutex;
    std::unordered_set<std::string> ids;
};
struct Ready {
    std::mutex mutex;
    // Maps a song's id to its link and the time the link was found.
    std::unordered_map<std::string, std::pair<ResolvedStream, Clock::time_point>> links;
};
struct Videos {
    std::mutex mutex;
    // Maps a song's id to the id of its video.
    std::unordered_map<std::string, std::string> ids;
};

// The id "dz:1" is the key that the benchmarks put into the tables; with another id the prepared
// link or video would not be found.
Track bench_song() {
    Track t;
    t.id = "dz:1";
    t.title = "Song";
    t.artist.name = "Artist";
    t.duration = 200;
    return t;
}

// The fake's answer for a video. Title and duration agree with bench_song, and the scenarios paste
// the text into their JSON, so it must remain a complete object.
const char* video_reply = R"({"title": "Song", "duration": 200, "url": "https://media.example/a.m4a", "ext": "m4a"})";

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_ReadyLinkAgainstColdResolve(benchmark::State& state) {
    test::TempDir tmp;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", (tmp / "data").string());
    fakes::FakeTools tools(tmp / "tools");
    tools.scenario(std::string(R"({"default": {"json": )") + video_reply + "}}");
    // A process still waiting from earlier could serve the resolve below and make the cold time
    // too short.
    ytdlp_drop_prewarmed();
    auto running = std::make_shared<Running>();
    auto ready = std::make_shared<Ready>();
    auto videos = std::make_shared<Videos>();
    ResolvedStream s;
    s.url = "https://media.example/a.m4a";
    // Puts the link in place as if it had just been found, so the resolver has it ready under the
    // song's id.
    ready->links["dz:1"] = {s, Clock::now()};
    double ready_us = 0, cold_ms = 0;
    for (auto _ : state) {
        std::vector<double> times;
        // With an odd number of runs the median is a single value: index 50 has 50 times before it
        // and 50 after it.
        for (int i = 0; i < 101; ++i) {
            LinkResolverJob job;
            job.song = bench_song();
            job.tables = link_tables(running, ready, videos);
            // Says that the song is not a local file, and the next call that it is not in the
            // audio cache, so the answer has to come from the tables.
            job.calls.local_file_stream = [](const std::string&, const std::optional<std::filesystem::path>&) {
                return std::optional<Result<ResolvedStream>>();
            };
            job.calls.audio_cache_open = [](const std::string&) { return std::optional<std::filesystem::path>(); };
            auto t = Clock::now();
            benchmark::DoNotOptimize(run_link_resolver(std::move(job), nullptr));
            times.push_back(ms_since(t) * 1000);
        }
        // Puts the 51st smallest time at index 50 without sorting the rest. The median keeps a few
        // interrupted runs from deciding the result.
        std::nth_element(times.begin(), times.begin() + 50, times.end());
        ready_us = times[50];
        auto t = Clock::now();
        benchmark::DoNotOptimize(resolve_video(tool_paths(), "aaaaaaaaaaa", Quality::Auto, nullptr));
        cold_ms = ms_since(t);
    }
    state.counters["ready_us"] = ready_us;
    state.counters["cold_ms"] = cold_ms;
    // Microseconds become milliseconds before the division: 50 us against 100 ms is 0.05 / 100 =
    // 0.0005, well under the 0.01 aimed for. The values are those of the last iteration.
    state.counters["ratio"] = ready_us / 1000 / cold_ms;
}
BENCHMARK(BM_ReadyLinkAgainstColdResolve)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WarmAgainstColdStart(benchmark::State& state) {
    test::TempDir tmp;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", (tmp / "data").string());
    fakes::FakeTools tools(tmp / "tools");
    tools.scenario(std::string(R"({"startup_ms": 300, "default": {"json": )") + video_reply + "}}");
    perf_set_mode(Mode::Normal, {});
    double cold_ms = 0, warm_ms = 0;
    for (auto _ : state) {
        // Removes the process left by the previous iteration, so the first resolve has to pay the
        // full 300 ms start.
        ytdlp_drop_prewarmed();
        auto t = Clock::now();
        benchmark::DoNotOptimize(resolve_video(tool_paths(), "aaaaaaaaaaa", Quality::Auto, nullptr));
        cold_ms = ms_since(t);
        ytdlp_prewarm(Quality::Auto);
        // Waits at most 2000 times 5 ms, which is 10 s, for the process to be in its slot, and
        // leaves as soon as it is.
        for (int i = 0; i < 2000 && !warm_slot_filled(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A filled slot does not mean that the process has finished starting. The 800 ms cover the
        // fake's 300 ms start with 500 ms to spare.
        std::this_thread::sleep_for(std::chrono::milliseconds(800)); // its start-up is paid ahead
        t = Clock::now();
        benchmark::DoNotOptimize(resolve_video(tool_paths(), "aaaaaaaaaaa", Quality::Auto, nullptr));
        warm_ms = ms_since(t);
    }
    ytdlp_drop_prewarmed();
    state.counters["cold_ms"] = cold_ms;
    state.counters["warm_ms"] = warm_ms;
    state.counters["ratio"] = warm_ms / cold_ms;
}
BENCHMARK(BM_WarmAgainstColdStart)->Iterations(2)->Unit(benchmark::kMillisecond);

// The most runs alive at once among the given starts (by the fake's start and end times).
int most_alive(const std::vector<nlohmann::json>& log, const std::function<bool(const nlohmann::json&)>& which) {
    // Both maps go by process id. Only the starts are filtered by which; the ends of all runs are
    // kept and looked up by id later.
    std::unordered_map<int, double> start, end;
    for (auto& r : log) {
        if (r.value("event", "") == "start" && which(r))
            start[r["pid"].get<int>()] = r["start"].get<double>();
        if (r.value("event", "") == "end")
            end[r["pid"].get<int>()] = r["end"].get<double>();
    }
    int most = 0;
    // The number of live runs rises only when one starts, so looking at the start times alone is
    // enough to find the maximum.
    for (auto& [pid, t] : start) {
        int alive = 0;
        // A run counts itself here, and one without an end in the log is not counted. For runs of
        // 0-300, 100-400 and 300-500 ms the answer is 2: at 300 the first has just ended, since
        // its end must be later than t.
        for (auto& [other, s] : start)
            if (s <= t && end.count(other) && end[other] > t)
                ++alive;
        most = std::max(most, alive);
    }
    return most;
}

void BM_ProcessCounts(benchmark::State& state) {
    test::TempDir tmp;
    test::ScopedEnv env;
    env.set("VORNA_DATA_DIR", (tmp / "data").string());
    env.set("VORNA_DEBUG_ACCOUNTS", "");
    fakes::FakeTools tools(tmp / "tools");
    std::ignore = write_update_stamp(tools.dir());
    double one_song_runs = 0, searches_alive = 0, tries_alive = 0, warm_processes = 0, watchers = 0;
    for (auto _ : state) {
        // Eight resolvers of one song started together.
        tools.clear_log();
        // The 200 ms sleep keeps the first run busy while the other resolvers arrive, so they meet
        // a resolution in progress.
        tools.scenario(std::string(R"({"default": {"sleep_ms": 200, "json": )") + video_reply + "}}");
        auto running = std::make_shared<Running>();
        auto ready = std::make_shared<Ready>();
        auto videos = std::make_shared<Videos>();
        // The video is known in advance, so the resolvers need no search and the runs counted are
        // those that fetch its link.
        videos->ids["dz:1"] = "aaaaaaaaaaa";
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                LinkResolverJob job;
                job.song = bench_song();
                job.tables = link_tables(running, ready, videos);
                job.calls.local_file_stream = [](const std::string&, const std::optional<std::filesystem::path>&) {
                    return std::optional<Result<ResolvedStream>>();
                };
                job.calls.audio_cache_open = [](const std::string&) { return std::optional<std::filesystem::path>(); };
                (void)run_link_resolver(std::move(job), nullptr);
            });
        // All threads have to finish before the log is read, and before the tables and the
        // scenario they use are replaced.
        for (auto& t : threads)
            t.join();
        one_song_runs = static_cast<double>(tools.argvs().size());

        // Three searches that all fall back to yt-dlp, then the tries.
        tools.clear_log();
        // Searches take 300 ms and ytsearch finds four candidates, while every other run fails
        // after 100 ms. As no candidate succeeds, the resolver has to go on trying, and
        // overlapping runs show in the log.
        tools.scenario(R"({"rules": [{"match": "ytsearch", "sleep_ms": 300, "json": {"entries": [
                            {"id": "bbbbbbbbbbb", "title": "Song"}, {"id": "ccccccccccc", "title": "Song"},
                            {"id": "ddddddddddd", "title": "Song"}, {"id": "eeeeeeeeeee", "title": "Song"}]}},
                          {"match": "music.youtube.com", "sleep_ms": 300, "json": {"entries": []}}],
                "default": {"sleep_ms": 100, "stderr": "ERROR: Video unavailable\n", "exit": 1}})");
        YoutubeCalls calls;
        // The direct music search fails and the web search goes straight to ytdlp_search, which is
        // what sends the searches to the fake.
        calls.music_search = [](const std::string&) -> Result<std::vector<SearchEntry>> { return fail("down"); };
        calls.web_search = [](const ToolPaths& p, const std::string& q, uint32_t n) {
            return ytdlp_search(p, ytsearch_term(n, q), n);
        };
        // Accepts every title, so no candidate is dropped before it is tried.
        calls.titles_match = [](std::string_view, std::string_view) { return true; };
        {
            ScopedYoutubeCalls scoped(calls);
            (void)resolve_online_song(std::nullopt, tool_paths(), bench_song(), Quality::Auto, nullptr, false,
                                      [](const std::string&) {});
        }
        auto log = tools.log();
        // Tells the two kinds of run apart by their last argument: a ytsearch term or a YouTube
        // Music address is a search, and everything else counts as a try.
        auto is_search = [](const nlohmann::json& r) {
            auto last = r["argv"].back().get<std::string>();
            return last.starts_with("ytsearch") || last.starts_with("https://music.youtube.com");
        };
        searches_alive = most_alive(log, is_search);
        tries_alive = most_alive(log, [&](const nlohmann::json& r) { return !is_search(r); });

        // Twenty warm-up requests in a burst.
        tools.clear_log();
        tools.scenario(std::string(R"({"default": {"json": )") + video_reply + "}}");
        perf_set_mode(Mode::Normal, {});
        ytdlp_drop_prewarmed();
        // The requests follow each other without a pause, so later ones arrive while the first is
        // still being dealt with.
        for (int i = 0; i < 20; ++i)
            ytdlp_prewarm(Quality::Auto);
        // Waits up to 10 s for the first start to be logged. The 300 ms after it give any further
        // process time to appear, as counting at once could miss it.
        for (int i = 0; i < 2000 && tools.starts().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        warm_processes = static_cast<double>(tools.starts().size());
        watchers = prewarm_watcher_running() ? 1 : 0;
        ytdlp_drop_prewarmed();
    }
    state.counters["one_song_ytdlp_runs"] = one_song_runs;
    state.counters["searches_alive_at_once"] = searches_alive;
    state.counters["tries_alive_at_once"] = tries_alive;
    state.counters["warm_processes"] = warm_processes;
    state.counters["watchers"] = watchers;
}
// One iteration is enough because the results are counts and not times.
BENCHMARK(BM_ProcessCounts)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorna
