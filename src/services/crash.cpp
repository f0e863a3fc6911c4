/*
 * Writes a crash report when the program fails, and finds the newest unseen one later. Fatal
 * signals, std::terminate and reported job failures all lead to write_report(), which fills static
 * buffers, writes a temporary file, renames it to crash-{second}.txt and prunes old reports. The
 * signal path uses memory set up beforehand and system calls, since the interrupted code may hold
 * the allocator's lock. install_crash_hook() must run first for the two process-ending handlers to
 * be active and to know their folder. After a report the signal or terminate is passed on to the
 * handler that was there before.
 */
#include "services/crash.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/fileops.h"
#include "base/paths.h"
#include "base/unicode.h"

namespace vorna {
namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr std::string_view build_arch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view build_arch = "aarch64";
#else
constexpr std::string_view build_arch = "unknown";
#endif

// Everything below is static so that a signal handler finds it ready: no allocation, no locks.
constexpr size_t path_capacity = 1024;
// Set by install_crash_hook(). While the size is 0 the two process-ending handlers write no
// report, and write_crash_report() uses the default folder.
char reports_folder[path_capacity];
size_t reports_folder_size = 0;

constexpr size_t field_capacity = 4096;
// The message, location and report buffers belong to whoever holds `writing`; the problem line is
// filled by the signal handler that won `ending`.
char message_buffer[field_capacity];
char location_buffer[field_capacity];
char problem_line_buffer[3 * field_capacity];
constexpr size_t report_capacity = size_t{64} * 1024;
char report_buffer[report_capacity];

// The name table takes 512 * 256 bytes = 128 KiB, which would not fit on the 64 KiB alternate
// stack, so it is static.
constexpr size_t max_listed = 512;
constexpr size_t name_capacity = 256;
char listed_names[max_listed][name_capacity];
size_t listed_order[max_listed];

std::atomic<bool> writing{false}; // one report at a time
std::atomic<bool> ending{false};  // a process-ending failure is being handled

std::terminate_handler previous_terminate = nullptr;
constexpr int hooked_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Indexed directly by signal number; Linux numbers run from 1 to 64.
struct sigaction previous_actions[65];

alignas(16) char alternate_stack[64 * 1024];

// A writer over a fixed buffer owned by someone else. Text that doesn't fit is cut without an
// error, and size stays within capacity.
struct Buf {
    char* data;
    size_t capacity;
    size_t size = 0;
    void put(const char* p, size_t n) {
        // With capacity 10 and size 8, a 5-byte text adds its first 2 bytes.
        n = std::min(n, capacity - size);
        if (n == 0)
            return;
        std::memcpy(data + size, p, n);
        size += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
    void put_c(const char* s) { put(s, std::strlen(s)); }
    // Digits come out lowest first and are put in reverse: 305 is collected as 5, 0, 3. The do
    // loop makes 0 print one digit, and 24 places hold the 20 digits of the largest value.
    void put_u64(uint64_t v) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0)
            put(&digits[--n], 1);
    }
    void put_hex(uint64_t v) {
        put("0x");
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v % 16];
            v /= 16;
        } while (v != 0);
        while (n > 0)
            put(&digits[--n], 1);
    }
    void put_stamp(int64_t when) {
        char stamp[utc_stamp_size];
        put(stamp, format_utc_stamp(when, stamp));
    }
    std::string_view view() const { return {data, size}; }
    // A C string (cut when full).
    const char* c_str() {
        // A full buffer gives up its last byte for the terminator.
        if (size == capacity)
            --size;
        data[size] = '\0';
        return data;
    }
};

// The report text, laid out line by line.
void build_report(Buf& out, std::string_view message, std::string_view location, std::string_view thread,
                  int64_t when, std::string_view recent, std::string_view extra_line) {
    out.put("Vorna crash report\n\nVorna ");
    out.put(program_version);
    out.put(" on linux (");
    out.put(build_arch);
    out.put(")\nWhen: ");
    out.put_stamp(when);
    out.put("\nWhat: ");
    out.put(message);
    out.put("\nWhere: ");
    out.put(location);
    out.put("\nThread: ");
    out.put(thread);
    out.put("\n\nRecent problems:\n");
    out.put(recent);
    // The extra line is the signal handler's own problem, placed after the recorded ones; the
    // newline between them is left out when there are none.
    if (!extra_line.empty()) {
        if (!recent.empty())
            out.put("\n");
        out.put(extra_line);
    }
    out.put("\n");
}

// "Problem in {thread}: {message} ({location})".
void build_problem_message(Buf& out, std::string_view thread, std::string_view message,
                           std::string_view location) {
    out.put("Problem in ");
    out.put(thread);
    out.put(": ");
    out.put(message);
    out.put(" (");
    out.put(location);
    out.put(")");
}

// Continues after partial writes and interrupted calls. errno still tells the reason when it
// returns false.
bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// mkdir -p with system calls only.
void make_folders(const char* folder, size_t size) {
    char path[path_capacity];
    if (size == 0 || size >= path_capacity)
        return;
    std::memcpy(path, folder, size);
    path[size] = '\0';
    // For "/a/b" this makes "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 skips the root.
    // Results are ignored, as an existing folder is the normal case.
    for (size_t i = 1; i <= size; ++i) {
        if (i == size || path[i] == '/') {
            const char saved = path[i];
            path[i] = '\0';
            ::mkdir(path, 0700);
            path[i] = saved;
        }
    }
}

// The record layout the kernel fills in for getdents64. The name is longer than its declared one
// byte and runs on to its terminator.
struct Dirent64 {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

bool less_name(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

// Deletes the oldest reports beyond the newest 10, with system calls only.
void prune_reports(const char* folder) {
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    size_t count = 0;
    alignas(8) char entries[8192];
    for (;;) {
        // The raw call is used because opendir() allocates. 0 means the end of the folder and a
        // negative value an error; both end the listing.
        const long got = ::syscall(SYS_getdents64, dir, entries, sizeof(entries));
        if (got <= 0)
            break;
        for (long pos = 0; pos < got;) {
            const auto* entry = reinterpret_cast<const Dirent64*>(entries + pos);
            // Records vary in length, so the kernel's own reclen gives the step to the next one.
            pos += entry->reclen;
            const size_t len = std::strlen(entry->name);
            if (count < max_listed && len < name_capacity &&
                is_crash_report_name(std::string_view(entry->name, len))) {
                std::memcpy(listed_names[count], entry->name, len + 1);
                listed_order[count] = count;
                ++count;
            }
        }
    }
    // Insertion sort: a handful of names, and no library call that might allocate.
    for (size_t i = 1; i < count; ++i) {
        // Just the indexes move, not the 256-byte names. Names sort as text, which is also the
        // order in time as long as the seconds have equally many digits.
        const size_t v = listed_order[i];
        size_t j = i;
        while (j > 0 && less_name(listed_names[v], listed_names[listed_order[j - 1]])) {
            listed_order[j] = listed_order[j - 1];
            --j;
        }
        listed_order[j] = v;
    }
    // With 12 reports and 10 kept, i = 0 and 1 are deleted and 2 + 10 < 12 ends the loop. Up to 10
    // reports, nothing is deleted.
    for (size_t i = 0; i + crash_reports_kept < count; ++i)
        ::unlinkat(dir, listed_names[listed_order[i]], 0);
    ::fsync(dir);
    ::close(dir);
}

// Writes the report in `text` as crash-{when}.txt (or the next free second) in the folder; returns the
// second used, or -1. System calls only.
int64_t write_report_file(const char* folder, size_t folder_size, std::string_view text, int64_t when) {
    make_folders(folder, folder_size);
    char temp_path[path_capacity + 64];
    Buf temp{temp_path, sizeof(temp_path)};
    temp.put(folder, folder_size);
    // The name does not begin with "crash-", so an unfinished report is neither listed nor pruned
    // as one.
    temp.put("/.crash-writing-");
    temp.put_u64(static_cast<uint64_t>(::getpid()));
    temp.put(".part");
    const char* temp_name = temp.c_str();
    const int fd = ::open(temp_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // Flushed before the rename, so that a report's final name does not appear ahead of its
    // contents.
    const bool written = write_all(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temp_name);
        return -1;
    }
    int64_t used = -1;
    // If crash-1700000000.txt exists, the report becomes crash-1700000001.txt. After 100 taken
    // names it gives up and the temporary file is removed.
    for (int64_t second = when; second < when + 100; ++second) {
        char final_path[path_capacity + 64];
        Buf target{final_path, sizeof(final_path)};
        target.put(folder, folder_size);
        target.put("/crash-");
        target.put_u64(static_cast<uint64_t>(second));
        target.put(".txt");
        const char* final_name = target.c_str();
        // Never replace an earlier report: a name taken in this second moves on to the next one.
        if (::syscall(SYS_renameat2, AT_FDCWD, temp_name, AT_FDCWD, final_name, 1 /* RENAME_NOREPLACE */) ==
            0) {
            used = second;
            break;
        }
        if (errno == EEXIST)
            continue;
        // A file system without the no-replace rename: check, then rename.
        struct stat st;
        // A taken name goes on to the next second, where the no-replace rename is tried first
        // again.
        if (::lstat(final_name, &st) == 0)
            continue;
        if (::rename(temp_name, final_name) == 0)
            used = second;
        break;
    }
    if (used < 0)
        ::unlink(temp_name);
    char folder_path[path_capacity];
    Buf f{folder_path, sizeof(folder_path)};
    f.put(folder, folder_size);
    const char* folder_name = f.c_str();
    // The folder is flushed so that the new name survives a power loss.
    const int dir = ::open(folder_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    prune_reports(folder_name);
    return used;
}

// The report for a failure; `recent` and `extra_line` give the recent-problem lines. Fields are
// blanked of the home folder. System calls only; skipped when another report is being written.
int64_t write_report(const char* folder, size_t folder_size, std::string_view message,
                     std::string_view location, std::string_view thread, int64_t when,
                     std::string_view recent, std::string_view extra_line) {
    // Gives up instead of waiting: a signal handler may have interrupted the very thread that is
    // writing, and waiting for it would hang.
    if (writing.exchange(true))
        return -1;
    const size_t m = blank_home_paths_into(message.data(), message.size(), message_buffer, field_capacity);
    const size_t l = blank_home_paths_into(location.data(), location.size(), location_buffer, field_capacity);
    Buf report{report_buffer, report_capacity};
    build_report(report, {message_buffer, m}, {location_buffer, l}, thread, when, recent, extra_line);
    const int64_t used = write_report_file(folder, folder_size, report.view(), when);
    writing.store(false);
    return used;
}

const char* signal_text(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (the program was aborted)";
    default:
        return "unknown signal";
    }
}

// Ends the process the way the previous handler would have, with the default action as the last resort.
[[noreturn]] void chain_signal(int sig, siginfo_t* info, void* context) {
    // The previous action is put back before its handler is called, so a repeated fault inside
    // that handler does not come back here.
    struct sigaction previous = previous_actions[sig];
    ::sigaction(sig, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
        previous.sa_sigaction(sig, info, context);
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous.sa_handler(sig);
    // Reached when the previous handler returned or there was none to call.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // The signal is blocked while its handler runs, so raise() would leave it pending until it is
    // unblocked. The exit code 128 + sig is for the case that the raise does not end the process.
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    // Only the first failure is reported. When on_terminate() has already written a report, the
    // SIGABRT from its abort() finds the flag set and goes straight to the chaining.
    if (!ending.exchange(true)) {
        char what[160];
        Buf message{what, sizeof(what)};
        message.put_c("Signal ");
        message.put_c(signal_text(sig));
        // si_addr holds the faulting address for these two signals; a SIGABRT, for instance,
        // carries none.
        if ((sig == SIGSEGV || sig == SIGBUS) && info != nullptr) {
            message.put(" at address ");
            message.put_hex(reinterpret_cast<uintptr_t>(info->si_addr));
        }
        const std::string_view location = "unknown location";
        const std::string_view thread = thread_label();
        const int64_t when = unix_seconds_now();
        // The list's lock may be held by the interrupted code, so the failure's own line is added to
        // the report only.
        char stamp[utc_stamp_size];
        Buf line{problem_line_buffer, sizeof(problem_line_buffer)};
        line.put(stamp, format_utc_stamp(when, stamp));
        line.put("  ");
        build_problem_message(line, thread, message.view(), location);
        if (reports_folder_size > 0)
            write_report(reports_folder, reports_folder_size, message.view(), location, thread, when,
                         recent_problems_list().snapshot_for_crash(), line.view());
    }
    // Put back so that a previous handler sees the errno of the interrupted code.
    errno = saved_errno;
    chain_signal(sig, info, context);
}

[[noreturn]] void on_terminate() {
    if (!ending.exchange(true)) {
        try {
            Failure failure;
            failure.thread = thread_label();
            failure.location = "unknown location";
            failure.message = "unknown problem";
            // terminate can also be called without an exception, for example by destroying a
            // joinable thread; the placeholder texts then stay.
            if (auto current = std::current_exception()) {
                try {
                    // Rethrowing is the way to learn the exception's type. InternalFault comes
                    // first because it also knows its location; an unknown type keeps the
                    // placeholders.
                    std::rethrow_exception(current);
                } catch (const InternalFault& e) {
                    failure.message = e.what();
                    failure.location = e.location();
                } catch (const std::exception& e) {
                    failure.message = e.what();
                } catch (...) {
                }
            }
            // The program ends here, whichever thread failed, so the report is written for any thread.
            record_problem(
                fmt::format("Problem in {}: {} ({})", failure.thread, failure.message, failure.location));
            if (reports_folder_size > 0)
                write_report(reports_folder, reports_folder_size, failure.message, failure.location,
                             failure.thread, unix_seconds_now(), recent_problems_list().snapshot_for_crash(),
                             {});
        } catch (...) {
        }
    }
    // A terminate handler must not return, so abort() follows in case the previous one does.
    if (previous_terminate != nullptr)
        previous_terminate();
    std::abort();
}

// Guarded job failures are reported here from the program's start, before the hook is installed.
[[maybe_unused]] const bool guarded_failures_reported =
    (set_failure_reporter([](const Failure& failure) { (void)write_crash_report(failure); }), true);

} // namespace

fs::path crash_reports_dir() {
    return data_dir() / "crash-reports";
}

fs::path crash_last_seen_path() {
    return crash_reports_dir() / "last-seen.txt";
}

// The shortest accepted name is "crash-.txt" with 10 bytes, so prefix and suffix can't overlap.
// The part between them need not be a number, but the whole name has to be valid UTF-8.
bool is_crash_report_name(std::string_view name) noexcept {
    if (name.size() <= 5 || name.substr(0, 6) != "crash-" || name.size() < 10 ||
        name.substr(name.size() - 4) != ".txt")
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t pos = 0; pos < name.size();) {
        bool bad = false;
        unicode_detail::decode(bytes, name.size(), pos, bad);
        if (bad)
            return false;
    }
    return true;
}

std::vector<fs::path> list_crash_reports() {
    return list_crash_reports(crash_reports_dir());
}

// Returns the next report and leaves the iterator behind it, so repeated calls walk the folder
// once. An error ends the walk at the next call, and what was found before it is kept.
std::optional<fs::path> crash_report_files_iter(fs::directory_iterator& it, std::error_code& ec) {
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec))
        if (is_crash_report_name(it->path().filename().native())) {
            // Copied before the increment, which invalidates the entry.
            fs::path found = it->path();
            it.increment(ec);
            return found;
        }
    return std::nullopt;
}

std::vector<fs::path> list_crash_reports(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // A missing folder sets ec, which makes the list empty instead of throwing.
    fs::directory_iterator it(folder, ec);
    while (auto path = crash_report_files_iter(it, ec))
        found.push_back(std::move(*path));
    // Sorted by path, so the last entry is the one find_crash_notice() takes as the newest.
    std::stable_sort(found.begin(), found.end());
    return found;
}

std::string crash_report_text(const Failure& failure, int64_t when, std::string_view recent_lines) {
    // The 256 bytes are room for the headings, version, architecture and time; the text is then
    // shortened to what was written.
    std::string text(failure.message.size() + failure.location.size() + failure.thread.size() +
                         recent_lines.size() + 256,
                     '\0');
    Buf out{text.data(), text.size()};
    build_report(out, failure.message, failure.location, failure.thread, when, recent_lines, {});
    text.resize(out.size);
    return text;
}

std::optional<fs::path> write_crash_report(const Failure& failure) {
    if (reports_folder_size > 0)
        return write_crash_report(failure, fs::path(std::string(reports_folder, reports_folder_size)));
    return write_crash_report(failure, crash_reports_dir());
}

// The failure joins the recent problems whichever thread it came from, but a report file is made
// for the main thread alone. nullopt therefore means either another thread or a failed write.
std::optional<fs::path> write_crash_report(const Failure& failure, const fs::path& folder) {
    const std::string message = failure.message.empty() ? "unknown problem" : failure.message;
    record_failure(failure);
    if (failure.thread != "main")
        return std::nullopt;
    const std::string& folder_text = folder.native();
    const int64_t used =
        write_report(folder_text.data(), folder_text.size(), message, failure.location, failure.thread,
                     unix_seconds_now(), recent_problems_list().snapshot_for_crash(), {});
    if (used < 0)
        return std::nullopt;
    // Uses the second that was really taken, which can be later than the time of the failure.
    return folder / fmt::format("crash-{}.txt", used);
}

void install_crash_hook() {
    install_crash_hook(crash_reports_dir());
}

// To be called once: a second call would save these handlers as the previous ones, and the
// chaining would then lead back to themselves.
void install_crash_hook(const fs::path& folder) {
    const char* home = std::getenv("HOME");
    set_home_for_blanking(home ? home : "");
    const std::string& text = folder.native();
    // Copied into static memory because the handlers can't build a path. A folder of 1024 bytes or
    // more is not stored, and the size stays 0.
    if (text.size() < path_capacity) {
        std::memcpy(reports_folder, text.data(), text.size());
        reports_folder_size = text.size();
    }
    // Touch the list once so the handlers never construct it.
    (void)recent_problems_list();
    previous_terminate = std::set_terminate(on_terminate);

    // A stack overflow needs a stack of its own to report on; keep one that is already there.
    stack_t current{};
    // The alternate stack belongs to the calling thread; other threads don't get one from this
    // call.
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof(alternate_stack);
        ::sigaltstack(&stack, nullptr);
    }
    for (int sig : hooked_signals) {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        // SA_SIGINFO supplies the faulting address, and SA_ONSTACK moves the handler to the
        // alternate stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, &previous_actions[sig]);
    }
}

std::optional<CrashNotice> find_crash_notice() {
    return find_crash_notice(crash_reports_dir());
}

std::optional<CrashNotice> find_crash_notice(const fs::path& folder) {
    const auto reports = list_crash_reports(folder);
    if (reports.empty())
        return std::nullopt;
    const fs::path& newest = reports.back();
    const std::string name = to_valid_utf8(newest.filename().native());
    // A missing file reads as empty, which equals no report name, so the report counts as unseen.
    const std::string seen = read_data_file(folder / "last-seen.txt", 1 << 16).value_or("");
    if (trim_white_space(seen) == name)
        return std::nullopt;
    auto text = read_data_file(newest, 16 << 20);
    if (!text)
        return std::nullopt;
    // The line starts are offsets counted from the text's beginning, so they stay right when the
    // notice is moved.
    CrashNotice notice{newest, std::move(*text), {}};
    notice.line_starts = report_line_starts(notice.text);
    return notice;
}

std::vector<size_t> report_line_starts(std::string_view text) {
    // Counted first, so that a report of many short lines holds one list of their exact length.
    std::vector<size_t> starts;
    starts.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // "a\nb\n" gives 0, 2 and 4: the last start equals the size and stands for the empty line
    // after the final newline. An empty text gives the single start 0.
    starts.push_back(0);
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    return starts;
}

// Stores the name in the same valid UTF-8 form that find_crash_notice() compares with. Only the
// last name is kept, so marking an older report makes the newest one count as unseen.
void mark_crash_seen(const fs::path& report) {
    const fs::path name = report.filename();
    if (name.empty())
        return;
    std::error_code ec;
    fs::create_directories(report.parent_path(), ec);
    (void)write_file_atomic(report.parent_path() / "last-seen.txt", to_valid_utf8(name.native()));
}

} // namespace vorna
