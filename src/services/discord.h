#pragma once
// Discord presence: the per-frame tick on the UI thread hands every changed status to a thread of
// its own, which keeps the socket, sends at most one status every 4 s and publishes the state.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/channel.h"
#include "services/discord_ipc.h"

namespace vorna {

// What the profile should show.
struct DiscordStatus {
    bool playing = false; // playing with a duration above 0
    int64_t start = 0;    // Unix ms
    int64_t end = 0;      // Unix ms, used only while playing
    std::string title;
    std::string artists;
    std::optional<std::string> album;
    std::optional<std::string> cover; // https only
    bool operator==(const DiscordStatus&) const = default;
};

using DiscordMessage = std::optional<DiscordStatus>;

// The App's end of the presence, touched only on the UI thread.
struct DiscordDriver {
    std::optional<DiscordStatus> last;
    std::optional<Sender<DiscordMessage>> sender;
    // Starts the thread for a new channel; by default the detached "discord" thread.
    std::function<void(Receiver<DiscordMessage>)> start_thread;
};

// Whether `wanted` must go to the thread: changes of the shown fields, or a start moved by 2 s.
bool discord_status_changed(const std::optional<DiscordStatus>& last, const std::optional<DiscordStatus>& wanted,
                            bool has_sender);
void discord_presence_tick(DiscordDriver& driver, bool setting_on, const std::optional<DiscordStatus>& wanted);

// The first 128 characters, padded with spaces to at least 2 (ill-formed UTF-8 becomes U+FFFD).
std::string discord_field(std::string_view text);

// The links the status shows; build settings.
struct DiscordLinks {
    std::string icon;
    std::string website;
};
DiscordLinks discord_links();

// The SET_ACTIVITY command for a status (null activity clears the profile).
nlohmann::json discord_activity_command(const std::optional<DiscordStatus>& status, uint64_t nonce, long pid,
                                        const DiscordLinks& links);

// The presence thread's state machine, driven by the loop (or a test) with the time of each wake.
class DiscordPresenceLoop {
public:
    using Clock = std::chrono::steady_clock;
    struct Env {
        DiscordSocketOps ops = system_socket_ops();
        std::vector<std::string> names; // empty: discord_pipe_names() at each attempt
        long pid = 0;
        DiscordLinks links = discord_links();
        uint64_t generation = 0; // the thread's start number; 0 publishes always
    };
    DiscordPresenceLoop(Env env, Clock::time_point now);

    // The newest status of those waiting.
    void receive(DiscordMessage status);
    // One pass after a wait.
    void step(Clock::time_point now);
    bool connected() const { return connection_.has_value(); }
    bool pending() const { return pending_; }
    void drop() { connection_.reset(); }

private:
    void publish(const DiscordState& state) const;
    Env env_;
    DiscordMessage current_;
    bool pending_ = false;
    std::optional<DiscordConnection> connection_;
    Clock::time_point next_attempt_;
    std::optional<Clock::time_point> last_send_;
};

void discord_presence_loop(Receiver<DiscordMessage>& rx, uint64_t generation = 0);
void discord_presence_thread(Receiver<DiscordMessage> rx, uint64_t generation = 0);

void set_discord_state(const DiscordState& state);
std::optional<DiscordState> discord_state();

} // namespace vorna
