// Where the 50,000-song library's memory goes in this process: the heap in use for the parsed
// library alone, for the App started with it on the headless runner (less the App started with an
// empty library), and what opening Liked Songs, sorting it and opening an own playlist add. Each
// figure is given per byte of the library's text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "support/big_library.h"
#include "support/memory.h"
#include "support/page_bench.h"
#include "support/scaling.h"

namespace {

using namespace vorna;

// Heap bytes in use: the main arena's chunks and the blocks mapped on their own.
double heap_in_use() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd);
}

std::string library_text(bool large) {
    Saved s = large ? bench::make_library() : Saved{};
    s.setup_done = true;
    s.account_asked = true;
    s.intro_seen = true;
    return *Saved::write_text(s);
}

// What the parsed library's song lists hold: the records themselves with the lists' spare room,
// the heap blocks of their texts (each shared node once) and featured lists, and those texts again
// counted once per distinct text (what they would hold if every equal text shared one node).
struct SongListBytes {
    double records = 0, slack = 0, texts = 0, distinct_texts = 0, featured = 0;
    size_t songs = 0;
};
double block_bytes(const void* p) {
    return static_cast<double>(malloc_usable_size(const_cast<void*>(p)) + sizeof(size_t));
}
SongListBytes song_list_bytes(const Saved& saved) {
    SongListBytes b;
    std::unordered_set<std::string_view> seen;
    std::unordered_set<const void*> nodes;
    auto text = [&](const SharedStr& s) {
        if (!s.node())
            return; // the empty text
        const double bytes = static_cast<double>(s.node_bytes());
        if (nodes.insert(s.node()).second)
            b.texts += bytes;
        if (seen.insert(s.view()).second)
            b.distinct_texts += bytes;
    };
    auto opt = [&](const std::optional<SharedStr>& s) {
        if (s)
            text(*s);
    };
    auto artist = [&](const ArtistRef& a) {
        text(a.id);
        text(a.name);
        opt(a.picture);
    };
    auto list = [&](const std::vector<Track>& songs) {
        b.songs += songs.size();
        b.records += static_cast<double>(songs.size() * sizeof(Track));
        b.slack += static_cast<double>((songs.capacity() - songs.size()) * sizeof(Track));
        for (const Track& t : songs) {
            text(t.id);
            text(t.title);
            artist(t.artist);
            if (t.album) {
                text(t.album->id);
                text(t.album->title);
            }
            opt(t.cover_small);
            opt(t.cover_big);
            opt(t.preview);
            if (t.artwork) {
                b.featured += block_bytes(&*t.artwork);
                opt(t.artwork->small);
                opt(t.artwork->large);
            }
            if (!t.featured.empty())
                b.featured += block_bytes(t.featured.data());
            for (const ArtistRef& a : t.featured)
                artist(a);
        }
    };
    list(saved.liked);
    list(saved.recent);
    for (const LocalPlaylist& p : saved.playlists)
        list(p.tracks);
    list(saved.last_queue);
    if (saved.last_track)
        list({*saved.last_track});
    return b;
}

constexpr const char* bench_dir = "vorna-library-memory-bench";

// The heap the App holds after start-up frames on Home, started from library.ron with `text`, and
// after each page of `pages` opened in turn (growth over the start, cumulative).
struct AppHeap {
    double start = 0;
    std::vector<double> pages;
};
AppHeap app_heap(const std::string& text, const std::vector<std::function<void(App&, gui::Ctx&)>>& pages) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / bench_dir;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "library.ron") << text;
    malloc_trim(0);
    const double before = heap_in_use();
    AppHeap heap;
    bench::PageBenchApp bench(
        bench_dir, [](App&, gui::Ctx&) {}, bench::bench_app_options(), true, false);
    for (int i = 0; i < 10; ++i)
        bench.runner->step(bench::tick);
    heap.start = heap_in_use() - before;
    for (const auto& open : pages) {
        open(*bench.app, bench.runner->ctx());
        for (int i = 0; i < 10; ++i)
            bench.runner->step(bench::tick);
        heap.pages.push_back(heap_in_use() - before - heap.start);
    }
    return heap;
}

void BM_LibraryHeldMemory(benchmark::State& state) {
    const std::string large = library_text(true), empty = library_text(false);
    const double text_bytes = static_cast<double>(large.size());
    const std::vector<std::function<void(App&, gui::Ctx&)>> pages = {
        [](App& app, gui::Ctx& ctx) { app.navigate(Page(Page::Kind::Liked), ctx); },
        [](App& app, gui::Ctx&) { app.collection_filter.sort = PlaylistSort::Title; },
        [](App& app, gui::Ctx& ctx) {
            app.collection_filter = {};
            app.navigate(Page::local(0), ctx);
        },
    };
    for (auto _ : state) {
        double parsed = 0;
        SongListBytes songs;
        {
            malloc_trim(0);
            const double before = heap_in_use();
            auto saved = Saved::parse(large);
            parsed = heap_in_use() - before;
            songs = song_list_bytes(*saved);
        }
        constexpr double mb = 1048576;
        fmt::print(
            stderr,
            "song lists: {} songs, records {:.1f} MB (sizeof {} B) + spare room {:.1f} MB, texts {:.1f} MB "
            "({:.1f} MB if each distinct text were held once), featured and artwork blocks {:.1f} MB; "
            "the rest of the library {:.1f} MB\n",
            songs.songs, songs.records / mb, sizeof(Track), songs.slack / mb, songs.texts / mb,
            songs.distinct_texts / mb, songs.featured / mb,
            (parsed - songs.records - songs.slack - songs.texts - songs.featured) / mb);
        state.counters["song_records_per_text"] = (songs.records + songs.slack) / text_bytes;
        state.counters["song_texts_per_text"] = songs.texts / text_bytes;
        state.counters["distinct_texts_per_text"] = songs.distinct_texts / text_bytes;
        const AppHeap without = app_heap(empty, {});
        const AppHeap with = app_heap(large, pages);
        const double share = with.start - without.start;
        state.counters["parsed_per_text"] = parsed / text_bytes;
        state.counters["app_share_per_text"] = share / text_bytes;
        state.counters["liked_page_per_text"] = with.pages[0] / text_bytes;
        state.counters["liked_sorted_per_text"] = with.pages[1] / text_bytes;
        state.counters["own_playlist_per_text"] = with.pages[2] / text_bytes;
        fmt::print(
            stderr,
            "heap for the library's {:.1f} MB text: parsed {:.1f} MB ({:.2f}x); App started with it "
            "{:.1f} MB more than empty ({:.2f}x); then Liked Songs +{:.1f} MB, sorted +{:.1f} MB, an own "
            "playlist +{:.1f} MB\n",
            text_bytes / 1048576, parsed / 1048576, parsed / text_bytes, share / 1048576, share / text_bytes,
            with.pages[0] / 1048576, with.pages[1] / 1048576, with.pages[2] / 1048576);
    }
    state.counters["text_MB"] = text_bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_LibraryHeldMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The App started from a library.ron of 8 MiB of empty liked albums: the time to its first frame, the
// peak resident growth over the start, and the sizes of what it leaves in its data folder when it
// quits (library.ron, app.ron, the backups folder).
void BM_StartWithEmptyRecords(benchmark::State& state) {
    const std::string text = bench::repeat_to(
        8 << 20, "(),", "(setup_done:true,account_asked:true,intro_seen:true,liked_albums:[", "])");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorna-empty-records-bench";
    constexpr double mib = 1048576;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "library.ron") << text;
        ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
        malloc_trim(0);
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const double rss_before = static_cast<double>(bench::status_kib("VmRSS")) * 1024;
        const auto start = std::chrono::steady_clock::now();
        {
            gui::KvStore store(dir / "app.ron");
            App* app = nullptr;
            gui::HeadlessRunner runner(
                gui::HeadlessOptions{},
                [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                    auto made = std::make_unique<App>(ctx, kv, bench::bench_app_options());
                    app = made.get();
                    return made;
                },
                &store);
            runner.step();
            state.counters["first_frame_s"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.counters["peak_growth_MiB"] =
                (static_cast<double>(bench::status_kib("VmHWM")) * 1024 - rss_before) / mib;
            state.counters["liked_albums"] = static_cast<double>(app->saved.liked_albums.size());
            app->save_state(store);
            app->finish_saves();
        }
        double backups = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir / "backups", ec))
            backups += static_cast<double>(e.file_size());
        state.counters["library_ron_MiB"] =
            static_cast<double>(std::filesystem::file_size(dir / "library.ron", ec)) / mib;
        state.counters["app_ron_MiB"] =
            static_cast<double>(std::filesystem::file_size(dir / "app.ron", ec)) / mib;
        state.counters["backups_MiB"] = backups / mib;
    }
    state.counters["text_MiB"] = static_cast<double>(text.size()) / mib;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartWithEmptyRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
