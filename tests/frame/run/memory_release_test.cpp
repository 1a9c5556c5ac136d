// The release of free pages on its own thread: an ask never waits for it,
// asks while it runs make one more, and the releaser ends only once the
// release under way is done.
#include "frame/run/memory_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace jvt {
namespace {

using namespace std::chrono_literals;

// A release that stays inside until the test lets it go.
struct HeldRelease {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    bool letGo = false;
    std::thread::id thread;

    void run()
    {
        std::unique_lock lock(mutex);
        ++started;
        thread = std::this_thread::get_id();
        changed.notify_all();
        changed.wait(lock, [this] { return letGo; });
        letGo = false;
        ++finished;
        changed.notify_all();
    }
    // Wait (at most 10 s) until `n` releases have started, or finished.
    bool waitStarted(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return started >= n; });
    }
    bool waitFinished(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return finished >= n; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
};

TEST(FreeMemoryReleaser, AnAskReturnsWhileItsReleaseRunsOnAnotherThreadAndAsksMeanwhileMakeOneMore)
{
    HeldRelease held;
    std::thread letGo;
    {
        FreeMemoryReleaser releaser([&held] { held.run(); });
        gf_askFreeMemoryRelease();   // returns though the release waits
        ASSERT_TRUE(held.waitStarted(1));
        EXPECT_NE(held.thread, std::this_thread::get_id());
        gf_askFreeMemoryRelease();
        gf_askFreeMemoryRelease();
        held.release();
        ASSERT_TRUE(held.waitFinished(1));
        ASSERT_TRUE(held.waitStarted(2));   // the two asks: one more release
        letGo = std::thread([&held] {
            std::this_thread::sleep_for(50ms);
            held.release();
        });
    }   // the releaser ends here, once the release under way is done
    letGo.join();
    EXPECT_EQ(held.finished, 2);
    EXPECT_EQ(held.started, 2);
    // With no releaser an ask does nothing.
    gf_askFreeMemoryRelease();
    EXPECT_EQ(held.started, 2);
}

} // namespace
} // namespace jvt
