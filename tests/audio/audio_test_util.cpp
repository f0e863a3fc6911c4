/*
 * Gives the audio tests their surroundings: a private folder, files made with ffmpeg, generated
 * songs and waits on the log. audio_test_dir() is the base: its first call makes the folder,
 * points VORNA_DATA_DIR at it and books its removal at exit, so whatever may log has to come after
 * that call. Fixtures are built there once per name and shared by the tests of the process.
 */
#include "audio_test_util.h"

#include "base/playback_log.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorna::test {

namespace {
// A copy for the exit handler. The static inside audio_test_dir() finishes its construction after
// atexit() is called and so is destroyed before the handler runs; this one, built earlier, is
// still alive then.
std::filesystem::path made_dir;
void remove_test_dir() {
    std::error_code ec;
    // Lines still on their way to the log would make its folder again: wait for a last one.
    auto log = made_dir / "data" / "logs" / "playback-debug.log";
    if (std::filesystem::exists(log, ec)) {
        playback_debug_log("end of test");
        // Waits about 1 s at most; then the folder is removed regardless.
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(log);
            std::string text(std::istreambuf_iterator<char>(in), {});
            if (text.find("end of test") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::filesystem::remove_all(made_dir, ec);
}
} // namespace

bool eventually(const std::function<bool()>& test, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (test())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more after the deadline, so a change during the last sleep counts and a limit of
    // zero still gets one try.
    return test();
}

StreamTiming quick_stream_timing() {
    using namespace std::chrono_literals;
    StreamTiming t;
    t.retry_step = 2ms;
    t.retry_cap = 10ms;
    t.wait_slice = 2ms;
    t.piece_poll = 10ms;
    return t;
}

std::unique_ptr<AudioPlayer> capture_player() {
    AudioPlayer::Options o;
    o.open_output = [] { return Result<std::unique_ptr<OutputStream>>(OutputStream::open_capture(48000)); };
    o.start_thread = false;
    return std::make_unique<AudioPlayer>(std::move(o));
}

std::filesystem::path audio_test_dir() {
    static const std::filesystem::path dir = [] {
        // mkdtemp() writes the chosen name over the X's in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-audio-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        std::filesystem::path p = made ? made : pattern;
        setenv("VORNA_DATA_DIR", (p / "data").c_str(), 1);
        made_dir = p;
        std::atexit(remove_test_dir);
        return p;
    }();
    return dir;
}

DecodedCore core_of(std::unique_ptr<Decoder> decoder, uint32_t out_rate, const char* label) {
    audio_test_dir(); // before anything can log
    DecodedCore core;
    core.resampler = std::make_unique<Resampler>(std::move(decoder), out_rate);
    core.start_label = label;
    return core;
}

std::unique_ptr<SongSource> fake_song(uint32_t rate, uint32_t channels, uint64_t frames,
                                      FakeDecoder::Fn value, std::shared_ptr<DspSettings> settings,
                                      std::shared_ptr<GainRamp> ramp, float start_gain) {
    audio_test_dir();
    if (!settings)
        settings = std::make_shared<DspSettings>();
    if (!ramp)
        ramp = std::make_shared<GainRamp>();
    auto decoder = std::make_unique<FakeDecoder>(rate, channels, frames, std::move(value));
    return Dsp::create(core_of(std::move(decoder), rate), settings, ramp, start_gain, false);
}

bool run_ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must stay unchanged until the spawn; the null
    // pointer marks the end of the list.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path make_fixture(const std::string& name, const std::string& lavfi,
                                   const std::vector<std::string>& output_options) {
    auto path = audio_test_dir() / name;
    // The name alone is the key: asking for the same name with other options returns the first
    // file, so each recipe needs a name of its own.
    if (std::filesystem::exists(path))
        return path;
    std::vector<std::string> args = {"-f", "lavfi", "-i", lavfi};
    args.insert(args.end(), output_options.begin(), output_options.end());
    // ffmpeg picks the container from the extension, so the mark goes in front, as in
    // tmp-tone.mp3. The rename then gives the final name to a finished file, and the remains of a
    // failed run aren't taken for a fixture later.
    auto tmp = audio_test_dir() / ("tmp-" + name);
    args.push_back(tmp.string());
    if (!run_ffmpeg(args))
        return {};
    std::filesystem::rename(tmp, path);
    return path;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    // A file that can't be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<float> drain(Decoder& decoder) {
    std::vector<float> out;
    while (auto s = decoder.next_sample())
        out.push_back(*s);
    return out;
}

std::string wait_for_log(const std::string& needle, const std::string& after) {
    auto path = audio_test_dir() / "data" / "logs" / "playback-debug.log";
    std::string text;
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
        // Until `after` itself shows up, find() gives npos and the wait goes on.
        size_t from = after.empty() ? 0 : text.find(after);
        if (from != std::string::npos && text.find(needle, from) != std::string::npos)
            return text.substr(from);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the whole text comes back, not cut at `after`; its content tells whether the
    // needle arrived.
    return text;
}

} // namespace vorna::test
