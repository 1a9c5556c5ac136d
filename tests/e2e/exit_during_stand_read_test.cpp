// The program binary at Heathrow with a learned stand file of 300,000 manual
// stands on top of the shipped EGLL.xml, against the traffic service
// stand-in: SIGTERM while the start-up reads the park airport's files (seen
// as the jump of the process's memory when the learned file is parsed). The
// read is cut short, the exit waits for it before it empties the stands, and
// the files stay as they were. In the sanitizer build a use after free shows
// as a report on the program's error output.
#include "program_binary.h"
#include "rt-standin/rt_standin.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The resident memory of a process in MB; -1 once it is gone.
long residentMb(const std::string& pid)
{
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

std::string learnedFile(int stands)
{
    std::string text = "<meta>\n\t<info name=\"author\" value=\"QORV_P3D\" />\n\t<info name=\"version\" value=\"0.1.0\" />\n"
                       "\t<info name=\"date\" value=\"Jan  8, 2025\" />\n</meta>\n<parameters>\n"
                       "<parameter name=\"airport_name\" value=\"London Heathrow\" />\n</parameters>\n<parkpositions>\n";
    for (int i = 0; i < stands; ++i)
        text += fmt::format("<parkpos id=\"M{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" heading=\"90\" radius=\"20\" "
                            "cargo=\"false\" ramp=\"true\" manual=\"true\"><opt reg=\"G-{}\" airl=\"BAW\" "
                            "type=\"A320\" day=\"{}\" hh=\"3,4\"/></parkpos>\n",
                            i, 51.40 + (i / 300) * 0.0005, -0.60 + (i % 300) * 0.0008, i, 1 + i % 7);
    return text + "</parkpositions>\n";
}

TEST(ProgramBinary, SigtermWhileTheParkAirportsStandFilesAreReadLeavesThemAndNoReport)
{
    const std::string builtProgram = builtProgramDir();
    ASSERT_TRUE(fs::exists(fs::path(builtProgram) / "qorv_p3d")) << builtProgram << " holds no built program";

    standin::RtStandIn service(standin::gf_loadScenario(standin::gf_defaultScenarioFile()), standin::StandInOptions{});
    service.start();

    TempDir dir;
    layOutProgram(dir.path(), builtProgram, "standin-demo-license",
                  R"({"user":{"latitude":51.4700,"longitude":-0.4543,"altitude_ft":83,)"
                  R"("heading_deg":270,"on_ground":true,"title":"Test Airliner",)"
                  R"("model":"A320","atc_id":"G-TEST"}})");
    const fs::path program = dir / "program";
    const fs::path learned = program / "airports" / "learned" / "stock" / "EGLL.xml";
    writeFile(learned, learnedFile(300000));
    const std::string learnedBefore = readFile(learned);
    const std::string baseBefore = readFile(program / "archive" / "stock" / "EGLL.xml");

    RunningProgram running(dir.path(), service.baseUrl());

    std::string pid;
    for (int i = 0; i < 200 && pid.empty() && !running.ended(); ++i) {
        std::this_thread::sleep_for(milliseconds(50));
        std::istringstream(readFile(running.pidFile())) >> pid;
    }
    ASSERT_FALSE(pid.empty());
    // The parse of the learned file takes well over 100 MB at once.
    long baseline = -1;
    bool reading = false;
    for (int i = 0; i < 6000 && !running.ended() && !reading; ++i) {
        const long now = residentMb(pid);
        if (baseline < 0 && now > 0 && i > 20)
            baseline = now;
        reading = baseline > 0 && now > baseline + 100;
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_TRUE(reading) << readFile(program / "Log.txt");
    ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
    const auto signalled = steady_clock::now();
    while (!running.ended() && steady_clock::now() - signalled < seconds(60))
        std::this_thread::sleep_for(milliseconds(20));
    ASSERT_TRUE(running.ended()) << "still running 60 s after SIGTERM";

    const std::string errors = readFile(dir / "stderr.txt");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    const std::string log = readFile(program / "Log.txt");
    EXPECT_NE(log.find("Reading the stand file \"archive/stock/EGLL.xml\" was cut short by the exit"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Exiting: USER CLOSED SIM"), std::string::npos) << log;
    EXPECT_TRUE(readFile(learned) == learnedBefore);
    EXPECT_TRUE(readFile(program / "archive" / "stock" / "EGLL.xml") == baseBefore);
    service.stop();
}

} // namespace
} // namespace jvt::test
