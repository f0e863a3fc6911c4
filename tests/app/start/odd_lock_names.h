#pragma once
// What can stand at a data folder's lock name besides the lock, each made in a test folder, and what
// the claim must then leave behind.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/start/single_instance.h"

namespace vorna::test {

enum class OddLock {
    EmptyFolder,
    FullFolder, // a folder with a file in it: never emptied, so no lock can be had
    Fifo,
    Socket,
    LinkToFile,   // a link to a regular file outside the folder: never followed, never written
    DanglingLink, // its target is never made
    ReadOnlyFile, // a lock that can't be written: 0444, or made immutable when running as root
    ClosedFile,   // a lock that can't be opened at all: 0000 (root opens it all the same)
};

inline const char* odd_lock_label(OddLock kind) {
    switch (kind) {
    case OddLock::EmptyFolder:
        return "EmptyFolder";
    case OddLock::FullFolder:
        return "FullFolder";
    case OddLock::Fifo:
        return "Fifo";
    case OddLock::Socket:
        return "Socket";
    case OddLock::LinkToFile:
        return "LinkToFile";
    case OddLock::DanglingLink:
        return "DanglingLink";
    case OddLock::ReadOnlyFile:
        return "ReadOnlyFile";
    case OddLock::ClosedFile:
        return "ClosedFile";
    }
    return "?";
}

inline bool running_as_root() {
    return ::geteuid() == 0;
}

// Sets or clears the immutable flag (root only; not every file system has it).
inline bool set_immutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// One odd thing at `data`'s lock name; `outside` is a folder beside it for a link's target. The
// socket's own descriptor is closed at once: only its name stays. Whatever it needs undone before
// the folder can be removed is undone by the destructor.
class OddLockAt {
public:
    OddLockAt(OddLock kind, const std::filesystem::path& data, const std::filesystem::path& outside)
        : kind_(kind), lock_(data / data_folder_lock_name), outside_(outside / "elsewhere") {
        namespace fs = std::filesystem;
        fs::create_directories(data);
        fs::create_directories(outside);
        switch (kind) {
        case OddLock::EmptyFolder:
            made_ = ::mkdir(lock_.c_str(), 0700) == 0;
            break;
        case OddLock::FullFolder:
            made_ = ::mkdir(lock_.c_str(), 0700) == 0;
            std::ofstream(lock_ / "kept") << "kept";
            break;
        case OddLock::Fifo:
            made_ = ::mkfifo(lock_.c_str(), 0600) == 0;
            break;
        case OddLock::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            made_ = fd >= 0 && lock_.native().size() < sizeof(address.sun_path);
            if (made_) {
                lock_.native().copy(address.sun_path, lock_.native().size());
                made_ = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
            }
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case OddLock::LinkToFile:
            std::ofstream(outside_) << "someone else's";
            fs::permissions(outside_, fs::perms(0644));
            made_ = ::symlink(outside_.c_str(), lock_.c_str()) == 0;
            break;
        case OddLock::DanglingLink:
            made_ = ::symlink(outside_.c_str(), lock_.c_str()) == 0;
            break;
        case OddLock::ReadOnlyFile:
            std::ofstream(lock_).flush();
            if (running_as_root())
                made_ = immutable_ = set_immutable(lock_, true);
            else
                made_ = ::chmod(lock_.c_str(), 0444) == 0;
            break;
        case OddLock::ClosedFile:
            std::ofstream(lock_).flush();
            made_ = ::chmod(lock_.c_str(), 0) == 0;
            break;
        }
    }
    ~OddLockAt() {
        if (immutable_)
            set_immutable(lock_, false);
    }
    OddLockAt(const OddLockAt&) = delete;
    OddLockAt& operator=(const OddLockAt&) = delete;

    bool made() const { return made_; }
    const std::filesystem::path& lock() const { return lock_; }
    const std::filesystem::path& outside() const { return outside_; }

    // Whether a start can have the lock at all: not past a folder with something in it, nor a file it
    // can't open (root opens any).
    bool can_be_locked() const {
        return kind_ != OddLock::FullFolder && (kind_ != OddLock::ClosedFile || running_as_root());
    }

    // What must hold after the claims, whatever they answered: a link's target is untouched (or still
    // missing), a full folder keeps what is in it. Empty when all is well.
    std::string left_wrong() const {
        namespace fs = std::filesystem;
        std::error_code ec;
        switch (kind_) {
        case OddLock::LinkToFile: {
            std::ifstream in(outside_);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (text != "someone else's")
                return "the link's target was changed: \"" + text + "\"";
            if ((fs::status(outside_).permissions() & fs::perms::all) != fs::perms(0644))
                return "the link's target changed its mode";
            break;
        }
        case OddLock::DanglingLink:
            if (fs::exists(fs::symlink_status(outside_, ec)))
                return "the dangling link was followed";
            break;
        case OddLock::FullFolder:
            if (!fs::is_regular_file(lock_ / "kept"))
                return "the full folder lost what was in it";
            break;
        default:
            break;
        }
        return {};
    }

private:
    OddLock kind_;
    std::filesystem::path lock_, outside_;
    bool made_ = false;
    bool immutable_ = false;
};

inline std::vector<OddLock> every_odd_lock() {
    return {OddLock::EmptyFolder, OddLock::FullFolder,   OddLock::Fifo,         OddLock::Socket,
            OddLock::LinkToFile,  OddLock::DanglingLink, OddLock::ReadOnlyFile, OddLock::ClosedFile};
}

} // namespace vorna::test
