// The program binary's exit status: a start-up that ends in "Exiting: SYSTEM
// ERROR" (here the reference data base that neither the download site nor
// the program folder can give) ends the process with a failure status.
#include "frame/update/zip_archive.h"
#include "program_binary.h"
#include "support/paths.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(ProgramBinary, AStartUpEndingInASystemErrorExitsWithAFailureStatus)
{
    const std::string builtProgram = builtProgramDir();
    ASSERT_TRUE(fs::exists(fs::path(builtProgram) / "qorv_p3d")) << builtProgram << " holds no built program";

    TempDir dir;
    layOutProgram(dir.path(), builtProgram);
    const fs::path program = dir / "program";
    // A package without a file entry on the site, and no shipped copy.
    fs::remove(program / "input" / "dbase.zip");
    ASSERT_TRUE(gf_writeZip(dir / "dbase.zip", {{"dbase/", ""}}));
    const std::string package = readFile(dir / "dbase.zip");

    httplib::Server server;
    server.Get("/download/dbase/dbase.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(package, "application/zip");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    struct StopServer {
        httplib::Server& server;
        std::thread& thread;
        ~StopServer()
        {
            server.stop();
            thread.join();
        }
    } stopServer{server, serving};

    const std::string site = "http://127.0.0.1:" + std::to_string(port);
    const std::string command =
        "cd " + quoted(program) + " && QORV_HEADLESS=1 QORV_APPDATA=" + quoted(dir / "appdata") +
        " XDG_RUNTIME_DIR=" + quoted(dir / "runtime") + " QORV_SIM_SCENARIO=" + quoted(dir / "sim-scenario.json") +
        " QORV_RT_API_URL=" + site + " QORV_DOWNLOAD_URL=" + site + "/download/ timeout -s KILL 120 ./qorv_p3d 2> " +
        quoted(dir / "stderr.txt");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    const std::string log = readFile(program / "Log.txt");
    ASSERT_NE(WEXITSTATUS(status), 137) << "killed after 120 s\n" << log;
    EXPECT_NE(log.find("sys error 23"), std::string::npos) << log;
    EXPECT_NE(log.find("Exiting: SYSTEM ERROR"), std::string::npos) << log;
    EXPECT_NE(WEXITSTATUS(status), 0) << log;
    EXPECT_FALSE(fs::exists(program / "dbase.zip"));
    EXPECT_FALSE(fs::exists(program / "input" / "temp2.xml"));
}

} // namespace
} // namespace jvt::test
