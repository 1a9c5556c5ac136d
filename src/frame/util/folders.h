#pragma once
// The program's two places and the folder helpers.
//
// The working folder is the process's current folder, the program folder (it
// holds "docs"); every relative path of the program is relative to it, and the
// program never changes it:
//   docs                      must exist (the program's documentation)
//   Log.txt, Log0.txt, Log00.txt
//   input                     data files (reference data base, fixes.xml, the
//                             airports list, AIG-regcodes.xml, my_regcodes)
//   output                    LiveriesScanned.xml; output/info, output/errors
//   airports                  stand files: learned/{stock,ORBX,thirdparty},
//                             my_ORBX, my_thirdparty
//   version.json, the setup zip, install_new_version.exe, AIG-regcodes.zip,
//   dbase.zip                 transient download files
// The data folder g_appDataFolder ("QORV_P3D" in the user's application-data
// folder) holds parameters.xml and orig_dest (AI flight plans).
#include <filesystem>
#include <string>
#include <vector>

namespace jvt {

inline constexpr const char* g_productShortName = "QORV_P3D";

// The program's data folder: gf_getAppDataFolder() / "QORV_P3D"; the relative
// "QORV_P3D" (in the working folder) when no application-data folder is known.
extern std::filesystem::path g_appDataFolder;
// The text of g_appDataFolder / "parameters.xml" (UTF-8, as this system's file
// names are).
extern std::string g_parametersXmlPath;

// Computes g_appDataFolder and g_parametersXmlPath; called first thing when the
// process starts (they are also computed during static initialisation, so they
// hold a value before that).
void gf_initFolders();
// Computes them again from the environment as it is now (tests that set
// QORV_APPDATA).
void gf_recomputeFolders();

// The user's application-data folder; empty when the system cannot give one.
std::filesystem::path gf_getAppDataFolder();

// Regular files directly in the folder (a link counts when it leads to a
// regular file; sub-folders and their contents do not). 0 for a missing folder;
// other listing errors are thrown as std::filesystem::filesystem_error.
int gf_countFilesInFolder(const std::filesystem::path& folder);

// Names without extension of the regular files directly in the folder whose
// extension is ".XML" in any case and whose name without it is 4 characters
// long (EGLL.xml -> EGLL), in listing order. A missing folder, like any other
// listing error, is thrown as std::filesystem::filesystem_error.
std::vector<std::string> gf_listAirportXmlFiles(const std::filesystem::path& folder);

} // namespace jvt
