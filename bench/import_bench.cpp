// Playlist import: reading a 5,000-song share code (half catalogue numbers, half songs by their
// details) to its entries against nlohmann/json's parse of the inflated JSON alone; and matching
// 1,000 imported songs (half in the catalogue) against a fake that answers at once, with the pauses
// injected as 0, against replaying the same requests in a plain api_agent loop; and the idle import
// dialog's frame with 5,000 pasted Spotify track links against its frame with one.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/share_code.h"
#include "base/base64.h"
#include "fakes/fake_server.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "net/net.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "online/imports/import.h"
#include "online/imports/share_code.h"

using namespace vorna;

namespace {

LocalPlaylist big_playlist() {
    LocalPlaylist p;
    p.name = "Five thousand";
    for (int i = 0; i < 5000; ++i) {
        Track t;
        if (i % 2 == 0) {
            t.id = "dz:" + std::to_string(3135556 + i);
        } else {
            t.id = "imp:spotify:x-" + std::to_string(i);
            t.title = fmt::format("Song number {} (feat. Someone)", i);
            t.artist.name = fmt::format("Artist {}", i % 97);
            t.duration = 180 + i % 120;
            t.cover_big = fmt::format("https://i.scdn.co/image/ab67616d0000b273{:08x}", i);
        }
        p.tracks.push_back(std::move(t));
    }
    return p;
}

void BM_ShareCodeRead5000(benchmark::State& state) {
    const std::string code = *share_code(big_playlist(), "Mia");
    for (auto _ : state) {
        auto read = read_share_code(code);
        if (!read || read->entries.size() != 5000)
            state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ShareCodeRead5000)->Unit(benchmark::kMillisecond);

void BM_ShareCodeNlohmannParse5000(benchmark::State& state) {
    const LocalPlaylist p = big_playlist();
    const std::string json = share_code_json(p.name, "Mia", p.tracks);
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(json);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_ShareCodeNlohmannParse5000)->Unit(benchmark::kMillisecond);

// One fake for both matching benchmarks: every catalogue search finds the song when its title
// ends in an even number, iTunes and the accounts server answer with nothing that fits.
struct MatchWorld {
    fakes::FakeServer fake{{"api.deezer.com", "accounts.example.test", "itunes.apple.com"}};
    fakes::ScopedNetEnv net{fake};
    fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://accounts.example.test"}}};
    std::vector<ImportedSong> songs;
    MatchWorld() {
        DeezerSeams s;
        s.sleep = [](std::chrono::milliseconds) {};
        set_deezer_seams(s);
        fake.on("accounts.example.test", "/fixes", fakes::Reply::json(R"({"fixes":{}})"));
        fake.on("api.deezer.com", "/search/track", [](const fakes::RecordedRequest& r) {
            const std::string q = r.query("q");
            const size_t at = q.find("Song ");
            const int n = at == std::string::npos ? 1 : std::atoi(q.c_str() + at + 5);
            if (n % 2)
                return fakes::Reply::json(R"({"data":[],"total":0})");
            return fakes::Reply::json(fmt::format(
                R"({{"data":[{{"id":{0},"title":"Song {0}","duration":200,"rank":5,"explicit_lyrics":false,)"
                R"("artist":{{"id":7,"name":"Band"}},"album":{{"id":9,"title":"A"}}}}],"total":1}})",
                n));
        });
        fake.on("itunes.apple.com", "/search", fakes::Reply::json(R"({"results":[]})"));
        fake.on("accounts.example.test", "/tidal/search", fakes::Reply::json(R"({"tracks":[]})"));
        for (int i = 0; i < 1000; ++i)
            songs.push_back(ImportedSong{"Song " + std::to_string(i), "Band", std::nullopt, std::nullopt, 200});
    }
    ~MatchWorld() { set_deezer_seams({}); }
};

MatchWorld& world() {
    static auto* w = new MatchWorld();
    return *w;
}

// Matching the first `arg` songs, then replaying the very requests it made, one after another
// through api_agent, in each iteration; "ratio" is matching over replaying.
void BM_ImportMatchAgainstPlainLoop(benchmark::State& state) {
    MatchWorld& w = world();
    const std::vector<ImportedSong> songs(w.songs.begin(), w.songs.begin() + state.range(0));
    ImportEnv env;
    env.sleep = [](std::chrono::milliseconds) {};
    double ours = 0, plain = 0;
    size_t requests = 0;
    for (auto _ : state) {
        reset_deezer_cache();
        w.fake.clear_requests();
        ImportProgress progress;
        std::atomic<bool> cancel{false};
        auto start = std::chrono::steady_clock::now();
        auto got = match_imported_songs(ImportLinkKind::YouTube, songs, progress, cancel, env);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!got || got->second != (songs.size() + 1) / 2) {
            state.SkipWithError("unexpected matches");
            break;
        }
        std::vector<std::string> urls;
        for (const auto& r : w.fake.requests())
            urls.push_back("https://" + r.host + r.target);
        requests = urls.size();
        start = std::chrono::steady_clock::now();
        for (const std::string& url : urls) {
            Request req;
            req.url = url;
            auto resp = api_agent().send(req);
            if (resp)
                benchmark::DoNotOptimize(resp->read_all(1 << 20));
        }
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ratio"] = ours / plain;
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["plain_ms"] = plain * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportMatchAgainstPlainLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole frame of the App on the headless runner with the dialog open (arg: pasted links).
void BM_ImportDialogFrame(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "vorna-import-bench";
    std::filesystem::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    gui::KvStore store(dir / "app.ron");
    AppOptions options;
    options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    options.start_player_thread = false;
    options.start_jobs = false;
    options.intro = false;
    options.start_job = [](std::string, std::function<void()>) { return false; };
    App* app = nullptr;
    auto runner = std::make_unique<gui::HeadlessRunner>(
        gui::HeadlessOptions{},
        [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
            auto made = std::make_unique<App>(ctx, kv, options);
            app = made.get();
            return made;
        },
        &store);
    app->import_dialog_open = true;
    std::string links;
    for (int64_t i = 0; i < state.range(0); ++i)
        links += fmt::format("https://open.spotify.com/track/{:0>22}\n", i);
    app->import_link = links;
    for (int i = 0; i < 3; ++i) // the font atlas and the first layout
        runner->step();
    for (auto _ : state)
        runner->step();
    runner.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImportDialogFrame)->Arg(1)->Arg(5000)->Unit(benchmark::kMicrosecond)->Iterations(40);

} // namespace
