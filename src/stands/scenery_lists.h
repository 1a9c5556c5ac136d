#pragma once
// The simulator's lists of scenery folders that the add-on airport scan reads
// in automatic mode: scenery.cfg (its active areas with a local folder) and
// scenery_add-ons.xml (its <Path> elements), both in the simulator's
// program-data folder "C:\ProgramData\Lockheed Martin\Prepar3D v5" (or v6).
#include <string>
#include <vector>

namespace jvt {

// The folders of scenery.cfg's lines. An "Area" line (any of Area, AREA,
// area) starts a section; the other lines of a section are kept trimmed,
// except Required, Title and Layer lines. In a section with an Active=True
// line, every Local line that names no stock folder gives a folder: the text
// after '=', joined to simInstallPath when it holds no ":\"; folders inside
// stockSceneryPath are left out.
std::vector<std::string> gf_sceneryCfgFolders(const std::vector<std::string>& lines, const std::string& simInstallPath,
                                              const std::string& stockSceneryPath);

// The non-empty texts between <Path> and </Path> of the lines, unchanged.
std::vector<std::string> gf_sceneryAddOnsFolders(const std::vector<std::string>& lines);

// The Windows path of a file in the simulator's program-data folder.
std::string gf_simProgramDataFile(const std::string& name);

// Read the list files (any text encoding) and append their folders, with the
// log lines of the scan. A missing file is logged " not found!" and holds no
// folder. False when the file is there but cannot be read as a list: not a
// regular file (a folder, a device), unreadable, empty, or binary (control
// characters other than blanks); that is logged and holds no folder either.
bool gf_readSceneryCfg(std::vector<std::string>& folders);
bool gf_readSceneryAddOnsXml(std::vector<std::string>& folders);

// The reason a list file's lines are no list ("empty", "binary"); empty
// when they are one.
std::string gf_unreadableListReason(const std::vector<std::string>& lines);

} // namespace jvt
