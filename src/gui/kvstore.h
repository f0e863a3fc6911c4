#pragma once
// The toolkit's key-value store app.ron: texts under keys in the record notation, kept in memory and
// written whole (through a temporary file) on flush. Large texts (the library) are not kept in memory
// once they are on disk: the store remembers where they stand in the file and reads them back when
// asked or when the file is written again. A large text read by load stays in memory until it is
// taken or the file is written.
// Safe to use from several threads: the library's saver thread sets and flushes the library's text
// while the UI thread flushes on its own timer, and a flush never holds the store's lock while it
// encodes or writes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna::gui {

class KvStore {
public:
    KvStore() = default; // in memory only
    explicit KvStore(std::filesystem::path path);

    // Reads the file; a missing file is an empty store, an unreadable one is an error and leaves it empty
    // and never written (flush fails) until a later load reads it.
    Result<void> load();
    std::optional<std::string> get(std::string_view key) const;
    // The same, handing over a large text still held since load instead of copying it; the store
    // reads it back from the file from then on.
    std::optional<std::string> take(std::string_view key);
    void set(std::string_view key, std::string value);
    void remove(std::string_view key);
    // Writes the file when something changed since the last flush. When another thread's flush is
    // under way, that one writes the change too once it is done, and this returns at once.
    Result<void> flush();
    // set, then flush, without letting another thread's flush start in between (and so pick up the
    // text on that thread).
    Result<void> set_and_flush(std::string_view key, std::string value);
    bool dirty() const { return dirty_.load(); }
    const std::optional<std::filesystem::path>& path() const { return path_; }
    // Texts held in memory, in bytes (a text left on disk counts nothing).
    size_t held_bytes() const;

    // The file's text for a map of texts, and back.
    static std::string encode(const std::map<std::string, std::string, std::less<>>& values);
    static Result<std::map<std::string, std::string, std::less<>>> decode(std::string_view text);

    // Texts of at least this many bytes stay on disk once written or read.
    static constexpr size_t spill_bytes = 1 << 20;

private:
    struct Value {
        // Shared with a flush that is encoding it; never changed while shared.
        std::shared_ptr<std::string> text = std::make_shared<std::string>();
        bool on_disk = false; // the encoded text stands at [offset, offset + length)
        bool kept = false;    // on disk, with text still holding it; else an on-disk text is empty
        uint64_t offset = 0, length = 0;
        size_t size = 0;    // of the text itself
        uint64_t hash = 0;  // of an on-disk text, or of any large one
        uint64_t stamp = 0; // the change that made this value
    };
    void set_locked(std::string_view key, std::string value, uint64_t hash);
    Result<void> flush_locked(std::unique_lock<std::mutex>& lock);
    std::optional<std::string> read_back(const Value& v) const;
    void leave_on_disk(Value& v, uint64_t offset, uint64_t length, bool keep = false);

    std::optional<std::filesystem::path> path_;
    mutable std::mutex mutex_;                // guards values_, unread_, flushing_, the versions and stamps
    mutable std::condition_variable flushed_; // a flush ended
    std::map<std::string, Value, std::less<>> values_;
    std::atomic<bool> dirty_ = false; // version_ != written_version_
    bool unread_ = false;             // the file is there but couldn't be read
    bool flushing_ = false;           // a thread is writing the file; only it reads from it or moves it
    uint64_t version_ = 0, written_version_ = 0;
    uint64_t next_stamp_ = 0;
};

} // namespace vorna::gui
