/*
 * Moves the one UpdateSlot through check, download and install, and launches the finished
 * installer. The two begin functions refuse while `slot.rx` is set; otherwise they open a channel,
 * keep its receiver in the slot and hand the sender back for a job. poll_update later takes that
 * job's message, drops the receiver and sets the next state, passing a downloaded installer to the
 * launch callback, whose signature the shorter start_installer matches. `slot.rx` thus doubles as
 * the busy flag, which update_check_due also reads before it asks for an automatic check.
 */
#include "services/update_state.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "base/paths.h"
#include "base/tr.h"

extern char** environ;

namespace vorna {
namespace fs = std::filesystem;

namespace {

// The first two are UI clock seconds that must be exceeded, not just reached; the interval is in
// Unix seconds.
constexpr double first_check_after = 4.0;
constexpr double later_check_after = 15.0;
constexpr uint64_t check_interval = 86400;

std::string start_failure(std::string_view why) {
    return tr_fill("Couldn't start the installer ({})", why);
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Lower-case hexadecimal SHA-256 of a whole file, read through the descriptor.
std::optional<std::string> sha256_hex(int fd) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr)
        return std::nullopt;
    bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    char buffer[1 << 16];
    off_t offset = 0;
    while (ok) {
        // pread takes its own offset, so hashing leaves the file position of the descriptor, which
        // is executed later, where it was.
        const ssize_t n = ::pread(fd, buffer, sizeof(buffer), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // End of file leaves with `ok` still true, a read error with it false.
        if (n <= 0)
            break;
        ok = EVP_DigestUpdate(ctx, buffer, static_cast<size_t>(n)) == 1;
        offset += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &size) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    std::string hex;
    for (unsigned i = 0; i < size; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Only A to F change, which is enough to match a published digest against the lower-case output of
// sha256_hex.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// lstat does not follow a link, so a symlink in the folder's place fails the directory test. Mode
// 0700 passes; 0750 has a group bit in 077 and fails.
bool private_folder(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::optional<Sender<UpdateMessage>> begin_update_check(UpdateSlot& slot) {
    if (slot.rx)
        return std::nullopt;
    auto [tx, rx] = make_channel<UpdateMessage>();
    slot.rx = std::move(rx);
    slot.state = update::Checking{};
    // `tx` is a structured binding, which a plain return would not move from.
    return std::move(tx);
}

std::optional<DownloadStart> begin_update_install(UpdateSlot& slot) {
    const ReleaseInfo* release = nullptr;
    if (auto* a = std::get_if<update::Available>(&slot.state))
        release = &a->release;
    else if (auto* f = std::get_if<update::DownloadFailed>(&slot.state))
        release = &f->release;
    if (release == nullptr || slot.rx)
        return std::nullopt;
    auto [tx, rx] = make_channel<UpdateMessage>();
    // `release` points into `slot.state`, so it is copied here before the assignment below
    // destroys what it points to.
    DownloadStart start{*release, std::move(tx), std::make_shared<std::atomic<float>>(0.0f)};
    slot.rx = std::move(rx);
    slot.state = update::Downloading{start.release, start.progress};
    return start;
}

UpdatePoll poll_update(UpdateSlot& slot, const InstallerLauncher& launch) {
    if (!slot.rx)
        return UpdatePoll::Nothing;
    UpdateMessage message;
    switch (slot.rx->try_recv(message)) {
    case RecvStatus::Value:
        break;
    case RecvStatus::Disconnected:
        // The job ended without a word: the state stays as it was.
        slot.rx.reset();
        return UpdatePoll::Changed;
    default:
        return UpdatePoll::Nothing;
    }
    // The channel has delivered its one message; dropping the receiver lets the next check or
    // download begin.
    slot.rx.reset();
    // Copied out while the state is still Downloading, because a failure needs the release again:
    // DownloadFailed carries it, and begin_update_install can retry from there.
    std::optional<ReleaseInfo> kept;
    if (auto* d = std::get_if<update::Downloading>(&slot.state))
        kept = d->release;
    // Moves `kept` away, so it may run only once per poll and only after `launch` has been given
    // `kept`.
    auto download_failed = [&](std::string error) {
        if (kept)
            slot.state = update::DownloadFailed{std::move(*kept), std::move(error)};
        else
            slot.state = update::Failed{std::move(error)};
    };

    if (auto* found = std::get_if<UpdateFound>(&message)) {
        slot.banner_closed = false;
        slot.state = update::Available{std::move(found->release)};
    } else if (std::holds_alternative<UpdateUpToDate>(message)) {
        slot.state = update::UpToDate{};
    } else if (auto* failed = std::get_if<UpdateCheckFailed>(&message)) {
        slot.state = update::Failed{std::move(failed->error)};
    } else if (auto* downloaded = std::get_if<UpdateDownloaded>(&message)) {
        if (!downloaded->installer) {
            download_failed(std::move(downloaded->installer.error()));
        } else {
            auto started = launch(*downloaded->installer, kept);
            if (!started) {
                download_failed(std::move(started.error()));
            } else {
                slot.state = update::Installing{};
                return UpdatePoll::InstallerStarted;
            }
        }
    }
    return UpdatePoll::Changed;
}

bool update_check_due(const UpdateSlot& slot, bool check_updates, bool& first_done, uint64_t& checked_at,
                      const UpdateCheckTimes& times) {
    if (!check_updates || slot.rx)
        return false;
    if (!first_done) {
        // The first check looks at neither the pause nor `checked_at`, so it runs even if the last
        // one was an hour ago.
        if (!std::holds_alternative<update::Idle>(slot.state) || times.ui_clock <= first_check_after)
            return false;
        first_done = true;
        checked_at = times.unix_now;
        return true;
    }
    // Available, DownloadFailed and the busy states are left out, so an automatic check never
    // replaces a release the user can still install.
    const bool settled = std::holds_alternative<update::Idle>(slot.state) ||
                         std::holds_alternative<update::UpToDate>(slot.state) ||
                         std::holds_alternative<update::Failed>(slot.state);
    // The order matters for unsigned times: with the clock set back, the subtraction would wrap to
    // a huge value and look overdue. With `checked_at` at 1,000,000 the next check is due from
    // 1,086,400.
    if (!settled || times.lookups_paused || times.ui_clock <= later_check_after ||
        times.unix_now < checked_at || times.unix_now - checked_at < check_interval)
        return false;
    checked_at = times.unix_now;
    return true;
}

fs::path update_folder() {
    return data_dir() / "update";
}

Result<void> start_installer(const fs::path& installer, const std::optional<ReleaseInfo>& release) {
    return start_installer(installer, release, update_folder());
}

Result<void> start_installer(const fs::path& installer, const std::optional<ReleaseInfo>& release,
                             const fs::path& folder) {
    // Compares path text without resolving links; a file in a subfolder of `folder` is refused.
    if (installer.parent_path().lexically_normal() != folder.lexically_normal() || !private_folder(folder))
        return fail(start_failure("the installer is not in the program's private update folder"));
    // A symlink as the last component makes open fail. Everything below works on this descriptor,
    // not on the path.
    const int fd = ::open(installer.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(start_failure(std::strerror(errno)));
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(start_failure(std::strerror(errno)));
    // Mode 0700 passes; 0720 has the group write bit and is refused.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        return fail(start_failure("the installer file is not the one that was downloaded"));
    if ((st.st_mode & S_IXUSR) == 0)
        return fail(start_failure(std::strerror(EACCES)));
    // Without a release, or with a digest that lacks this prefix, the hash comparison is skipped.
    // substr(7) drops the prefix itself.
    if (release && release->digest && release->digest->starts_with("sha256:")) {
        const auto sum = sha256_hex(fd);
        if (!sum || *sum != lower(release->digest->substr(7)))
            return fail(start_failure("the installer changed after it was checked"));
    }

    // `argv` points into this string, so it must stay alive and unchanged until the exec.
    std::string path_text = installer.string();
    std::vector<char*> argv;
    argv.push_back(path_text.data());
    for (const char* s : installer_switches)
        argv.push_back(const_cast<char*>(s));
    argv.push_back(nullptr);

    // Carries an errno back from the grandchild. Both ends close on exec, so a successful start
    // shows up as end of file and a failed one as an int.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(start_failure(std::strerror(errno)));
    // Started twice removed, so it belongs to no one once this process ends and leaves no zombie.
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, since the close calls may overwrite errno.
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(start_failure(std::strerror(error)));
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            // A script installer is read by its interpreter through this descriptor.
            ::fcntl(fd, F_SETFD, 0);
            ::fexecve(fd, argv.data(), environ);
            // Reached only when fexecve failed, as it does not return on success.
            const int error = errno;
            (void)!::write(report[1], &error, sizeof(error));
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(report[1], &error, sizeof(error));
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // The status is not examined; the wait just reaps the short-lived first child.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    // Blocks until every write end is closed or an errno arrives, which is why the parent closed
    // its own copy above.
    while ((got = ::read(report[0], &error, sizeof(error))) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A full int means the start failed; 0 bytes means the exec closed the pipe.
    if (got == static_cast<ssize_t>(sizeof(error)))
        return fail(start_failure(std::strerror(error)));
    return {};
}

} // namespace vorna
