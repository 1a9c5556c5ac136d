// The floor the idle program is measured against: one thread that does
// nothing but sleep 10 ms at a time, as a main loop with nothing to do would.
//
//   idle-floor SECONDS [WAKES]
//
// With WAKES, a second floor runs in the same process beside the loop: a
// thread ("floor-woken") that does nothing but wait for an event another
// thread ("floor-waker", which plays the simulator and is not counted) raises
// WAKES times a second, as a simulator link with nothing to send would. The
// loop's thread is "floor-loop".
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

void lf_name(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

} // namespace

int main(int argc, char** argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    const long wakes = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::mutex mutex;
    std::condition_variable raised;
    bool set = false;
    bool over = false;
    std::thread woken;
    std::thread waker;
    if (wakes > 0) {
        woken = std::thread([&] {
            lf_name("floor-woken");
            std::unique_lock lock(mutex);
            while (!over) {
                raised.wait_for(lock, std::chrono::milliseconds(100), [&] { return set || over; });
                set = false;
            }
        });
        waker = std::thread([&] {
            lf_name("floor-waker");
            const auto period = std::chrono::microseconds(1'000'000 / wakes);
            auto next = std::chrono::steady_clock::now();
            while (next < end) {
                next += period;
                std::this_thread::sleep_until(next);
                {
                    std::lock_guard lock(mutex);
                    set = true;
                }
                raised.notify_one();
            }
            {
                std::lock_guard lock(mutex);
                over = true;
            }
            raised.notify_one();
        });
    }
    lf_name("floor-loop");
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (waker.joinable())
        waker.join();
    if (woken.joinable())
        woken.join();
    return 0;
}
