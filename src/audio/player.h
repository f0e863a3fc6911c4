#pragma once
// The player handle and its shared state, and the player thread that moves playback along by
// itself: fade ends, gapless promotion, waiting seeks, opening the next song ahead, crossfades.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/dsp.h"
#include "audio/source.h"
#include "audio/stream_buffer.h"
#include "platform/audio_output.h"

namespace vorna {

struct Track;
struct Settings;

// The one-shot link resolver bound to the queue's upcoming song; what it holds is the resolver's.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
};

struct CurrentSong {
    std::string id;
    Duration duration{}; // 86,400 s when unknown
    std::shared_ptr<GainRamp> ramp;
    size_t sink = 0;
    std::shared_ptr<GaplessLink> link; // the song source's, for a seamless gapless join
};

struct PendingSong {
    std::string id;
    Duration duration{};
    std::shared_ptr<GainRamp> ramp;
    size_t sink = 0;
    std::shared_ptr<SongSlot> slot;
    std::shared_ptr<DownloadFraction> fraction;
    std::shared_ptr<GaplessLink> link;
};

struct AheadSong {
    DecodedCore core;
    std::string id;
    Duration duration{};
    std::shared_ptr<DownloadFraction> fraction;
};

struct NextSong {
    std::string id;
    Duration duration{};
    std::unique_ptr<LinkOpener> opener;
};

struct PlayerState {
    std::vector<std::shared_ptr<Sink>> sinks; // two, or none without a device
    std::optional<CurrentSong> current;
    std::optional<PendingSong> pending;
    std::optional<AheadSong> ahead;
    std::optional<NextSong> next;
    std::optional<std::string> advanced_to;
    std::optional<Duration> pending_seek;
    std::shared_ptr<DownloadFraction> fraction = std::make_shared<DownloadFraction>();
    std::shared_ptr<GainRamp> fade_out;
    size_t fade_sink = 0;
    std::function<void()> repaint;
    float volume = 1.0f;
    bool paused = false;
};

struct SharedPlayerState {
    std::mutex mutex; // guards state; taken before every other lock of the engine
    PlayerState state;
};

struct LoadStatus {
    enum class Kind { None, Stage, Loading, Ready, Failed };
    Kind kind = Kind::None;
    std::string text; // Stage and Failed
    uint64_t generation = 0;

    static LoadStatus none(uint64_t g) { return {Kind::None, {}, g}; }
    static LoadStatus stage(std::string text, uint64_t g) { return {Kind::Stage, std::move(text), g}; }
    static LoadStatus loading(uint64_t g) { return {Kind::Loading, {}, g}; }
    static LoadStatus ready(uint64_t g) { return {Kind::Ready, {}, g}; }
    static LoadStatus failed(std::string text, uint64_t g) { return {Kind::Failed, std::move(text), g}; }
};

struct SharedLoadStatus {
    std::mutex mutex; // guards value; never held while taking the player state's lock
    LoadStatus value;
};

struct SharedText {
    std::mutex mutex; // guards value
    std::optional<std::string> value;
};

// What the player thread hands to the opening of the next song.
struct NextOpening {
    std::string id;
    Duration duration{};
    std::unique_ptr<LinkOpener> opener;
    std::shared_ptr<std::atomic<uint64_t>> ahead_generation;
    uint64_t generation = 0;
    std::shared_ptr<SharedPlayerState> player;
};
using NextOpeningStarter = std::function<void(NextOpening)>;

// The player thread's constants.
namespace player_timing {
inline constexpr std::chrono::milliseconds tick{40};
inline constexpr std::chrono::seconds opening_horizon{45};
inline constexpr float seek_margin = 0.04f;
inline constexpr double automix_min_fade = 6.0;
inline constexpr double early_start_length = 3.0;
inline constexpr std::chrono::seconds early_played{30};
inline constexpr int64_t early_left_secs = 25;
inline constexpr uint64_t early_silence_ms = 1500;
inline constexpr std::chrono::seconds gapless_lead{4};
inline constexpr double shortest_crossfade = 0.3;
inline constexpr std::chrono::seconds unknown_length{86400};
} // namespace player_timing

// What the app stores into DspSettings from the user's settings.
DspRecord dsp_record_from(const Settings& settings);

// Whether a seek to target can run now, given the share held: F ≥ 1, D zero, or F reaches the
// target's share plus the margin.
bool seek_is_due(Duration target, Duration duration, float fraction);

// One tick under the state lock, on the settings copy read before it.
void player_tick(SharedPlayerState& shared, const std::shared_ptr<SharedPlayerState>& shared_ptr,
                 const DspRecord& settings, const std::shared_ptr<DspSettings>& dsp,
                 const std::shared_ptr<std::atomic<uint64_t>>& ahead_generation,
                 const NextOpeningStarter& start_next);

// The thread body: every 40 ms (through `sleep`) one tick; ends once `running` is cleared.
void player_thread(std::shared_ptr<std::atomic<bool>> running, std::shared_ptr<DspSettings> dsp,
                   std::shared_ptr<SharedPlayerState> state,
                   std::shared_ptr<std::atomic<uint64_t>> ahead_generation, NextOpeningStarter start_next,
                   std::function<void()> sleep = {});

// Promotion of a gapless song once the output has taken it (state lock held by the caller).
void promote_pending_locked(PlayerState& state, bool force);

class AudioPlayer {
public:
    struct Options {
        // Opens the output; the SDL device unless a test gives its own.
        std::function<Result<std::unique_ptr<OutputStream>>()> open_output;
        // Starts the opening of the queue's next song; a thread of its own when not given.
        NextOpeningStarter start_next;
        bool start_thread = true;
        // The catalogue length fixes (a learned length first) and the store of a measured one; the
        // App gives the fixes module's, so the engine knows nothing of the catalogue. None when not given.
        std::function<std::optional<uint32_t>(const std::string&)> fixed_duration;
        std::function<void(const std::string&, uint32_t)> remember_measured_duration;
    };

    AudioPlayer();
    explicit AudioPlayer(Options options);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool has_output() const;
    LoadStatus load_status() const;
    void set_volume(float slider);
    void seek(Duration target);
    // Sets the paused flag and pauses every output sink.
    void pause();
    // Clears the paused flag; the sinks play again unless a seek waits (it plays them when done).
    void resume();
    void stop();
    bool song_finished() const;
    Duration position() const;
    bool is_paused() const;
    // The length of the App's current song in whole seconds, for the seek bar.
    uint32_t duration(const Track* current_track, bool queue_ended) const;
    uint32_t duration_of(const std::string& id, uint32_t stored_secs, bool queue_ended) const;
    void promote_pending(bool force);

    OutputStream* output() const { return output_.get(); }
    // What the player thread starts the opening of the next song with.
    const NextOpeningStarter& next_opening_starter() const { return options_.start_next; }
    const std::optional<std::string>& output_error() const { return output_error_; }

    std::shared_ptr<SharedPlayerState> state;
    std::shared_ptr<DspSettings> dsp = std::make_shared<DspSettings>();
    std::shared_ptr<std::atomic<uint64_t>> load_generation = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<std::atomic<uint64_t>> ahead_generation = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<SharedLoadStatus> load_status_slot = std::make_shared<SharedLoadStatus>();
    std::shared_ptr<SharedText> toast_text = std::make_shared<SharedText>();
    std::shared_ptr<SharedText> start_timing = std::make_shared<SharedText>();
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);

private:
    std::unique_ptr<OutputStream> output_;
    std::optional<std::string> output_error_;
    Options options_;
};

} // namespace vorna
