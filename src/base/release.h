#pragma once
// Hands a large block to a thread of its own to free: giving megabytes of pages back to the
// system costs the frame that drops them a millisecond or more.
#include <cstdint>
#include <memory>
#include <vector>

namespace vorna {

// Frees what owner holds on the releasing thread (at once, here, when it is small).
void release_later(std::shared_ptr<const void> owner);
// The same for a byte buffer: one of a megabyte or more is freed on that thread.
void release_later(std::vector<uint8_t>&& bytes);

} // namespace vorna
