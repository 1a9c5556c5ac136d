#pragma once
// A headless main window whose controls are all enabled (as after the
// start-up), over a fresh parameters.xml with every option at its default,
// Log.txt in the scratch folder and a run-services table that records the
// calls the commands hand on. The request flags start lowered.
#include "window_test_support.h"

#include "frame/run/run_test_support.h"
#include "frame/parameters/traffic_range.h"
#include "frame/run/startup.h"
#include "window/option_commands.h"
#include "window/option_edits.h"
#include "window/option_services.h"

#include <pugixml.hpp>

#include <optional>

namespace jvt::test {

inline void lowerRequestFlags()
{
    for (std::atomic<bool>* f : {&g_rereadRequested, &g_flushStaticRequested, &g_blockedCallsignChanged,
                                 &g_parkedCycleRequested, &g_parkTrafficOnlyChanged, &g_clearNoMatchRequested,
                                 &g_enforceMaxLiveRequested, &g_learnSettingsChanged})
        *f = false;
}

// The options without a stored key, and the state the commands touch.
inline void resetUnstoredOptions()
{
    parking_percentage.value = parking_percentage.defaultValue;
    MAX_FIT_FL.value = static_cast<float>(MAX_FIT.value) * 0.5f + 0.5f;
    ALL_INSTALL_PATH.setValue({});
    g_manualLateralRange = LATERAL_RANGE.value.load();
    g_pendingMaxLive = MAX_LIVE.value.load();
    g_secondsCounter = 0;
    g_airports.clear();
    gf_withParkAirports([](std::list<ParkAirport>& list) { list.clear(); });
    g_liveAircraft.clear();
    g_staticAircraft.clear();
    gf_clearRequestQueues();
}

class OptionWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gf_readParameters(gf_parameterLists());   // a new file: every option at its default
        resetUnstoredOptions();
        lowerRequestFlags();
        gf_openLogAt((m_dir / "Log.txt").string());
        m_services = std::make_unique<ScopedRunServices>(gf_recordingServices(m_calls));
        HeadlessWindow& window = openWindow();
        for (platform::ui::ControlId id = 32768; id < 32900; ++id)
            if (window.hasControl(id))
                window.setEnabled(id, true);
        window.pump();
    }
    void TearDown() override
    {
        m_services.reset();
        lowerRequestFlags();
        WindowTest::TearDown();   // closes the window and the log
        std::filesystem::remove(m_dir / "parameters.xml");
        const std::string path = g_parametersXmlPath;
        g_parametersXmlPath = (m_dir / "parameters.xml").string();
        gf_readParameters(gf_parameterLists());   // the next test starts from the defaults
        g_parametersXmlPath = path;
        resetUnstoredOptions();
    }

    HeadlessWindow& window() { return *m_window; }

    void click(platform::ui::ControlId id)
    {
        m_window->click(id);
        m_window->pump();
    }
    void enter(platform::ui::ControlId id, const std::string& text)
    {
        m_window->typeAndEnter(id, text);
        m_window->pump();
    }

    // The value stored for a key in parameters.xml; nothing when it has none.
    std::optional<std::string> stored(const std::string& key)
    {
        pugi::xml_document document;
        if (!document.load_file((m_dir / "parameters.xml").c_str()))
            return std::nullopt;
        const pugi::xml_node node = gf_findParameter(document, key);
        if (!node)
            return std::nullopt;
        return std::string(node.attribute("value").as_string());
    }

    std::string status() { return gf_statusLineState().statusText; }

    std::string logText()
    {
        gf_flushLog();
        return readFile(m_dir / "Log.txt");
    }
    bool logged(const std::string& line) { return logText().find(line) != std::string::npos; }

    CallRecorder m_calls;
    std::unique_ptr<ScopedRunServices> m_services;
};

} // namespace jvt::test
