#pragma once
// The built program folder, laid out in a scratch folder the way the demo
// lays it out, for the tests that start the program binary itself.
#include "support/paths.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace jvt::test {

// The program folder of the build (QORV_PROGRAM_DIR in the environment wins).
inline std::string builtProgramDir()
{
    const char* fromEnvironment = std::getenv("QORV_PROGRAM_DIR");
    return fromEnvironment != nullptr ? fromEnvironment : QORV_PROGRAM_DIR;
}

inline std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// The simulator stand-in's user parked at Dusseldorf.
inline const char* const kUserAtDusseldorf = R"({"user":{"latitude":51.28945,"longitude":6.76678,"altitude_ft":147,)"
                                             R"("heading_deg":231,"on_ground":true,"title":"Test Airliner",)"
                                             R"("model":"A320","atc_id":"D-TEST"}})";

// A program folder as the demo lays it out: a simulator installation, a
// license file and the simulator stand-in's scenario.
inline void layOutProgram(const std::filesystem::path& root, const std::string& builtProgram,
                          const std::string& license = "slow-server-license",
                          const std::string& simScenario = kUserAtDusseldorf)
{
    std::filesystem::copy(builtProgram, root / "program", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "appdata" / "QORV_P3D");
    std::filesystem::create_directories(root / "runtime");
    const std::filesystem::path sim = root / "C" / "Program Files" / "Lockheed Martin" / "Prepar3D v5";
    std::filesystem::create_directories(sim / "Scenery");
    std::filesystem::create_directories(sim / "SimObjects" / "Airplanes");
    std::filesystem::create_directories(root / "C" / "ProgramData" / "Lockheed Martin" / "Prepar3D v5");
    writeFile(root / "appdata" / "registry.txt",
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5|SetupPath|"
              "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\\n");
    writeFile(root / "appdata" / "drives.txt", "C=" + (root / "C").string() + "\n");
    writeMinimalAiPackage(root / "C");
    writeFile(root / "program" / "RealTraffic.lic", R"({"License":")" + license + R"(","Name":"test"})" "\n");
    writeFile(root / "sim-scenario.json", simScenario);
}

// The program of a folder laid out by layOutProgram, started headless against
// the traffic service at serviceUrl on a thread of its own; its process id is
// written to root/pid and its error output to root/stderr.txt. Killed when
// this goes while it still runs.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& root, const std::string& serviceUrl)
        : m_pidFile(root / "pid")
    {
        const std::string command =
            "cd " + quoted(root / "program") + " && QORV_HEADLESS=1 QORV_APPDATA=" + quoted(root / "appdata") +
            " XDG_RUNTIME_DIR=" + quoted(root / "runtime") + " QORV_SIM_SCENARIO=" + quoted(root / "sim-scenario.json") +
            " QORV_RT_API_URL=" + serviceUrl + " sh -c 'echo $$ > " + m_pidFile.string() +
            "; exec ./qorv_p3d' 2> " + quoted(root / "stderr.txt");
        m_thread = std::thread([this, command] {
            (void)std::system(command.c_str());
            m_ended = true;
        });
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram()
    {
        (void)std::system(("kill -KILL $(cat " + m_pidFile.string() + ") 2>/dev/null").c_str());
        m_thread.join();
    }

    bool ended() const { return m_ended; }
    const std::filesystem::path& pidFile() const { return m_pidFile; }

private:
    std::filesystem::path m_pidFile;
    std::atomic<bool> m_ended{false};
    std::thread m_thread;
};

} // namespace jvt::test
