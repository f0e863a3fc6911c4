// The library lists' filter and sort per keystroke on the 50,000-song library against one fold_text
// pass over the same search texts; the music-folder walk against `find -type f`; the music scan
// against a plain TagLib loop over the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <thread>

#include "app/app.h"
#include "audio/loader.h"
#include "audio/local_files.h"
#include "base/text.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "library/library_view.h"
#include "library/music_scan.h"
#include "support/big_library.h"

// Both posix_spawnp calls pass this on, so find and ffmpeg run with the same environment as the
// benchmark itself. POSIX leaves the declaration to the program.
extern char** environ;

namespace {

using namespace vorna;
namespace fs = std::filesystem;

// The list is built on the first call and kept until exit. Every caller gets the same shared_ptr,
// which is what lets the cached benchmarks hand their cache one unchanged list.
const std::shared_ptr<const std::vector<Track>>& library_songs() {
    static const auto songs = [] {
        auto list = std::make_shared<std::vector<Track>>();
        for (int i = 0; i < 50000; ++i)
            list->push_back(bench::make_track(i));
        // Moving into a pointer to const hands over ownership without a copy of the 50,000 tracks.
        // From here on no caller can change the list that all the benchmarks share.
        return std::shared_ptr<const std::vector<Track>>(std::move(list));
    }();
    return songs;
}

// The search texts are joined ahead of the loop, so the time is that of folding alone. One
// iteration is a pass over the whole library, which makes it comparable with one filter-and-sort
// call.
void BM_FoldTextPass(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const Track& t : *library_songs())
        texts.push_back(t.title + " " + t.artist_names() + (t.album ? " " + t.album->title : std::string()));
    for (auto _ : state)
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(fold_text(text));
}
BENCHMARK(BM_FoldTextPass)->Unit(benchmark::kMillisecond);

// Nothing is kept between iterations: each one filters and sorts the full list again. It is the
// uncached counterpart of BM_KeystrokeTwoWordsTitleOrderCached.
void BM_FilterTwoWordsTitleOrder(benchmark::State& state) {
    LibraryView view;
    view.query = "number 12";
    view.sort = PlaylistSort::Title;
    const AlbumGenres genres;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter_sort_library(library_songs(), view, nullptr, genres));
}
BENCHMARK(BM_FilterTwoWordsTitleOrder)->Unit(benchmark::kMillisecond);

// The view keeps its default query, so the cost here comes from ordering the library by artist and
// not from narrowing it down.
void BM_SortArtistOrderNoQuery(benchmark::State& state) {
    LibraryView view;
    view.sort = PlaylistSort::Artist;
    const AlbumGenres genres;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter_sort_library(library_songs(), view, nullptr, genres));
}
BENCHMARK(BM_SortArtistOrderNoQuery)->Unit(benchmark::kMillisecond);

// Keystrokes on a page whose list stays the same: the cache keeps the songs' texts and keys.
void BM_KeystrokeTwoWordsTitleOrderCached(benchmark::State& state) {
    const AlbumGenres genres;
    LibraryViewCache cache;
    LibraryView view;
    view.sort = PlaylistSort::Title;
    view.query = "number 1";
    // This untimed call gives the cache its first look at the list. It asks for "number 1", a
    // query the loop does not use, so the first timed call still has a new query to answer.
    cache.get(library_songs(), view, nullptr, genres);
    bool flip = false;
    for (auto _ : state) {
        // flip starts false, so the first iteration asks for "number 12", the second for "number
        // 13", and so on in turn. Two calls in a row never share a query, so repeating the last
        // answer is not enough.
        view.query = (flip = !flip) ? "number 12" : "number 13";
        benchmark::DoNotOptimize(cache.get(library_songs(), view, nullptr, genres));
    }
}
BENCHMARK(BM_KeystrokeTwoWordsTitleOrderCached)->Unit(benchmark::kMillisecond);

// The counterpart of the keystroke benchmark with the order changing instead of the text: the list
// stays the same and the sort switches between artist and title.
void BM_ArtistOrderNoQueryCached(benchmark::State& state) {
    const AlbumGenres genres;
    LibraryViewCache cache;
    LibraryView view;
    view.sort = PlaylistSort::Title;
    // The untimed call uses title order because the loop begins with artist order. The first timed
    // call is then already a change of order, like all that follow.
    cache.get(library_songs(), view, nullptr, genres);
    bool flip = false;
    for (auto _ : state) {
        view.sort = (flip = !flip) ? PlaylistSort::Artist : PlaylistSort::Title;
        benchmark::DoNotOptimize(cache.get(library_songs(), view, nullptr, genres));
    }
}
BENCHMARK(BM_ArtistOrderNoQueryCached)->Unit(benchmark::kMillisecond);

void BM_FrameWithNothingChanged(benchmark::State& state) {
    LibraryView view;
    view.query = "number 12";
    view.sort = PlaylistSort::Title;
    const AlbumGenres genres;
    LibraryViewCache cache;
    // The same list and view are asked for here and in the loop, so every timed call repeats a
    // request the cache has already answered.
    cache.get(library_songs(), view, nullptr, genres);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.get(library_songs(), view, nullptr, genres));
}
// With no unit given, the library reports nanoseconds, unlike the millisecond benchmarks around
// it.
BENCHMARK(BM_FrameWithNothingChanged);

void BM_UntouchedList(benchmark::State& state) {
    // Neither query nor sort is set, so this times filter_sort_library on a view in its default
    // state.
    const LibraryView view;
    const AlbumGenres genres;
    for (auto _ : state)
        benchmark::DoNotOptimize(filter_sort_library(library_songs(), view, nullptr, genres));
}
BENCHMARK(BM_UntouchedList);

// A folder made once per run and removed at exit.
struct BenchFolder {
    fs::path path;
    // The error_code overload reports a failed removal through ec instead of throwing, since an
    // exception leaving a destructor would end the program. Every object holding the path removes
    // the tree when it dies, so a folder should have one owner.
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// 20,000 files in 1,000 folders (two levels), half of them songs by name.
const fs::path& walk_tree() {
    static const BenchFolder root{[] {
        // The process id in the name keeps two runs at the same time from sharing, and deleting,
        // each other's tree.
        fs::path dir = fs::temp_directory_path() / ("vorna-walk-bench-" + std::to_string(::getpid()));
        for (int a = 0; a < 40; ++a)
            for (int b = 0; b < 25; ++b) {
                fs::path folder = dir / ("artist " + std::to_string(a)) / ("album " + std::to_string(b));
                fs::create_directories(folder);
                // Odd numbers become songs: f = 0 makes "0 notes.txt" and f = 1 makes "1
                // song.mp3". Each temporary stream creates an empty file and closes it at once, so
                // only names and folders matter to the walk.
                for (int f = 0; f < 20; ++f)
                    std::ofstream(folder / (std::to_string(f) + (f % 2 ? " song.mp3" : " notes.txt")));
            }
        return dir;
    }()};
    return root.path;
}

void BM_WalkMusicFolder(benchmark::State& state) {
    // Fetching the tree ahead of the loop keeps the creation of its 20,000 files out of the
    // measured time.
    const fs::path& root = walk_tree();
    for (auto _ : state) {
        // A new vector for each iteration keeps one walk's paths out of the next, and its growth
        // is part of the measured cost.
        std::vector<fs::path> found;
        walk_music_folder(root, 0, found);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_WalkMusicFolder)->Unit(benchmark::kMillisecond);

// Each iteration starts a find process and waits for it, so the reference includes the price of
// starting a program as well as the walk.
void BM_FindTypeF(benchmark::State& state) {
    // The string must outlive the loop, because argv holds a bare pointer into it.
    const std::string root = walk_tree().string();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 is standard output. Sending it to /dev/null keeps 20,000 paths out of the
        // benchmark's report and the terminal's speed out of the time.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv = {const_cast<char*>("find"), const_cast<char*>(root.c_str()),
                                   const_cast<char*>("-type"), const_cast<char*>("f"), nullptr};
        pid_t pid = 0;
        // posix_spawnp returns 0 on success and an error number otherwise. pid is meaningful only
        // after success, hence the wait inside the branch.
        if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            // Waiting puts find's whole run inside the iteration and also reaps the child, which
            // would otherwise stay behind as a zombie.
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond);

// Runs ffmpeg to completion with fixed flags ahead of the given arguments. The result is true only
// for a normal exit with status 0; a failed start or death by signal gives false.
bool run_ffmpeg(const std::vector<std::string>& args) {
    // -nostdin keeps ffmpeg from reading the terminal, and -y lets it overwrite an output file
    // without asking.
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers refer to the strings in all, so that vector must not change until the child has
    // been started. The closing nullptr marks the end of the arguments.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 2,000 tagged MP3 files with a cover, copies of one made with ffmpeg.
const fs::path& tagged_tree() {
    static const BenchFolder root{[] {
        fs::path dir = fs::temp_directory_path() / ("vorna-scan-bench-" + std::to_string(::getpid()));
        // The source files go in "src", next to "music" and not inside it, so neither the scan nor
        // the TagLib loop meets them.
        fs::create_directories(dir / "src");
        const std::string cover = (dir / "src" / "c.png").string(), song = (dir / "src" / "s.mp3").string();
        run_ffmpeg({"-f", "lavfi", "-i", "color=red:s=64x64", "-frames:v", "1", cover});
        // Input 0 is one second of sine tone and input 1 the picture. Both are mapped into the
        // MP3, the picture as a copied stream, which ends up as the ID3 cover.
        run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", "-i", cover, "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                    "-c:v", "copy", "-id3v2_version", "3", "-metadata", "title=Song", "-metadata", "artist=Band",
                    "-metadata", "album=Record", song});
        for (int i = 0; i < 2000; ++i) {
            // Integer division puts 100 songs in a folder: file 99 goes to "folder 0", file 100 to
            // "folder 1" and file 1999 to "folder 19".
            fs::path folder = dir / "music" / ("folder " + std::to_string(i / 100));
            fs::create_directories(folder);
            fs::copy_file(song, folder / (std::to_string(i) + ".mp3"), fs::copy_options::overwrite_existing);
        }
        return dir;
    }()};
    return root.path;
}

void BM_ScanMusicFolder(benchmark::State& state) {
    const fs::path& root = tagged_tree();
    scan_music_folder_now(root / "music", root / "covers"); // the cover exists from here on
    // The time of one cover is the mark for comparison after the loop. Dereferencing the iterator
    // at once relies on the first scan having left a file in "covers".
    const auto written_before = fs::last_write_time(*fs::directory_iterator(root / "covers"));
    for (auto _ : state)
        benchmark::DoNotOptimize(scan_music_folder_now(root / "music", root / "covers"));
    // A scan after the first writes no cover.
    size_t covers = 0;
    // A file with the old time adds 1 and one with another time adds 100. A single cover left
    // alone gives 1, and the same cover written again gives 100, so a rewrite stands out in the
    // counter.
    for (const auto& e : fs::directory_iterator(root / "covers"))
        covers += e.last_write_time() != written_before ? 100 : 1;
    state.counters["cover_files"] = static_cast<double>(covers);
}
BENCHMARK(BM_ScanMusicFolder)->Unit(benchmark::kMillisecond);

void BM_PlainTagLibLoop(benchmark::State& state) {
    const fs::path& root = tagged_tree();
    // The paths are gathered before the timing starts, so this reference covers reading tags only,
    // while the scan is given a folder and has to find its files too.
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(root / "music"))
        if (e.is_regular_file())
            paths.push_back(e.path());
    for (auto _ : state)
        for (const fs::path& p : paths) {
            // The second argument asks TagLib to read the audio properties as well, which the
            // length below depends on.
            TagLib::FileRef ref(p.c_str(), true, TagLib::AudioProperties::Average);
            // FileRef is null when TagLib could not open or recognise the file; tag() must not be
            // used then.
            if (ref.isNull())
                continue;
            // Passing true to to8Bit gives UTF-8 instead of Latin-1.
            benchmark::DoNotOptimize(ref.tag()->title().to8Bit(true));
            benchmark::DoNotOptimize(ref.tag()->artist().to8Bit(true));
            benchmark::DoNotOptimize(ref.tag()->album().to8Bit(true));
            benchmark::DoNotOptimize(ref.audioProperties()->lengthInMilliseconds());
            if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(ref.file()))
                if (mp3->hasID3v2Tag()) {
                    // "APIC" is the ID3v2 identifier of picture frames. The list can be empty, so
                    // front() is taken only after the check, and just the first picture counts.
                    const auto& frames = mp3->ID3v2Tag()->frameListMap()["APIC"];
                    if (!frames.isEmpty())
                        if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frames.front()))
                            benchmark::DoNotOptimize(apic->picture().size());
                }
        }
}
BENCHMARK(BM_PlainTagLibLoop)->Unit(benchmark::kMillisecond);

// A local song from play_list to Ready through the App, against the song loader alone on its link.
namespace play_bench {

// Keeps the folder and the song made from it together, so the file stays on disk for as long as
// the song can be played.
struct LocalSong {
    BenchFolder folder;
    Track song;
};

const LocalSong& local_song() {
    static const LocalSong made = [] {
        LocalSong s;
        s.folder.path = fs::temp_directory_path() / ("vorna-play-bench-" + std::to_string(::getpid()));
        // Both play benchmarks call local_song before they make a player or an App, so
        // VORNA_DATA_DIR already points here by then.
        fs::create_directories(s.folder.path / "data");
        ::setenv("VORNA_DATA_DIR", (s.folder.path / "data").c_str(), 1);
        const fs::path file = s.folder.path / "Band - Song.flac";
        run_ffmpeg({"-f", "lavfi", "-i", "sine=d=10", "-c:a", "flac", file.string()});
        s.song = scan_music_file(file, s.folder.path / "covers");
        return s;
    }();
    return made;
}

// Polls the load status until it is Ready or Failed, for at most two million turns; running out
// counts as failure. Yielding instead of sleeping keeps a sleep's length out of the measured time.
// The caller must have replaced an earlier Ready status, or the first look returns true for the
// previous load.
bool wait_ready(const AudioPlayer& player) {
    for (int i = 0; i < 2'000'000; ++i) {
        if (player.load_status().kind == LoadStatus::Kind::Ready)
            return true;
        if (player.load_status().kind == LoadStatus::Kind::Failed)
            return false;
        std::this_thread::yield();
    }
    return false;
}

void BM_SongLoaderAlone(benchmark::State& state) {
    const LocalSong& s = local_song();
    AudioPlayer::Options o;
    o.start_thread = false;
    o.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    AudioPlayer player(o);
    for (auto _ : state) {
        // fetch_add returns the old value, so adding 1 gives the number now stored: from 4 the
        // counter goes to 5 and generation is 5. Status and load both carry it.
        const uint64_t generation = player.load_generation->fetch_add(1) + 1;
        {
            // The lock lasts for this block only. It is released before the loader starts, since
            // the loader is given the same slot.
            std::lock_guard lock(player.load_status_slot->mutex);
            player.load_status_slot->value = LoadStatus::stage("", generation);
        }
        SongLoad load;
        load.id = s.song.id;
        // The load shares the player's own slot, so what the loader reports is what wait_ready
        // reads through the player.
        load.load_status = player.load_status_slot;
        load.load_generation = player.load_generation;
        // The id is captured by value because the resolver moves away with the load. Dereferencing
        // the result relies on the id naming a local file.
        load.resolver = [id = s.song.id](const StatusCallback&) -> Result<ResolvedStream> {
            return *local_file_stream(id, std::nullopt);
        };
        load.toast_text = player.toast_text;
        load.start_timing = player.start_timing;
        load.dsp = player.dsp;
        load.player = player.state;
        load.generation = generation;
        start_song_loader(std::move(load));
        if (!wait_ready(player))
            state.SkipWithError("not ready");
    }
}
BENCHMARK(BM_SongLoaderAlone)->Unit(benchmark::kMillisecond);

void BM_PlayListToReady(benchmark::State& state) {
    const LocalSong& s = local_song();
    // Declared before the runner, and so destroyed after it: the App inside the runner holds a
    // pointer to this store.
    gui::KvStore store(s.folder.path / "data" / "app.ron");
    AppOptions options;
    options.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    options.start_player_thread = false;
    options.start_jobs = false;
    // A borrowed pointer, set while the runner is being constructed. The runner owns the App, so
    // it is valid only as long as the runner lives.
    App* app = nullptr;
    gui::HeadlessRunner runner(
        gui::HeadlessOptions{},
        [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
            auto made = std::make_unique<App>(ctx, kv, options);
            app = made.get();
            return made;
        },
        &store);
    double call_ns = 0;
    for (auto _ : state) {
        // Every iteration plays the same song, so the one from the previous round is cleared
        // first.
        app->now_playing.reset();
        const auto t0 = std::chrono::steady_clock::now();
        app->play_list({s.song}, 0, runner.ctx());
        // Sums the nanoseconds spent in play_list alone, while the benchmark's own time also
        // covers the wait for Ready. A total of 3,000,000 ns over 100 iterations is reported as 30
        // microseconds.
        call_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (!wait_ready(*app->player))
            state.SkipWithError("not ready");
    }
    // The part on the UI thread, before the loader's thread takes over.
    state.counters["play_list_us"] = call_ns / 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlayListToReady)->Unit(benchmark::kMillisecond);

} // namespace play_bench

} // namespace
