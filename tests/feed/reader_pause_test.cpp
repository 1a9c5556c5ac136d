#include "feed/rt_readers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace jvt {
namespace {

// A reader between two requests: its pause lasts its time, and a stop set
// by another thread ends it at once (not at the next look at the flag).
TEST(ReaderPause, LastsItsTimeAndEndsAtOnceOnAStop)
{
    struct PausingReader : RtReader {
        using RtReader::pause;
    } reader;
    using namespace std::chrono;
    auto start = steady_clock::now();
    reader.pause(60);
    EXPECT_GE(steady_clock::now() - start, milliseconds(60));

    std::thread stopper([&reader] {
        std::this_thread::sleep_for(milliseconds(30));
        reader.stop = true;
    });
    start = steady_clock::now();
    reader.pause(30000);
    const auto paused = steady_clock::now() - start;
    stopper.join();
    EXPECT_LT(paused, milliseconds(2000));
    start = steady_clock::now();
    reader.pause(30000);   // a stopped reader does not pause
    EXPECT_LT(steady_clock::now() - start, milliseconds(100));
}

} // namespace
} // namespace jvt
