// The recommendations against references measured in the same run ("ratio" = ours / reference):
// matching a 60-item up-next list when every catalogue search takes 100 ms against 36 searches one
// after another; the radio mix of 40 + 24 + 48 songs against their dedupe keys computed once; the
// search ranking with the 50,000-song library's profile against one name grade per known artist;
// the App building the radio's context on the UI thread from that library against one match_key
// of every liked and playlist song's main artist. The matching is timed on the wall clock (it
// waits); the pure computations by the thread's processor time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app.h"
#include "base/text.h"
#include "gui/headless.h"
#include "online/recs/radio.h"
#include "online/recs/taste.h"
#include "support/big_library.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vorna::bench::make_library;
using vorna::bench::make_track;
namespace gui = vorna::gui;

// Wall-clock time, so sleeps and waits count. The matching benchmark needs this because its
// searches do nothing but sleep; cpu_seconds would see almost none of it.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// This thread's processor time, for the ratios of work alone: a loaded machine's waits for a core
// stay out of them.
double cpu_seconds() {
    timespec ts{};
    // The clock belongs to the calling thread, so both readings of an interval must come from the
    // same thread, and work done on other threads is not included.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Joins the two parts into seconds: 2 s and 500,000,000 ns give 2.5.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The App's online calls are replaced by local functions, and only the track search costs time.
// Our time is one whole build_radio call; the reference runs 36 of the same searches in a row.
void BM_RadioMatchingOverlapsSearches(benchmark::State& state) {
    std::vector<vorna::UpNextItem> queue;
    for (int i = 0; i < 60; ++i) {
        vorna::UpNextItem item;
        // The ids run from "v1000000000" to "v1000000059", all different and all eleven characters
        // long, as YouTube's video ids are.
        item.video_id = "v" + std::to_string(1000000000 + i);
        item.title = "Song " + std::to_string(i);
        item.artists = {"Artist " + std::to_string(i)};
        item.length = 200;
        item.video_type = vorna::MusicVideoType::AudioTrack;
        queue.push_back(item);
    }
    // Takes 100 ms and then answers with a track of exactly the title and artist asked for. It
    // captures nothing and touches only its own locals, so several threads can call it at once.
    auto search = [](const std::string& artist, const std::string& title, uint32_t) {
        std::this_thread::sleep_for(100ms);
        vorna::Track t;
        t.id = "dz:" + title;
        t.title = title;
        t.artist = {"1", artist, std::nullopt};
        return vorna::Result<std::optional<vorna::Track>>(std::optional<vorna::Track>(t));
    };
    vorna::RadioCalls calls;
    // Captures the queue by reference and returns a copy, so the items are still there for the
    // reference loop.
    calls.up_next = [&](const std::optional<std::string>&) { return queue; };
    calls.search_track = search;
    // This and the three calls after it answer at once with nothing, which leaves the up-next list
    // as the material to work on and the searches as the only wait.
    calls.find_artist = [](const std::string&) { return vorna::Result<std::optional<std::string>>(std::nullopt); };
    calls.related_artists = [](const std::string&, uint32_t) { return std::vector<vorna::ArtistInfo>{}; };
    calls.top_tracks = [](const std::vector<std::string>&, uint8_t) { return std::vector<vorna::Track>{}; };
    calls.artist_radio = [](const vorna::Track&) { return vorna::Result<std::vector<vorna::Track>>(std::vector<vorna::Track>{}); };
    const vorna::Track seed = make_track(1);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(vorna::build_radio(seed, std::string("seedvideo01"), vorna::RadioContext{}, calls));
        ours += seconds_since(start);
        start = Clock::now();
        // Thirty-six searches of 100 ms each take at least 3.6 s. If build_radio needed 0.9 s, the
        // ratio would be 0.25.
        for (int i = 0; i < 36; ++i)
            benchmark::DoNotOptimize(search(queue[i].artists[0], queue[i].title, 200));
        reference += seconds_since(start);
    }
    state.counters["ratio"] = ours / reference;
}
// Real time has to be the measure because a sleeping thread uses no processor time. Two iterations
// are enough, as each lasts several seconds.
BENCHMARK(BM_RadioMatchingOverlapsSearches)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Derives a radio context from a saved library: the first 50 recent songs are excluded, the first
// 20 count towards recent artists, and liked and playlist songs give the artist weights. With
// fewer recent songs the loops simply end earlier.
vorna::RadioContext library_context(const vorna::Saved& saved) {
    vorna::RadioContext c;
    for (size_t i = 0; i < saved.recent.size() && i < 50; ++i) {
        // Each recent song is entered twice, by its id and by its dedupe key, since the same song
        // can turn up under another id.
        c.exclude_ids.insert(saved.recent[i].id);
        c.exclude_keys.insert(vorna::radio_dedupe_key(saved.recent[i]));
    }
    // A missing map entry starts at 0, so ++ counts the artist's appearances: three songs among
    // the 20 leave a 3.
    for (size_t i = 0; i < saved.recent.size() && i < 20; ++i)
        ++c.recent_artists[vorna::radio_artist_key(saved.recent[i])];
    for (const vorna::Track& t : saved.liked)
        ++c.artist_weights[vorna::match_key(t.artist.name)];
    // Playlists add to the same weights as the liked songs. An artist with three liked songs and
    // two playlist entries ends at 5, and a song in two playlists counts twice.
    for (const auto& p : saved.playlists)
        for (const vorna::Track& t : p.tracks)
            ++c.artist_weights[vorna::match_key(t.artist.name)];
    return c;
}

void BM_RadioMix(benchmark::State& state) {
    const vorna::Saved saved = make_library();
    const vorna::RadioContext context = library_context(saved);
    std::vector<vorna::RadioSong> up_next, extra;
    std::unordered_set<std::string> related;
    // These tracks are numbered 200000 to 200273 and the extra ones 300000 to 300781, so no number
    // occurs in both lists.
    for (int i = 0; i < 40; ++i)
        up_next.push_back({make_track(200000 + i * 7), std::nullopt});
    // The 72 extra songs are the 24 and 48 of the mix, passed as one list.
    for (int i = 0; i < 72; ++i)
        extra.push_back({make_track(300000 + i * 11), std::nullopt});
    // Goes through match_key like the artist weights in the context, so that the names can be
    // compared in the same form.
    for (int i = 0; i < 20; ++i)
        related.insert(vorna::match_key("Artist name " + std::to_string(i * 13)));
    const vorna::Track seed = make_track(5);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // radio_mix takes its lists by move. The copies are made before the clock starts, and the
        // originals remain for the reference and the next iteration.
        auto queue_copy = up_next;
        auto extra_copy = extra;
        double start = cpu_seconds();
        benchmark::DoNotOptimize(vorna::radio_mix(seed, std::move(queue_copy), related, std::move(extra_copy), context));
        ours += cpu_seconds() - start;
        // The reference computes one dedupe key for each of the 40 + 72 = 112 songs, so the ratio
        // says how many such passes one mix costs.
        start = cpu_seconds();
        for (const auto& s : up_next)
            benchmark::DoNotOptimize(vorna::radio_dedupe_key(s.song));
        for (const auto& s : extra)
            benchmark::DoNotOptimize(vorna::radio_dedupe_key(s.song));
        reference += cpu_seconds() - start;
    }
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_RadioMix)->Unit(benchmark::kMicrosecond);

void BM_RankSearchResults(benchmark::State& state) {
    const vorna::Saved saved = make_library();
    // The profile is built once ahead of the loop, so its cost is not part of the ranking time.
    const vorna::TasteProfile profile = vorna::build_taste_profile(saved, 1'700'000'000);
    const std::string query = "artist name 12";
    vorna::CatalogResults found;
    for (int i = 0; i < 40; ++i)
        found.songs.push_back(make_track(i * 3));
    // The artists run from "Artist name 0" to "Artist name 11", so none of them equals the query
    // "artist name 12" in full.
    for (int i = 0; i < 12; ++i)
        found.artists.push_back({std::to_string(1000 + i), "Artist name " + std::to_string(i), {}, {}, 0, 0});
    for (int i = 0; i < 24; ++i) {
        vorna::AlbumInfo a;
        a.id = std::to_string(50000 + i);
        a.title = "Album title " + std::to_string(i);
        // Uses the same id scheme as the artists above, so albums 0 to 11 belong to artists that
        // were found, and albums 12 to 23 to artists that were not.
        a.artist = {std::to_string(1000 + i), "Artist name " + std::to_string(i), {}};
        found.albums.push_back(a);
    }
    vorna::ArtistOverview overview;
    for (int i = 0; i < 10; ++i)
        overview.top_songs.push_back(make_track(i * 3000 + 12));
    vorna::RankCalls calls;
    // Both calls answer from memory at once, which leaves the ranking's own work as the thing
    // measured. The results are the same whatever is searched for.
    calls.search = [&](std::string_view) { return vorna::Result<vorna::CatalogResults>(found); };
    // Every artist gets the same ten top songs; only the artist in the overview changes to the one
    // asked about.
    calls.related_and_top = [&](const vorna::ArtistInfo& a) {
        vorna::ArtistOverview o = overview;
        o.artist = a;
        return o;
    };
    double ours = 0, reference = 0;
    for (auto _ : state) {
        double start = cpu_seconds();
        benchmark::DoNotOptimize(vorna::rank_search_results(query, profile, calls));
        ours += cpu_seconds() - start;
        start = cpu_seconds();
        // Adding up the grades gives the loop a result that DoNotOptimize can keep, so the
        // compiler cannot drop the calls.
        uint32_t sum = 0;
        for (const auto& [id, artist] : profile.known_artists)
            sum += vorna::name_match_grade(artist.name, query);
        benchmark::DoNotOptimize(sum);
        reference += cpu_seconds() - start;
    }
    state.counters["ratio"] = ours / reference;
    // The reference grows with the number of known artists, so the ratio can be read only together
    // with this count.
    state.counters["known_artists"] = static_cast<double>(profile.known_artists.size());
}
BENCHMARK(BM_RankSearchResults)->Unit(benchmark::kMillisecond);

// The App's own autoplay step with the 50,000-song library: when the queue's last song plays, it
// builds the radio request (exclusions, recent artists, taste weights) and hands it to a job. The
// job's body is kept and dropped outside the measured time, as a job thread would take it away.
class NoHooks : public gui::AppHooks {
public:
    // Takes over the App, which then lives exactly as long as the runner's hooks. Its ui draws
    // nothing, so the runner's frames do not run the App's own.
    explicit NoHooks(std::unique_ptr<vorna::App> app) : app_(std::move(app)) {}
    void ui(gui::Ctx&) override {}

private:
    std::unique_ptr<vorna::App> app_;
};

void BM_RadioContextOnUiThread(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vorna-radio-context-bench";
    // The folder's name is fixed, so leftovers of a run that ended early are removed before
    // anything reads them.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
    std::vector<std::function<void()>> bodies;
    size_t weights = 0;
    vorna::AppOptions options;
    options.open_output = [] {
        return vorna::Result<std::unique_ptr<vorna::OutputStream>>(vorna::OutputStream::open_capture(48000));
    };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.intro = false;
    options.first_run_setup = false;
    options.update_checks = false;
    options.sleep = [](std::chrono::nanoseconds) {};
    options.trim_working_set = [] {};
    // Keeps the body instead of running it and reports success, so autoplay_fill carries on as if
    // a job had started. bodies and weights are captured by reference and must outlive the App.
    options.start_job = [&](std::string, std::function<void()> body) {
        bodies.push_back(std::move(body));
        return true;
    };
    // Runs when the kept body is called. It notes how many artist weights the request carried and
    // answers with an empty message.
    options.build_radio = [&](const vorna::RadioRequest& r) {
        weights = r.artist_weights.size();
        return vorna::AutoplayRadioMessage{};
    };
    vorna::App* app = nullptr;
    auto runner = std::make_unique<gui::HeadlessRunner>(
        gui::HeadlessOptions{},
        [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
            auto made = std::make_unique<vorna::App>(ctx, kv, options);
            app = made.get();
            return std::make_unique<NoHooks>(std::move(made));
        },
        nullptr);
    app->saved = make_library();
    app->saved.autoplay = true;
    app->saved.repeat = vorna::Repeat::Off;
    // A queue of one song at position 0 is already on its last song, the state in which autoplay
    // asks for more. The index needs at least 124 liked songs.
    app->queue = {app->saved.liked[123]};
    app->queue_pos = 0;
    app->now_playing = app->queue[0];
    gui::Ctx& ctx = runner->ctx();
    double ours = 0, reference = 0;
    for (auto _ : state) {
        // Clears what the previous round's request left behind, so that autoplay_fill has reason
        // to ask again.
        app->radio_seed.reset();
        app->radio_rx.reset();
        double start = cpu_seconds();
        app->autoplay_fill(ctx);
        ours += cpu_seconds() - start;
        // Exactly one job must have been handed over. SkipWithError does not leave the loop by
        // itself, hence the break, which also keeps front() from being called on an empty vector.
        if (bodies.size() != 1) {
            state.SkipWithError("no radio request");
            break;
        }
        bodies.front()(); // reads the request's size
        // Emptied outside the measured time, so the request is destroyed here and the next round
        // starts its count from zero.
        bodies.clear();
        start = cpu_seconds();
        size_t total = 0;
        // The total of the key lengths only gives the compiler a result it must produce; the work
        // compared is one match_key per song.
        for (const vorna::Track& t : app->saved.liked)
            total += vorna::match_key(t.artist.name).size();
        for (const auto& p : app->saved.playlists)
            for (const vorna::Track& t : p.tracks)
                total += vorna::match_key(t.artist.name).size();
        benchmark::DoNotOptimize(total);
        reference += cpu_seconds() - start;
    }
    state.counters["ratio"] = ours / reference;
    state.counters["weights"] = static_cast<double>(weights);
    // The App has to go first: it uses the data folder that the next line removes, and its options
    // refer to locals of this function.
    runner.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RadioContextOnUiThread)->Unit(benchmark::kMillisecond);

} // namespace
