/*
 * Checks saving, loading and erasing a secret in each place it can be kept: memory, a file in the
 * data folder, and the Secret Service of a private D-Bus session. Environment variables choose the
 * place, so a test sets them through ScopedEnv before its first secret call. The last test also
 * needs a fixed order: the bus must listen before the keyring starts, and the keyring must own its
 * bus name before a secret is saved. That test is skipped where the daemons are not installed or
 * the keyring does not come up.
 */
#include "platform/secret_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gio/gio.h>

#include "support/temp.h"

using namespace vorna;
using vorna::test::ScopedEnv;
using vorna::test::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Passed to posix_spawnp, so that the daemons inherit the variables a test has set.
extern char** environ;

namespace {

// Keeps the permission bits and drops the file type, so a regular file of mode 0100600 gives 0600.
// The struct starts zeroed, so a path that stat can't read gives 0.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Walks the entries of PATH and looks for an executable. Empty entries, as in "/usr/bin::/bin",
// are skipped, and an unset PATH finds nothing.
bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string rest = path;
    size_t start = 0;
    while (start <= rest.size()) {
        auto end = rest.find(':', start);
        // For the last entry end is npos; substr then stops at the end of the string and takes all
        // that is left.
        auto dir = rest.substr(start, end - start);
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// A child process started here and ended by its id.
struct Child {
    pid_t pid = -1;
    ~Child() {
        // The guard matters: kill takes 0 as the caller's own process group and -1 as every
        // process it may signal, and -1 is what a failed spawn leaves here. The wait after the
        // signal keeps the ended child from staying a zombie.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts a program found through PATH with its output discarded, and returns its id or -1. The
// argument pointers refer to the strings in args, which live until the call has returned.
pid_t spawn(std::vector<std::string> args, int stdin_fd = -1) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copy made as descriptor 0 stays open across exec even though the pipe's own descriptors
    // are close-on-exec, so the child keeps the read end as its standard input.
    if (stdin_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits until a name on the bus has an owner (so that nothing gets started on demand meanwhile).
bool wait_for_name(const std::string& bus, const char* name) {
    GError* error = nullptr;
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        bus.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!c) {
        g_clear_error(&error);
        return false;
    }
    bool owned = false;
    // Up to 200 questions, 20 ms apart, so about 4 s when the bus replies quickly. NameHasOwner
    // merely asks and does not start the service.
    for (int i = 0; i < 200 && !owned; ++i) {
        GVariant* r = g_dbus_connection_call_sync(
            c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
        if (r) {
            gboolean b = FALSE;
            g_variant_get(r, "(b)", &b);
            owned = b;
            g_variant_unref(r);
        }
        // GLib expects an empty error at the start of a call, so one left by a failed round must
        // be cleared before the next.
        g_clear_error(&error);
        if (!owned)
            std::this_thread::sleep_for(20ms);
    }
    g_object_unref(c);
    return owned;
}

} // namespace

TEST(SecretStore, MemoryBackendIsPerDataFolder) {
    TempDir a, b;
    ScopedEnv env;
    env.set("VORNA_DEBUG_SECRET_STORE", "memory").set("VORNA_DATA_DIR", a.path().string());
    EXPECT_TRUE(secret_save("k", "one"));
    // The same key under another data folder finds nothing, and going back to the first folder
    // finds the value again.
    env.set("VORNA_DATA_DIR", b.path().string());
    EXPECT_FALSE(secret_load("k"));
    env.set("VORNA_DATA_DIR", a.path().string());
    EXPECT_EQ(secret_load("k"), "one");
    secret_erase("k");
    EXPECT_FALSE(secret_load("k"));
    EXPECT_TRUE(fs::is_empty(a.path()));
}

TEST(SecretStore, FileFallbackIsOwnerOnly) {
    TempDir data;
    ScopedEnv env;
    // The folder "nested" does not exist yet, so saving has to create it.
    env.set("VORNA_DEBUG_SECRET_STORE", "file").set("VORNA_DATA_DIR", (data / "nested").string());
    ::umask(022);
    ASSERT_TRUE(secret_save("k", "s3cret"));
    // With a umask of 022 a file created with the usual 0666 would end up as 0644, so 0600 shows
    // that saving sets the mode itself.
    EXPECT_EQ(mode_of(secret_file("k")), 0600u);
    EXPECT_EQ(secret_load("k"), "s3cret");
    ::chmod(secret_file("k").c_str(), 0644);
    // Loading a file that others can read still returns the secret, and it also sets the mode back
    // to 0600.
    EXPECT_EQ(secret_load("k"), "s3cret");
    EXPECT_EQ(mode_of(secret_file("k")), 0600u);
    // No temporary files stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "nested"), fs::directory_iterator()), 1);
    secret_erase("k");
    EXPECT_FALSE(fs::exists(secret_file("k")));
    EXPECT_FALSE(secret_load("k"));
}

TEST(SecretStore, WhatIsNoRegularFileIsNoSecretAndNeverWaits) {
    TempDir data;
    ScopedEnv env;
    env.set("VORNA_DEBUG_SECRET_STORE", "file").set("VORNA_DATA_DIR", data.path().string());
    // A FIFO with no writer: opening it to read would wait for one for ever.
    ASSERT_EQ(::mkfifo(secret_file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(secret_load("fifo"));
    fs::create_directory(secret_file("folder"));
    EXPECT_FALSE(secret_load("folder"));
    // Saving replaces whatever stood there with the secret.
    ASSERT_TRUE(secret_save("fifo", "s"));
    EXPECT_EQ(secret_load("fifo"), "s");
}

TEST(SecretStore, WithoutASessionBusTheFileIsUsed) {
    TempDir data;
    ScopedEnv env;
    // With the override removed the normal choice is made, and without a bus address that ends at
    // the file.
    env.set("VORNA_DEBUG_SECRET_STORE", std::nullopt)
        .set("VORNA_DATA_DIR", data.path().string())
        .set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ASSERT_TRUE(secret_save("k", "v"));
    EXPECT_EQ(mode_of(secret_file("k")), 0600u);
    EXPECT_EQ(secret_load("k"), "v");
    secret_erase("k");
}

// The real Secret Service, through a private bus and keyring that live only for this test.
TEST(SecretStore, SecretServiceKeepsTheSecretOffDisk) {
    if (!on_path("dbus-daemon") || !on_path("gnome-keyring-daemon"))
        GTEST_SKIP() << "no dbus-daemon or gnome-keyring-daemon";
    TempDir home;
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    const std::string bus = "unix:path=" + (home / "run" / "bus").string();
    ScopedEnv env;
    // Home, runtime and data folders all lie in the temporary folder, which keeps the keyring away
    // from the user's own files. They must be set before the daemons start, as those inherit them.
    env.set("VORNA_DEBUG_SECRET_STORE", std::nullopt)
        .set("VORNA_DATA_DIR", (home / "data").string())
        .set("HOME", home.path().string())
        .set("XDG_RUNTIME_DIR", (home / "run").string())
        .set("XDG_DATA_HOME", (home / "share").string())
        .set("DBUS_SESSION_BUS_ADDRESS", bus);

    // Declared after the folder and before the keyring: destruction runs in reverse, so the
    // keyring ends first, then the bus, and the folder goes last.
    Child daemon;
    daemon.pid = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus});
    ASSERT_GT(daemon.pid, 0);
    // spawn returns before the daemon listens, so its socket is awaited for up to 5 s.
    for (int i = 0; i < 500 && !fs::exists(home / "run" / "bus"); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(home / "run" / "bus"));

    // A reader sees end of file once all copies of the write end are closed. Close-on-exec keeps a
    // copy out of the keyring itself, which would otherwise wait on its own input.
    int pipefd[2];
    ASSERT_EQ(::pipe2(pipefd, O_CLOEXEC), 0); // the keyring must see the end of its password
    Child keyring;
    keyring.pid =
        spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, pipefd[0]);
    ::close(pipefd[0]);
    ASSERT_GT(keyring.pid, 0);
    ASSERT_EQ(::write(pipefd[1], "test\n", 5), 5);
    ::close(pipefd[1]);

    if (!wait_for_name(bus, "org.freedesktop.secrets"))
        GTEST_SKIP() << "the keyring did not come up on the private bus";
    ASSERT_TRUE(secret_save("session-token", "from-the-service"));
    EXPECT_EQ(secret_load("session-token"), "from-the-service");
    // No file under this key shows that the service took the secret, not the fallback.
    EXPECT_FALSE(fs::exists(secret_file("session-token")));
    secret_erase("session-token");
    EXPECT_FALSE(secret_load("session-token"));
}
