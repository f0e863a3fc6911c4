#pragma once
// One normal instance per user. The first start owns a listening Unix socket in a private folder of
// the user's runtime folder; a later start asks it to show its window and exits. The socket, not a
// loopback port, keeps other users' programs out: the folder is the user's own (mode 0700) and both
// sides check the peer's uid.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "base/paths.h"
#include "base/result.h"

namespace vorna {

inline constexpr std::string_view SHOW_REQUEST = "vorna:show\n"; // 11 bytes
inline constexpr std::string_view SHOW_REPLY = "vorna:ok\n";     // 9 bytes

struct InstanceOptions {
    std::filesystem::path folder;                   // empty: instance_folder()
    std::chrono::milliseconds connect_timeout{400}; // client: connecting
    std::chrono::milliseconds reply_timeout{800};   // client: waiting for the reply
    std::chrono::milliseconds request_timeout{500}; // server: waiting for the request
    std::function<bool(uid_t peer)> peer_allowed;   // empty: the peer runs as this user
};

// $XDG_RUNTIME_DIR/vorna-player when that is an absolute path, else /tmp/vorna-player-{uid}.
std::filesystem::path instance_folder();

// The first instance's claim: the lock that proves it, and the listening socket.
class InstanceListener {
public:
    InstanceListener(int lock_fd, int listen_fd, InstanceOptions options);
    InstanceListener(InstanceListener&& other) noexcept;
    InstanceListener& operator=(InstanceListener&& other) noexcept;
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;
    ~InstanceListener();

    int listen_fd() const { return listen_fd_; }
    const InstanceOptions& options() const { return options_; }

private:
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    InstanceOptions options_;
};

enum class InstanceOutcome {
    First,      // this start owns the listener
    HandedOver, // a running instance answered; this start ends with status 0
    GoOn,       // anything else: start normally, without the listener
};

struct InstanceClaim {
    InstanceOutcome outcome = InstanceOutcome::GoOn;
    std::optional<InstanceListener> listener; // with First
};

// The start-up step, normal profile only. Never reports a failure: every problem means GoOn.
InstanceClaim claim_single_instance(const InstanceOptions& options = {});

// The client's exchange alone: connect, send the request, read the reply. True when the reply was
// exactly SHOW_REPLY.
bool ask_running_instance(const std::filesystem::path& socket_path, const InstanceOptions& options);

// The process-wide slot through which main hands the listener to the App.
void store_instance_listener(InstanceListener listener);
std::optional<InstanceListener> take_instance_listener();

// What the answering thread asks of the App's window. Both are called from that thread and must be
// safe to call from any thread (they queue commands for the UI thread).
class InstanceWindow {
public:
    virtual ~InstanceWindow() = default;
    // Make the main window visible, take it out of the minimised state and give it the focus.
    virtual void show_main_window() = 0;
    // Wake the UI thread so it carries out the commands even while idle.
    virtual void request_repaint() = 0;
};

// Serves one connection (blocks until one arrives). A stranger (peer_allowed false) or a request
// other than SHOW_REQUEST gets no reply and changes nothing.
void serve_one_instance_request(const InstanceListener& listener, InstanceWindow& window);

// The answering thread, labelled "single-instance": serves requests one after another for the life
// of the process (tests stop it by destroying the returned thread).
std::jthread start_single_instance_server(InstanceListener listener, std::shared_ptr<InstanceWindow> window);

} // namespace vorna
