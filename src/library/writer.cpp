/*
 * Decides whether a library text needs saving, hands it to a detached thread and replaces the file
 * on disk. A save is claimed by hash and given a generation number; the writer drops its work if a
 * newer number exists by the time it holds the write lock. A failed write clears the hash, and its
 * message waits until take_library_save_problem collects it.
 */
#include "library/writer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/hash.h"
#include "base/paths.h"
#include "base/tr.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

std::mutex problem_mutex; // guards failing, pending_problem
bool failing = false;
std::optional<std::string> pending_problem;

// Traced: failures A and B leave only A pending; a success then clears it, and a later failure C
// becomes pending as the start of a new run.
void note_write_result(const Result<void>& result) {
    std::lock_guard lock(problem_mutex);
    if (result) {
        failing = false;
        pending_problem.reset();
        return;
    }
    if (!failing) {
        failing = true;
        pending_problem = result.error();
    }
}

} // namespace

uint64_t library_text_hash(std::string_view text) {
    SipHasher13 h;
    h.write(text);
    h.write_u8(0xFF);
    return h.finish();
}

std::optional<uint64_t> claim_library_save(std::string_view text) {
    uint64_t hash = library_text_hash(text);
    {
        // Comparison and store share one lock, so two saves of the same text can't both claim it.
        std::lock_guard lock(last_saved_hash_mutex);
        if (hash == last_saved_hash)
            return std::nullopt;
        last_saved_hash = hash;
    }
    // fetch_add returns the old value: with the counter at 4, this save gets 5.
    return library_save_generation.fetch_add(1) + 1;
}

std::optional<uint64_t> start_library_write(std::string_view text) {
    auto generation = claim_library_save(text);
    if (!generation)
        return std::nullopt;
    try {
        // The detached thread may outlive the caller's text, so it owns a copy.
        std::thread([copy = std::string(text), g = *generation] { library_write_job(copy, g); }).detach();
    } catch (const std::system_error&) {
        // No thread: the next save tries again.
        std::lock_guard lock(last_saved_hash_mutex);
        last_saved_hash = 0;
    }
    return generation;
}

Result<void> write_library_file(const fs::path& folder, std::string_view text) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(fmt::format("creating the folder: {}", ec.message()));
    fs::path target = folder / "library.ron";
    fs::path temp = target;
    temp.replace_extension("tmp");
    // library.tmp stays behind after a failed write.
    auto written = write_then_rename(temp, target, text, {.keep_temp_on_failure = true});
    if (written)
        return {};
    // Indexed by the failed step's enum value, so the order here must match that enum.
    static constexpr const char* doing[] = {"opening library.tmp", "writing library.tmp",
                                            "flushing library.tmp", "closing library.tmp",
                                            "replacing library.ron"};
    const WriteFailure& f = written.error();
    return fail(fmt::format("{}: {}", doing[static_cast<int>(f.step)], std::strerror(f.error)));
}

void library_write_job_in(const fs::path& folder, std::string_view text, uint64_t generation) {
    std::lock_guard lock(library_write_lock);
    // Checked once the lock is held, because a newer save may have been claimed while this writer
    // waited.
    if (library_save_generation.load() != generation)
        return; // a newer save will write its newer text
    if (library_writes_held.load())
        return;
    auto result = write_library_file(folder, text);
    if (!result) {
        // Without this reset, the next save of the same text would look unchanged and the write
        // would not be retried.
        std::lock_guard hash_lock(last_saved_hash_mutex);
        last_saved_hash = 0;
    }
    note_write_result(result);
}

void library_write_job(std::string_view text, uint64_t generation) {
    library_write_job_in(data_dir(), text, generation);
}

std::optional<std::string> take_library_save_problem() {
    std::optional<std::string> detail;
    {
        std::lock_guard lock(problem_mutex);
        detail = std::exchange(pending_problem, std::nullopt);
    }
    if (!detail)
        return std::nullopt;
    return tr_fill(library_save_problem_template, *detail);
}

} // namespace vorna
