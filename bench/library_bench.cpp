// Reading and writing a large library (50,000 songs, 200 playlists, 10,000 history entries, maps),
// side by side with nlohmann::json parsing and dumping the same content, and the peak heap growth
// while a library text is read; the UI thread's part of one save of it while a song plays.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>

#include "app/app.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "library/saved.h"
#include "support/big_library.h"

namespace {

// Peak resident growth while fn runs: the kernel's high-water mark is reset first (clear_refs 5),
// after returning freed heap to the system.
long vm_hwm_kb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    // For a line such as "VmHWM:   1234 kB", strtol starts after the six characters of the prefix,
    // skips the blanks and stops at the unit, giving 1234.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    // Reached when the file can't be opened or has no such line; peak_growth then works out a
    // growth of 0.
    return 0;
}

// Returns bytes. The mark keeps the highest point, so memory that fn frees again before it returns
// still counts: 200,000 kB before and 260,000 kB after give 60,000 * 1024 = 61,440,000.
template <typename F> int64_t peak_growth(F&& fn) {
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Must be read after the temporary stream above is destroyed, as closing it is what sends the
    // buffered "5" to the kernel.
    long before = vm_hwm_kb();
    fn();
    return (vm_hwm_kb() - before) * 1024;
}

} // namespace

namespace {

using namespace vorna;
using nlohmann::json;

using bench::make_library;
using bench::make_track;

// The same content as a JSON tree.
json opt(const std::optional<std::string>& v) {
    // An absent value becomes a JSON null, so its key stays in the object.
    return v ? json(*v) : json(nullptr);
}
json artist_json(const ArtistRef& a) {
    return {{"id", a.id}, {"name", a.name}, {"picture", opt(a.picture)}};
}
json track_json(const Track& t) {
    json j = {{"id", t.id},
              {"title", t.title},
              {"duration", t.duration},
              {"artist", artist_json(t.artist)},
              {"album", t.album ? json{{"id", t.album->id}, {"title", t.album->title}} : json(nullptr)},
              {"cover_small", opt(t.cover_small)},
              {"cover_big", opt(t.cover_big)},
              {"explicit", t.explicit_},
              {"preview", opt(t.preview)}};
    // Starts as an explicit array so that a song with no featured artists gets [] and not null.
    json f = json::array();
    for (const auto& a : t.featured)
        f.push_back(artist_json(a));
    j["featured"] = f;
    // A rank that tests false gets no key at all, unlike the optional texts above, which are
    // written as null.
    if (t.rank)
        j["rank"] = t.rank;
    return j;
}
json tracks_json(const std::vector<Track>& v) {
    json a = json::array();
    for (const auto& t : v)
        a.push_back(track_json(t));
    return a;
}
json library_json(const Saved& s) {
    json j;
    j["liked"] = tracks_json(s.liked);
    json pls = json::array();
    for (const auto& p : s.playlists) {
        json pj = {
            {"name", p.name}, {"tracks", tracks_json(p.tracks)}, {"cover", nullptr}, {"added", p.added}};
        if (p.public_id)
            pj["public_id"] = *p.public_id;
        if (p.published)
            pj["published"] = p.published;
        pls.push_back(pj);
    }
    j["playlists"] = pls;
    json visits = json::array();
    // Indexed by the number of the place's kind, so the names must stay in the order of that enum,
    // and a new kind needs its name added here.
    static const char* kinds[] = {"Album", "Artist", "Playlist", "Yours", "Liked", "Mix"};
    // The doubled braces around the place make an object with a single key, the kind's name: kind
    // 0 gives {"Album": value}.
    for (const auto& v : s.visits)
        visits.push_back({{"place", {{kinds[static_cast<int>(v.place.kind)], v.place.value}}},
                          {"title", v.title},
                          {"subtitle", v.subtitle},
                          {"image", opt(v.image)},
                          {"round", v.round},
                          {"count", v.count},
                          {"last", v.last}});
    j["visits"] = visits;
    j["liked_added"] = s.liked_added;
    j["featured_checked"] = s.featured_checked;
    j["youtube_ids"] = s.youtube_ids;
    j["album_genres"] = s.album_genres;
    // Created as an object so that an empty map is dumped as {} and not null. Each pair inside
    // becomes a two-element array.
    json views = json::object();
    for (const auto& [k, v] : s.views)
        views[k] = {v.first, v.second};
    j["views"] = views;
    json downloads = json::object();
    for (const auto& [k, v] : s.downloads)
        downloads[k] = v.string();
    j["downloads"] = downloads;
    j["artist_ids"] = s.artist_ids;
    j["taste_related"] = s.taste_related;
    j["last_queue"] = tracks_json(s.last_queue);
    return j;
}

// This and the three functions below each build their value on first use and keep it, each from
// the one before where needed: json_text dumps library_tree, which is converted from library.
const Saved& library() {
    static const Saved s = make_library();
    return s;
}
const std::string& library_text() {
    static const std::string t = Saved::write_text(library()).value();
    return t;
}
const json& library_tree() {
    static const json j = library_json(library());
    return j;
}
const std::string& json_text() {
    static const std::string t = library_tree().dump();
    return t;
}

void BM_LibraryWrite(benchmark::State& state) {
    const Saved& s = library();
    for (auto _ : state) {
        auto text = Saved::write_text(s);
        benchmark::DoNotOptimize(text);
    }
    // Writing the same library again gives the size of what each iteration produced. Should this
    // call be the one that builds the text, the loop has already ended and nothing of it is timed.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(library_text().size()));
}
BENCHMARK(BM_LibraryWrite)->Unit(benchmark::kMillisecond);

void BM_LibraryRead(benchmark::State& state) {
    const std::string& text = library_text();
    // Measured in a parse of its own before the loop, so trimming the heap and reading /proc stay
    // out of the timing. The text is already in memory by then and does not count as growth.
    int64_t worst = peak_growth([&] {
        auto s = Saved::parse(text);
        benchmark::DoNotOptimize(s);
    });
    for (auto _ : state) {
        auto s = Saved::parse(text);
        if (!s)
            state.SkipWithError(s.error().c_str());
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    // Growth as a multiple of the input: a 20 MB text that adds 60 MB at its peak gives 3.
    state.counters["peak_per_text"] = static_cast<double>(worst) / static_cast<double>(text.size());
}
BENCHMARK(BM_LibraryRead)->Unit(benchmark::kMillisecond);

void BM_JsonDumpSameContent(benchmark::State& state) {
    const json& j = library_tree();
    for (auto _ : state) {
        std::string text = j.dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json_text().size()));
}
BENCHMARK(BM_JsonDumpSameContent)->Unit(benchmark::kMillisecond);

void BM_JsonParseSameContent(benchmark::State& state) {
    const std::string& text = json_text();
    // Fetching json_text above has already built the library, the tree and the dump, so the growth
    // seen here is that of the parse alone.
    int64_t worst = peak_growth([&] {
        json j = json::parse(text);
        benchmark::DoNotOptimize(j);
    });
    for (auto _ : state) {
        json j = json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_per_text"] = static_cast<double>(worst) / static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParseSameContent)->Unit(benchmark::kMillisecond);

// What the toolkit's 15 s save costs the UI thread while a song plays: the App's save hook and the
// store's flush, with the position changed before each one so that the text differs. The writes
// left to other threads are waited for outside the timing.
void BM_SaveWhilePlaying(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "vorna-save-bench";
    // Clears what an interrupted run may have left, so the store starts from an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
    AppOptions options;
    options.open_output = [] {
        return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
    };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.intro = false;
    options.first_run_setup = false;
    options.update_checks = false;
    options.page_loaders = default_page_loaders();
    // The default loaders have to be in place first, since this empties just the home entry of the
    // stored set.
    options.page_loaders->home = {};
    {
        // app.ron as a run leaves it, read as the program reads it at start.
        gui::KvStore store(dir / "data" / "app.ron");
        // The library must be in the store before the App is made from it: the loop's setup takes
        // the first liked song, and front() needs a list that isn't empty.
        store.set(library_storage_key, library_text());
        (void)store.flush();
        (void)store.load();
        App* app = nullptr;
        // Declared after the store, so it is destroyed first and never outlives the store it was
        // given a pointer to.
        gui::HeadlessRunner runner(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                // Ownership passes to the runner with the return, so this plain pointer is good
                // only while the runner lives.
                app = made.get();
                return made;
            },
            &store);
        runner.step();
        const std::string playing = app->saved.liked.front().id;
        float position = 1;
        for (auto _ : state) {
            // The position goes from 1 to 10 over the ten iterations.
            app->resume_at = std::pair{playing, position++};
            runner.runtime().save();
            state.PauseTiming();
            // Without this wait, a write still running from one save could overlap the next save
            // and distort its time.
            wait_for_library_writes(std::chrono::minutes(1));
            state.ResumeTiming();
        }
    }
    // The runner and the App are gone by now; waiting once more lets any write still under way
    // finish before its folder is removed.
    wait_for_library_writes(std::chrono::minutes(1));
    fs::remove_all(dir);
}
// The count is fixed because the paused waits don't add to the measured time, so a count chosen
// from that time could make the run very long.
BENCHMARK(BM_SaveWhilePlaying)->Unit(benchmark::kMillisecond)->Iterations(10);

// The copy of the library a save makes on the UI thread; another thread frees it.
void BM_LibraryCopy(benchmark::State& state) {
    const Saved& s = library();
    for (auto _ : state) {
        auto copy = std::make_unique<Saved>(s);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        // Freed while the timer is paused; left to the end of the loop body, the destructor would
        // run inside the timing.
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LibraryCopy)->Unit(benchmark::kMillisecond);

} // namespace
