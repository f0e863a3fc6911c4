#include "net/replay_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "base/paths.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

std::atomic<uint64_t> limit_mb{1000};
constexpr uint64_t mib = uint64_t{1024} * 1024;

bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

void touch(const fs::path& p) {
    // Refreshing the time is what keeps recently played songs last in line for pruning.
    utimensat(AT_FDCWD, p.c_str(), nullptr, 0);
}

} // namespace

void audio_cache_set_limit(uint64_t megabytes) {
    limit_mb.store(megabytes);
    if (megabytes == 0) {
        std::error_code ec;
        fs::remove_all(audio_cache_dir(), ec);
    }
}

uint64_t audio_cache_limit() {
    return limit_mb.load();
}

fs::path audio_cache_dir() {
    return data_dir() / "cache" / "audio";
}

fs::path audio_cache_file(const fs::path& folder, std::string_view id, std::string_view ext) {
    std::string name;
    size_t chars = 0;
    for (size_t i = 0; i < id.size() && chars < 80; ++chars) {
        auto c = static_cast<unsigned char>(id[i]);
        size_t len = 1;
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')
            name += static_cast<char>(c);
        else
            name += '_';
        i += std::min(len, id.size() - i);
    }
    auto hash = static_cast<uint32_t>(fnv1a64(id));
    return folder / fmt::format("{}-{:08x}.{}", name, hash, ext);
}

bool audio_cache_has(std::string_view id) {
    if (limit_mb.load() == 0)
        return false;
    auto dir = audio_cache_dir();
    return regular_file(audio_cache_file(dir, id, "m4a")) || regular_file(audio_cache_file(dir, id, "mp3"));
}

std::optional<fs::path> audio_cache_open(std::string_view id) {
    if (limit_mb.load() == 0)
        return std::nullopt;
    auto dir = audio_cache_dir();
    for (const char* ext : {"m4a", "mp3"}) {
        auto p = audio_cache_file(dir, id, ext);
        if (regular_file(p)) {
            touch(p);
            return p;
        }
    }
    return std::nullopt;
}

void audio_cache_store(const fs::path& target, std::string_view bytes) {
    // A huge setting (a hand-edited library) must not wrap around to a tiny limit.
    const uint64_t mb = limit_mb.load();
    const uint64_t limit = mb > UINT64_MAX / mib ? UINT64_MAX : mb * mib;
    if (bytes.empty() || bytes.size() > limit / 2)
        return;
    auto folder = target.parent_path();
    if (folder.empty())
        return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return;
    // Two stores of one song can run at once (a stream reader and a download ahead): each writes
    // its own temporary file, so a rename only ever moves a whole song into place.
    static std::atomic<uint64_t> counter{0};
    auto tid = std::hash<std::thread::id>{}(std::this_thread::get_id());
    auto suffix = fmt::format(".{}-{:x}-{}.part", getpid(), tid & 0xFFFFFF, counter++);
    (void)write_file_atomic(target, bytes, suffix);
    prune_folder(folder, limit);
}

} // namespace vorna
