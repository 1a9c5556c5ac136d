/*
 * Builds a simulated C: drive in a temporary tree and fills the global reference tables with a
 * small, consistent data set. The set-up order matters: the base fixture comes first, then the
 * tree, then the environment variables that point into it, then the recomputed folders, and only
 * after that the folders made from them. Taking down empties the tables and ends the drive setting
 * before the base fixture cleans up.
 */
#pragma once
// The AI aircraft installation of tests/fixtures/ai-install laid out as a C:
// drive, the simulator's configuration pointing at it, and a small reference
// data set that knows its types and airlines.
#include "liveries_fixture.h"

#include "ai_install.h"
#include "frame/parameters/catalogue.h"
#include "frame/util/folders.h"
#include "liveries/reference_data.h"
#include "liveries/fixes.h"
#include "liveries/type_lookups.h"
#include "platform/system/scoped_env.h"

namespace jvt::test {

class AiInstallTest : public LiveriesTest {
protected:
    void SetUp() override
    {
        LiveriesTest::SetUp();
        tools::gf_layOutAiInstall(fixturesDir() / "ai-install" / "manifest.txt", realdataDir() / "simfiles", m_tree.path());
        // Held by pointer because the setting can begin only once the tree is laid out, and has to
        // end before the base TearDown, earlier than the fixture's own destruction.
        m_drive = std::make_unique<ScopedEnv>("QORV_DRIVE_C", (m_tree / "C").string());
        ::setenv("QORV_APPDATA", (m_tree.path() / "C/Users/pilot/AppData/Roaming").c_str(), 1);
        gf_recomputeFolders();
        std::filesystem::create_directories(g_appDataFolder);
        std::filesystem::create_directories("input/my_regcodes");
        SIM_INSTALL_PATH.setValue("C:\\Program Files\\Lockheed Martin\\Prepar3D v5");
        g_validTypes = {"A320", "A35K", "ATP", "B462", "B738", "B744", "B752", "B772", "B77W", "C172", "CONC",
                        "DC10", "E170", "EUFI", "GLID", "SF34"};
        // The three size lists do not overlap and hold only valid types. C172 and GLID are in none
        // of them.
        g_largeTypes = {"A320", "ATP", "B462", "B738", "B752", "E170", "SF34"};
        g_heavyTypes = {"A35K", "B744", "B772", "B77W", "DC10"};
        g_highPerfTypes = {"CONC", "EUFI"};
        g_icaoAirlines = {"AAL", "BAW", "CFE", "DLH", "EXS", "GIA", "PVT", "ZZZ"};
        g_modelFixes = {{"atp", "ATP"}, {"Concorde", "CONC"}, {"Typhoon", "EUFI"}};
        g_pvtFixes = {"PRIV"};
        g_govFixes = {"GOVX1"};
        g_registrations = {{"N123AB", RegistrationRecord{"AAL", "B738", "", true}}};
    }

    void TearDown() override
    {
        // These tables are globals that outlive the fixture, so entries left here would reach the
        // next test.
        g_validTypes.clear();
        g_largeTypes.clear();
        g_heavyTypes.clear();
        g_highPerfTypes.clear();
        g_icaoAirlines.clear();
        g_modelFixes.clear();
        g_pvtFixes.clear();
        g_govFixes.clear();
        g_registrations.clear();
        m_drive.reset();
        LiveriesTest::TearDown();
    }

    const std::filesystem::path& tree() const { return m_tree.path(); }
    std::filesystem::path cDrive() const { return m_tree / "C"; }

private:
    TempDir m_tree;
    std::unique_ptr<ScopedEnv> m_drive;
};

} // namespace jvt::test
