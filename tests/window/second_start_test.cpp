// The program binary itself: a second start ends at once with -1 and leaves
// the first one's log alone; SIGTERM closes the first like the close button.
#include "frame/util/clock.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace jvt::test {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Waits (real time, at most about 20 s) until the file holds the text.
bool waitForText(const fs::path& file, const std::string& text)
{
    for (int i = 0; i < 400; ++i) {
        if (fs::exists(file) && readFile(file).find(text) != std::string::npos)
            return true;
        gf_sleepMs(50);
    }
    return false;
}

TEST(ProgramBinary, SecondStartExitsAtOnceAndLeavesTheFirstLogUntouched)
{
    // The built program folder: the environment may name another one.
    const char* fromEnvironment = std::getenv("QORV_PROGRAM_DIR");
    const std::string programDir = fromEnvironment != nullptr ? fromEnvironment : QORV_PROGRAM_DIR;
    ASSERT_TRUE(fs::exists(fs::path(programDir) / "qorv_p3d")) << programDir << " holds no built program";

    TempDir dir;
    const fs::path program = dir / "program";
    fs::copy(programDir, program, fs::copy_options::recursive);
    fs::create_directories(dir / "appdata");
    fs::create_directories(dir / "runtime");
    const std::string env = "cd " + quoted(program) + " && QORV_HEADLESS=1 QORV_APPDATA=" + quoted(dir / "appdata") +
                            " XDG_RUNTIME_DIR=" + quoted(dir / "runtime") + " ";

    ASSERT_EQ(std::system((env + "./qorv_p3d >/dev/null 2>&1 & echo $! > " + quoted(dir / "pid")).c_str()), 0);
    // Whatever fails below, the first program does not outlive the test.
    struct StopFirst {
        fs::path pidFile;
        ~StopFirst() { (void)std::system(("kill -TERM $(cat " + quoted(pidFile) + ") 2>/dev/null").c_str()); }
    } stopFirst{dir / "pid"};
    // The banner is written once the first one holds the single-instance lock.
    const std::string banner = " (utc) QORV_P3D version ";
    ASSERT_TRUE(waitForText(program / "Log.txt", banner));
    const std::string firstLog = readFile(program / "Log.txt");

    ASSERT_EQ(std::system((env + "timeout 20 ./qorv_p3d >/dev/null 2>&1; echo $? > " + quoted(dir / "rc")).c_str()), 0);
    EXPECT_EQ(readFile(dir / "rc"), "255\n");   // -1
    // The first one may have logged on meanwhile; the second neither rotated
    // the log nor wrote a line of its own into it.
    const std::string after = readFile(program / "Log.txt");
    EXPECT_EQ(after.substr(0, firstLog.size()), firstLog);
    EXPECT_EQ(after.find(banner), after.rfind(banner)) << after;
    EXPECT_FALSE(fs::exists(program / "Log0.txt"));

    ASSERT_EQ(std::system(("kill -TERM $(cat " + quoted(dir / "pid") + ")").c_str()), 0);
    EXPECT_TRUE(waitForText(program / "Log.txt", "Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(waitForText(dir / "appdata" / "QORV_P3D" / "parameters.xml", "MAIN_WINDOW_X"));
    // The process ends: the lock is free again, so a new start runs.
    std::string pid = readFile(dir / "pid");
    while (!pid.empty() && (pid.back() == '\n'))
        pid.pop_back();
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) != 0;
        if (!ended)
            gf_sleepMs(50);
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace jvt::test
