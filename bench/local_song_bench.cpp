// A song file on this computer, opened as the loader opens it (mapped) against the whole file read
// into memory first, in one run:
//   BM_LocalSongOpen/copy vs /mapped: a 1-hour 44.1 kHz stereo WAV (made here); the resident memory
//     the opened song adds (rss_added_mb) and the time to its first samples.
//   BM_LocalSongFirstSound/copy vs /mapped: a 10-minute FLAC taken out of the page cache before each
//     opening (cold), timed to its first resampled samples.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/loader.h"
#include "audio/resample.h"

extern char** environ;

using namespace vorna;

namespace {

namespace fs = std::filesystem;

uint64_t rss_kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6));
    return 0;
}

bool run_ffmpeg(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = 1;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    return status == 0;
}

// Removes the files made here when the program ends: the hour of WAV is 635 MB.
struct MadeFiles {
    std::vector<fs::path> paths;
    ~MadeFiles() {
        std::error_code ec;
        for (const auto& p : paths)
            fs::remove(p, ec);
    }
} made_files;

fs::path made_song(const std::string& name, double seconds, const std::string& codec) {
    fs::path p = fs::temp_directory_path() / ("vorna-bench-" + std::to_string(getpid()) + "-" + name);
    made_files.paths.push_back(p);
    bool ok = run_ffmpeg({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds), "-ac",
                          "2", "-c:a", codec, p.string()});
    return ok ? p : fs::path();
}

// Drops the file's pages from the page cache, so the next opening reads the disk.
void make_cold(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The way songs were opened before: the whole file copied into the buffer, then the decoder.
Result<DecodedCore> open_copied(const fs::path& p, SongFormat format) {
    std::ifstream f(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    const uint64_t length = bytes.size();
    auto buffer = StreamBuffer::from_bytes(std::move(bytes));
    buffer->count_reader();
    auto decoder = open_decoder(buffer, format, length, true);
    if (!decoder)
        return fail(decoder.error());
    DecodedCore core;
    core.resampler = std::make_unique<Resampler>(std::move(*decoder), 48000);
    return core;
}

Result<DecodedCore> open_mapped(const fs::path& p, AudioKind kind) {
    ResolvedStream link;
    link.url = "file://" + p.string();
    link.kind = kind;
    return open_stream_link(
        link, "bench", [] { return true; }, nullptr);
}

void open_and_play(benchmark::State& state, const fs::path& p, AudioKind kind, SongFormat format, bool mapped,
                   bool cold) {
    std::vector<float> out(4096);
    double rss_added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            make_cold(p);
        malloc_trim(0);
        const uint64_t before = rss_kb();
        state.ResumeTiming();
        auto core = mapped ? open_mapped(p, kind) : open_copied(p, format);
        if (!core) {
            state.SkipWithError(core.error().c_str());
            return;
        }
        size_t got = core->resampler->fill(out.data(), out.size());
        benchmark::DoNotOptimize(got);
        state.PauseTiming();
        rss_added += double(rss_kb() - std::min(rss_kb(), before)) / 1024.0;
        state.ResumeTiming();
    }
    state.counters["rss_added_mb"] = benchmark::Counter(rss_added, benchmark::Counter::kAvgIterations);
}

void BM_LocalSongOpen(benchmark::State& state, bool mapped) {
    static const fs::path wav = made_song("hour.wav", 3600, "pcm_s16le");
    if (wav.empty()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    open_and_play(state, wav, AudioKind::Wav, SongFormat::Wav, mapped, false);
}
BENCHMARK_CAPTURE(BM_LocalSongOpen, copy, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSongOpen, mapped, true)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LocalSongFirstSound(benchmark::State& state, bool mapped) {
    static const fs::path flac = made_song("ten.flac", 600, "flac");
    if (flac.empty()) {
        state.SkipWithError("ffmpeg could not make the test file");
        return;
    }
    open_and_play(state, flac, AudioKind::Flac, SongFormat::Flac, mapped, true);
}
BENCHMARK_CAPTURE(BM_LocalSongFirstSound, copy, false)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LocalSongFirstSound, mapped, true)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
