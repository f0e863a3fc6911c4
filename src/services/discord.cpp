// The presence thread and its per-frame tick. The thread owns the socket; the UI thread only sends
// on the channel and never waits for it.
#include "services/discord.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "base/problems.h"
#include "base/unicode.h"
#include "services/crash.h"

#ifndef VORNA_DISCORD_ICON_URL
#define VORNA_DISCORD_ICON_URL "https://vorna.app/icon-512.png"
#endif
#ifndef VORNA_WEBSITE_URL
#define VORNA_WEBSITE_URL "https://vorna.app"
#endif

namespace vorna {

namespace {

// Guards shared_state, which the presence thread writes and discord_state() copies out for other
// threads. The generation check in publish_state also runs under this lock.
std::mutex state_mutex;
std::optional<DiscordState> shared_state;
// Counts thread starts, so a thread still closing after a newer one started can't overwrite its state.
std::atomic<uint64_t> newest_thread{0};

// Generation 0 skips the check. Any other number must be the newest thread's: once thread 2 has
// started, a late Stopped from thread 1 is dropped. An exception here costs one state update and
// doesn't end the calling thread.
void publish_state(uint64_t generation, const DiscordState& state) {
    try {
        std::lock_guard lock(state_mutex);
        if (generation == 0 || generation == newest_thread.load())
            shared_state = state;
    } catch (...) {
    }
}

// The three waits of step(): between two answered commands, after a failed connect, and after a
// connection is lost during an exchange.
constexpr auto send_gap = std::chrono::seconds(4);
constexpr auto retry_gap = std::chrono::seconds(20);
constexpr auto lost_gap = std::chrono::seconds(5);

} // namespace

bool discord_status_changed(const std::optional<DiscordStatus>& last,
                            const std::optional<DiscordStatus>& wanted, bool has_sender) {
    // With no song before or now, a message is still due while no sender exists. That makes the
    // tick start the thread and connect before anything plays.
    if (!last && !wanted)
        return !has_sender;
    if (!last || !wanted)
        return true;
    if (last->playing != wanted->playing)
        return true;
    // The start counts only while playing, because the command carries timestamps only then. Since
    // `last` changes only when a status goes out, small shifts add up: 1999 ms from the last sent
    // start is ignored, 2000 ms is sent.
    if (last->playing) {
        const int64_t drift =
            last->start > wanted->start ? last->start - wanted->start : wanted->start - last->start;
        if (drift >= 2000)
            return true;
    }
    return last->title != wanted->title || last->artists != wanted->artists || last->cover != wanted->cover;
}

void discord_presence_tick(DiscordDriver& driver, bool setting_on,
                           const std::optional<DiscordStatus>& wanted) {
    // An empty application id counts as switched off. Clearing `last` matters as well: otherwise
    // an unchanged song would look already sent when the setting comes back on, and no thread
    // would start.
    if (!setting_on || discord_application_id().empty()) {
        driver.sender.reset(); // the thread sees the closed channel and ends
        driver.last.reset();
        return;
    }
    if (!discord_status_changed(driver.last, wanted, driver.sender.has_value()))
        return;
    if (!driver.sender) {
        auto [tx, rx] = make_channel<DiscordMessage>();
        driver.sender = std::move(tx);
        if (driver.start_thread)
            driver.start_thread(std::move(rx));
        else {
            // The number is raised before the thread exists, so from here on an older thread that
            // is still closing can't publish.
            const uint64_t generation = ++newest_thread;
            spawn_thread("discord", [rx = std::move(rx), generation]() mutable {
                discord_presence_thread(std::move(rx), generation);
            }).detach();
        }
    }
    // A failed send drops the sender, so the next tick that finds something to send builds a new
    // channel and thread.
    if (!driver.sender->send(wanted))
        driver.sender.reset();
    driver.last = wanted;
}

// Characters are counted by their lead bytes, so the limit holds for characters and not bytes: 130
// two-byte characters are cut at byte 256. An empty text becomes two spaces.
std::string discord_field(std::string_view text) {
    const std::string valid = to_valid_utf8(text);
    size_t count = 0;
    size_t cut = valid.size();
    for (size_t i = 0; i < valid.size(); ++i) {
        if ((static_cast<unsigned char>(valid[i]) & 0xC0) == 0x80)
            continue; // continuation byte
        // Here i is the lead byte of the 129th character, so the cut can't split a UTF-8 sequence.
        if (count == 128) {
            cut = i;
            break;
        }
        ++count;
    }
    std::string out = valid.substr(0, cut);
    for (; count < 2; ++count)
        out.push_back(' ');
    return out;
}

DiscordLinks discord_links() {
    return {VORNA_DISCORD_ICON_URL, VORNA_WEBSITE_URL};
}

nlohmann::json discord_activity_command(const std::optional<DiscordStatus>& status, uint64_t nonce, long pid,
                                        const DiscordLinks& links) {
    nlohmann::json activity = nullptr;
    if (status) {
        const DiscordStatus& s = *status;
        // The JSON library turns a brace list of string-keyed pairs into an object. The buttons
        // therefore need json::array to stay a list holding one object.
        activity = {
            {"type", 2},
            {"details", discord_field(s.title)},
            {"state", discord_field(s.artists)},
            {"assets",
             {{"large_image", s.cover ? *s.cover : links.icon},
              {"large_text", discord_field(s.album ? *s.album : s.title)},
              {"small_image", links.icon},
              {"small_text", s.playing ? "Vorna" : "Paused"}}},
            {"buttons", nlohmann::json::array({{{"label", "Get Vorna"}, {"url", links.website}}})},
        };
        if (s.playing)
            activity["timestamps"] = {{"start", s.start}, {"end", s.end}};
    }
    return {{"cmd", "SET_ACTIVITY"},
            {"args", {{"pid", pid}, {"activity", std::move(activity)}}},
            {"nonce", std::to_string(nonce)}};
}

// Starting with next_attempt_ at `now` lets the first pending status connect without a wait.
DiscordPresenceLoop::DiscordPresenceLoop(Env env, Clock::time_point now)
    : env_(std::move(env)), next_attempt_(now) {}

void DiscordPresenceLoop::publish(const DiscordState& state) const {
    publish_state(env_.generation, state);
}

// Replaces a status that hasn't gone out yet. pending_ then stays set until step() gets a reply to
// a command.
void DiscordPresenceLoop::receive(DiscordMessage status) {
    current_ = std::move(status);
    pending_ = true;
}

void DiscordPresenceLoop::step(Clock::time_point now) {
    using Kind = DiscordState::Kind;
    // Without a pending status nothing touches the socket, so a connection that died while idle is
    // noticed at the next send.
    if (!pending_)
        return;
    if (!connection_) {
        if (now < next_attempt_)
            return;
        auto r = env_.names.empty() ? discord_connect(env_.ops) : discord_connect(env_.ops, env_.names);
        if (auto* failed = std::get_if<DiscordState>(&r)) {
            publish(*failed);
            next_attempt_ = now + retry_gap;
            return;
        }
        connection_ = std::move(std::get<DiscordConnection>(r));
    }
    // The status stays pending and a later wake sends it. Of changes at 1 s and 2 s after a send,
    // only the second goes out, once 4 s have passed.
    if (last_send_ && now - *last_send_ < send_gap)
        return;
    const uint64_t nonce = ++connection_->nonce;
    const nlohmann::json command = discord_activity_command(current_, nonce, env_.pid, env_.links);
    // Starts as a failure, so a failed write takes the same path below as a failed read.
    Result<std::pair<uint32_t, nlohmann::json>> reply = fail("");
    if (auto w = write_discord_frame(connection_->fd(), 1, command); w)
        reply = read_discord_frame(connection_->fd());
    // Opcode 2 is handled like a failed read. pending_ stays true here, which is what makes the
    // status go out again after reconnecting.
    if (!reply || reply->first == 2) {
        // Lost (or a silent peer past the time limit): try again shortly with the newest status.
        connection_.reset();
        publish({Kind::Looking, false, {}});
        next_attempt_ = now + lost_gap;
        return;
    }
    const nlohmann::json& value = reply->second;
    if (value.is_object() && value.contains("evt") && value["evt"] == "ERROR") {
        std::string reason = "unknown reason";
        // Each level's type is checked before use, so an oddly shaped reply keeps the default
        // reason and doesn't throw.
        if (auto d = value.find("data"); d != value.end() && d->is_object())
            if (auto m = d->find("message"); m != d->end() && m->is_string())
                reason = m->get<std::string>();
        record_problem(fmt::format("Discord didn't take the status: {}", reason));
        publish({Kind::Failed, false, reason});
    } else {
        publish({Kind::Connected, current_.has_value(), {}});
    }
    // Reached for a refused status too: it isn't repeated, and the connection stays open for the
    // next one.
    last_send_ = now;
    pending_ = false;
}

void discord_presence_loop(Receiver<DiscordMessage>& rx, uint64_t generation) {
    DiscordPresenceLoop::Env env;
    env.pid = static_cast<long>(::getpid());
    env.generation = generation;
    DiscordPresenceLoop loop(std::move(env), DiscordPresenceLoop::Clock::now());
    for (;;) {
        DiscordMessage msg;
        // The one-second limit wakes the loop without a message, so that step() can serve retries
        // and held-back statuses.
        const RecvStatus got = rx.recv_timeout(msg, std::chrono::seconds(1));
        if (got == RecvStatus::Disconnected) {
            loop.drop();
            return;
        }
        if (got == RecvStatus::Value) {
            // Skips to the newest waiting status; those in between are never sent.
            while (rx.try_recv(msg) == RecvStatus::Value) {
            }
            loop.receive(std::move(msg));
        }
        loop.step(DiscordPresenceLoop::Clock::now());
    }
}

void discord_presence_thread(Receiver<DiscordMessage> rx, uint64_t generation) {
    publish_state(generation, {DiscordState::Kind::Looking, false, {}});
    discord_presence_loop(rx, generation);
    publish_state(generation, {DiscordState::Kind::Stopped, false, {}});
}

void set_discord_state(const DiscordState& state) {
    publish_state(0, state);
}

// Returns a copy made under the lock, empty until something has been published.
std::optional<DiscordState> discord_state() {
    std::lock_guard lock(state_mutex);
    return shared_state;
}

} // namespace vorna
