#pragma once
// The text helpers reuse one buffer per thread instead of allocating per call.
#include <string>

namespace vorna {

// Lets a buffer of this thread go at the end of the scope when one long text grew it past 64 KiB:
// the helpers would otherwise hold the largest text they ever met for the thread's life.
struct BufferTrim {
    std::string& buffer;
    ~BufferTrim() {
        if (buffer.capacity() > 64 * 1024)
            std::string().swap(buffer);
    }
};

} // namespace vorna
