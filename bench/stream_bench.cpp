// Streaming of online songs against the fake server: how soon the first sample of a 10 MB song is
// there compared with downloading the whole file, and what six piece requests gain over one
// connection when the server caps each connection's rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "audio/http_stream.h"
#include "audio/loader.h"
#include "fakes/fake_server.h"
#include "net/ranged.h"

extern char** environ;

using namespace vorna;
using namespace vorna::fakes;
using namespace std::chrono_literals;

namespace {

const std::string host = "media.bench.test";
const std::string song_link = "https://" + host + "/song";
const std::string bytes_link = "https://" + host + "/bytes";

bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// About 10 MB of MP3 (262 s at 320 kbit/s), made once with ffmpeg.
const std::string& song_bytes() {
    static const std::string bytes = [] {
        auto path = std::filesystem::temp_directory_path() / "vorna-bench-10mb.mp3";
        std::error_code ec;
        if (std::filesystem::file_size(path, ec) < 10000000 || ec) {
            auto tmp = path;
            tmp += ".tmp.mp3";
            run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100:duration=262", "-ac", "2", "-c:a", "libmp3lame",
                 "-b:a", "320k", tmp.string()});
            std::filesystem::rename(tmp, path, ec);
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

std::string plain_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
    return s;
}

struct Setup {
    Setup() {
        auto dir = std::filesystem::temp_directory_path() / "vorna-bench-data";
        setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    }
};

// One fake server for the whole run; left in place at exit.
FakeServer& server() {
    static Setup setup;
    static FakeServer* fake = new FakeServer({host});
    static ScopedNetEnv* env = new ScopedNetEnv(*fake);
    (void)env;
    return *fake;
}

void wait_for_streams_to_end() {
    auto until = std::chrono::steady_clock::now() + 10s;
    while (streaming_threads_alive() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
}

double secs_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// 50 ms before every reply; with `capped`, also about 3.2 MB/s per connection (64 KiB every 20 ms).
void serve_with_latency(FakeServer& fake, bool capped) {
    const std::string& audio = song_bytes();
    fake.on(host, "/song", [&audio, capped](const RecordedRequest& r) {
        Reply reply = ranged_reply(r, audio);
        reply.delay = 50ms;
        if (capped) {
            reply.drip = 65536;
            reply.drip_gap = 20ms;
        }
        return reply;
    });
}

// From asking for the song to its first decoded sample, 50 ms of latency on every request; arg 1
// also caps each connection's rate.
void BM_FirstAudio10MB(benchmark::State& state) {
    FakeServer& fake = server();
    serve_with_latency(fake, state.range(0) != 0);
    if (song_bytes().size() < 9000000) {
        state.SkipWithError("no MP3 fixture (ffmpeg missing?)");
        return;
    }
    for (auto _ : state) {
        auto wanted = std::make_shared<std::atomic<bool>>(true);
        ResolvedStream link;
        link.url = song_link;
        link.kind = AudioKind::Mp3;
        auto t0 = std::chrono::steady_clock::now();
        auto core = open_stream_link(
            link, "song", [wanted] { return wanted->load(); }, std::make_shared<DownloadFraction>());
        if (!core) {
            state.SkipWithError(core.error().c_str());
            return;
        }
        auto sample = core->resampler->next_sample();
        state.SetIterationTime(secs_since(t0));
        benchmark::DoNotOptimize(sample);
        wanted->store(false);
        core = fail("done");
        wait_for_streams_to_end();
    }
    state.counters["bytes"] = static_cast<double>(song_bytes().size());
}
BENCHMARK(BM_FirstAudio10MB)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same song downloaded whole in one GET by the download agent (libcurl), same server.
void BM_WholeDownload10MB(benchmark::State& state) {
    FakeServer& fake = server();
    serve_with_latency(fake, state.range(0) != 0);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto got = net_download(song_link, {});
        state.SetIterationTime(secs_since(t0));
        if (!got || got->size() != song_bytes().size()) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(song_bytes().size()));
}
BENCHMARK(BM_WholeDownload10MB)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 12 MiB with every connection capped at about 3.2 MB/s (64 KiB every 20 ms); arg 1: the server
// allows ranges (pieces from six requests), arg 0: it answers with the whole file (one stream).
void BM_CappedStream12MiB(benchmark::State& state) {
    FakeServer& fake = server();
    const bool ranges = state.range(0) != 0;
    static const std::string data = plain_bytes(12 * piece_size);
    fake.on(host, "/bytes", [ranges](const RecordedRequest& r) {
        Reply reply = ranges ? ranged_reply(r, data) : Reply::bytes(data);
        reply.drip = 65536;
        reply.drip_gap = 20ms;
        return reply;
    });
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto first = opened_or_fail(net_get_from(bytes_link, {}, 0, piece_size - 1));
        if (!first) {
            state.SkipWithError(first.error().c_str());
            return;
        }
        auto buffer = StreamBuffer::make();
        if (first->total)
            buffer->set_total_len(*first->total);
        auto hold = make_stream_reader(buffer, first->total, true);
        StreamJob job;
        job.total = first->total;
        job.link = bytes_link;
        job.buffer = buffer;
        job.first_reply = std::move(first->body);
        job.fraction = std::make_shared<DownloadFraction>();
        job.ranges_ok = first->partial;
        stream_reader_thread(std::move(job));
        state.SetIterationTime(secs_since(t0));
        if (buffer->held() != data.size()) {
            state.SkipWithError("incomplete");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_CappedStream12MiB)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
