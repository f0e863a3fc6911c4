/*
 * Plays the Discord side of a Unix socket connection for tests, with answers scripted in advance.
 * The constructor starts a thread in which run accepts one client at a time, takes the next script
 * from the queue and lets serve read frames and answer each in turn. Frames and closed flags are
 * stored by connection number under mutex_, which the test's getters lock too. Waits for input are
 * cut into 20 ms polls so that the destructor's stop_ is noticed.
 */
#include "fakes/fake_discord.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace vorna::testing {

namespace {

// Writes the lowest byte first whatever the machine's byte order: 100 becomes 64 00 00 00 in hex.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The header is 8 bytes, opcode then length, and the length counts the body alone.
std::string frame(uint32_t op, const std::string& body) {
    std::string f;
    put_u32(f, op);
    put_u32(f, static_cast<uint32_t>(body.size()));
    return f + body;
}

void send_all(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return;
        sent += static_cast<size_t>(r);
    }
}

// Reads exactly n bytes, polling so a stop is noticed. False on close, error or stop.
bool read_exact(int fd, char* buf, size_t n, const std::atomic<bool>& stop) {
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        const int pr = ::poll(&p, 1, 20);
        if (stop)
            return false;
        // A timeout or an interrupted poll just tries again.
        if (pr <= 0)
            continue;
        const ssize_t r = ::recv(fd, buf + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

} // namespace

// Changes the environment of the whole process, so create it before starting threads that read
// these variables.
TempRuntimeDir::TempRuntimeDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorna-discord-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own buffer.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* old = std::getenv(var);
        // The marker keeps a variable that wasn't set apart from one set to "", so the destructor
        // can restore either state.
        saved_.emplace_back(var, old ? std::string(old) : std::string("\x01unset"));
        ::setenv(var, path_.c_str(), 1);
    }
}

TempRuntimeDir::~TempRuntimeDir() {
    for (const auto& [var, old] : saved_)
        if (old == "\x01unset")
            ::unsetenv(var.c_str());
        else
            ::setenv(var.c_str(), old.c_str(), 1);
    // With an error code remove_all reports failure without throwing, which would end the program
    // in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

FakeDiscord::FakeDiscord(std::string path) : path_(std::move(path)) {
    ::unlink(path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr starts zeroed and the last byte is left out of the copy, so the path stays terminated.
    std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 8) != 0)
        throw std::runtime_error("fake Discord can't listen on " + path_);
    // The socket is already listening here, so a client can connect as soon as the constructor
    // returns.
    thread_ = std::thread([this] { run(); });
}

// The thread is joined before the socket is closed because run still polls it. A scripted delay is
// slept to its end first.
FakeDiscord::~FakeDiscord() {
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
    ::unlink(path_.c_str());
}

// Scripts are used in the order they were added and taken when a connection is accepted, so add
// one before the client connects.
void FakeDiscord::script(std::vector<FakeReply> replies) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(replies));
}

int FakeDiscord::connections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(frames_.size());
}

std::vector<FakeDiscordFrame> FakeDiscord::frames(int connection) const {
    std::lock_guard lock(mutex_);
    return connection < static_cast<int>(frames_.size()) ? frames_[connection] : std::vector<FakeDiscordFrame>{};
}

std::vector<FakeDiscordFrame> FakeDiscord::all_frames() const {
    std::lock_guard lock(mutex_);
    std::vector<FakeDiscordFrame> all;
    for (const auto& c : frames_)
        all.insert(all.end(), c.begin(), c.end());
    return all;
}

// True once serve is done with the connection, whichever side ended it; false for a number not
// reached yet.
bool FakeDiscord::closed(int connection) const {
    std::lock_guard lock(mutex_);
    return connection < static_cast<int>(closed_.size()) && closed_[connection];
}

void FakeDiscord::run() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::vector<FakeReply> replies;
        int index;
        {
            // frames_ and closed_ grow together under one lock, so one index fits both.
            std::lock_guard lock(mutex_);
            if (!scripts_.empty()) {
                replies = std::move(scripts_.front());
                scripts_.pop_front();
            } else {
                // Only the first answer is needed here; serve falls back to Ok for the frames
                // after it.
                replies = {FakeReply{FakeReply::Kind::Ready}};
            }
            index = static_cast<int>(frames_.size());
            frames_.emplace_back();
            closed_.push_back(false);
        }
        serve(fd, std::move(replies), index);
        ::close(fd);
    }
}

void FakeDiscord::serve(int fd, std::vector<FakeReply> replies, int index) {
    using K = FakeReply::Kind;
    for (size_t n = 0;; ++n) {
        unsigned char header[8];
        if (!read_exact(fd, reinterpret_cast<char*>(header), 8, stop_))
            break;
        FakeDiscordFrame f;
        // Lowest byte first, as put_u32 writes it. The top byte is widened to uint32_t because
        // shifting it as an int could reach the sign bit.
        f.opcode = header[0] | header[1] << 8 | header[2] << 16 | uint32_t{header[3]} << 24;
        f.length = header[4] | header[5] << 8 | header[6] << 16 | uint32_t{header[7]} << 24;
        f.bytes.resize(f.length);
        if (f.length > 0 && !read_exact(fd, f.bytes.data(), f.length, stop_))
            break;
        {
            // Only complete frames are recorded, and before the answer goes out, so a client that
            // has its answer can count on finding the frame in frames().
            std::lock_guard lock(mutex_);
            frames_[index].push_back(f);
        }
        const FakeReply r = n < replies.size() ? replies[n] : FakeReply{K::Ok};
        if (r.delay.count() > 0)
            std::this_thread::sleep_for(r.delay);
        switch (r.kind) {
        case K::Ready:
            send_all(fd, frame(r.opcode, R"({"cmd":"DISPATCH","data":{"v":1},"evt":"READY"})"));
            break;
        case K::Ok:
            send_all(fd, frame(1, R"({"cmd":"SET_ACTIVITY","data":{},"evt":null,"nonce":"x"})"));
            break;
        case K::Error:
            // The text goes into the JSON as it is, so quotes and backslashes in it must already
            // be escaped.
            send_all(fd, frame(1, R"({"cmd":"SET_ACTIVITY","data":{"code":4000,"message":")" + r.text +
                                      R"("},"evt":"ERROR"})"));
            break;
        case K::ErrorTop:
            send_all(fd, frame(1, R"({"code":4000,"message":")" + r.text + R"("})"));
            break;
        case K::Close:
            send_all(fd, frame(2, R"({"code":1000,"message":"bye"})"));
            // A break would only leave the switch and wait for another frame.
            goto done;
        case K::Raw:
            send_all(fd, frame(r.opcode, r.text));
            break;
        case K::Sized: {
            // Size 10 gives two quotes around 8 letters. Below 2 the quotes alone are too long,
            // and the resize cuts them to exactly `size` bytes.
            std::string body = "\"" + std::string(r.size >= 2 ? r.size - 2 : 0, 'a') + "\"";
            body.resize(r.size, ' ');
            send_all(fd, frame(1, body));
            break;
        }
        case K::CloseMidHeader:
            // The length is given because the string would otherwise end at the first zero byte.
            send_all(fd, std::string("\x01\x00\x00", 3));
            goto done;
        case K::CloseMidPayload: {
            std::string f2;
            put_u32(f2, 1);
            // Announces 100 bytes, of which 10 follow, so the client is left waiting for the rest
            // when the socket closes.
            put_u32(f2, 100);
            send_all(fd, f2 + std::string(10, '{'));
            goto done;
        }
        case K::Silent: {
            char c;
            // Bytes read here are dropped and don't show up in frames().
            while (read_exact(fd, &c, 1, stop_)) {
            }
            goto done;
        }
        }
    }
// Every way out of the loop ends here, so the closed flag is set before run closes the socket.
done:
    std::lock_guard lock(mutex_);
    closed_[index] = true;
}

} // namespace vorna::testing
