#pragma once
// A scripted Discord peer on a Unix socket, recording every connection and frame it sees.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorna::testing {

// Points XDG_RUNTIME_DIR (and TMPDIR, TMP, TEMP) at a fresh temporary folder for the object's life.
class TempRuntimeDir {
public:
    TempRuntimeDir();
    ~TempRuntimeDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

struct FakeDiscordFrame {
    uint32_t opcode = 0;
    uint32_t length = 0;
    std::string bytes;
};

// How the peer answers one frame.
struct FakeReply {
    enum class Kind {
        Ready,           // op 1 {"cmd":"DISPATCH","data":{"v":1},"evt":"READY"}
        Ok,              // op 1 {"cmd":"SET_ACTIVITY","evt":null,...}
        Error,           // op 1 {"cmd":..,"data":{"code":4000,"message":text},"evt":"ERROR"}
        ErrorTop,        // op 1 {"code":4000,"message":text}
        Close,           // op 2 {"code":1000,"message":"bye"}, then closes
        Raw,             // op 1 with `text` as the payload bytes
        Sized,           // op 1 announcing `size` bytes, all of them sent
        CloseMidHeader,  // 3 header bytes, then closes
        CloseMidPayload, // a header for 100 bytes, 10 of them, then closes
        Silent,          // never answers; waits for the client to close
    };
    Kind kind = Kind::Ok;
    std::string text;
    uint32_t size = 0;
    uint32_t opcode = 1;                 // for Ready, Raw
    std::chrono::milliseconds delay{0}; // before answering
};

class FakeDiscord {
public:
    // Listens on `path` (a socket file it creates and removes).
    explicit FakeDiscord(std::string path);
    ~FakeDiscord();

    // The replies for the next connection, one per frame received; unscripted connections get Ready
    // for the handshake and Ok for each command.
    void script(std::vector<FakeReply> replies);
    int connections() const;
    // The frames received on one connection (0 first).
    std::vector<FakeDiscordFrame> frames(int connection) const;
    std::vector<FakeDiscordFrame> all_frames() const;
    // Whether the client has closed the given connection.
    bool closed(int connection) const;
    const std::string& path() const { return path_; }

private:
    void run();
    void serve(int fd, std::vector<FakeReply> replies, int index);

    std::string path_;
    int listen_fd_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<std::vector<FakeReply>> scripts_;
    std::vector<std::vector<FakeDiscordFrame>> frames_;
    std::vector<bool> closed_;
    std::thread thread_;
};

} // namespace vorna::testing
