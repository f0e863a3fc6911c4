/*
 * Deletes, renames, writes and reads whole files through POSIX calls. write_file_atomic picks a
 * sibling temporary name and hands over to write_then_rename, which opens, writes, flushes,
 * closes, renames and syncs the folder in that order. read_data_file opens first and then judges
 * the open descriptor. The shared state is one set of injected faults, consulted before the real
 * operation.
 */
#include "base/fileops.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace vorna {
namespace fs = std::filesystem;

namespace {

std::mutex faults_mutex; // guards faults
FileFaults faults;

// Returns a copy, so a fault function runs without the mutex held and may itself call the file
// operations here.
FileFaults current_faults() {
    std::lock_guard lock(faults_mutex);
    return faults;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part: if 4096 of 10000 bytes go out, the loop carries on with the
        // other 5904.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

ScopedFileFaults::ScopedFileFaults(FileFaults installed) {
    std::lock_guard lock(faults_mutex);
    // The faults replaced here come back in the destructor, so nested objects must be destroyed in
    // reverse order of their making.
    previous_ = std::exchange(faults, std::move(installed));
}

ScopedFileFaults::~ScopedFileFaults() {
    std::lock_guard lock(faults_mutex);
    faults = std::move(previous_);
}

bool remove_file(const fs::path& path) {
    if (auto f = current_faults(); f.remove && f.remove(path))
        return false;
    return ::unlink(path.c_str()) == 0;
}

bool rename_file(const fs::path& from, const fs::path& to) {
    if (auto f = current_faults(); f.rename && f.rename(from, to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void sync_folder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder. Failures
    // here are not reported, so they do not turn a completed rename into a failed write.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

tl::expected<void, WriteFailure> write_then_rename(const fs::path& temp, const fs::path& target,
                                                   std::string_view bytes, DurableWriteOptions options) {
    using Step = WriteFailure::Step;
    // A failed open leaves no file of this call's making, so there is nothing to unlink. An error
    // number of 0 becomes EIO, so a failure always carries a reason.
    auto failed = [&](Step step, int err) {
        if (!options.keep_temp_on_failure && step != Step::Open)
            ::unlink(temp.c_str());
        return tl::unexpected(WriteFailure{step, err ? err : EIO});
    };
    if (auto f = current_faults(); f.write && f.write(target))
        return failed(Step::Write, EIO);
    // Opening what stands at the name could wait for ever (a FIFO) or write elsewhere (a link): it
    // goes, and only a file made here by this call is written.
    ::unlink(temp.c_str());
    // O_EXCL makes the open fail if something appears at the name again after the unlink.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
    if (fd < 0)
        return failed(Step::Open, errno);
    if (!write_all(fd, bytes)) {
        // Saved first, because close may overwrite errno.
        int err = errno;
        ::close(fd);
        return failed(Step::Write, err);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return failed(Step::Flush, err);
    }
    // Some file systems report a write error only at close, so it is checked before the target is
    // replaced.
    if (::close(fd) != 0)
        return failed(Step::Close, errno);
    // An injected rename fault returns false without a system call; clearing errno keeps an older,
    // unrelated error from being reported, and EIO is used instead.
    errno = 0;
    if (!rename_file(temp, target))
        return tl::unexpected(WriteFailure{Step::Rename, errno ? errno : EIO});
    sync_folder(target.parent_path());
    return {};
}

Result<void> write_file_atomic(const fs::path& target, std::string_view bytes, std::string_view temp_suffix) {
    fs::path temp = target;
    // Appends to the name itself, so "a/list.txt" becomes "a/list.txt.part". Staying in the same
    // folder matters because rename cannot cross file systems.
    temp += std::string(temp_suffix);
    auto written = write_then_rename(temp, target, bytes);
    if (written)
        return {};
    // write_then_rename keeps the temporary file after a failed rename whatever its options say,
    // so it is removed here.
    if (written.error().step == WriteFailure::Step::Rename)
        ::unlink(temp.c_str());
    return fail(fmt::format("Couldn't write {} ({})", target.filename().string(),
                            std::strerror(written.error().error)));
}

std::string read_failure_reason(const ReadFailure& failure) {
    switch (failure.kind) {
    case ReadFailure::Kind::Missing:
        return std::strerror(failure.error ? failure.error : ENOENT);
    case ReadFailure::Kind::NotRegular:
        // read_data_file marks the cases of NotRegular by error number: EISDIR for a folder,
        // ENOENT for a dangling link, 0 for the rest.
        if (failure.error == EISDIR)
            return std::strerror(EISDIR);
        if (failure.error == ENOENT)
            return "it is a link to nothing";
        return "it is not a regular file";
    case ReadFailure::Kind::TooLarge:
        return "it is too large";
    case ReadFailure::Kind::Unreadable:
        break;
    }
    return std::strerror(failure.error ? failure.error : EIO);
}

tl::expected<std::string, ReadFailure> read_data_file(const fs::path& path, uint64_t max_bytes) {
    using Kind = ReadFailure::Kind;
    auto failed = [](Kind kind, int error) { return tl::unexpected(ReadFailure{kind, error}); };
    if (auto f = current_faults(); f.read)
        if (int error = f.read(path))
            return failed(Kind::Unreadable, error);
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Unlike open, lstat does not follow links, so its success here means that the name
            // exists but leads nowhere.
            struct stat link {};
            if (::lstat(path.c_str(), &link) == 0)
                return failed(Kind::NotRegular, ENOENT); // a link to nothing
            return failed(Kind::Missing, ENOENT);
        }
        return failed(Kind::Unreadable, error);
    }
    // Closes the descriptor on each return below; error numbers are read into the result before it
    // runs.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks about the opened descriptor rather than the path, so the answer holds for the very file
    // being read even if the name is replaced.
    if (::fstat(fd, &st) != 0)
        return failed(Kind::Unreadable, errno);
    if (S_ISDIR(st.st_mode))
        return failed(Kind::NotRegular, EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(Kind::NotRegular, 0);
    // Refuses early, before memory is reserved; a file of exactly max_bytes passes.
    if (static_cast<uint64_t>(st.st_size) > max_bytes)
        return failed(Kind::TooLarge, EFBIG);
    std::string bytes;
    // A huge reported size can make reserve throw; it is turned into ENOMEM because callers expect
    // failures as values.
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
    } catch (const std::exception&) {
        return failed(Kind::Unreadable, ENOMEM);
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(Kind::Unreadable, errno);
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > max_bytes)
            return failed(Kind::TooLarge, EFBIG);
        try {
            bytes.append(buf, static_cast<size_t>(n));
        } catch (const std::exception&) {
            return failed(Kind::Unreadable, ENOMEM);
        }
    }
    return bytes;
}

} // namespace vorna
