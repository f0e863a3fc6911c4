#pragma once
// Writing library.ron: on the App's saver thread or a short-lived thread per changed save, only the newest
// save written, the file replaced whole (library.tmp, flush, rename, flush of the folder).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vorna {

// Held by a writer for its whole run; guards no data. Taken before last_saved_hash's mutex.
inline std::mutex library_write_lock;
// Number of the newest save handed to a writer.
inline std::atomic<uint64_t> library_save_generation{0};
// Hash of the text last handed to a writer; 0 makes the next save write whatever its text is.
inline std::mutex last_saved_hash_mutex; // guards last_saved_hash
inline uint64_t last_saved_hash = 0;

// Set for a run whose library file couldn't be read at start: library.ron and the daily backup are
// then never written, so the unread file and the older backups stay as they are.
inline std::atomic<bool> library_writes_held{false};

// SipHash-1-3 (zero key) over the text's bytes followed by one byte 0xFF.
uint64_t library_text_hash(std::string_view text);

// The change check of a save: when the text's hash differs from last_saved_hash, stores it and
// returns the new generation (the caller then starts a writer with it); none when unchanged.
std::optional<uint64_t> claim_library_save(std::string_view text);

// Claims the save and, when the text changed, starts a writer thread (not joined) with a copy of
// it. Returns the generation handed over, if any.
std::optional<uint64_t> start_library_write(std::string_view text);

// The writer's work, for the data folder.
void library_write_job(std::string_view text, uint64_t generation);
// The same for a given folder (tests use a folder of their own).
void library_write_job_in(const std::filesystem::path& folder, std::string_view text, uint64_t generation);

// Writes library.ron in the folder through library.tmp (created with its parents, flushed, renamed,
// then the folder flushed). The old file stays whole on any failure; library.tmp is left behind.
Result<void> write_library_file(const std::filesystem::path& folder, std::string_view text);

// The first failure of a run of failed writes, as a text for a toast and the recent problems,
// handed out once, in the UI language; a good write ends the run (and drops a text nobody took).
// The App takes it after its saves, records it among the recent problems and shows it as a toast.
inline constexpr std::string_view library_save_problem_template = "Couldn't save your library ({})";
std::optional<std::string> take_library_save_problem();

} // namespace vorna
