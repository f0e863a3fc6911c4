/*
 * Raises internal faults with their source location and hands failures to one process-wide
 * reporter. report_failure loads the atomic pointer and calls it, so the reporter may be replaced
 * from another thread meanwhile.
 */
#include "base/guard.h"

#include <atomic>

#include <fmt/format.h>

namespace vorna {

namespace {
// Constant-initialised, so a reporter set while statics are built is never overwritten.
constinit std::atomic<FailureReporter> failure_reporter{&record_failure};
} // namespace

std::string InternalFault::location() const {
    return source_location_text(where_);
}

void fault(const std::string& message, SourceLocation where) {
    throw InternalFault(message, where);
}

std::string source_location_text(const SourceLocation& where) {
    return fmt::format("{}:{}", where.file, where.line);
}

void record_failure(const Failure& failure) {
    const std::string message = failure.message.empty() ? "unknown problem" : failure.message;
    record_problem(fmt::format("Problem in {}: {} ({})", failure.thread, message, failure.location));
}

void set_failure_reporter(FailureReporter reporter) noexcept {
    // A null reporter restores record_failure, so the stored pointer is never null and
    // report_failure can call it unchecked.
    failure_reporter.store(reporter ? reporter : &record_failure);
}

void report_failure(const Failure& failure) {
    failure_reporter.load()(failure);
}

} // namespace vorna
