// Reading 1 MB YouTube replies into candidates against nlohmann/json's bare parse of the same bytes,
// and the catalogue search on a fake Deezer server that waits 250 ms before every reply, against
// one such request alone. Counters: "ratio" is ours / the reference measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "fakes/fake_server.h"
#include "online/accounts/fixes.h"
#include "online/deezer/deezer_request.h"
#include "online/search/search.h"
#include "online/youtube/youtube.h"
#include "online/youtube/youtube_json.h"

namespace {

using Clock = std::chrono::steady_clock;
using vorna::fakes::FakeServer;
using vorna::fakes::Reply;

// A web search reply of about `size` bytes: shelves of video renderers beside other members.
std::string web_reply(size_t size) {
    std::string items;
    // The size is tested before an item is added, so the last one may run past it and the wrapper
    // below comes on top: the reply ends slightly over `size`, never under. A `size` of 0 gives an
    // empty list.
    for (int i = 0; items.size() < size; ++i) {
        if (!items.empty())
            items += ",";
        // The strings are raw, so quotes need no escape, but fmt still reads braces: {{ and }}
        // give one brace in the JSON. i % 60 keeps the length a valid time, so item 61 is "3:01"
        // rather than "3:61".
        items += fmt::format(
            R"({{"videoRenderer":{{"videoId":"vid{:08d}","title":{{"runs":[{{"text":"Artist {} - Song {} [Official Audio]"}}]}},)"
            R"("ownerText":{{"runs":[{{"text":"Artist {}","navigationEndpoint":{{"x":1}}}}]}},"lengthText":{{"simpleText":"3:{:02d}"}},)"
            R"("viewCountText":{{"simpleText":"{} views"}},"thumbnail":{{"thumbnails":[{{"url":"https://i.example/{}.jpg","width":360}}]}}}},)"
            R"("trackingParams":"abcdefghijklmnopqrstuvwxyz{}"}})",
            i, i, i, i, i % 60, i * 37, i, i);
    }
    // No fmt here, so braces are single. The closing half must undo the opening half bracket for
    // bracket, since the bare parse throws on malformed JSON.
    return R"({"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)" +
           items + "]}}]}}}}}";
}

// A music search reply of slightly over `size` bytes, grown like web_reply's. The first column of
// a row holds the title; the second holds artist, album and length as runs with " • " runs between
// them. Odd rows carry the explicit badge and even ones another icon, so both cases are read.
std::string music_reply(size_t size) {
    std::string items;
    for (int i = 0; items.size() < size; ++i) {
        if (!items.empty())
            items += ",";
        items += fmt::format(
            R"({{"musicResponsiveListItemRenderer":{{"flexColumns":[)"
            R"({{"musicResponsiveListItemFlexColumnRenderer":{{"text":{{"runs":[{{"text":"Song {}"}}]}}}}}},)"
            R"({{"musicResponsiveListItemFlexColumnRenderer":{{"text":{{"runs":[{{"text":"Artist {}"}},{{"text":" • "}},{{"text":"Album"}},{{"text":" • "}},{{"text":"3:{:02d}"}}]}}}}}}],)"
            R"("badges":[{{"musicInlineBadgeRenderer":{{"icon":{{"iconType":"{}"}}}}}}],)"
            R"("playlistItemData":{{"videoId":"mus{:08d}"}}}}}})",
            i, i, i % 60, i % 2 ? "MUSIC_EXPLICIT_BADGE" : "OTHER", i);
    }
    return R"({"contents":{"tabbedSearchResultsRenderer":{"tabs":[{"tabRenderer":{"content":{"sectionListRenderer":{"contents":[{"musicShelfRenderer":{"contents":[)" +
           items + "]}}]}}}}]}}}";
}

// The bare parse, and freeing its tree, as a search does with its own.
double bare_parse_seconds(const std::string& body) {
    double total = 0;
    // The mean of ten parses steadies the figure that the ratios are divided by.
    for (int i = 0; i < 10; ++i) {
        auto t0 = Clock::now();
        {
            nlohmann::json tree = nlohmann::json::parse(body);
            benchmark::DoNotOptimize(tree);
        }
        // Read after the inner scope has closed, so destroying the tree is part of the time.
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    return total / 10;
}

// Argument: the most candidates read (0 for all of them; the resolver's web search reads 8).
void BM_WebReplyToCandidates(benchmark::State& state) {
    const std::string body = web_reply(1 << 20);
    // Measured on the same bytes in the same call, so the ratio depends less on the machine's
    // speed than a plain time would.
    const double bare = bare_parse_seconds(body);
    // 0 becomes UINT32_MAX, far more than the items a reply of about 1 MiB can hold, so nothing is
    // cut off.
    const auto limit = state.range(0) ? static_cast<uint32_t>(state.range(0)) : UINT32_MAX;
    double ours = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto candidates = vorna::read_web_candidates(body, limit);
        // The clock stops while the candidates are still alive, so freeing them is not counted.
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        found = candidates->size();
        benchmark::DoNotOptimize(candidates);
    }
    state.counters["candidates"] = static_cast<double>(found);
    // `ours` is a sum over the passes, so it is divided by their number first: 20 passes taking
    // 0.3 s against a bare parse of 0.01 s give 0.015 / 0.01 = 1.5.
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / bare;
}
BENCHMARK(BM_WebReplyToCandidates)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_MusicReplyToEntries(benchmark::State& state) {
    const std::string body = music_reply(1 << 20);
    const double bare = bare_parse_seconds(body);
    double ours = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            auto tree = vorna::read_youtube_json(body);
            // Reset in each pass, so that "entries" is the count for one reply and not a sum that
            // grows with the iterations.
            found = 0;
            // The tree has to live through this loop, which reads renderers collected from it. A
            // row that yields no entry adds 0, so a reader that starts rejecting rows shows up as
            // a lower "entries".
            for (const auto* r : vorna::collect_renderers(*tree, "musicResponsiveListItemRenderer"))
                found += vorna::read_music_list_item(*r).has_value();
        }
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["entries"] = static_cast<double>(found);
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / bare;
}
BENCHMARK(BM_MusicReplyToEntries)->Unit(benchmark::kMillisecond);

// The catalogue search with every reply 250 ms late: the five searches overlap, then the detected
// artist's three fetches overlap; the reference is one request alone.
struct SlowCatalog {
    // Members are built in this order and destroyed in reverse: the host names must come before
    // `fake` and `env`, which are made from them, and `fake` before `net`, which is given it.
    const std::string deezer = "api.deezer.com", accounts = "accounts.bench.test";
    FakeServer fake{{deezer, accounts}};
    vorna::fakes::ScopedNetEnv net{fake};
    vorna::fakes::ScopedEnv env{{{"VORNA_DEBUG_ACCOUNTS", "https://" + accounts}}};
    SlowCatalog() {
        auto slow = [](std::string body) {
            Reply r = Reply::json(std::move(body));
            r.delay = std::chrono::milliseconds(250);
            return r;
        };
        // Track and artist replies name the same artist, id 9, which is the id in the three
        // /artist/9 paths below. Change it in one place and the follow-up fetches no longer meet
        // their handlers.
        fake.on(deezer, "/search/track",
                slow(R"({"data":[{"id":1,"title":"Song","artist":{"id":9,"name":"Silver Comets"}}]})"));
        fake.on(deezer, "/search/artist", slow(R"({"data":[{"id":9,"name":"Silver Comets","nb_fan":10}]})"));
        fake.on(deezer, "/search/album", slow(R"({"data":[]})"));
        fake.on(deezer, "/search/playlist", slow(R"({"data":[]})"));
        fake.on(deezer, "/artist/9/related", slow(R"({"data":[]})"));
        fake.on(deezer, "/artist/9/top", slow(R"({"data":[]})"));
        fake.on(deezer, "/artist/9/radio",
                slow(R"({"data":[{"id":2,"title":"X","artist":{"id":8,"name":"Y"}}]})"));
        fake.on(accounts, "/search", slow(R"({"users":[]})"));
        // Answered without the delay, so fetching the fixes adds no 250 ms wait of its own to the
        // search.
        fake.on(accounts, "/fixes", Reply::json(R"({"fixes":{}})"));
    }
    double one_request() {
        // The query is the same at each call, so a kept reply would make the reference far shorter
        // than the server's 250 ms. The reset comes before the clock starts.
        vorna::reset_deezer_cache();
        auto t0 = Clock::now();
        (void)vorna::deezer_get_album_list("/search/album", {{"q", "one"}, {"limit", "24"}});
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

void BM_SearchCatalogSlowServer(benchmark::State& state) {
    SlowCatalog slow;
    (void)slow.one_request(); // connections and TLS sessions warm
    const double one = slow.one_request();
    double ours = 0;
    for (auto _ : state) {
        // Both resets are outside the timed span; they make the later passes ask the server again
        // as the first does.
        vorna::reset_deezer_cache();
        vorna::forget_fixes();
        auto t0 = Clock::now();
        auto r = vorna::search_catalog("silver comets");
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(r);
    }
    state.counters["one_request_ms"] = one * 1000;
    // Two overlapping rounds of 250 ms against one request give about 500 / 250 = 2; the eight
    // requests one after another would give about 8.
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / one;
}
// Most of the time is spent waiting for replies, which processor time would hardly show, hence
// real time.
BENCHMARK(BM_SearchCatalogSlowServer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The six artist look-ups of a four-word query that names no artist run at once.
void BM_ArtistLookUpsSlowServer(benchmark::State& state) {
    SlowCatalog slow;
    // Set after the constructor's handler for the same path, and must be the one that answers. It
    // ignores the request, so any name looked up gets an empty list after 250 ms.
    slow.fake.on(slow.deezer, "/search/artist", [](const vorna::fakes::RecordedRequest&) {
        Reply r = Reply::json(R"({"data":[]})");
        r.delay = std::chrono::milliseconds(250);
        return r;
    });
    (void)slow.one_request();
    // This goes to /search/album, which the handler above leaves alone, so the reference is the
    // same as in BM_SearchCatalogSlowServer.
    const double one = slow.one_request();
    double ours = 0;
    for (auto _ : state) {
        vorna::reset_deezer_cache();
        auto t0 = Clock::now();
        auto r = vorna::search_artists_top_tracks("one two three four");
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(r);
    }
    // Six look-ups at once give about 1; in a row they would give about 6 × 250 / 250 = 6.
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / one;
}
BENCHMARK(BM_ArtistLookUpsSlowServer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

namespace {
// The depth-limited tree alone, against the bare parse.
void BM_WebReplyTreeOnly(benchmark::State& state) {
    // The same generator and size as in BM_WebReplyToCandidates, so the two ratios can be
    // compared.
    const std::string body = web_reply(1 << 20);
    const double bare = bare_parse_seconds(body);
    double ours = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            // The scope ends before the clock is read, so freeing the tree counts here as it does
            // in the bare parse.
            auto tree = vorna::read_youtube_json(body);
            benchmark::DoNotOptimize(tree);
        }
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["ratio"] = ours / static_cast<double>(state.iterations()) / bare;
}
BENCHMARK(BM_WebReplyTreeOnly)->Unit(benchmark::kMillisecond);
} // namespace
