// The floor the idle program is measured against: one thread that does
// nothing but sleep 10 ms at a time, as a main loop with nothing to do would.
//
//   idle-floor SECONDS
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
