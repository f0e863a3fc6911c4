/*
 * Reads this process's memory from two sources, the kernel's /proc text file and glibc's mallinfo2
 * counters.
 */
#include "support/memory.h"

#include <fstream>
#include <malloc.h>
#include <string>

namespace vorna::bench {

uint64_t status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // The colon keeps a name from matching a longer field that starts with it.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.starts_with(key))
            return std::stoull(line.substr(key.size()));
    return 0;
}

uint64_t heap_in_use() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<uint64_t>(m.uordblks) + static_cast<uint64_t>(m.hblkhd);
}

} // namespace vorna::bench
