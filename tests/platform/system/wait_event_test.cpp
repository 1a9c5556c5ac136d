#include "platform/system/wait_event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using jvt::platform::WaitEvent;
using namespace std::chrono_literals;

// Raised before the wait: the wait returns at once and clears it; raises
// while nobody waits count as one; a wait on a clear event times out.
TEST(WaitEvent, RaisesWhileNobodyWaitsCountAsOne)
{
    WaitEvent event;
    EXPECT_FALSE(event.take());
    event.raise();
    event.raise();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(event.waitFor(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(event.take());
    EXPECT_FALSE(event.waitFor(20ms));
    EXPECT_FALSE(event.waitFor(0ms));
    event.raise();
    EXPECT_TRUE(event.take());
    EXPECT_FALSE(event.waitFor(0ms));
}

// A raise from another thread ends a long wait at once, every time, and no
// raise is lost between the waits.
TEST(WaitEvent, RaiseFromAnotherThreadWakesTheWaiter)
{
    WaitEvent event;
    WaitEvent back;
    constexpr int rounds = 200;
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        for (int i = 0; i < rounds; ++i) {
            if (event.waitFor(30s))
                ++woken;
            back.raise();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        event.raise();
        ASSERT_TRUE(back.waitFor(30s));
    }
    waiter.join();
    EXPECT_EQ(woken.load(), rounds);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}
