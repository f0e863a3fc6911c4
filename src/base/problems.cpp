/*
 * Keeps a short list of recent problems as time-stamped lines with home folders blanked, and names
 * threads. record_problem sends a message through utc_stamp and blank_home_paths into the shared
 * RecentProblems, which then rebuilds a flat text copy. That copy lives in two buffers that take
 * turns, so snapshot_for_crash can read the current one without a lock or an allocation. The stamp
 * and blanking cores write into caller buffers; the std::string versions wrap them.
 */
#include "base/problems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorna {

namespace {

// Two digits or more, zero-padded to `width`.
char* put_number(char* out, uint64_t value, int width) {
    // Digits come out lowest first and are copied back in reverse; 24 places hold the 20 digits of
    // the largest uint64_t. The do-while gives 0 one digit. With width 2, 7 becomes 07, while a
    // longer value is written in full.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// Days since 1970-01-01 → proleptic Gregorian date (days are never negative here).
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 1 March of year 0, which puts the leap day at the end of each counted year.
    // Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, so day 1, month 1 and year
    // 369 + 1600 + 1 = 1970.
    days += 719468;
    // An era is 400 years, after which the calendar repeats. The plain division rounds towards
    // zero and so is right just for days that aren't negative; format_utc_stamp ensures that.
    const int64_t era = days / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // Counted years start in March, so January and February belong to the next calendar year.
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// The home folder captured for blanking. Written once before threads start (or by tests).
char home_text[512];
size_t home_size = 0;
// Stored with release after home_text and home_size are written, so a reader that sees true also
// sees both.
std::atomic<bool> home_set{false};
std::once_flag home_once;

// Reads HOME once, and not at all when set_home_for_blanking has already run, so an explicit
// choice isn't overwritten.
void ensure_home() {
    std::call_once(home_once, [] {
        if (home_set.load(std::memory_order_acquire))
            return;
        const char* home = std::getenv("HOME");
        set_home_for_blanking(home ? home : "");
    });
}

// Bytes from 0x80 up are parts of UTF-8 letters, so names with accents are blanked whole. A space
// or a slash ends a name.
bool name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c >= 0x80;
}

constexpr std::string_view home_marker = "/home/";
constexpr std::string_view user_mark = "<user>";
constexpr std::string_view home_mark = "<home>";

// Fills a fixed buffer without allocating. What doesn't fit is dropped and size never passes
// capacity.
struct Appender {
    char* out;
    size_t capacity;
    size_t size = 0;
    void put(const char* p, size_t n) {
        n = std::min(n, capacity - size);
        if (n == 0)
            return;
        std::memcpy(out + size, p, n);
        size += n;
    }
    void put(std::string_view s) { put(s.data(), s.size()); }
};

thread_local char label_buffer[32];

} // namespace

// Writes no terminating zero and returns the length, so out needs room for the full stamp. Seconds
// are cut off: 90061 is day 1 plus 3661 seconds and gives 1970-01-02 01:01 UTC.
size_t format_utc_stamp(int64_t unix_seconds, char* out) {
    if (unix_seconds < 0)
        unix_seconds = 0;
    int64_t year;
    unsigned month, day;
    civil_from_days(unix_seconds / 86400, year, month, day);
    const auto secs_of_day = static_cast<unsigned>(unix_seconds % 86400);
    char* p = out;
    p = put_number(p, static_cast<uint64_t>(year), 4);
    *p++ = '-';
    p = put_number(p, month, 2);
    *p++ = '-';
    p = put_number(p, day, 2);
    *p++ = ' ';
    p = put_number(p, secs_of_day / 3600, 2);
    *p++ = ':';
    p = put_number(p, secs_of_day % 3600 / 60, 2);
    std::memcpy(p, " UTC", 4);
    p += 4;
    return static_cast<size_t>(p - out);
}

std::string utc_stamp(int64_t unix_seconds) {
    char buffer[utc_stamp_size];
    return std::string(buffer, format_utc_stamp(unix_seconds, buffer));
}

int64_t unix_seconds_now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec < 0 ? 0 : static_cast<int64_t>(ts.tv_sec);
}

void set_home_for_blanking(std::string_view home) {
    // Only an absolute folder other than the root means something to blank.
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    // An unusable or too long home is stored as size 0, yet home_set still becomes true, so
    // ensure_home won't fall back to the environment afterwards.
    if (home.size() < 2 || home.front() != '/' || home.size() >= sizeof(home_text))
        home = {};
    if (!home.empty())
        std::memcpy(home_text, home.data(), home.size());
    home_size = home.size();
    home_set.store(true, std::memory_order_release);
}

// Doesn't call ensure_home: without a home set beforehand, just the /home/ rule applies. Output
// beyond capacity is cut off.
size_t blank_home_paths_into(const char* text, size_t size, char* out, size_t capacity) {
    const bool have_home = home_set.load(std::memory_order_acquire) && home_size > 0;
    const std::string_view home(home_text, have_home ? home_size : 0);
    // A home under /home/ is covered by the general rule, which also handles other users' folders.
    const bool home_elsewhere = have_home && home.substr(0, home_marker.size()) != home_marker;
    const std::string_view in(text, size);
    Appender app{out, capacity};
    size_t i = 0;
    while (i < in.size()) {
        // The byte after the match must not continue the name: with the home /srv/ann, /srv/ann/x
        // is blanked but /srv/anna stays.
        if (home_elsewhere && in.compare(i, home.size(), home) == 0 &&
            (i + home.size() == in.size() || !name_byte(static_cast<unsigned char>(in[i + home.size()])))) {
            app.put(home_mark);
            i += home.size();
            continue;
        }
        if (in.compare(i, home_marker.size(), home_marker) == 0) {
            app.put(home_marker);
            i += home_marker.size();
            const size_t name_start = i;
            while (i < in.size() && name_byte(static_cast<unsigned char>(in[i])))
                ++i;
            // With no name after /home/, as in /home//x, the text passes through without a mark.
            if (i > name_start)
                app.put(user_mark);
            continue;
        }
        app.put(&in[i], 1);
        ++i;
    }
    return app.size;
}

std::string blank_home_paths(std::string_view text) {
    ensure_home();
    // A replacement can be longer than what it replaces, at most three times over.
    std::string out(text.size() * 3 + 16, '\0');
    // The worst case is a two-byte home such as /a, which turns into the six bytes of home_mark.
    // The string then shrinks to the length written.
    out.resize(blank_home_paths_into(text.data(), text.size(), out.data(), out.size()));
    return out;
}

void RecentProblems::record(std::string_view message, int64_t unix_seconds) noexcept {
    try {
        // The line is built before the lock is taken, so other threads wait just for the list
        // update and the snapshot.
        std::string line = utc_stamp(unix_seconds);
        line += "  ";
        line += blank_home_paths(message);
        std::lock_guard lock(mutex_);
        if (broken_)
            return;
        try {
            lines_.push_back(std::move(line));
            while (lines_.size() > recent_problems_limit)
                lines_.pop_front();
        } catch (...) {
            // From here on record does nothing and lines returns an empty list, while the last
            // published snapshot stays readable.
            broken_ = true;
            return;
        }
        publish_snapshot();
    } catch (...) {
        // Out of memory: the line is dropped; recording never fails towards the caller.
    }
}

std::vector<std::string> RecentProblems::lines() const {
    std::lock_guard lock(mutex_);
    if (broken_)
        return {};
    return {lines_.begin(), lines_.end()};
}

// Called with mutex_ held, so there is one writer at a time and the relaxed load is enough. It
// fills the buffer that isn't current and switches over as the last step, so a reader never gets a
// half-written one.
void RecentProblems::publish_snapshot() noexcept {
    const int next = 1 - snapshot_current_.load(std::memory_order_relaxed);
    char* buffer = snapshot_[next];
    // Newest lines first in importance: skip the oldest ones that do not fit.
    size_t total = 0, first = lines_.size();
    while (first > 0) {
        // Each line but the first one counted needs a newline as well. With lines of 10, 20 and 30
        // bytes and room for 55, the walk takes 30, then 21, and stops as 11 more would make 62;
        // the join below writes the same 51 bytes.
        const size_t need = lines_[first - 1].size() + (total > 0 ? 1 : 0);
        if (total + need > snapshot_capacity)
            break;
        total += need;
        --first;
    }
    size_t size = 0;
    for (size_t i = first; i < lines_.size(); ++i) {
        if (size > 0)
            buffer[size++] = '\n';
        std::memcpy(buffer + size, lines_[i].data(), lines_[i].size());
        size += lines_[i].size();
    }
    snapshot_size_[next] = size;
    snapshot_current_.store(next, std::memory_order_release);
}

// The view points into the buffer itself. The next publish leaves that buffer alone, but the one
// after writes over it, so the view should be used at once.
std::string_view RecentProblems::snapshot_for_crash() const noexcept {
    const int current = snapshot_current_.load(std::memory_order_acquire);
    return {snapshot_[current], snapshot_size_[current]};
}

RecentProblems& recent_problems_list() {
    // Never destroyed: threads left running at exit may still record.
    static auto* list = new RecentProblems();
    return *list;
}

void record_problem(std::string_view message) noexcept {
    recent_problems_list().record(message, unix_seconds_now());
}

std::vector<std::string> recent_problems() {
    try {
        return recent_problems_list().lines();
    } catch (...) {
        return {};
    }
}

// A label that was set wins. Otherwise the main thread is recognised by its thread id, which on
// Linux equals the process id.
const char* thread_label() noexcept {
    if (label_buffer[0] != '\0')
        return label_buffer;
    if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid())
        return "main";
    return "unnamed";
}

// Keeps at most 31 bytes and cuts the rest; an empty label brings back the defaults of
// thread_label.
void set_thread_label(std::string_view label) noexcept {
    const size_t n = std::min(label.size(), sizeof(label_buffer) - 1);
    std::memcpy(label_buffer, label.data(), n);
    label_buffer[n] = '\0';
    // Linux allows thread names of 15 bytes plus the zero and refuses longer ones outright, so the
    // name is shortened first.
    char system_name[16];
    const size_t m = std::min(n, sizeof(system_name) - 1);
    std::memcpy(system_name, label.data(), m);
    system_name[m] = '\0';
    ::pthread_setname_np(::pthread_self(), system_name);
}

} // namespace vorna
