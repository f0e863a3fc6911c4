#pragma once
// File operations that callers must be able to see fail: deleting, renaming and writing whole files.
// Tests inject failures here, because Linux lets root delete and rename almost anything.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna {

struct FileFaults {
    // Each returns true when the operation on that path must fail.
    std::function<bool(const std::filesystem::path&)> remove;
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    std::function<bool(const std::filesystem::path&)> write;
    // Returns the error number a read of that path must fail with, or 0 to read it.
    std::function<int(const std::filesystem::path&)> read;
};

// Installs faults for the life of the object (tests only; not thread-safe against concurrent installs).
class ScopedFileFaults {
public:
    explicit ScopedFileFaults(FileFaults faults);
    ~ScopedFileFaults();
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

private:
    FileFaults previous_;
};

// Deletes one file (never a folder tree). False when it could not be deleted.
bool remove_file(const std::filesystem::path& path);

// Renames over an existing target. False on failure.
bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (after a rename in it) to the storage device.
void sync_folder(const std::filesystem::path& folder);

// The step of a durable write that failed, with the system's error number.
struct WriteFailure {
    enum class Step { Open, Write, Flush, Close, Rename } step;
    int error;
};

struct DurableWriteOptions {
    unsigned mode = 0600;              // what the program writes is the user's alone
    bool keep_temp_on_failure = false; // a failed rename always leaves the temporary file
};

// Writes the bytes to `temp`, forces them to the device, renames `temp` over `target` and flushes the
// folder, so a crash leaves either the old file or the whole new one. Whatever stands at `temp`
// beforehand (a FIFO, a link, a file a crash left) is removed and the file made anew there.
tl::expected<void, WriteFailure> write_then_rename(const std::filesystem::path& temp,
                                                   const std::filesystem::path& target,
                                                   std::string_view bytes, DurableWriteOptions options = {});

// Writes a whole file safely: the bytes go to a sibling temporary file (the target's name followed by
// temp_suffix), which is flushed to the device and renamed over the target; then the folder is
// flushed. On failure the target is untouched and the temporary file removed. The error text is
// for the user.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                               std::string_view temp_suffix = ".part");

// Why a file could not be read. Missing means nothing is there at all (a dangling link is not missing:
// something stands at that name).
struct ReadFailure {
    enum class Kind { Missing, NotRegular, Unreadable, TooLarge } kind;
    int error = 0; // the system's error number, when there was one
    bool operator==(const ReadFailure&) const = default;
};

// The reason in a few words ("Permission denied", "it is a folder", ...), for messages.
std::string read_failure_reason(const ReadFailure& failure);

// Reads a whole file of the data folder: only a regular file (a link to one counts), never blocking on
// a FIFO or a device, and at most max_bytes. Every failure is a value, never an exception.
tl::expected<std::string, ReadFailure>
read_data_file(const std::filesystem::path& path, uint64_t max_bytes = std::numeric_limits<uint64_t>::max());

} // namespace vorna
