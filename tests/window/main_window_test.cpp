// The window's creation, controls, position, close button and restart reset.
#include "window_test_support.h"

namespace jvt::test {
namespace {

using platform::ui::ControlKind;

// The place is held as left, top, width and height, while the window reports edges, so the test
// adds the size to the corner.
struct ControlPlace {
    std::uint16_t id;
    ControlKind kind;
    int x, y, width, height;
};

// id, kind and rectangle of every option control.
const std::vector<ControlPlace> controlPlaces = {
    {32788, ControlKind::edit, 111, 119, 1200, 16},    {32797, ControlKind::checkBox, 5, 149, 12, 12},
    {32798, ControlKind::checkBox, 217, 149, 12, 12},  {32799, ControlKind::checkBox, 323, 149, 12, 12},
    {32800, ControlKind::checkBox, 430, 149, 12, 12},  {32779, ControlKind::checkBox, 652, 149, 12, 12},
    {32771, ControlKind::checkBox, 748, 149, 12, 12},  {32802, ControlKind::checkBox, 5, 177, 12, 12},
    {32803, ControlKind::checkBox, 217, 177, 12, 12},  {32778, ControlKind::checkBox, 652, 177, 12, 12},
    {32777, ControlKind::checkBox, 748, 177, 12, 12},  {32808, ControlKind::edit, 217, 203, 24, 16},
    {32809, ControlKind::checkBox, 323, 205, 12, 12},  {32810, ControlKind::checkBox, 430, 205, 12, 12},
    {32811, ControlKind::checkBox, 536, 205, 12, 12},  {32773, ControlKind::checkBox, 748, 205, 12, 12},
    {32818, ControlKind::edit, 217, 231, 34, 16},      {32819, ControlKind::checkBox, 323, 233, 12, 12},
    {32820, ControlKind::edit, 455, 231, 34, 16},      {32858, ControlKind::edit, 748, 259, 30, 16},
    {32834, ControlKind::checkBox, 217, 289, 12, 12},  {32833, ControlKind::checkBox, 323, 289, 12, 12},
    {32835, ControlKind::checkBox, 430, 289, 12, 12},  {32861, ControlKind::checkBox, 652, 233, 12, 12},
    {32859, ControlKind::edit, 748, 231, 30, 16},      {32828, ControlKind::edit, 217, 259, 100, 16},
    {32829, ControlKind::button, 323, 257, 70, 20},    {32862, ControlKind::checkBox, 652, 289, 12, 12},
    {32860, ControlKind::edit, 748, 287, 30, 16},      {32865, ControlKind::edit, 353, 315, 34, 16},
    {32821, ControlKind::edit, 601, 315, 34, 16},      {32840, ControlKind::edit, 217, 343, 50, 16},
    {32841, ControlKind::edit, 353, 343, 34, 16},      {32842, ControlKind::edit, 566, 343, 50, 16},
    {32852, ControlKind::checkBox, 5, 373, 12, 12},    {32854, ControlKind::checkBox, 71, 373, 12, 12},
    {32851, ControlKind::checkBox, 151, 373, 12, 12},  {32848, ControlKind::edit, 323, 371, 34, 16},
    {32850, ControlKind::checkBox, 430, 373, 12, 12},  {32855, ControlKind::edit, 566, 371, 24, 16},
    {32856, ControlKind::checkBox, 642, 373, 12, 12},  {32838, ControlKind::button, 758, 341, 90, 20},
    {32857, ControlKind::button, 758, 369, 90, 20},
};

using MainWindowTest = WindowTest;

// A control that is moved, resized or given another kind or id has to be changed in the table
// above as well.
TEST_F(MainWindowTest, CreatesEveryControlInItsPlace)
{
    HeadlessWindow& window = openWindow();
    EXPECT_EQ(window.props().title, "QORV_P3D");
    for (const ControlPlace& c : controlPlaces) {
        auto state = window.control(c.id);
        ASSERT_TRUE(state) << c.id;
        EXPECT_EQ(state->kind, c.kind) << c.id;
        // The edit 32788 at 111, 119 with size 1200 by 16 must report the edges 111, 119, 1311 and
        // 135.
        EXPECT_EQ(state->rect, (Rect{c.x, c.y, c.x + c.width, c.y + c.height})) << c.id;
        // Check boxes start enabled; edits and buttons disabled.
        EXPECT_EQ(state->enabled, c.kind == ControlKind::checkBox) << c.id;
    }
    EXPECT_EQ(window.control(32829)->text, "Unblock");
    EXPECT_EQ(window.control(32857)->text, "Flush static");
}

// One stored x and what the window makes of it. A refused value is replaced by the default both on
// the screen and in the file.
struct PositionCase {
    std::string stored;   // MAIN_WINDOW_X as stored
    int openedAt;         // x the window opens at
    std::string savedBack;   // what parameters.xml holds afterwards ("" = unchanged)
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same namespace as
// PositionCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << "MAIN_WINDOW_X " << c.stored; }


class WindowPosition : public WindowTest, public ::testing::WithParamInterface<PositionCase> {};

// The stored y stays at a valid 33 in each case, which shows that a refused x does not drag y to
// its default too.
TEST_P(WindowPosition, StoredBoundsFallBackToTheDefault)
{
    const PositionCase c = GetParam();
    const std::string xml = "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"MAIN_WINDOW_X\" value=\"" +
                            c.stored + "\" />\n\t<parameter name=\"MAIN_WINDOW_Y\" value=\"33\" />\n</parameters>\n";
    writeFile(m_dir / "parameters.xml", xml);
    HeadlessWindow& window = openWindow();
    EXPECT_EQ(window.position().x, c.openedAt);
    EXPECT_EQ(window.position().y, 33);
    const std::string after = readFile(m_dir / "parameters.xml");
    // An accepted position must leave the file exactly as it was. A refused one is looked up by
    // its attribute only, as the rest of the file may be laid out anew when it is saved.
    if (c.savedBack.empty())
        EXPECT_EQ(after, xml);
    else
        EXPECT_NE(after.find("name=\"MAIN_WINDOW_X\" value=\"" + c.savedBack + "\""), std::string::npos) << after;
}

// The bounds themselves are already refused: -30000 and 30000 open at 400, while -29999 and 29999
// are accepted in the open and close test below. 99999 stands for values far outside.
INSTANTIATE_TEST_SUITE_P(Window, WindowPosition,
                         ::testing::Values(PositionCase{"123", 123, ""}, PositionCase{"-30000", 400, "400"},
                                           PositionCase{"30000", 400, "400"}, PositionCase{"99999", 400, "400"}),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so the minus sign is spelled out: -30000 gives
                             // StoredMinus30000.
                             std::string name = "Stored" + info.param.stored;
                             if (info.param.stored.starts_with('-'))
                                 name = "StoredMinus" + info.param.stored.substr(1);
                             return name;
                         });

TEST_F(MainWindowTest, NoParameterFileOpensAtTheDefaultPlace)
{
    HeadlessWindow& window = openWindow();
    EXPECT_EQ(window.position(), (platform::ui::Point{400, 20}));
}

TEST_F(MainWindowTest, EndSavesThePositionAndKeepsTheStartOneAtABound)
{
    writeFile(m_dir / "parameters.xml",
              "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"MAIN_WINDOW_X\" value=\"250\" />\n"
              "\t<parameter name=\"MAIN_WINDOW_Y\" value=\"60\" />\n</parameters>\n");
    HeadlessWindow& window = openWindow();
    // Each coordinate is judged on its own: x lies beyond the bound, so the 250 from the start is
    // stored again, while the valid y of 75 replaces the 60.
    window.setPosition(-31000, 75);   // dragged beyond the left bound
    g_mainWindow.savePosition();
    const std::string saved = readFile(m_dir / "parameters.xml");
    EXPECT_NE(saved.find("name=\"MAIN_WINDOW_X\" value=\"250\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("name=\"MAIN_WINDOW_Y\" value=\"75\""), std::string::npos) << saved;
}

// Open, end message, close: the stored place comes back as it was, so the
// window does not creep from one start to the next.
TEST_F(MainWindowTest, AStoredPositionSurvivesAnOpenAndCloseUnchanged)
{
    // The default place, the origin, the outermost accepted value on either side, and a small
    // negative y, which is a valid place and not a sign of a missing value.
    const platform::ui::Point places[] = {{400, 20}, {0, 0}, {-29999, 29999}, {1, -7}};
    for (const platform::ui::Point at : places) {
        const std::string xml = "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"MAIN_WINDOW_X\" value=\"" +
                                std::to_string(at.x) + "\" />\n\t<parameter name=\"MAIN_WINDOW_Y\" value=\"" +
                                std::to_string(at.y) + "\" />\n</parameters>\n";
        writeFile(m_dir / "parameters.xml", xml);
        HeadlessWindow& window = openWindow();
        EXPECT_EQ(window.position(), at);
        // The end message is what leads to the save, so it has to be pumped before the file is
        // read. The file is compared whole, which also catches a change in its layout.
        window.post(platform::ui::g_msgEnd);
        window.pump();
        EXPECT_EQ(readFile(m_dir / "parameters.xml"), xml) << at.x << "," << at.y;
        // Each round needs a window of its own, so the main window is released first and then the
        // headless window is destroyed.
        g_mainWindow.release();
        m_window.reset();
    }
}

TEST_F(MainWindowTest, CloseButtonAsksForTheExitAndTheEndMessageEndsTheLoop)
{
    gf_openLogAt((m_dir / "Log.txt").string());
    HeadlessWindow& window = openWindow();
    // The loop runs on a thread of its own. joinLoop waits for its end, so the checks after it
    // read the flags, the log and the file when nothing changes them any more.
    window.startLoopThread();
    window.pressClose();
    EXPECT_EQ(window.joinLoop(), 0);
    EXPECT_TRUE(g_exitRequested);
    EXPECT_EQ(g_exitReason, g_exitUserClosedSim);
    EXPECT_EQ(gf_statusLineState().statusText, "Close window button clicked, closing QORV_P3D ...");
    // The log is closed by the time the loop has ended, so its last lines can be read from the
    // file.
    EXPECT_FALSE(gf_logIsOpen());
    const std::string log = readFile(m_dir / "Log.txt");
    EXPECT_NE(log.find("Exiting: USER CLOSED SIM\n"), std::string::npos);
    EXPECT_EQ(log.find("Close window button clicked"), std::string::npos);   // a hint, not logged
    EXPECT_NE(readFile(m_dir / "parameters.xml").find("MAIN_WINDOW_X"), std::string::npos);
}

TEST_F(MainWindowTest, CheckBoxClickFlipsAndSavesItsOption)
{
    HeadlessWindow& window = openWindow();
    const bool before = LOG.value;
    window.click(LOG.controlId);
    // Messages the click left in the queue are handled here, before the box and the file are
    // looked at.
    window.pump();
    EXPECT_EQ(LOG.value, !before);
    EXPECT_EQ(window.isChecked(LOG.controlId), !before);
    EXPECT_NE(readFile(m_dir / "parameters.xml").find("name=\"LOG\""), std::string::npos);
    // The option is a global that other tests share, so the value from before the click is put
    // back.
    LOG.value = before;
}

// The fields are first given values that differ from those expected after a reset, so a field the
// reset forgets shows up. From liveryCount on, the values must come through unchanged.
TEST_F(MainWindowTest, RestartResetKeepsTheCountsThatOutliveARun)
{
    MainWindow& m = g_mainWindow;
    m.userTitle.set("title");
    m.rtStatusText.set("account");
    m.qnh = 1013;
    m.liveCount = 4;
    m.avgStaticFit = 3.0f;
    m.simConnected = true;
    m.rtNotStarted = false;
    m.userModelKnown = false;
    m.trafficLamp = g_lampOk;
    m.statusClock = 50;
    // The error text and the status clock are read back through the status line's state and not
    // from the window's fields, so the reset has to reach that state too.
    gf_showError("boom");
    m.liveryCount = 900;
    m.orbxAirportCount = 2;
    m.thirdPartyAirportCount = 5;
    m.shownParkPercentage = 30;
    m.minutesToRenewal = 12;
    m.allOrbxDone = false;
    m.reservedStandOk = true;

    m.resetForRestart();

    EXPECT_EQ(m.userTitle.get(), "");
    EXPECT_EQ(m.rtStatusText.get(), "");
    EXPECT_EQ(m.qnh, 0);
    EXPECT_EQ(m.liveCount, 0);
    // Not everything resets to zero: the fit average goes to -1, and rtNotStarted and
    // userModelKnown go to true.
    EXPECT_EQ(m.avgStaticFit, -1.0f);
    EXPECT_FALSE(m.simConnected);
    EXPECT_TRUE(m.rtNotStarted);
    EXPECT_TRUE(m.userModelKnown);
    EXPECT_EQ(m.trafficLamp, g_lampOff);
    const StatusLineState status = gf_statusLineState();
    EXPECT_EQ(status.errorText, "");
    EXPECT_EQ(status.statusClock, 0);
    EXPECT_EQ(m.liveryCount, 900);
    EXPECT_EQ(m.orbxAirportCount, 2);
    EXPECT_EQ(m.thirdPartyAirportCount, 5);
    EXPECT_EQ(m.shownParkPercentage, 30);
    EXPECT_EQ(m.minutesToRenewal, 12);
    EXPECT_FALSE(m.allOrbxDone);
    EXPECT_TRUE(m.reservedStandOk);
}

// Each call compares the new counts (live, parked live, parked static) with those in the window,
// stores them and returns the bands to repaint. A call therefore starts from the counts of the one
// before it.
TEST_F(MainWindowTest, RefreshCountersRepaintsOnlyTheBandsThatChanged)
{
    MainWindow& m = g_mainWindow;
    m.liveCount = 3;
    m.parkedLiveCount = 1;
    m.parkedStaticCount = 2;
    EXPECT_EQ(gf_applyCounters(m, {3, 1, 2}), CounterBands::none);
    EXPECT_EQ(gf_applyCounters(m, {4, 1, 2}), CounterBands::counters);
    EXPECT_EQ(gf_applyCounters(m, {4, 1, 7}), CounterBands::park);
    // The statics stay at 7 here. The live count going from 4 to 5 accounts for the counters band,
    // so it is the parked live count, from 1 to 0, that brings in the park band.
    EXPECT_EQ(gf_applyCounters(m, {5, 0, 7}), CounterBands::both);
    EXPECT_EQ(m.liveCount, 5);
    EXPECT_EQ(m.parkedLiveCount, 0);
    EXPECT_EQ(m.parkedStaticCount, 7);
}

} // namespace
} // namespace jvt::test
