// The program binary against a traffic service that answers the login with a
// reply that never ends (200, a Content-Length of 1,000,000, one byte every
// 5 ms): SIGTERM in the middle of the request ends the process promptly, and
// no thread is left inside the request while the process takes its objects
// down. In the sanitizer build the program is built with the sanitizers, so
// a use after free shows as a report on its error output.
#include "frame/util/clock.h"
#include "program_binary.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(ProgramBinary, SigtermDuringANeverEndingLoginEndsPromptlyAndCleanly)
{
    const std::string builtProgram = builtProgramDir();
    ASSERT_TRUE(fs::exists(fs::path(builtProgram) / "qorv_p3d")) << builtProgram << " holds no built program";

    std::atomic<bool> loginArrived{false};
    std::atomic<bool> serverStopping{false};
    httplib::Server server;
    server.Post("/v4/auth", [&](const httplib::Request&, httplib::Response& res) {
        loginArrived = true;
        res.set_content_provider(1000000, "application/json",
                                 [&](size_t, size_t, httplib::DataSink& sink) {
                                     if (serverStopping)
                                         return false;
                                     std::this_thread::sleep_for(milliseconds(5));
                                     return sink.write(" ", 1);
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    struct StopServer {
        httplib::Server& server;
        std::atomic<bool>& stopping;
        std::thread& thread;
        ~StopServer()
        {
            stopping = true;
            server.stop();
            thread.join();
        }
    } stopServer{server, serverStopping, serving};

    TempDir dir;
    layOutProgram(dir.path(), builtProgram);
    const fs::path program = dir / "program";
    RunningProgram running(dir.path(), "http://127.0.0.1:" + std::to_string(port));

    for (int i = 0; i < 600 && !loginArrived && !running.ended(); ++i)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(loginArrived) << readFile(program / "Log.txt");
    std::this_thread::sleep_for(seconds(2));
    ASSERT_FALSE(running.ended());
    ASSERT_EQ(std::system(("kill -TERM $(cat " + running.pidFile().string() + ")").c_str()), 0);
    const auto signalled = steady_clock::now();
    while (!running.ended() && steady_clock::now() - signalled < seconds(20))
        std::this_thread::sleep_for(milliseconds(20));
    const auto took = duration_cast<milliseconds>(steady_clock::now() - signalled);
    ASSERT_TRUE(running.ended()) << "still running 20 s after SIGTERM";
    EXPECT_LT(took, seconds(6)) << took.count() << " ms";

    const std::string errors = readFile(dir / "stderr.txt");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    const std::string log = readFile(program / "Log.txt");
    EXPECT_NE(log.find("Exiting: USER CLOSED SIM"), std::string::npos) << log;
}

} // namespace
} // namespace jvt::test
