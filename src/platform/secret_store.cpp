/*
 * Stores small named secrets in one of three places, chosen anew on each call from an environment
 * variable: a map in memory, a private file, or the Secret Service with that file as fallback.
 * Loading asks the service first and reads the file when the service gives nothing; saving writes
 * the file only when the service did not take the secret. The data folder is part of the key in
 * all three, which keeps profiles apart. write_private_file() does the durable replacing of the
 * file and can be used for other private files too.
 */
#include "platform/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "base/fileops.h"
#include "base/paths.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

enum class Backend { Normal, File, Memory };

// An unset variable and an unknown value both mean Normal.
Backend backend() {
    const char* v = std::getenv("VORNA_DEBUG_SECRET_STORE");
    if (v && std::strcmp(v, "memory") == 0)
        return Backend::Memory;
    if (v && std::strcmp(v, "file") == 0)
        return Backend::File;
    return Backend::Normal;
}

std::mutex memory_m; // guards memory_secrets
std::map<std::string, std::string> memory_secrets;

// The newline separates folder and name, so that folder "/a" with name "bc" and folder "/ab" with
// name "c" don't share a key.
std::string memory_key(std::string_view name) {
    return data_dir().string() + "\n" + std::string(name);
}

// The attribute names must match those passed to the lookup, store and clear calls, and the null
// entry ends their list. With SECRET_SCHEMA_NONE the schema's name is part of the match, so
// changing it or an attribute would make stored secrets impossible to find.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.vorna.Player.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"data-dir", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Without a session bus there is no Secret Service to ask, and asking would try to start one.
bool service_reachable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty address counts as none.
    return bus && *bus;
}

// An error and a missing secret both give nullopt, which sends secret_load() on to the file.
std::optional<std::string> service_load(std::string_view name) {
    if (!service_reachable())
        return std::nullopt;
    GError* error = nullptr;
    // The C calls need terminated strings, which a string_view does not promise, hence the copies.
    std::string dir = data_dir().string(), n(name);
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "data-dir", dir.c_str(), "name",
                                               n.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    if (!found)
        return std::nullopt;
    std::string out(found);
    // The result belongs to the caller and has to go back through libsecret's own free function,
    // after the copy was made.
    secret_password_free(found);
    return out;
}

bool service_save(std::string_view name, std::string_view secret) {
    if (!service_reachable())
        return false;
    GError* error = nullptr;
    std::string dir = data_dir().string(), n(name), s(secret);
    std::string label = fmt::format("Vorna {} ({})", n, dir);
    // An item with the same attributes is updated, so saving a name again does not pile up
    // entries. The label is just what a keyring program shows.
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), s.c_str(), nullptr,
                                   &error, "data-dir", dir.c_str(), "name", n.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return ok;
}

void service_erase(std::string_view name) {
    if (!service_reachable())
        return;
    GError* error = nullptr;
    std::string dir = data_dir().string(), n(name);
    secret_password_clear_sync(schema(), nullptr, &error, "data-dir", dir.c_str(), "name", n.c_str(),
                               nullptr);
    if (error)
        g_error_free(error);
}

std::optional<std::string> file_load(std::string_view name) {
    auto path = secret_file(name);
    // Read on the UI thread: only a regular file, never a FIFO that would wait for a writer.
    auto text = read_data_file(path, 1 << 20);
    // At most 1 MiB is asked for, and an empty file counts as no secret.
    if (!text || text->empty())
        return std::nullopt;
    // lstat() looks at the entry itself, so the mode is changed for a regular file and not through
    // a link. 077 covers all group and other bits: 0644 is tightened, 0600 is left alone.
    struct stat st {};
    // A secret that others could read is kept, but made private before it is used again.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0600);
    return std::move(*text);
}

bool file_save(std::string_view name, std::string_view secret) {
    auto path = secret_file(name);
    // The error is not looked at: if the folder is missing, the write below fails and reports it.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return write_private_file(path, secret).has_value();
}

} // namespace

// The name becomes part of a file name, so it must not contain a slash.
fs::path secret_file(std::string_view name) {
    return data_dir() / (std::string(name) + ".secret");
}

// Until the rename succeeds the old target stays untouched, and on failure the temporary file is
// removed.
Result<void> write_private_file(const fs::path& target, std::string_view bytes) {
    static std::atomic<uint64_t> counter{0};
    fs::path temp = target;
    // Process id and counter keep two writers apart, as in "token.secret.4321-0.tmp"; O_EXCL
    // refuses a name that is already there.
    temp += fmt::format(".{}-{}.tmp", getpid(), counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(fmt::format("Couldn't write {} ({})", target.filename().string(), std::strerror(errno)));
    ::fchmod(fd, 0600); // whatever the umask
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    // write() may take part of the bytes: if it takes 4 of 10, the next round offers the remaining
    // 6.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Kept now, because the close and unlink calls below can overwrite errno before the message is
    // built.
    int saved_errno = errno;
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        saved_errno = errno;
    }
    ::close(fd);
    if (!ok || !rename_file(temp, target)) {
        if (ok)
            saved_errno = errno;
        ::unlink(temp.c_str());
        return fail(
            fmt::format("Couldn't write {} ({})", target.filename().string(), std::strerror(saved_errno)));
    }
    // Makes the rename itself durable, since the name is stored in the folder.
    sync_folder(target.parent_path());
    return {};
}

std::optional<std::string> secret_load(std::string_view name) {
    switch (backend()) {
    case Backend::Memory: {
        // The value is copied out while the lock is held, so the caller holds no reference into
        // the map.
        std::lock_guard lock(memory_m);
        auto it = memory_secrets.find(memory_key(name));
        if (it == memory_secrets.end())
            return std::nullopt;
        return it->second;
    }
    case Backend::File:
        return file_load(name);
    case Backend::Normal:
        break;
    }
    if (auto s = service_load(name))
        return s;
    return file_load(name);
}

bool secret_save(std::string_view name, std::string_view secret) {
    switch (backend()) {
    case Backend::Memory: {
        std::lock_guard lock(memory_m);
        memory_secrets[memory_key(name)] = std::string(secret);
        return true;
    }
    case Backend::File:
        return file_save(name, secret);
    case Backend::Normal:
        break;
    }
    if (service_save(name, secret)) {
        // The service has it now: no copy stays on disk.
        remove_file(secret_file(name));
        return true;
    }
    return file_save(name, secret);
}

// The normal order clears both places, because a secret may have been saved to the file while the
// service was away.
void secret_erase(std::string_view name) {
    switch (backend()) {
    case Backend::Memory: {
        std::lock_guard lock(memory_m);
        memory_secrets.erase(memory_key(name));
        return;
    }
    case Backend::File:
        break;
    case Backend::Normal:
        service_erase(name);
        break;
    }
    std::error_code ec;
    // symlink_status() does not follow links, so a link whose target is gone is still found and
    // removed.
    if (fs::exists(fs::symlink_status(secret_file(name), ec)))
        remove_file(secret_file(name));
}

} // namespace vorna
