// Large blocks dropped by the frame are freed on the releasing thread; small ones and shared ones
// are not handed over.
#include "base/release.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace vorna;

namespace {

// A block whose deleter reports the thread that freed it.
std::shared_ptr<const void> watched(std::promise<std::thread::id>& freed_on) {
    return std::shared_ptr<const int>(new int(7), [&freed_on](const int* p) {
        delete p;
        freed_on.set_value(std::this_thread::get_id());
    });
}

} // namespace

TEST(ReleaseLater, FreesOnItsOwnThreadWhatNoOneElseHolds) {
    std::promise<std::thread::id> alone;
    auto alone_freed = alone.get_future();
    release_later(watched(alone));
    ASSERT_EQ(alone_freed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(alone_freed.get(), std::this_thread::get_id());

    // Still held elsewhere: the last holder frees it, here.
    std::promise<std::thread::id> shared;
    auto shared_freed = shared.get_future();
    std::shared_ptr<const void> kept = watched(shared);
    release_later(kept);
    EXPECT_EQ(shared_freed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    kept.reset();
    EXPECT_EQ(shared_freed.get(), std::this_thread::get_id());

    release_later(std::shared_ptr<const void>()); // nothing: nothing happens
}

TEST(ReleaseLater, ByteBuffersAreEmptiedWhateverTheirSize) {
    for (size_t size : {size_t{0}, size_t{100}, size_t{1} << 20, size_t{3} << 20}) {
        std::vector<uint8_t> bytes(size, 1);
        release_later(std::move(bytes));
        EXPECT_EQ(bytes.capacity(), 0u) << size;
    }
}
