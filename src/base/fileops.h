#pragma once
// File operations that callers must be able to see fail: deleting, renaming and writing whole files.
// Tests inject failures here, because Linux lets root delete and rename almost anything.
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"

namespace vorna {

struct FileFaults {
    // Each returns true when the operation on that path must fail.
    std::function<bool(const std::filesystem::path&)> remove;
    std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    std::function<bool(const std::filesystem::path&)> write;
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
    unsigned mode = 0644;
    bool keep_temp_on_failure = false; // a failed rename always leaves the temporary file
};

// Writes the bytes to `temp`, forces them to the device, renames `temp` over `target` and flushes the
// folder, so a crash leaves either the old file or the whole new one.
tl::expected<void, WriteFailure> write_then_rename(const std::filesystem::path& temp,
                                                   const std::filesystem::path& target,
                                                   std::string_view bytes, DurableWriteOptions options = {});

// Writes a whole file safely: the bytes go to a sibling temporary file (the target's name followed by
// temp_suffix), which is flushed to the device and renamed over the target; then the folder is
// flushed. On failure the target is untouched and the temporary file removed. The error text is
// for the user.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                               std::string_view temp_suffix = ".part");

} // namespace vorna
