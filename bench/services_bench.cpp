// The slow services against fakes on 127.0.0.1, and what they cost the frame:
// - frames of the headless App on the diagnostics page while a release check waits on a stalled reply,
//   a 64 MiB installer download drips, the four service probes stall and storage scans walk 20,000
//   files, against the same App's idle frames (median and p99; the frames that start the jobs count);
// - the download's peak memory growth, its length, SHA-256 and signature checks included, against the
//   installer's size. It runs in a child process, so that the fake server's copies of the body are
//   not counted.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "app/app.h"
#include "fakes/fake_server.h"
#include "gui/headless.h"
#include "gui/kvstore.h"
#include "services/diag.h"
#include "services/update.h"
#include "support/memory.h"

namespace {

using namespace vorna;
using fakes::FakeServer;
using fakes::Reply;
namespace fs = std::filesystem;

// 64u << 20 is 67,108,864 bytes. The same constant sizes the installer and divides both growth
// ratios, so changing it keeps the ratios meaningful.
constexpr size_t installer_size = 64u << 20;
// Starts the installer's URL and is also the prefix given to the download checks, so the two
// agree. Its host must stay one that the fake servers below answer for.
constexpr std::string_view release_prefix = "https://github.com/vorna-bench/vorna/releases/download/";

// Owns one freshly generated Ed25519 key. Copying is deleted because two owners would both free
// the same pointer. The key starts as null so that the key generation call allocates it.
struct KeyPair {
    EVP_PKEY* key = nullptr;
    KeyPair() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    KeyPair(const KeyPair&) = delete;
    KeyPair& operator=(const KeyPair&) = delete;
    std::array<uint8_t, 32> public_key() const {
        std::array<uint8_t, 32> out{};
        // On input n is the room in the buffer, on return the length written. A raw Ed25519 public
        // key is exactly 32 bytes, so it fills the array.
        size_t n = out.size();
        EVP_PKEY_get_raw_public_key(key, out.data(), &n);
        return out;
    }
    std::array<uint8_t, 64> sign(const std::string& data) const {
        std::array<uint8_t, 64> sig{};
        size_t n = sig.size();
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // The digest argument must stay null: Ed25519 hashes internally and signs the whole
        // message in one call, without separate update steps.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, sig.data(), &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        return sig;
    }
};

// Gives the text "sha256:" followed by 64 lowercase hex digits. Each byte is padded to two digits,
// so 0x0a becomes "0a" and the length is 71 in every case.
std::string sha256_of(const std::string& data) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
    std::string out = "sha256:";
    for (unsigned char b : d)
        out += fmt::format("{:02x}", b);
    return out;
}

// A signed 64 MiB installer and its release record, made once.
struct Installer {
    KeyPair keys;
    std::string bytes;
    ReleaseInfo release;
    Installer() {
        bytes.resize(installer_size);
        // An xorshift generator fills the body, one low byte per step. The start value is fixed,
        // so the bytes and their digest are the same on each run, while the key and signature are
        // new. It must not be zero, because the shifts and xors would then yield zeros forever.
        uint64_t x = 0x9e3779b97f4a7c15ull;
        for (size_t i = 0; i < bytes.size(); ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            bytes[i] = static_cast<char>(x);
        }
        release.version = "9.0.0";
        release.page_url = "https://github.com/vorna-bench/vorna/releases/tag/v9.0.0";
        release.installer_name = "VornaSetup-9.0.0.run";
        release.installer_url = std::string(release_prefix) + "v9.0.0/VornaSetup-9.0.0.run";
        // Size, digest and signature are all derived from the bytes, so they have to come after
        // the filling loop; a later change to the bytes would make the checks refuse the download.
        release.size = bytes.size();
        release.digest = sha256_of(bytes);
        release.signature = keys.sign(bytes);
    }
    DownloadChecks checks(const fs::path& folder) const {
        DownloadChecks c;
        c.prefix = std::string(release_prefix);
        c.public_key = keys.public_key();
        c.folder = folder;
        return c;
    }
};

// Built on the first call and kept until the process ends. Both benchmarks call it before their
// measuring loops, so generating, hashing and signing 64 MiB stay out of the measured work.
const Installer& installer() {
    static const Installer made;
    return made;
}

std::string path_of(const std::string& url) {
    const size_t host = url.find("://");
    const size_t slash = url.find('/', host == std::string::npos ? 0 : host + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

std::string path_only(const std::string& url) {
    std::string p = path_of(url);
    // Without a query, find returns npos and substr keeps the whole path.
    return p.substr(0, p.find('?'));
}

// 20,000 small files in 100 folders of the art cache.
void fill_cache(const fs::path& data) {
    for (int d = 0; d < 100; ++d) {
        const fs::path folder = data / "cache" / "art" / fmt::format("{:02x}", d);
        fs::create_directories(folder);
        for (int f = 0; f < 200; ++f)
            std::ofstream(folder / fmt::format("{}.jpg", f)) << "0123456789abcdef";
    }
}

struct Percentiles {
    double median = 0, p99 = 0;
};
// Takes its samples by value because it sorts them; the caller's list keeps its order.
Percentiles percentiles(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // This must come before the lambda is used: size() - 1 on an empty list would wrap round to a
    // huge index.
    if (v.empty())
        return {};
    const auto at = [&](double q) {
        // Rounds to the nearest rank. With 600 samples the median is index 300 (299.5 + 0.5) and
        // p99 is index 593 (593.01 + 0.5, cut), which leaves six slower frames above it.
        return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99)};
}

constexpr int frames_per_phase = 600;
constexpr double tick = 1.0 / 60.0;
// Frames come at about 250 a second, so the jobs run for the whole of each 2.4 s phase.
constexpr auto frame_gap = std::chrono::milliseconds(4);

void BM_FramesWhileServicesWork(benchmark::State& state) {
    const Installer& inst = installer();
    const fs::path dir = fs::temp_directory_path() / "vorna-services-bench";
    fs::remove_all(dir);
    fill_cache(dir);
    fs::create_directories(dir / "program");
    std::ofstream(dir / "program" / "vorna") << "program";
    std::ofstream(dir / "program" / "unins000") << "uninstaller";
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    ::setenv("VORNA_TOOLS_DIR", (dir / "tools").c_str(), 1);
    ::setenv("VORNA_DEBUG_ACCOUNTS", "", 1);
    ::unsetenv("VORNA_DEBUG_RELEASE");

    FakeServer fake({"api.github.com", "github.com", "api.deezer.com", "www.youtube.com", "lrclib.net"});
    // Declared after the server, so it is destroyed first, while the server still exists.
    fakes::ScopedNetEnv net(fake);
    Reply stalled = Reply::json("{}");
    stalled.delay = fakes::forever;
    for (const ServiceProbe& probe : service_probes()) {
        const size_t host = probe.url.find("://") + 3;
        fake.on(probe.url.substr(host, probe.url.find('/', host) - host), path_only(probe.url), stalled);
    }
    fake.on("api.github.com", path_only(release_api_url()), stalled);
    Reply drip = Reply::bytes(inst.bytes);
    // 64 MiB in pieces of 64 KiB makes 1,024 pieces, and at 10 ms each about 10.2 s. That has to
    // stay well above the 2.4 s busy phase, or the later frames would be timed without a download.
    drip.drip = 64 * 1024;
    drip.drip_gap = std::chrono::milliseconds(10); // about 10 s for the whole installer
    fake.on("github.com", path_only(inst.release.installer_url), drip);

    Percentiles idle, busy;
    uint64_t scans = 0;
    for (auto _ : state) {
        // The runner holds a plain pointer to this store, so the store is declared first and
        // outlives it.
        auto store = std::make_unique<gui::KvStore>(dir / "app.ron");
        AppOptions options;
        options.open_output = [] {
            return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000));
        };
        options.start_player_thread = false;
        options.start_jobs = false;
        options.intro = false;
        options.first_run_setup = false;
        options.update_checks = false;
        // Sleeps requested through this option return at once; the pacing of frames comes from
        // frame_gap in the timed lambda.
        options.sleep = [](std::chrono::nanoseconds) {};
        options.trim_working_set = [] {};
        options.page_loaders = default_page_loaders();
        options.page_loaders->home = {};
        options.program_path = [dir] { return std::optional<fs::path>(dir / "program" / "vorna"); };
        options.download_checks = inst.checks(dir / "update");
        // Borrowed from the runner, which owns the App: set while the factory runs, and dangling
        // once runner.reset() is called.
        App* app = nullptr;
        auto runner = std::make_unique<gui::HeadlessRunner>(
            gui::HeadlessOptions{},
            [&](gui::Ctx& ctx, gui::KvStore* kv) -> std::unique_ptr<gui::AppHooks> {
                auto made = std::make_unique<App>(ctx, kv, options);
                app = made.get();
                return made;
            },
            store.get());
        gui::Ctx& ctx = runner->ctx();
        app->diagnostics.graphics = "bench";
        app->navigate(Page(Page::Kind::Diagnostics), ctx);
        // The first visit's scan, waited for, so that the idle frames show a kept report.
        for (int i = 0; i < 2000 && !app->diagnostics.storage; ++i) {
            // At most 2,000 turns of 2 ms, so about 4 s plus the steps. After that the bench goes
            // on even without a report.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            runner->step(tick);
        }
        // The gap is slept before the clock starts, so it isn't counted. Whatever is passed as
        // before is counted together with the frame, which puts the cost of starting jobs into the
        // samples.
        const auto timed = [&](const std::function<void()>& before) {
            std::this_thread::sleep_for(frame_gap);
            const auto start = std::chrono::steady_clock::now();
            before();
            runner->step(tick);
            return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        };
        std::vector<double> times;
        for (int i = 0; i < frames_per_phase; ++i)
            times.push_back(timed([] {}));
        idle = percentiles(times);

        times.clear();
        const auto launch = [app](std::string label, std::function<void()> body) {
            return app->start_job(std::move(label), std::move(body));
        };
        // Nothing reads check_rx; the binding keeps the receiving end of the channel alive until
        // the iteration ends.
        auto [check_tx, check_rx] = make_channel<UpdateMessage>();
        times.push_back(timed([&] {
            // The release check as its job runs it (the App's one update slot holds the download).
            start_detached("update check", [tx = std::move(check_tx), repaint = ctx.repaint()]() mutable {
                check_for_update(std::move(tx), repaint);
            });
            // The install call gets only the context, so the release has to be placed in the
            // update state before it.
            app->update.state = update::Available{inst.release};
            app->start_update_install(ctx);
            start_self_test(app->diagnostics, ctx.repaint(), launch);
            start_storage_scan(app->diagnostics.storage_scan, ctx.repaint(),
                               app->saved.settings.offline_folder(), launch);
        }));
        // Starts at 1 because the launching frame above is already sample 0, so both phases hold
        // 600 samples.
        for (int i = 1; i < frames_per_phase; ++i)
            times.push_back(timed([&] {
                // Scans one after another, so one is always walking.
                if (!app->diagnostics.storage_scan) {
                    start_storage_scan(app->diagnostics.storage_scan, ctx.repaint(),
                                       app->saved.settings.offline_folder(), launch);
                    ++scans;
                }
            }));
        busy = percentiles(times);
        // Read before the stalls are released. A 1 in this counter and the next shows that the
        // download and the probes lasted through the whole busy phase; with a 0, the busy figures
        // cover less work than intended.
        state.counters["still_downloading"] =
            std::holds_alternative<update::Downloading>(app->update.state) ? 1 : 0;
        state.counters["probes_waiting"] = app->diagnostics.self_test ? 1 : 0;
        // Let every job end before the App goes.
        fake.release_stalls();
        for (int i = 0; i < 5000 && (std::holds_alternative<update::Downloading>(app->update.state) ||
                                     app->diagnostics.self_test || app->diagnostics.storage_scan);
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            runner->step(tick);
        }
        // Destroys the App while the store, the options and the channel it was used with still
        // exist.
        runner.reset();
    }
    state.counters["idle_median_us"] = idle.median;
    state.counters["idle_p99_us"] = idle.p99;
    state.counters["busy_median_us"] = busy.median;
    state.counters["busy_p99_us"] = busy.p99;
    // A ratio of 1 means the jobs cost the frame nothing: 200 us idle against 250 us busy gives
    // 1.25. A zero idle time yields 0 instead of a division by zero.
    state.counters["median_ratio"] = idle.median > 0 ? busy.median / idle.median : 0;
    state.counters["p99_ratio"] = idle.p99 > 0 ? busy.p99 / idle.p99 : 0;
    state.counters["scans_restarted"] = static_cast<double>(scans);
    fs::remove_all(dir);
}
// One iteration is the whole experiment, with its waits, so the reported time says little; the
// results are in the counters.
BENCHMARK(BM_FramesWhileServicesWork)->Iterations(1)->Unit(benchmark::kMillisecond);

// The child's part: one whole download with its checks while a sampler notes the largest heap in use
// and the peak resident size (reset first), then both growths.
[[noreturn]] void download_in_child(int out, const ReleaseInfo& release, const DownloadChecks& checks) {
    // If the download hangs, SIGALRM ends the child after 120 s. The pipe then closes without an
    // answer, and the parent reports an error instead of waiting forever.
    alarm(120);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const uint64_t rss_before = bench::status_kib("VmRSS") * 1024;
    // The heap inherited through fork, the installer's bytes among it, is already in this
    // baseline, so only what the download adds counts as growth.
    const uint64_t heap_before = bench::heap_in_use();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> heap_peak{heap_before};
    // Only this thread writes heap_peak once it runs, so a plain load, compare and store is
    // enough. The peak starts at the baseline, so it can't end below it.
    std::thread sampler([&] {
        while (!done.load()) {
            const uint64_t now = bench::heap_in_use();
            if (now > heap_peak.load())
                heap_peak.store(now);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto [tx, rx] = make_channel<UpdateMessage>();
    // Runs on this thread and returns when the download is over, so its message can be fetched
    // below without waiting.
    download_update(release, std::make_shared<std::atomic<float>>(0.0f), std::move(tx), {}, checks);
    done.store(true);
    // Joined before heap_peak is read, so the value is final.
    sampler.join();
    const uint64_t rss_peak = bench::status_kib("VmHWM") * 1024;
    UpdateMessage message;
    const bool got = rx.try_recv(message) == RecvStatus::Value;
    const auto* downloaded = got ? std::get_if<UpdateDownloaded>(&message) : nullptr;
    // Counts as saved only if a message came, it is the downloaded kind and it carries an
    // installer.
    const bool saved = downloaded && downloaded->installer.has_value();
    // One line of three numbers, such as "1 5000 9000": saved, heap growth, resident growth, in
    // bytes. The parent's sscanf relies on this order. The comparisons keep an unsigned difference
    // from wrapping when there was no growth.
    const std::string answer = fmt::format(
        "{} {} {}\n", saved ? 1 : 0, heap_peak.load() > heap_before ? heap_peak.load() - heap_before : 0,
        rss_peak > rss_before ? rss_peak - rss_before : 0);
    (void)!::write(out, answer.data(), answer.size());
    ::_exit(0);
}

void BM_DownloadPeakMemory(benchmark::State& state) {
    const Installer& inst = installer();
    const fs::path dir = fs::temp_directory_path() / "vorna-download-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("VORNA_DATA_DIR", dir.c_str(), 1);
    FakeServer fake({"github.com"});
    fakes::ScopedNetEnv net(fake);
    fake.on("github.com", path_only(inst.release.installer_url), Reply::bytes(inst.bytes));
    const DownloadChecks checks = inst.checks(dir / "update");
    double heap_growth = 0, rss_growth = 0, saved = 0;
    for (auto _ : state) {
        int pipe_fds[2];
        if (::pipe(pipe_fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        // The server's threads stay in the parent, since fork copies only the calling thread. The
        // child's branch never returns, so it runs none of the parent's clean-up or reporting.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe_fds[0]);
            download_in_child(pipe_fds[1], inst.release, checks);
        }
        ::close(pipe_fds[1]);
        std::string answer;
        char buf[64];
        // Reads until end of file, which comes only when no write end is open. That is why the
        // parent closes its own copy first.
        for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
            answer.append(buf, static_cast<size_t>(n));
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        unsigned ok = 0;
        unsigned long long heap = 0, rss = 0;
        // An empty or cut-off answer yields fewer than three fields, so a child that died early is
        // reported as an error and not as zero growth.
        if (std::sscanf(answer.c_str(), "%u %llu %llu", &ok, &heap, &rss) != 3) {
            state.SkipWithError("the child gave no answer");
            break;
        }
        saved = ok;
        heap_growth = static_cast<double>(heap);
        rss_growth = static_cast<double>(rss);
    }
    state.counters["installer_mib"] = static_cast<double>(installer_size) / (1 << 20);
    state.counters["heap_peak_growth_mib"] = heap_growth / (1 << 20);
    // A ratio of 1 would mean the whole installer was held in memory. Growth of 6,710,886 bytes
    // shows as 6.4 MiB and a ratio of 0.1.
    state.counters["heap_growth_ratio"] = heap_growth / static_cast<double>(installer_size);
    state.counters["rss_peak_growth_mib"] = rss_growth / (1 << 20);
    state.counters["rss_growth_ratio"] = rss_growth / static_cast<double>(installer_size);
    // Read this first: at 0 the download or its checks did not succeed, and the growth figures
    // don't describe a full run.
    state.counters["saved"] = saved;
    fs::remove_all(dir);
}
BENCHMARK(BM_DownloadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
