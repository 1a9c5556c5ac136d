#pragma once
// parameters.xml: the lists of stored options, the load at start-up, the
// savers through which every change reaches the file at once, and the check
// box toggle. The file lives at g_parametersXmlPath (QORV_P3D in the user's
// application-data folder).
//
// Every access to the file (load, savers, removals) is serialised by one lock,
// and every write goes to a temporary file renamed over the old one.
#include "frame/parameters/parameter.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace jvt {

// The five lists of stored options (non-owning; each object in one list only).
struct ParameterLists {
    std::vector<BoolParameter*> checkBoxes;
    std::vector<IntParameter*> hiddenInts;
    std::vector<IntEditParameter*> intEdits;
    std::vector<StringParameter*> strings;        // folder keys and DESTINATION included
    std::vector<StringEditParameter*> stringEdits;
};

// The lock around every read-modify-write of parameters.xml.
std::recursive_mutex& gf_parametersFileMutex();

// The file's path (g_parametersXmlPath).
std::filesystem::path gf_parametersFile();

// A key that holds "lfolder" or "afolder".
bool gf_isFolderKey(const std::string& key);

// Loads (or creates) parameters.xml and sets every listed object's value;
// missing keys get their defaults and are written back; numbers are clamped;
// empty folder keys are removed. A file that does not parse is kept beside as
// a copy before the defaults replace it.
void gf_readParameters(const ParameterLists& lists);

// Write the object's current value to parameters.xml at once (and log it,
// unless logged is false).
void gf_saveBoolParameter(BoolParameter& parameter);
void gf_saveIntParameter(IntParameter& parameter, bool logged = true);
void gf_saveStringParameter(StringParameter& parameter);

// For a command whose low 16 bits are p's control id: flips the check box,
// stores the new state in p and saves it; true. Any other id: false, nothing.
bool gf_toggleCheckBox(platform::ui::Window& parent, std::uint32_t commandId, BoolParameter& p);

} // namespace jvt
