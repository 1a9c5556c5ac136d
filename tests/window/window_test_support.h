/*
 * Gives window tests a fixture that runs the global g_mainWindow on a headless window. SetUp
 * points g_parametersXmlPath into a scratch folder and resets the model. The test then fills the
 * model, calls openWindow, and reads what was drawn through paintNow or the window's last frame.
 * The model and the options are globals shared by the tests, so the reset runs both before and
 * after each one.
 */
#pragma once
// A headless main window over a scratch parameters.xml, with the display
// model and the options it shows put back to their start values.
#include "frame/log/log.h"
#include "frame/parameters/catalogue.h"
#include "frame/run/exit.h"
#include "frame/util/folders.h"
#include "platform/ui/headless_backend.h"
#include "stands/park_airports_state.h"
#include "support/paths.h"
#include "window/main_window.h"
#include "window/status_line.h"

#include <gtest/gtest.h>

#include <memory>

namespace jvt::test {

using platform::ui::DrawKind;
using platform::ui::DrawOp;
using platform::ui::HeadlessWindow;
using platform::ui::PaintFrame;

inline void resetDisplayModel()
{
    MainWindow& m = g_mainWindow;
    m.resetForRestart();
    // -1 means not counted yet and is drawn as "# liveries: ...".
    m.liveryCount = -1;
    m.orbxAirportCount = 0;
    m.thirdPartyAirportCount = 0;
    m.shownParkPercentage = 0;
    m.minutesToRenewal = 0;
    m.allOrbxDone = true;
    m.reservedStandOk = false;
    m.tbloCopies = 0;
    m.parkRowY = 399;
    m.publishPark({});
    g_staticParkingBusy = false;
    g_parkAirportLoaded = false;
    for (BoolParameter* b : {&RT_PARKTRAFFIC_ONLY, &WEEK, &ALWAYS_ON_TOP, &INITIAL_LOAD_ONLY, &GUID_CHANGES,
                             &SCAN_LIVERIES, &SCAN_AIRPORTS, &SUPPRESS_STUB, &AUTO_RANGE})
        b->value = b->defaultValue;
    // The casts give the list one element type, without which the loop could not deduce it.
    for (IntParameter* n : {static_cast<IntParameter*>(&TIME_SHIFT_DAYS), static_cast<IntParameter*>(&TIME_SHIFT_HOURS),
                            static_cast<IntParameter*>(&TIME_SHIFT_MINS), static_cast<IntParameter*>(&CUSTOM_MAX_PARK),
                            static_cast<IntParameter*>(&MAX_LIVE), &MAIN_WINDOW_X, &MAIN_WINDOW_Y})
        n->value = n->defaultValue;
}

// A derived fixture that overrides SetUp or TearDown has to call these too, or the parameters path
// stays wrong.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedParametersPath = g_parametersXmlPath;
        g_parametersXmlPath = (m_dir / "parameters.xml").string();
        resetDisplayModel();
        g_exitRequested = false;
    }
    void TearDown() override
    {
        // The main window lets go before the headless window it was created on is destroyed. The
        // log is closed while the scratch folder still exists.
        g_mainWindow.release();
        m_window.reset();
        gf_closeLog();
        resetDisplayModel();
        g_exitRequested = false;
        g_parametersXmlPath = m_savedParametersPath;
    }

    // The reference holds until the next openWindow or TearDown.
    HeadlessWindow& openWindow()
    {
        m_window = std::make_unique<HeadlessWindow>();
        EXPECT_TRUE(g_mainWindow.create(*m_window));
        m_window->pump();
        return *m_window;
    }

    // Paints the whole window now and gives what was drawn.
    PaintFrame paintNow()
    {
        // Needs an earlier openWindow, as m_window is null until then.
        m_window->invalidateAll();
        m_window->pump();
        auto frame = m_window->lastFrame();
        EXPECT_TRUE(frame.has_value());
        return frame.value_or(PaintFrame{});
    }

    // Declared first and so destroyed last, after the window.
    TempDir m_dir;
    std::unique_ptr<HeadlessWindow> m_window;
    std::string m_savedParametersPath;
};

// The text ops whose text is exactly this.
inline std::vector<DrawOp> textsNamed(const PaintFrame& frame, const std::string& text)
{
    std::vector<DrawOp> found;
    for (const DrawOp& op : frame.ops)
        if (op.kind == DrawKind::text && op.text == text)
            found.push_back(op);
    return found;
}

} // namespace jvt::test
