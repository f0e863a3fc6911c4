// Accounts and profiles: the profile page's frame on a large library against a small one (signed
// in, with a stored own page of 50 public playlists), and the public-playlist change check over 200
// unchanged public playlists against the fingerprints alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include "app/app.h"
#include "net/account.h"
#include "online/accounts/accounts.h"
#include "support/big_library.h"
#include "support/page_bench.h"

namespace {

using namespace vorna;

Saved small_library() {
    Saved s;
    for (int i = 0; i < 10; ++i)
        s.liked.push_back(bench::make_track(i));
    s.recent = s.liked;
    return s;
}

Saved large_library() {
    Saved s = bench::make_library();
    // Clearing first makes the count exactly 5,000, whatever make_library put there.
    s.played_artists.clear();
    for (int i = 0; i < 5000; ++i) {
        Visit v;
        v.place = Place::artist(std::to_string(100000 + i));
        v.title = fmt::format("Artist {}", i);
        // Visit counts cycle through 1 to 40: i = 39 gives 40 and i = 40 starts again at 1.
        v.count = static_cast<uint32_t>(1 + i % 40);
        v.last = 1700000000 + static_cast<uint64_t>(i) * 60;
        s.played_artists.push_back(std::move(v));
    }
    // Cutting and then topping up gives exactly 10,000 recent songs: 12,000 would lose their tail,
    // and 3,000 would gain tracks made from the numbers 3000 to 9999.
    s.recent.resize(std::min<size_t>(s.recent.size(), 10000));
    while (s.recent.size() < 10000)
        s.recent.push_back(bench::make_track(static_cast<int>(s.recent.size())));
    return s;
}

// Signed in to an accounts server nothing answers, with secrets in memory: set before the App starts.
AppOptions signed_in_options() {
    ::setenv("VORNA_DEBUG_SECRET_STORE", "memory", 1);
    ::setenv("VORNA_DEBUG_ACCOUNTS", "http://127.0.0.1:9", 1);
    // Stored after the two variables are set, so that the session goes where they point.
    store_account_session(Session{"bench-token", "bench", "bench@example.com"});
    AppOptions options = bench::bench_app_options();
    options.intro = false;
    return options;
}

// The page router alone on the library.
struct BenchApp : bench::PageBenchApp {
    // signed_in_options() runs before the base constructor is entered, so the session is already
    // stored by then. The lambda refers to the parameter and moves it out, so it is good for one
    // call and only while this constructor runs.
    explicit BenchApp(Saved saved)
        : PageBenchApp(
              "vorna-accounts-bench",
              [&](App& app, gui::Ctx&) {
                  saved.account_asked = true;
                  app.saved = std::move(saved);
                  app.account_dialog.reset();
              },
              signed_in_options(), false) {}
    ~BenchApp() {
        // Resetting the runner here takes it down before the session is cleared; left to the base
        // class, it would go only after this body.
        runner.reset();
        store_account_session(std::nullopt);
    }
};

using bench::tick;

// Arg: 0 the 10-song library, 1 the large one.
void BM_ProfilePageFrame(benchmark::State& state) {
    BenchApp bench(state.range(0) ? large_library() : small_library());
    {
        UserPageStore& s = user_page_store();
        // The lock ends with this block, so the frames stepped below can take the same mutex.
        std::lock_guard lock(s.mutex);
        s.key = "bench";
        UserPage page;
        page.user.username = "bench";
        for (int i = 0; i < 50; ++i)
            page.playlists.push_back(Listed{fmt::format("Ab3dE5gH{:02}", i), fmt::format("Public {}", i)});
        s.page = page;
        s.fetched_at = std::chrono::steady_clock::now() + std::chrono::hours(24); // stays fresh
    }
    bench.app->navigate(Page(Page::Kind::Profile), bench.runner->ctx());
    // Thirty untimed frames keep the navigation and the page's first frames out of the result.
    for (int i = 0; i < 30; ++i)
        bench.runner->step(tick);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.runner->step(tick);
        // The benchmark is registered with manual time, so each pass must report its own duration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_ProfilePageFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

std::vector<LocalPlaylist> public_playlists() {
    std::vector<LocalPlaylist> lists(200);
    // n runs on across the lists, giving 200 × 250 = 50,000 tracks with different numbers.
    int n = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        lists[i].name = fmt::format("Public playlist {}", i);
        for (int k = 0; k < 250; ++k)
            lists[i].tracks.push_back(bench::make_track(n++));
        lists[i].public_id = fmt::format("Ab3dE{:05}", i);
        // Taken last, once name, tracks and id are set, so the stored value equals the fingerprint
        // of the unchanged list.
        lists[i].published = lists[i].fingerprint();
    }
    return lists;
}

void BM_PublicChangeCheck(benchmark::State& state) {
    Saved saved = small_library();
    saved.playlists = public_playlists();
    BenchApp bench(std::move(saved));
    gui::Ctx& ctx = bench.runner->ctx();
    for (auto _ : state) {
        // No frame is stepped in this loop, so the time of the last check is put back by hand;
        // each pass then starts from the same state instead of the one the previous check left.
        bench.app->public_check_at = ctx.time() - 10;
        bench.app->check_public_playlists(ctx);
    }
    // An upload in flight would mean that the loop had timed more than the comparison, so the
    // result is rejected.
    if (!bench.app->public_updates_in_flight.empty())
        state.SkipWithError("an unchanged playlist was uploaded");
}
BENCHMARK(BM_PublicChangeCheck)->Unit(benchmark::kMicrosecond);

void BM_FingerprintsAlone(benchmark::State& state) {
    const std::vector<LocalPlaylist> lists = public_playlists();
    for (auto _ : state) {
        // The fingerprints are folded into one value that is handed to DoNotOptimize, which keeps
        // the compiler from dropping the calls.
        uint64_t all = 0;
        for (const auto& l : lists)
            all ^= l.fingerprint();
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_FingerprintsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
