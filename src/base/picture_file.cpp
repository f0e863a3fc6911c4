/*
 * Decides which local picture files may be read and reads them within a size cap.
 * read_local_picture_file runs the whole chain: refuse a link, resolve the path, check it against
 * the data folder and the allowed roots, then read. The roots and the limits are process-wide,
 * each behind its own mutex, and art_allow_local has to run before a file outside the data folder
 * can be read.
 */
#include "base/picture_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"

namespace vorna {

namespace fs = std::filesystem;

namespace {

std::mutex limits_mutex;
ArtFetchLimits limits_value;

struct LocalRoots {
    std::mutex mutex;
    std::vector<fs::path> roots;
};
// A function-local static is built on first use, so a call from another file's static initialiser
// finds it ready.
LocalRoots& local_roots() {
    static LocalRoots roots;
    return roots;
}

// Compares whole path components, so /music/ab isn't inside /music/a although the text starts the
// same. A file equal to the root counts as inside. The test is purely textual, so both paths must
// already be resolved.
bool inside(const fs::path& file, const fs::path& root) {
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty()) // a trailing slash
            continue;
        if (f == file.end() || *f != *r)
            return false;
    }
    return true;
}

} // namespace

std::optional<fs::path> resolved_path(const fs::path& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf))
        return std::nullopt;
    return fs::path(buf);
}

Result<std::vector<uint8_t>> read_regular_file(const fs::path& path, uint64_t max_bytes) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO, and O_NOFOLLOW makes it fail when
    // the last component is a link.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail("not a picture file");
    if (uint64_t(st.st_size) > max_bytes)
        return fail("picture file too large");
    std::vector<uint8_t> out(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(std::strerror(errno));
        // The file got shorter after fstat; the resize below drops the unread tail. Bytes added
        // after fstat aren't read, so the cap holds.
        if (n == 0)
            break;
        got += size_t(n);
    }
    out.resize(got);
    return out;
}

Result<std::vector<uint8_t>> read_local_picture_file(const fs::path& path) {
    struct stat st {};
    // This must come before resolved_path, which follows links and would hide that the last
    // component is one. Links in parent folders are resolved, not refused.
    if (::lstat(path.c_str(), &st) != 0)
        return fail(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail("the picture is a link");
    auto real = resolved_path(path);
    if (!real)
        return fail(std::strerror(errno));
    if (!art_local_allowed(*real))
        return fail("picture file not allowed");
    return read_regular_file(*real, art_fetch_limits().max_bytes);
}

ArtFetchLimits art_fetch_limits() {
    std::lock_guard lock(limits_mutex);
    return limits_value;
}

void set_art_fetch_limits(ArtFetchLimits limits) {
    std::lock_guard lock(limits_mutex);
    limits_value = limits;
}

void art_allow_local(const fs::path& file_or_folder) {
    std::error_code ec;
    // The weak form also accepts a path that doesn't exist yet. Roots are stored resolved because
    // inside compares them with resolved files; a path that can't be resolved is skipped silently.
    fs::path p = fs::weakly_canonical(file_or_folder, ec);
    if (ec || p.empty())
        return;
    auto& r = local_roots();
    std::lock_guard lock(r.mutex);
    if (std::find(r.roots.begin(), r.roots.end(), p) == r.roots.end())
        r.roots.push_back(std::move(p));
}

bool art_local_allowed(const fs::path& file) {
    if (auto data = resolved_path(data_dir()); data && inside(file, *data))
        return true;
    auto& r = local_roots();
    std::lock_guard lock(r.mutex);
    return std::any_of(r.roots.begin(), r.roots.end(),
                       [&](const fs::path& root) { return inside(file, root); });
}

} // namespace vorna
