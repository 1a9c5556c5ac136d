// rt-standin: the traffic service stand-in as a program, for the demo and for
// manual runs. Serves until SIGINT or SIGTERM.
//
//   rt-standin [--port N] [--bind 127.0.0.1] [--scenario FILE] [--files DIR]
//              [--license TEXT] [--quiet]
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "rt-standin/rt_standin.h"

#include <fmt/format.h>

namespace {

// Written by lf_onSignal and polled by the wait loop in main. The handler stores to this flag and
// does nothing more, because little else, such as stream output or locking, is allowed inside a
// signal handler.
std::atomic<bool> g_stopRequested{false};

extern "C" void lf_onSignal(int) { g_stopRequested = true; }

// Returns 2 so that main can end with "return lf_usage(...)"; exit code 1 is kept for failures
// while loading or serving. An empty problem, as --help passes, prints the usage alone.
int lf_usage(const std::string& problem)
{
    if (!problem.empty()) std::cerr << "rt-standin: " << problem << "\n";
    std::cerr << "usage: rt-standin [--port N] [--bind 127.0.0.1] [--scenario FILE] [--files DIR]"
                 " [--license TEXT] [--quiet]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace jvt::standin;
    StandInOptions options;
    std::filesystem::path scenarioFile = gf_defaultScenarioFile();
    std::optional<std::string> license;
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the current one and moves i onto it, so the loop does not read
        // it again as an option. At the end of the line it gives nullopt and leaves i alone.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // Options without a value must be handled before value() runs below, or they would swallow
        // the next argument.
        if (arg == "--quiet") {
            quiet = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return lf_usage("");
        auto v = value();
        if (!v) return lf_usage(arg + " needs a value");
        if (arg == "--port") {
            try {
                // std::stoi stops at the first character that is no digit: "8080x" gives 8080 with
                // used = 4, while the text has 5 characters. The throw shares the catch with
                // stoi's own exceptions.
                size_t used = 0;
                options.port = std::stoi(*v, &used);
                if (used != v->size() || options.port < 0 || options.port > 65535) throw std::out_of_range("port");
            } catch (const std::exception&) {
                return lf_usage("--port takes a number 0..65535");
            }
        } else if (arg == "--bind") {
            options.bindAddress = *v;
        } else if (arg == "--scenario") {
            scenarioFile = *v;
        } else if (arg == "--files") {
            options.filesDir = *v;
        } else if (arg == "--license") {
            license = *v;
        } else {
            return lf_usage("unknown option " + arg);
        }
    }

    // Keeps whole lines together between the log callback and main's own output. It is declared
    // outside the try block so that it outlives standIn, whose callback holds a reference to it.
    std::mutex outMutex;
    if (!quiet)
        options.logLine = [&outMutex](const std::string& line) {
            std::lock_guard lock(outMutex);
            std::cout << line << std::endl;
        };

    try {
        Scenario scenario = gf_loadScenario(scenarioFile);
        if (license) scenario.license = *license;
        // Has to be read before the scenario is moved into standIn.
        const bool recordedTracks = !scenario.recordedTracks.empty();
        RtStandIn standIn(std::move(scenario), options);
        std::signal(SIGINT, lf_onSignal);
        std::signal(SIGTERM, lf_onSignal);
        standIn.start();
        {
            // The block releases the lock before the wait loop; held longer, it would stall the
            // log callback for the whole run.
            std::lock_guard lock(outMutex);
            std::cout << "listening on " << options.bindAddress << ":" << standIn.port() << std::endl;
            // When the recorded tracks begin, in system seconds: their rows' report times follow from it.
            if (recordedTracks)
                std::cout << fmt::format("recorded tracks begin at {:.3f}", standIn.trackEpoch()) << std::endl;
        }
        while (!g_stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Stops before taking outMutex, since a line logged during the stop needs the same mutex.
        standIn.stop();
        std::lock_guard lock(outMutex);
        std::cout << "stopped after " << standIn.requests().size() << " requests, " << standIn.violations().size()
                  << " violations" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "rt-standin: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
