// The Discord app's local socket. Every read and write has a time limit, so a peer that stops
// answering can't hold the presence thread, and the peer must run as the user before anything is sent.
#include "services/discord_ipc.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "base/problems.h"
#include "base/unicode.h"

#ifndef VORNA_DISCORD_APP_ID
#define VORNA_DISCORD_APP_ID "1190000000000000000"
#endif

namespace vorna {

namespace {

// Returns an open descriptor that the caller must close, or a negative errno. The limits are set
// before connecting because Linux applies the send limit to connect as well.
int system_connect(const std::string& path, std::chrono::milliseconds io_limit) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The `>=` keeps one byte for the terminating zero, which the zeroed address supplies. With
    // Linux's 108-byte field, 107 bytes is the longest path that passes.
    if (path.size() >= sizeof(addr.sun_path))
        return -ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -errno;
    timeval tv{};
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 µs. A limit of
    // 0 would mean no limit at all to the system.
    tv.tv_sec = static_cast<time_t>(io_limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((io_limit.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved first, because close() may change errno.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    return fd;
}

long system_peer_uid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return -1;
    return static_cast<long>(cred.uid);
}

// A folder from the environment, when it is set and absolute.
void add_folder(std::vector<std::string>& folders, const char* var) {
    const char* v = std::getenv(var);
    // An empty value fails this test too, since its first character is the terminating zero.
    if (!v || v[0] != '/')
        return;
    std::string f(v);
    // Trailing slashes go so that "/tmp/" and "/tmp" count as one folder. The size check keeps "/"
    // itself.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    for (const auto& have : folders)
        if (have == f)
            return;
    folders.push_back(std::move(f));
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Reads exactly n bytes. A time-out, a close or any error before the end is a failure.
Result<void> read_exact(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        // A stream socket may hand over fewer bytes than asked for, hence the loop. With n of 0 it
        // never runs, so an empty payload succeeds.
        const ssize_t r = ::recv(fd, buf + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return fail("Discord closed the connection");
        // This is how an expired receive limit shows up on the socket.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return fail("Discord didn't answer");
        return fail(std::strerror(errno));
    }
    return {};
}

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t get_u32(const unsigned char* p) {
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 128 or more
    // would overflow into the sign.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::string error_text(int err) {
    return fmt::format("{} (error {})", std::strerror(err), err);
}

} // namespace

DiscordSocketOps system_socket_ops() {
    DiscordSocketOps ops;
    ops.connect = system_connect;
    ops.peer_uid = system_peer_uid;
    ops.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    return ops;
}

DiscordConnection& DiscordConnection::operator=(DiscordConnection&& o) noexcept {
    // The socket held so far is closed before the other one is taken over. The source is left with
    // -1, so its destructor closes nothing.
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        nonce = o.nonce;
    }
    return *this;
}

DiscordConnection::~DiscordConnection() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::string> discord_pipe_names() {
    std::vector<std::string> folders;
    add_folder(folders, "XDG_RUNTIME_DIR");
    add_folder(folders, "TMPDIR");
    add_folder(folders, "TMP");
    add_folder(folders, "TEMP");
    if (std::find(folders.begin(), folders.end(), "/tmp") == folders.end())
        folders.emplace_back("/tmp");
    // Flatpak and snap builds of Discord put their sockets below the runtime folder.
    if (!folders.empty() && std::getenv("XDG_RUNTIME_DIR") && std::getenv("XDG_RUNTIME_DIR")[0] == '/') {
        // add_folder ran for this variable first and accepts it under the same condition, so the
        // front entry is the runtime folder.
        const std::string runtime = folders.front();
        folders.push_back(join(runtime, "app/com.discordapp.Discord"));
        folders.push_back(join(runtime, "snap.discord"));
    }
    std::vector<std::string> names;
    // The order here is the order of connection attempts, ten names per folder. With only
    // XDG_RUNTIME_DIR set, to a folder other than /tmp, there are four folders and 40 names.
    for (const auto& folder : folders)
        for (int i = 0; i < 10; ++i)
            names.push_back(join(folder, fmt::format("discord-ipc-{}", i)));
    return names;
}

Result<void> write_discord_frame(int fd, uint32_t opcode, const nlohmann::json& payload) {
    std::string body;
    try {
        // The replace handler swaps ill-formed UTF-8 for U+FFFD, where the default would throw.
        body = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (body.size() > UINT32_MAX)
        return fail("Discord frame too large");
    std::string frame;
    frame.reserve(8 + body.size());
    put_u32(frame, opcode);
    put_u32(frame, static_cast<uint32_t>(body.size()));
    frame += body;
    size_t sent = 0;
    // send() may take only part of the frame: if 120 of 300 bytes go out, the next pass offers the
    // remaining 180.
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a peer that closes mid-frame gives EPIPE here instead of ending the program.
        const ssize_t r = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return fail("Discord didn't answer");
        return fail(r < 0 ? std::strerror(errno) : "Discord closed the connection");
    }
    return {};
}

Result<std::pair<uint32_t, nlohmann::json>> read_discord_frame(int fd) {
    unsigned char header[8];
    if (auto r = read_exact(fd, reinterpret_cast<char*>(header), 8); !r)
        return fail(r.error());
    const uint32_t opcode = get_u32(header);
    const uint32_t length = get_u32(header + 4);
    // Checked before the buffer is allocated, since the peer chooses this number: 65536 passes,
    // 65537 fails. The refused payload is still unread in the stream, so the connection can't be
    // used for another frame; both callers drop it.
    if (length > discord_max_payload)
        return fail("Discord sent too much");
    std::string body(length, '\0');
    if (auto r = read_exact(fd, body.data(), length); !r)
        return fail(r.error());
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    // Becomes null so that the callers' is_object() checks turn it down. The payload was read in
    // full, so the stream still stands at a frame boundary.
    if (value.is_discarded())
        value = nullptr;
    return std::pair{opcode, std::move(value)};
}

std::string discord_application_id() {
    // An empty value is returned as it is, and discord_presence_tick then treats the presence as
    // switched off.
    if (const char* v = std::getenv("VORNA_DEBUG_DISCORD_ID"); v && is_valid_utf8(v))
        return v;
    return VORNA_DISCORD_APP_ID;
}

std::variant<DiscordConnection, DiscordState> discord_connect(const DiscordSocketOps& ops) {
    return discord_connect(ops, discord_pipe_names());
}

std::variant<DiscordConnection, DiscordState> discord_connect(const DiscordSocketOps& ops,
                                                              const std::vector<std::string>& names) {
    using Kind = DiscordState::Kind;
    // The failure to report if no socket accepts. A later success makes it irrelevant, because the
    // loop goes on after every failure.
    std::optional<DiscordState> last;
    const std::string id = discord_application_id();
    const auto failed = [](std::string text) {
        return DiscordState{Kind::ConnectFailed, false, std::move(text)};
    };
    for (const auto& name : names) {
        int fd = ops.connect(name, ops.io_limit);
        // EAGAIN means the listener's queue is full. Each name gets up to ten more tries, which
        // adds at most one second of sleep to the time spent in connect.
        for (int waits = 0; fd == -EAGAIN && waits < 10; ++waits) {
            ops.sleep(std::chrono::milliseconds(100));
            fd = ops.connect(name, ops.io_limit);
        }
        // `last` stays untouched, so if every name ends here the result is NotRunning.
        if (fd == -ENOENT || fd == -ECONNREFUSED || fd == -ENOTDIR)
            continue; // absent, or a stale socket file nobody listens on
        if (fd == -EACCES || fd == -EPERM) {
            last = DiscordState{Kind::NoAccess, false, {}};
            continue;
        }
        // Such an error is kept only when nothing else was noted, so it can't hide an earlier
        // NoAccess. A refusal or a failed handshake does replace what came before.
        if (fd < 0) {
            record_problem(fmt::format("Discord: couldn't open {}: {}", name, error_text(-fd)));
            if (!last)
                last = failed(fmt::format("The system said: {}", error_text(-fd)));
            continue;
        }
        // conn owns the descriptor from here on, so every `continue` below closes the socket.
        DiscordConnection conn(fd);
        // Another user's socket in a shared folder is treated as absent: nothing goes to it.
        if (ops.peer_uid(fd) != static_cast<long>(::geteuid()))
            continue;
        // Sorted keys put "client_id" before "v", as the handshake wants.
        const nlohmann::json hello = {{"client_id", id}, {"v", 1}};
        const auto written = write_discord_frame(fd, 0, hello);
        Result<std::pair<uint32_t, nlohmann::json>> reply = fail("");
        if (written)
            reply = read_discord_frame(fd);
        // After a failed write the reply is still the empty placeholder, so the write's own error
        // must be the one reported.
        if (!written || !reply) {
            last = failed(!written ? written.error() : reply.error());
            continue;
        }
        const auto& [op, value] = *reply;
        // Only a READY event under opcode 1 completes the handshake. The counter starts at 0 and
        // is raised before use, so the first command carries nonce 1.
        if (op == 1 && value.is_object() && value.contains("evt") && value["evt"] == "READY") {
            conn.nonce = 0;
            return conn;
        }
        std::string reason = "it didn't accept the connection";
        // The text is looked for at the top level first, then inside "data". A null payload or a
        // message that isn't a string leaves the default.
        if (value.is_object()) {
            if (auto m = value.find("message"); m != value.end() && m->is_string())
                reason = m->get<std::string>();
            else if (auto d = value.find("data"); d != value.end() && d->is_object()) {
                if (auto dm = d->find("message"); dm != d->end() && dm->is_string())
                    reason = dm->get<std::string>();
            }
        }
        record_problem(fmt::format("Discord: {}", reason));
        last = failed(reason);
    }
    if (last)
        return *last;
    return DiscordState{Kind::NotRunning, false, {}};
}

} // namespace vorna
