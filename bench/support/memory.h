#pragma once
// This process's memory as the kernel and the allocator see it.
#include <cstdint>

namespace vorna::bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when missing.
uint64_t status_kib(const char* field);

// Bytes the allocator hands out now: the arenas' chunks in use and the separately mapped blocks.
uint64_t heap_in_use();

} // namespace vorna::bench
