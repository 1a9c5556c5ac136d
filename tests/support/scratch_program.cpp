/*
 * Gives a test its own application-data folder, program folder and log, and can put the option
 * values back to their defaults. The two are separate: building a ScratchProgram does not reset
 * options, so a test that needs defaults calls resetAllOptions itself.
 */
#include "support/scratch_program.h"

#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/update/download.h"
#include "frame/util/folders.h"

#include <cstdlib>

namespace jvt::test {

void resetAllOptions()
{
    const ParameterLists& lists = gf_parameterLists();
    for (BoolParameter* p : lists.checkBoxes) p->value = p->defaultValue;
    for (IntParameter* p : lists.hiddenInts) p->value = p->defaultValue;
    for (IntEditParameter* p : lists.intEdits) p->value = p->defaultValue;
    for (StringParameter* p : lists.strings) p->setValue(p->defaultValue);
    for (StringEditParameter* p : lists.stringEdits) p->setValue(p->defaultValue);
}

ScratchProgram::ScratchProgram()
{
    ::setenv("QORV_APPDATA", m_appData.path().c_str(), 1);
    // Must follow the setenv, since g_appDataFolder, used next, is derived from the variable.
    gf_recomputeFolders();
    std::filesystem::create_directories(g_appDataFolder);
    // m_cwd is declared last and so destroyed first: the current folder is restored before
    // m_program removes the folder it pointed to.
    m_cwd.emplace(m_program.path());
    gf_openLogAt((m_program.path() / "Log.txt").string());
    gf_forgetDownloadNotices();
}

ScratchProgram::~ScratchProgram()
{
    // Runs before the members are destroyed, so Log.txt is closed when its folder is removed.
    gf_closeLog();
}

std::string ScratchProgram::logText() const
{
    gf_flushLog();
    return readFile(m_program.path() / "Log.txt");
}

} // namespace jvt::test
