// The link-look-up gate and the prepare-ahead worker, on real threads. Every wait here is for a
// state to be reached (with a generous limit), never a timed expectation.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/jobs/job_slot.h"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Polls done() about once a millisecond on the calling thread and returns at the first true, so
// the long limit costs time only when a test is failing. done() runs many times and has to read
// shared state through atomics, locks or the slot's own methods.
template <typename F> bool eventually(F done, std::chrono::seconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look after the deadline, so a state reached during the final sleep still counts.
    return done();
}

TEST(JobSlotThreads, HoverWaiterGoesBeforeAnAheadWaiterAndTakesAFreeSlotFirst) {
    // The slots and flags are declared before the threads: a jthread joins in its destructor, and
    // reverse destruction order makes that happen while what the lambdas captured by reference
    // still exists.
    JobSlot slots(10ms);
    slots.acquire();
    slots.acquire();
    std::atomic<bool> ahead_got{false}, hover_got{false};
    std::jthread ahead([&] {
        slots.acquire();
        ahead_got = true;
    });
    std::jthread hover([&] {
        ASSERT_TRUE(slots.acquire_priority([] { return true; }));
        hover_got = true;
    });
    // waiting() counts the acquire_priority() callers, not the plain acquire() ones, so 1 here
    // means the hover thread is queued.
    ASSERT_TRUE(eventually([&] { return slots.waiting() == 1; }));

    slots.release();
    ASSERT_TRUE(eventually([&] { return hover_got.load(); }));
    EXPECT_FALSE(ahead_got.load()) << "the ahead look-up steps aside";
    EXPECT_EQ(slots.in_use(), 2u);

    slots.release();
    ASSERT_TRUE(eventually([&] { return ahead_got.load(); }));
    EXPECT_EQ(slots.in_use(), 2u);
}

TEST(JobSlotThreads, FreeSlotIsLeftForAWaitingHoverEvenWhenAnAheadTakerArrivesFirst) {
    JobSlot slots(10ms);
    slots.acquire();
    slots.acquire();
    std::atomic<bool> wanted{true}, hover_got{false}, ahead_got{false};
    std::jthread hover([&] { hover_got = slots.acquire_priority([&] { return wanted.load(); }); });
    ASSERT_TRUE(eventually([&] { return slots.waiting() == 1; }));
    std::jthread ahead([&] {
        slots.acquire();
        ahead_got = true;
    });
    slots.release(); // one free slot with both waiting
    ASSERT_TRUE(eventually([&] { return hover_got.load(); }));
    EXPECT_FALSE(ahead_got.load());
    slots.release();
    ASSERT_TRUE(eventually([&] { return ahead_got.load(); }));
}

TEST(JobSlotThreads, StaleHoverGivesUpAndLetsAheadWorkOn) {
    JobSlot slots(10ms);
    slots.acquire();
    slots.acquire();
    std::atomic<bool> wanted{true};
    // Carries the return value to the test thread. An atomic bool could not tell a wait still
    // going on from one that returned false.
    std::promise<bool> outcome;
    std::jthread hover([&] { outcome.set_value(slots.acquire_priority([&] { return wanted.load(); })); });
    ASSERT_TRUE(eventually([&] { return slots.waiting() == 1; }));
    std::atomic<bool> ahead_got{false};
    std::jthread ahead([&] {
        slots.acquire();
        ahead_got = true;
    });

    wanted = false; // the pointer moved on: no release is needed to notice it
    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    // The count falls to 0 although the ahead thread still has no slot: the test holds both until
    // the release below.
    EXPECT_EQ(slots.waiting(), 0u);
    slots.release();
    ASSERT_TRUE(eventually([&] { return ahead_got.load(); }));
}

TEST(JobSlotThreads, ThreeHoverLookupsRunTwoAtATime) {
    JobSlot slots(10ms);
    std::atomic<int> holding{0}, most{0}, done{0};
    std::atomic<bool> let_go{false};
    std::vector<std::jthread> hovers;
    for (int i = 0; i < 3; ++i)
        hovers.emplace_back([&] {
            ASSERT_TRUE(slots.acquire_priority([] { return true; }));
            int now = ++holding;
            // Raises most to now without overwriting a higher value. A failed exchange reloads m,
            // so the loop ends once the exchange succeeds or m is at least now.
            for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
            }
            while (!let_go.load())
                std::this_thread::sleep_for(1ms);
            // Must come before release(): otherwise the third look-up could take the slot and
            // count itself while this one is still counted, and most would reach 3.
            --holding;
            slots.release();
            ++done;
        });
    ASSERT_TRUE(eventually([&] { return holding.load() == 2 && slots.waiting() == 1; }));
    let_go = true;
    ASSERT_TRUE(eventually([&] { return done.load() == 3; }));
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(slots.in_use(), 0u);
}

// The starting side as the App does it: change the queue under its lock, then start a worker only
// when the running flag was off.
struct Burst {
    std::shared_ptr<PrepareQueue> queue = std::make_shared<PrepareQueue>();
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    std::mutex seen_mutex;
    std::vector<std::string> seen;
    std::atomic<int> workers{0}, most_workers{0}, started{0};
    std::vector<std::thread> threads;

    void put(std::string id) {
        {
            std::lock_guard lock(queue->mutex);
            Track t;
            t.id = std::move(id);
            queue->songs.push_back(std::move(t));
        }
        // exchange() returns the old value, so a thread is started only by a call that finds
        // false. The song is already queued here; were the flag tested first, a worker could end
        // before the push and leave the song with nobody to take it.
        if (running->exchange(true))
            return;
        ++started;
        threads.emplace_back([this] {
            prepare_ahead_worker(queue, running, [this](Track t) {
                // A thread that is just ending may overlap the next one; the preparing never does.
                int now = ++workers;
                for (int m = most_workers.load(); now > m && !most_workers.compare_exchange_weak(m, now);) {
                }
                {
                    std::lock_guard lock(seen_mutex);
                    seen.push_back(t.id);
                }
                std::this_thread::yield();
                --workers;
            });
        });
    }
    // Joins before the members go, since the worker's callback uses them. This also covers a test
    // that a failed ASSERT ends early: destroying a joinable std::thread terminates the program.
    ~Burst() {
        for (auto& t : threads)
            t.join();
    }
};

TEST(JobSlotThreads, PrepareWorkerBurstsLeaveNoSongBehindAndRunOneWorkerAtATime) {
    for (int round = 0; round < 30; ++round) {
        Burst burst;
        for (int i = 0; i < 20; ++i) {
            burst.put(std::to_string(i));
            if (i % 5 == 0)
                std::this_thread::yield();
        }
        // The size test is >= so that a song prepared twice ends the wait and shows up in the
        // exact count below, not as a timeout.
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(burst.seen_mutex);
            return burst.seen.size() >= 20 && !burst.running->load();
        }));
        for (auto& t : burst.threads)
            t.join();
        // ~Burst() joins whatever is left in the vector, and joining a thread twice throws.
        burst.threads.clear();
        std::lock_guard lock(burst.seen_mutex);
        ASSERT_EQ(burst.seen.size(), 20u) << "each song prepared exactly once";
        std::sort(burst.seen.begin(), burst.seen.end());
        EXPECT_EQ(std::unique(burst.seen.begin(), burst.seen.end()), burst.seen.end());
        EXPECT_LE(burst.most_workers.load(), 1) << round;
        EXPECT_TRUE(burst.queue->songs.empty());
    }
}

TEST(JobSlotThreads, OneSongIntoAnIdleQueueStartsExactlyOneWorker) {
    Burst burst;
    burst.put("a");
    // put() sets running before it returns, so false here means the worker has finished, not that
    // it has yet to start.
    ASSERT_TRUE(eventually([&] { return !burst.running->load(); }));
    for (auto& t : burst.threads)
        t.join();
    burst.threads.clear();
    EXPECT_EQ(burst.started.load(), 1);
    EXPECT_EQ(burst.seen, std::vector<std::string>{"a"});
}

} // namespace
} // namespace vorna
