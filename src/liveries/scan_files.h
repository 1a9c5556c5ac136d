#pragma once
// The files the livery scan writes in the program folder: the scanned-livery
// catalogue and the scan reports. Each has the path this machine opens and the
// text the log and the messages show (the Windows form, "output\errors\Fixes.txt").
#include <filesystem>
#include <string>

namespace jvt {

struct ProgramFile {
    std::filesystem::path path;
    std::string text;
};

// Relative to the program folder; folder and name joined both ways.
ProgramFile gf_programFile(const std::string& folder, const std::string& name);

extern const ProgramFile g_liveriesScannedFile;    // output\LiveriesScanned.xml
extern const ProgramFile g_outputErrorsFolder;     // output\errors
extern const ProgramFile g_outputInfoFolder;       // output\info

} // namespace jvt
