#pragma once
// The guard that job threads run under, so a failure ends only that job: internal faults that know
// where they were raised, and labelled threads whose body is guarded. A failure is recorded as a
// recent problem; the crash reporter (services/crash.h) also writes a report for the UI thread.
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/problems.h"
#include "base/source_location.h"

namespace vorna {

// One unexpected internal failure as the hook sees it.
struct Failure {
    std::string message;  // "unknown problem" when the failure carries no text
    std::string location; // "file:line"
    std::string thread;   // thread_label() of the failing thread
};

// An internal failure that knows where it was raised; `fault` throws one.
class InternalFault : public std::runtime_error {
public:
    InternalFault(const std::string& message, SourceLocation where)
        : std::runtime_error(message), where_(where) {}
    std::string location() const;

private:
    SourceLocation where_;
};
[[noreturn]] void fault(const std::string& message, SourceLocation where = SourceLocation::current());

// "file:line" of a source location.
std::string source_location_text(const SourceLocation& where);

// Records "Problem in {thread}: {message} ({location})".
void record_failure(const Failure& failure);

// What a guarded failure is handed to. Until the crash reporter sets its own (when it is part of the
// program), record_failure.
using FailureReporter = void (*)(const Failure&);
void set_failure_reporter(FailureReporter reporter) noexcept;
void report_failure(const Failure& failure);

// Runs a job body; an exception ends only this job: the problem is recorded (and, on the UI thread,
// a report written). Returns false when the body failed. `where` names the job for failures that do
// not carry their own location.
template <typename F> bool run_guarded(F&& body, SourceLocation where = SourceLocation::current()) noexcept {
    Failure failure;
    try {
        std::forward<F>(body)();
        return true;
    } catch (const InternalFault& e) {
        failure.message = e.what();
        failure.location = e.location();
    } catch (const std::exception& e) {
        failure.message = e.what();
        failure.location = source_location_text(where);
    } catch (...) {
        failure.message = "unknown problem";
        failure.location = source_location_text(where);
    }
    try {
        failure.thread = thread_label();
        report_failure(failure);
    } catch (...) {
    }
    return false;
}

// A thread with a label, whose body runs under run_guarded. The body may take the thread's stop token.
template <typename F>
std::jthread spawn_thread(std::string label, F body, SourceLocation where = SourceLocation::current()) {
    return std::jthread(
        [label = std::move(label), body = std::move(body), where](std::stop_token stop) mutable {
            set_thread_label(label);
            run_guarded(
                [&] {
                    if constexpr (std::is_invocable_v<F&, std::stop_token>)
                        body(stop);
                    else
                        body();
                },
                where);
        });
}

} // namespace vorna
