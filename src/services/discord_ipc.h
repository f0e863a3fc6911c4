#pragma once
// The Discord app's local socket: finding it, framing messages and the handshake. Used only by the
// presence thread, which owns the connection.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vorna {

// The connection state the settings page shows. Connecting yields NotRunning, NoAccess or
// ConnectFailed; a status that Discord refuses gives Failed.
struct DiscordState {
    enum class Kind { Stopped, Looking, NotRunning, NoAccess, ConnectFailed, Connected, Failed };
    Kind kind = Kind::Stopped;
    bool showing = false; // Connected: a song is shown
    std::string text;     // ConnectFailed, Failed: the reason
    bool operator==(const DiscordState&) const = default;
};

inline constexpr uint32_t discord_max_payload = 65536;
inline constexpr std::chrono::milliseconds discord_io_limit{5000};

// The system calls the connection makes, replaced in tests.
struct DiscordSocketOps {
    // A connected stream socket for the path with both read and write limits set, or -errno.
    std::function<int(const std::string& path, std::chrono::milliseconds io_limit)> connect;
    // The uid of the peer process, or -1 when it can't be had.
    std::function<long(int fd)> peer_uid;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::chrono::milliseconds io_limit = discord_io_limit;
};
DiscordSocketOps system_socket_ops();

// The open socket and the nonce counter (counted up per command). Closes the socket when dropped.
class DiscordConnection {
public:
    DiscordConnection() = default;
    explicit DiscordConnection(int fd) : fd_(fd) {}
    DiscordConnection(DiscordConnection&& o) noexcept : fd_(std::exchange(o.fd_, -1)), nonce(o.nonce) {}
    DiscordConnection& operator=(DiscordConnection&& o) noexcept;
    DiscordConnection(const DiscordConnection&) = delete;
    DiscordConnection& operator=(const DiscordConnection&) = delete;
    ~DiscordConnection();
    int fd() const { return fd_; }

private:
    int fd_ = -1;

public:
    uint64_t nonce = 0;
};

// "discord-ipc-0" to "-9" in $XDG_RUNTIME_DIR, $TMPDIR, $TMP, $TEMP and /tmp (absolute folders only,
// each once), then in the sandboxed builds' folders under $XDG_RUNTIME_DIR. Reads the environment.
std::vector<std::string> discord_pipe_names();

// The 8-byte header (opcode, length, little-endian) and the compact JSON payload in one send.
Result<void> write_discord_frame(int fd, uint32_t opcode, const nlohmann::json& payload);
// One frame; a payload that is not JSON reads as null. A short read is an error.
Result<std::pair<uint32_t, nlohmann::json>> read_discord_frame(int fd);

// $VORNA_DEBUG_DISCORD_ID when set and valid UTF-8 (empty counts), else the built-in id.
std::string discord_application_id();

// Walks discord_pipe_names() and completes the handshake on the first socket that accepts it.
std::variant<DiscordConnection, DiscordState> discord_connect(const DiscordSocketOps& ops);
std::variant<DiscordConnection, DiscordState> discord_connect(const DiscordSocketOps& ops,
                                                              const std::vector<std::string>& names);

} // namespace vorna
