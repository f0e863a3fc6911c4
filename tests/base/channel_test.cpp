/*
 * Checks a channel made as a pair of sending and receiving ends. Senders can be copied to other
 * threads, and the receiver sees Disconnected only when the last sender is gone and the queued
 * values have been taken. The tests therefore control how long each end lives by moving it into a
 * local of an inner scope.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorna;
using namespace std::chrono_literals;

TEST(Channel, TellsEmptyFromDisconnected) {
    auto [tx, rx] = make_channel<int>();
    int v = 0;
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);
    tx.send(7);
    {
        // A structured binding lives to the end of the test, so the only sender is moved into a
        // local that dies at the brace.
        Sender<int> dropped = std::move(tx);
    }
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Value);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Disconnected);
    EXPECT_EQ(rx.recv_timeout(v, 1s), RecvStatus::Disconnected);
}

TEST(Channel, RecvTimeoutWaitsThenTimesOut) {
    auto [tx, rx] = make_channel<int>();
    int v = 0;
    EXPECT_EQ(rx.recv_timeout(v, 5ms), RecvStatus::Timeout);
    std::jthread t([tx = tx] {
        std::this_thread::sleep_for(10ms);
        tx.send(3);
    });
    EXPECT_EQ(rx.recv_timeout(v, 10s), RecvStatus::Value);
    EXPECT_EQ(v, 3);
}

TEST(Channel, ManyProducersKeepEachOrder) {
    auto [tx, rx] = make_channel<std::pair<int, int>>();
    constexpr int kThreads = 8, kEach = 2000;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, tx = tx] {
                for (int i = 0; i < kEach; ++i)
                    tx.send({t, i});
            });
        // The original sender has to go too: while it lived, the recv loop below would never end.
        Sender<std::pair<int, int>> last = std::move(tx);
    }
    std::vector<int> next(kThreads, 0);
    int count = 0;
    while (auto m = rx.recv()) {
        // next holds the number expected from each producer. Values of different producers may mix
        // freely, but those of one must count up from 0.
        EXPECT_EQ(m->second, next[m->first]++);
        ++count;
    }
    EXPECT_EQ(count, kThreads * kEach);
}

TEST(Channel, SendAfterReceiverGoneIsRefused) {
    auto [tx, rx] = make_channel<int>();
    { Receiver<int> gone = std::move(rx); }
    EXPECT_FALSE(tx.send(1));
}
