#pragma once
// The debug-log writer: lines from any thread go over one channel to one background thread, so no
// caller ever waits for the disk. Each file is capped at 512 KiB (then started afresh).
#include <filesystem>
#include <string>

#include "base/channel.h"

namespace vorna {

struct LogMessage {
    std::filesystem::path path;
    std::string line; // without its line end
};

inline constexpr uint64_t debug_log_limit = 512 * 1024;

// Starts the writer on first use, then queues the line. Never blocks, never fails.
void debug_log_sender(std::filesystem::path path, std::string line);

// The writer thread's body.
void debug_log_thread(Receiver<LogMessage> messages);

// Writes one message as the writer does (create folders, cap, append one line).
void debug_log_write(const LogMessage& message);

} // namespace vorna
