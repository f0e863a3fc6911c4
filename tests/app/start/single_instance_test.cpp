#include "app/start/single_instance.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp.h"

using namespace vorna;
using namespace std::chrono_literals;
using vorna::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct FakeWindow : InstanceWindow {
    std::atomic<int> shown{0}, repaints{0};
    void show_main_window() override { ++shown; }
    void request_repaint() override {
        // The commands come first, so the repaint finds them.
        EXPECT_EQ(repaints.load() + 1, shown.load());
        ++repaints;
    }
};

// The reply goes out before the window commands, so a client may see it first.
bool reaches(const std::atomic<int>& value, int wanted) {
    for (int i = 0; i < 200 && value.load() < wanted; ++i)
        std::this_thread::sleep_for(5ms);
    return value.load() == wanted;
}

InstanceOptions quick(const fs::path& folder) {
    InstanceOptions o;
    o.folder = folder;
    o.connect_timeout = 100ms;
    o.reply_timeout = 150ms;
    o.request_timeout = 100ms;
    o.holder_wait = 0ms; // one question only
    return o;
}

sockaddr_un address_of(const fs::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    return a;
}

// A socket bound (and listening) at the path, never accepting.
int bound_socket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto a = address_of(path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    return fd;
}

// Sends raw bytes as a client and returns whatever comes back before the server closes.
std::string raw_exchange(const fs::path& path, std::string_view bytes, bool half_close = true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto a = address_of(path);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0);
    // A server that turns the peer away may already have closed: the send can fail.
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (half_close)
        ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return reply;
}

} // namespace

TEST(SingleInstance, SecondStartHandsOverToTheFirst) {
    TempDir dir;
    const fs::path folder = dir / "vorna-player";
    auto first = claim_single_instance(quick(folder));
    ASSERT_EQ(first.outcome, InstanceOutcome::First);
    ASSERT_TRUE(first.listener);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    auto window = std::make_shared<FakeWindow>();
    std::jthread server = start_single_instance_server(std::move(*first.listener), window);
    for (int i = 1; i <= 2; ++i) {
        auto second = claim_single_instance(quick(folder));
        EXPECT_EQ(second.outcome, InstanceOutcome::HandedOver);
        EXPECT_FALSE(second.listener);
        EXPECT_TRUE(reaches(window->repaints, i));
        EXPECT_EQ(window->shown.load(), i);
    }
}

TEST(SingleInstance, ListenerPassesThroughTheSlotOnce) {
    TempDir dir;
    auto claim = claim_single_instance(quick(dir / "vp"));
    ASSERT_TRUE(claim.listener);
    EXPECT_FALSE(take_instance_listener());
    store_instance_listener(std::move(*claim.listener));
    auto taken = take_instance_listener();
    ASSERT_TRUE(taken);
    EXPECT_GE(taken->listen_fd(), 0);
    EXPECT_FALSE(take_instance_listener());
}

TEST(SingleInstance, SocketLeftByACrashedInstanceIsTakenOver) {
    TempDir dir;
    const fs::path folder = dir / "vp";
    ASSERT_TRUE(ensure_private_folder(folder));
    ::close(bound_socket(folder / "instance.sock")); // the file stays, nobody listens
    ASSERT_TRUE(fs::exists(folder / "instance.sock"));

    auto claim = claim_single_instance(quick(folder));
    ASSERT_EQ(claim.outcome, InstanceOutcome::First);
    auto window = std::make_shared<FakeWindow>();
    std::jthread server = start_single_instance_server(std::move(*claim.listener), window);
    EXPECT_EQ(claim_single_instance(quick(folder)).outcome, InstanceOutcome::HandedOver);
    EXPECT_TRUE(reaches(window->shown, 1));
}

TEST(SingleInstance, RunningInstanceThatNeverAnswersLetsTheStartGoOn) {
    // The lock is held and the socket listens, but nothing is ever read or written.
    TempDir dir;
    const fs::path folder = dir / "vp";
    ASSERT_TRUE(ensure_private_folder(folder));
    const int lock = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const int silent = bound_socket(folder / "instance.sock");

    const auto start = std::chrono::steady_clock::now();
    auto claim = claim_single_instance(quick(folder));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(claim.outcome, InstanceOutcome::GoOn);
    EXPECT_FALSE(claim.listener);
    EXPECT_GE(took, 150ms);
    // Far above the limits: only a wait without end fails, not a slow, loaded machine.
    EXPECT_LT(took, 30s);

    // Lock held but no socket at all: go on at once.
    ::close(silent);
    ::unlink((folder / "instance.sock").c_str());
    EXPECT_EQ(claim_single_instance(quick(folder)).outcome, InstanceOutcome::GoOn);
    ::close(lock);
}

TEST(SingleInstance, StrangersNeitherStopTheStartNorRaiseTheWindow) {
    TempDir dir;
    const fs::path folder = dir / "vp";

    // A listener that answers "vorna:ok\n" but runs as someone else.
    {
        auto claim = claim_single_instance(quick(folder));
        ASSERT_TRUE(claim.listener);
        auto window = std::make_shared<FakeWindow>();
        std::jthread server = start_single_instance_server(std::move(*claim.listener), window);
        auto options = quick(folder);
        options.peer_allowed = [](uid_t) { return false; };
        EXPECT_EQ(claim_single_instance(options).outcome, InstanceOutcome::GoOn);
        EXPECT_EQ(window->shown.load(), 0); // nothing was sent to it
    }
    // A client that runs as someone else gets no reply and changes nothing.
    {
        auto options = quick(folder);
        options.peer_allowed = [](uid_t) { return false; };
        auto claim = claim_single_instance(options);
        ASSERT_EQ(claim.outcome, InstanceOutcome::First);
        auto window = std::make_shared<FakeWindow>();
        std::jthread server = start_single_instance_server(std::move(*claim.listener), window);
        EXPECT_EQ(claim_single_instance(quick(folder)).outcome, InstanceOutcome::GoOn);
        EXPECT_EQ(raw_exchange(folder / "instance.sock", SHOW_REQUEST), "");
        EXPECT_EQ(window->shown.load(), 0);
    }
}

TEST(SingleInstance, FolderThatIsNotPrivatelyOursIsNeverUsed) {
    TempDir dir;
    // A link planted where the folder goes, and a file in its place.
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "link");
    vorna::test::write_file(dir / "file", "x");
    for (const char* name : {"link", "file"}) {
        EXPECT_FALSE(ensure_private_folder(dir / name)) << name;
        EXPECT_EQ(claim_single_instance(quick(dir / name)).outcome, InstanceOutcome::GoOn) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "instance.sock"));

    // An existing folder of ours that others can read is closed up.
    fs::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    EXPECT_TRUE(ensure_private_folder(dir / "open"));
    struct stat st {};
    ::lstat((dir / "open").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder made by another user (only root can set that up here).
    if (::geteuid() == 0) {
        fs::create_directory(dir / "theirs");
        ASSERT_EQ(::chown((dir / "theirs").c_str(), 4242, 4242), 0);
        EXPECT_EQ(claim_single_instance(quick(dir / "theirs")).outcome, InstanceOutcome::GoOn);
        EXPECT_FALSE(fs::exists(dir / "theirs" / "instance.sock"));
    }
}

TEST(SingleInstance, OnlyTheExactRequestIsAnswered) {
    TempDir dir;
    const fs::path folder = dir / "vp";
    auto claim = claim_single_instance(quick(folder));
    ASSERT_TRUE(claim.listener);
    auto window = std::make_shared<FakeWindow>();
    std::jthread server = start_single_instance_server(std::move(*claim.listener), window);
    const fs::path sock = folder / "instance.sock";

    struct Case {
        const char* name;
        std::string bytes;
        const char* reply;
    } cases[] = {
        {"no line feed", "vorna:show", ""},
        {"last byte differs", "vorna:show\r", ""},
        {"other text", "hello world", ""},
        {"exact", std::string(SHOW_REQUEST), "vorna:ok\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raw_exchange(sock, c.bytes), c.reply) << c.name;
    EXPECT_TRUE(reaches(window->shown, 1));

    // A client that connects and sends nothing holds the server only for its request limit.
    const int idle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto a = address_of(sock);
    ASSERT_EQ(::connect(idle, reinterpret_cast<const sockaddr*>(&a), sizeof(a)), 0);
    auto options = quick(folder);
    options.reply_timeout = 1s;
    EXPECT_EQ(claim_single_instance(options).outcome, InstanceOutcome::HandedOver);
    EXPECT_TRUE(reaches(window->shown, 2));
    ::close(idle);
}

// A holder that is still starting (it answers only later) is waited for while it holds the lock; a
// holder that ends meanwhile leaves the claim to the waiting start.
TEST(SingleInstance, SecondStartWaitsWhileTheHolderLives) {
    TempDir dir;
    const fs::path folder = dir / "vp";
    auto waiting = quick(folder);
    waiting.holder_wait = 30s; // the bound is never reached here
    waiting.retry_pause = 5ms;
    {
        auto claim = claim_single_instance(quick(folder));
        ASSERT_EQ(claim.outcome, InstanceOutcome::First);
        // No answering yet: the second start keeps asking until the first begins to answer.
        auto window = std::make_shared<FakeWindow>();
        std::atomic<bool> asked_once{false};
        auto asking = waiting;
        asking.peer_allowed = [&](uid_t) {
            asked_once = true;
            return true;
        };
        std::jthread second([&] { EXPECT_EQ(claim_single_instance(asking).outcome, InstanceOutcome::HandedOver); });
        for (int i = 0; i < 2000 && !asked_once; ++i)
            std::this_thread::sleep_for(1ms);
        std::jthread server = start_single_instance_server(std::move(*claim.listener), window);
        second.join();
        EXPECT_TRUE(reaches(window->shown, 1));
    }
    {
        // The holder ends without ever answering: the waiting start becomes the first.
        ASSERT_TRUE(ensure_private_folder(folder));
        const int lock = ::open((folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        ::unlink((folder / "instance.sock").c_str());
        const int silent = bound_socket(folder / "instance.sock");
        std::atomic<int> questions{0};
        auto asking = waiting;
        asking.reply_timeout = 20ms;
        asking.peer_allowed = [&](uid_t) {
            ++questions;
            return true;
        };
        InstanceClaim claim;
        std::jthread second([&] { claim = claim_single_instance(asking); });
        for (int i = 0; i < 5000 && questions < 2; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_GE(questions.load(), 2) << "it kept asking while the lock was held";
        ::close(lock);
        second.join();
        ::close(silent);
        EXPECT_EQ(claim.outcome, InstanceOutcome::First);
        EXPECT_TRUE(claim.listener);
    }
}

TEST(SingleInstance, EarlyShowWaitsForTheWindow) {
    auto queued = std::make_shared<QueuedInstanceWindow>();
    queued->show_main_window();
    queued->request_repaint();
    auto window = std::make_shared<FakeWindow>();
    queued->attach(window);
    EXPECT_EQ(window->shown.load(), 1) << "the show that came before the window";
    EXPECT_EQ(window->repaints.load(), 1);
    queued->attach(window);
    EXPECT_EQ(window->shown.load(), 1) << "carried out once";
    queued->attach(nullptr);
    queued->show_main_window();
    EXPECT_EQ(window->shown.load(), 1) << "a detached window is left alone";
}

TEST(SingleInstance, RuntimeFolderChoice) {
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", "/run/user/1000");
    EXPECT_EQ(instance_folder(), fs::path("/run/user/1000/vorna-player"));
    env.set("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_EQ(instance_folder(), fs::path("/tmp/vorna-player-" + std::to_string(::geteuid())));
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(instance_folder(), fs::path("/tmp/vorna-player-" + std::to_string(::geteuid())));
}
