#pragma once
// The built program folder, laid out in a scratch folder the way the demo
// lays it out, for the tests that start the program binary itself.
#include "support/paths.h"

#include <cstdlib>
#include <filesystem>
#include <string>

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

// A program folder as the demo lays it out: the simulator stand-in's user
// parked at Dusseldorf, a simulator installation, a license file.
inline void layOutProgram(const std::filesystem::path& root, const std::string& builtProgram)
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
    writeFile(root / "program" / "RealTraffic.lic", R"({"License":"slow-server-license","Name":"test"})" "\n");
    writeFile(root / "sim-scenario.json", R"({"user":{"latitude":51.28945,"longitude":6.76678,"altitude_ft":147,)"
                                          R"("heading_deg":231,"on_ground":true,"title":"Test Airliner",)"
                                          R"("model":"A320","atc_id":"D-TEST"}})");
}

} // namespace jvt::test
