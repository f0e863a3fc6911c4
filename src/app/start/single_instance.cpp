#include "app/start/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

#include <fmt/format.h>

#include "base/paths.h"
#include "base/problems.h"
#include "services/crash.h"

namespace vorna {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* socket_name = "instance.sock";
constexpr const char* lock_name = "instance.lock";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        reset(std::exchange(o.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

bool socket_address(const fs::path& path, sockaddr_un& address) {
    const std::string& text = path.native();
    if (text.size() >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

bool peer_ok(int fd, const InstanceOptions& options) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred))
        return false;
    return options.peer_allowed ? options.peer_allowed(cred.uid) : cred.uid == ::geteuid();
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remaining_ms(deadline));
        if (n > 0)
            return (p.revents & (events | POLLHUP)) != 0;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Exactly `size` bytes before the deadline; false on time-out, error or early end of stream.
bool read_exact(int fd, char* out, size_t size, Clock::time_point deadline) {
    size_t got = 0;
    while (got < size) {
        if (!wait_for(fd, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(fd, out + got, size - got, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!wait_for(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Connects within the time-out; a full backlog is retried until then.
Fd connect_within(const sockaddr_un& address, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd)
            return Fd();
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            return fd;
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t size = sizeof(error);
            if (wait_for(fd.get(), POLLOUT, deadline) &&
                ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return fd;
            return Fd();
        }
        if (errno != EAGAIN || remaining_ms(deadline) == 0)
            return Fd();
        ::poll(nullptr, 0, std::min(20, remaining_ms(deadline)));
    }
}

void handle_connection(int fd, const InstanceOptions& options, InstanceWindow& window) {
    // Someone else's program gets silence.
    if (!peer_ok(fd, options))
        return;
    char request[11];
    if (!read_exact(fd, request, sizeof(request), Clock::now() + options.request_timeout))
        return;
    if (std::string_view(request, sizeof(request)) != SHOW_REQUEST)
        return;
    (void)write_all(fd, SHOW_REPLY, Clock::now() + options.request_timeout);
    window.show_main_window();
    window.request_repaint();
}

Fd accept_connection(int listen_fd) {
    for (;;) {
        const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return Fd(fd);
        if (errno != EINTR && errno != ECONNABORTED)
            return Fd();
    }
}

std::mutex single_instance_listener_mutex; // guards single_instance_listener
std::optional<InstanceListener>& single_instance_listener() {
    static auto* value = new std::optional<InstanceListener>();
    return *value;
}

// The answering thread's body: serves one connection after another until stopped (in the program,
// never) or until the listener itself fails.
void single_instance_server(const InstanceListener& listener, InstanceWindow& window, int wake) {
    for (;;) {
        pollfd fds[2] = {{listener.listen_fd(), POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(fds, wake >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR)
            break;
        if (wake >= 0 && (fds[1].revents & POLLIN) != 0)
            break;
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            break; // the listener itself is gone; nothing more can arrive
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        Fd fd = accept_connection(listener.listen_fd());
        if (fd)
            handle_connection(fd.get(), listener.options(), window);
    }
}

} // namespace

fs::path instance_folder() {
    if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute())
        return fs::path(*runtime) / "vorna-player";
    return fs::path("/tmp") / fmt::format("vorna-player-{}", ::geteuid());
}

InstanceListener::InstanceListener(int lock_fd, int listen_fd, InstanceOptions options)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), options_(std::move(options)) {}

InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)), listen_fd_(std::exchange(other.listen_fd_, -1)),
      options_(std::move(other.options_)) {}

InstanceListener& InstanceListener::operator=(InstanceListener&& other) noexcept {
    if (this != &other) {
        this->~InstanceListener();
        lock_fd_ = std::exchange(other.lock_fd_, -1);
        listen_fd_ = std::exchange(other.listen_fd_, -1);
        options_ = std::move(other.options_);
    }
    return *this;
}

InstanceListener::~InstanceListener() {
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
    listen_fd_ = lock_fd_ = -1;
}

bool ask_running_instance(const fs::path& socket_path, const InstanceOptions& options) {
    sockaddr_un address{};
    if (!socket_address(socket_path, address))
        return false;
    Fd fd = connect_within(address, options.connect_timeout);
    if (!fd || !peer_ok(fd.get(), options))
        return false;
    const auto deadline = Clock::now() + options.reply_timeout;
    if (!write_all(fd.get(), SHOW_REQUEST, deadline))
        return false;
    char reply[9];
    if (!read_exact(fd.get(), reply, sizeof(reply), deadline))
        return false;
    return std::string_view(reply, sizeof(reply)) == SHOW_REPLY;
}

InstanceClaim claim_single_instance(const InstanceOptions& given) {
    InstanceOptions options = given;
    if (options.folder.empty())
        options.folder = instance_folder();
    if (!ensure_private_folder(options.folder))
        return {};
    const fs::path socket_path = options.folder / socket_name;
    sockaddr_un address{};
    if (!socket_address(socket_path, address))
        return {};

    // The lock tells a running instance from a socket file left by one that crashed.
    Fd lock(::open((options.folder / lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock)
        return {};
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return {};
        // The holder may still be starting: ask until it answers, for as long as it holds the lock.
        const auto deadline = Clock::now() + options.holder_wait;
        for (;;) {
            if (ask_running_instance(socket_path, options)) {
                InstanceClaim claim;
                claim.outcome = InstanceOutcome::HandedOver;
                return claim;
            }
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0)
                break; // the holder has ended: this start is the first now
            if (errno != EWOULDBLOCK || remaining_ms(deadline) == 0)
                return {};
            ::poll(nullptr, 0,
                   std::min(static_cast<int>(options.retry_pause.count()), remaining_ms(deadline)));
        }
    }
    ::unlink(socket_path.c_str());
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener.get(), 8) != 0)
        return {};
    InstanceClaim claim;
    claim.outcome = InstanceOutcome::First;
    claim.listener.emplace(lock.release(), listener.release(), std::move(options));
    return claim;
}

void QueuedInstanceWindow::show_main_window() {
    std::lock_guard lock(mutex_);
    if (window_)
        window_->show_main_window();
    else
        show_waiting_ = true;
}

void QueuedInstanceWindow::request_repaint() {
    std::lock_guard lock(mutex_);
    if (window_)
        window_->request_repaint();
}

void QueuedInstanceWindow::attach(std::shared_ptr<InstanceWindow> window) {
    std::lock_guard lock(mutex_);
    window_ = std::move(window);
    if (window_ && std::exchange(show_waiting_, false)) {
        window_->show_main_window();
        window_->request_repaint();
    }
}

InstanceStart start_single_instance(const InstanceOptions& options) {
    InstanceClaim claim = claim_single_instance(options);
    InstanceStart start;
    start.outcome = claim.outcome;
    if (claim.outcome != InstanceOutcome::First || !claim.listener)
        return start;
    start.window = std::make_shared<QueuedInstanceWindow>();
    try {
        start.answering = start_single_instance_server(std::move(*claim.listener), start.window);
    } catch (const std::system_error&) {
        // No answering thread: the claim is given up, so a second start runs beside this one.
        start.window.reset();
        start.outcome = InstanceOutcome::GoOn;
    }
    return start;
}

namespace {
std::mutex kept_answering_mutex; // guards kept_answering
std::optional<InstanceStart>& kept_answering() {
    static auto* value = new std::optional<InstanceStart>(); // lives as long as the process
    return *value;
}
} // namespace

void keep_instance_answering(InstanceStart start) {
    std::lock_guard lock(kept_answering_mutex);
    kept_answering() = std::move(start);
}

bool attach_instance_window(std::shared_ptr<InstanceWindow> window) {
    std::shared_ptr<QueuedInstanceWindow> queued;
    {
        std::lock_guard lock(kept_answering_mutex);
        if (!kept_answering() || !kept_answering()->window)
            return false;
        queued = kept_answering()->window;
    }
    queued->attach(std::move(window));
    return true;
}

void stop_instance_answering() {
    std::optional<InstanceStart> stopped;
    {
        std::lock_guard lock(kept_answering_mutex);
        stopped = std::exchange(kept_answering(), std::nullopt);
    }
}

namespace {
std::mutex data_folder_lock_mutex; // guards data_folder_lock
int data_folder_lock = -1;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder's own flock, held only while something odd is taken away from the lock's name: two
// starts that both found it must not both act on what they saw. Bounded, so that a start frozen in
// this step can't hold another one up for good.
bool lock_folder_briefly(int folder_fd) {
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (::flock(folder_fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || remaining_ms(deadline) == 0)
            return false;
        ::poll(nullptr, 0, std::min(20, remaining_ms(deadline)));
    }
    return true;
}

// Takes away what stands at the lock's name when it is not a regular file: a link (never followed),
// an empty folder, a FIFO, a socket, a device node. A regular file is never taken away, since another
// process may hold it; nor is a folder with something in it. False when what is there must stay.
bool clear_lock_name(int folder_fd) {
    if (!lock_folder_briefly(folder_fd))
        return false;
    bool cleared = false;
    struct stat st {};
    if (::fstatat(folder_fd, data_folder_lock_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        cleared = errno == ENOENT;
    else if (S_ISREG(st.st_mode))
        cleared = true; // another start cleared it meanwhile and made the lock
    else
        cleared = ::unlinkat(folder_fd, data_folder_lock_name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 ||
                  errno == ENOENT;
    ::flock(folder_fd, LOCK_UN);
    return cleared;
}
} // namespace

DataFolderClaim claim_data_folder(const fs::path& folder) {
    std::lock_guard guard(data_folder_lock_mutex);
    if (data_folder_lock >= 0)
        return DataFolderClaim::Held;
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return DataFolderClaim::Unavailable;
    // A few rounds: what stands at the name may change while other starts clear it or make the lock.
    for (int round = 0; round < 8; ++round) {
        struct stat at {};
        if (::fstatat(dir.get(), data_folder_lock_name, &at, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(at.st_mode)) {
                if (!clear_lock_name(dir.get()))
                    return DataFolderClaim::Unavailable;
                continue;
            }
        } else if (errno != ENOENT) {
            return DataFolderClaim::Unavailable;
        }
        // Read-only is enough for flock, so a file that can't be written still serves. Never blocks on
        // a FIFO and never follows a link, should one have come to the name since.
        Fd lock(::openat(dir.get(), data_folder_lock_name,
                         O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
        if (!lock) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
                continue;
            return DataFolderClaim::Unavailable;
        }
        struct stat locked {};
        if (::fstat(lock.get(), &locked) != 0)
            return DataFolderClaim::Unavailable;
        if (!S_ISREG(locked.st_mode))
            continue;
        while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            return errno == EWOULDBLOCK ? DataFolderClaim::Busy : DataFolderClaim::Unavailable;
        }
        // The lock counts only on the file at the name: one taken away before the lock proves nothing.
        struct stat now {};
        if (::fstatat(dir.get(), data_folder_lock_name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !same_file(now, locked))
            continue;
        data_folder_lock = lock.release(); // the kernel lets go of it when the process ends
        return DataFolderClaim::Held;
    }
    return DataFolderClaim::Unavailable;
}

void release_data_folder() {
    std::lock_guard guard(data_folder_lock_mutex);
    if (data_folder_lock >= 0)
        ::close(data_folder_lock);
    data_folder_lock = -1;
}

void store_instance_listener(InstanceListener listener) {
    std::lock_guard lock(single_instance_listener_mutex);
    single_instance_listener() = std::move(listener);
}

std::optional<InstanceListener> take_instance_listener() {
    std::lock_guard lock(single_instance_listener_mutex);
    return std::exchange(single_instance_listener(), std::nullopt);
}

void serve_one_instance_request(const InstanceListener& listener, InstanceWindow& window) {
    Fd fd = accept_connection(listener.listen_fd());
    if (fd)
        handle_connection(fd.get(), listener.options(), window);
}

std::jthread start_single_instance_server(InstanceListener listener, std::shared_ptr<InstanceWindow> window) {
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return spawn_thread("single-instance", [listener = std::move(listener), window = std::move(window),
                                            wake](const std::stop_token& stop) mutable {
        {
            std::stop_callback on_stop(stop, [wake] {
                const uint64_t one = 1;
                (void)!::write(wake, &one, sizeof(one));
            });
            single_instance_server(listener, *window, wake);
        }
        if (wake >= 0)
            ::close(wake);
    });
}

} // namespace vorna
