#pragma once
// For tests of readers that must never wait on a FIFO: the read runs on a thread of its own, and
// should it still be waiting after a while (opening a FIFO that no one writes waits for a writer),
// the test plays the writer for a moment so that the thread can end, and the read counts as blocked.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace vorna::test {

// True when `read` returned by itself.
inline bool returns_despite_fifo(const std::filesystem::path& fifo, const std::function<void()>& read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // A reader waits in its open, so a writer that doesn't wait opens at once; its close is the end.
    for (int i = 0; i < 100 && done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready; ++i)
        if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            ::close(fd);
    done.wait();
    return false;
}

} // namespace vorna::test
