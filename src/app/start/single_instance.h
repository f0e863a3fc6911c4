#pragma once
// One normal instance per user. The first start owns a listening Unix socket in a private folder of
// the user's runtime folder; a later start asks it to show its window and exits. The socket, not a
// loopback port, keeps other users' programs out: the folder is the user's own (mode 0700) and both
// sides check the peer's uid.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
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
    // Client: while the lock's holder lives, how long to keep asking it (it may be starting up).
    std::chrono::milliseconds holder_wait{15000};
    std::chrono::milliseconds retry_pause{100}; // client: between two questions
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

// The start-up step, normal profile only. Never reports a failure: every problem means GoOn. When the
// lock is held, the running instance is asked again and again for as long as it holds the lock (up to
// holder_wait); when the holder ends meanwhile, this start takes the lock and is the first.
InstanceClaim claim_single_instance(const InstanceOptions& options = {});

// The client's exchange alone: connect, send the request, read the reply. True when the reply was
// exactly SHOW_REPLY.
bool ask_running_instance(const std::filesystem::path& socket_path, const InstanceOptions& options);

// The data folder's own lock: one process at a time writes in a data folder, whichever way it was
// started. An flock on the empty regular file vorna.lock, held from the claim to the end of the
// process. Whatever else stands at that name (a link, never followed; an empty folder; a FIFO) is
// taken away first; a regular file never is.
enum class DataFolderClaim {
    Held,       // this process holds it now
    Busy,       // another process holds it: this start must not go on
    Unavailable // no lock could be had (a folder that can't be written, a file that can't be opened, a
                // folder with something in it at the lock's name): this start must not go on either
};
inline constexpr const char* data_folder_lock_name = "vorna.lock";
DataFolderClaim claim_data_folder(const std::filesystem::path& folder);
// Gives the lock up again (tests).
void release_data_folder();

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

// The window a first start answers for before its own window exists: a show that arrives early waits
// here and is carried out once the App attaches its window.
class QueuedInstanceWindow final : public InstanceWindow {
public:
    void show_main_window() override;
    void request_repaint() override;
    // The App's window from now on; a show that waited is carried out at once. Null detaches it (the
    // App is going): later requests are answered but change nothing.
    void attach(std::shared_ptr<InstanceWindow> window);

private:
    std::mutex mutex_; // guards window_, show_waiting_; held while calling the window
    std::shared_ptr<InstanceWindow> window_;
    bool show_waiting_ = false;
};

// The single-instance part of a start, before the window and the library: the claim and, for the
// first start, the answering thread, already serving, for the window attached later.
struct InstanceStart {
    InstanceOutcome outcome = InstanceOutcome::GoOn;
    std::shared_ptr<QueuedInstanceWindow> window; // with First
    std::jthread answering;                       // with First; destroying it stops the answers
};
InstanceStart start_single_instance(const InstanceOptions& options = {});

// The process-wide home of the first start's answering, from main to the App.
void keep_instance_answering(InstanceStart start);
// The App's window for the kept answering (null detaches it). False when none is kept.
bool attach_instance_window(std::shared_ptr<InstanceWindow> window);
// Stops the kept answering and releases its lock (tests).
void stop_instance_answering();

// The answering thread, labelled "single-instance": serves requests one after another for the life
// of the process (tests stop it by destroying the returned thread).
std::jthread start_single_instance_server(InstanceListener listener, std::shared_ptr<InstanceWindow> window);

} // namespace vorna
