/*
 * Stand file tests work against global program state, which SetUp puts into a known condition and
 * TearDown empties again so nothing leaks into the next test. A test builds XML text with the free
 * functions, stores it with write, and passes its path to load, which runs gf_readApf. The stands
 * end up in g_stands, while airport info and quality are kept in the fixture for the assertions.
 * Messages are checked through the log text and the window's error line.
 */
#pragma once
// A scratch program folder with the airports folders, a park airport, and
// helpers that write stand files in the format the program reads.
#include "frame/parameters/catalogue.h"
#include "liveries/type_lookups.h"
#include "stands/park_airports_state.h"
#include "stands/stand_file.h"
#include "support/scratch_program.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace jvt::test {

// The meta block every stand file needs.
inline const std::string g_standFileMeta =
    "<meta>\n\t<info name=\"author\" value=\"QORV_P3D\" />\n\t<info name=\"version\" value=\"0.1.0\" />\n"
    "\t<info name=\"date\" value=\"Jan  8, 2025\" />\n</meta>\n";

// A stand file: the meta block, the parameters and the parkpos elements.
inline std::string standFileText(const std::string& parameters, const std::string& positions)
{
    return g_standFileMeta + "<parameters>\n" + parameters + "</parameters>\n<parkpositions>\n" + positions +
           "</parkpositions>\n";
}

// Name and value go in unescaped, so a double quote, an ampersand or a less-than sign in them
// would break the XML.
inline std::string parameterText(const std::string& name, const std::string& value)
{
    return "<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
}

class StandFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAllOptions();
        // 17 differs from the 30 a base-file load must leave behind, so a test can tell that the
        // reader set the value.
        parking_percentage.value = 17;
        MAX_FIT.value = 47;
        MAX_LIVE.value = -1;
        g_registrations.clear();
        g_apfHandmade = false;
        g_parkAirportLoaded = false;
        gf_clearErrorLine();
        gf_clearStands();
        for (const char* folder : {"airports/my_ORBX", "airports/my_thirdparty", "airports/learned/stock",
                                   "airports/learned/ORBX", "airports/learned/thirdparty", "archive/stock"})
            std::filesystem::create_directories(m_program.programDir() / folder);
        Airport park;
        park.code = "EHAM";
        park.latitude = 52.3;
        park.longitude = 4.76;
        gf_setParkAirport(park);
    }
    void TearDown() override
    {
        gf_clearStands();
        gf_setParkAirport(Airport{});
        g_registrations.clear();
        g_apfHandmade = false;
        g_parkAirportLoaded = false;
        gf_clearErrorLine();
    }

    void write(const std::string& relative, const std::string& text)
    {
        writeFile(m_program.programDir() / relative, text);
    }
    std::string read(const std::string& relative) const { return readFile(m_program.programDir() / relative); }
    std::string log() const { return m_program.logText(); }
    std::string errorLine()
    {
        std::lock_guard lock(g_mainWindow.statusMutex);
        return g_mainWindow.errorText;
    }
    // Returns the reader's error text, empty on success. Stands are cleared first so that none
    // from an earlier load remain; info and quality are stored even when the load fails, and the
    // error line is left as it was.
    std::string load(const std::string& reference)
    {
        gf_clearStands();
        ApfInfo info;
        QualityPair quality;
        const std::string result = gf_readApf(reference, info, quality);
        m_info = info;
        m_quality = quality;
        return result;
    }

    ScratchProgram m_program;
    ApfInfo m_info;
    QualityPair m_quality;
};

} // namespace jvt::test
