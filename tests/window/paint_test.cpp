// What the main window draws for a fixed display model: texts, places and colours.
#include "window_test_support.h"

#include "frame/util/version.h"
#include "window/window_paint.h"

#include <functional>

namespace jvt::test {
namespace {

// One expected text op. The string must match a drawn op in full and be drawn exactly once, at
// this place and in this colour.
struct Text {
    std::string text;
    int x;
    int y;
    Rgb colour;
};

struct Fill {
    int x;
    int y;
    Rgb colour;
};

// One row of the table. setUp works on the model that WindowTest::SetUp has just reset, so a row
// sets only what differs from the start values.
struct PaintCase {
    std::string name;
    std::function<void()> setUp;
    std::vector<Text> drawn;
    std::vector<std::string> notDrawn;   // no text op starts with this ("...$": is exactly this)
    std::vector<Fill> fills;
};

const Rgb red = g_colourRed, lime = g_colourLime, yellow = g_colourYellow, black = g_colourBlack,
          grey = g_colourGrey, lightBlue = g_colourLightBlue;

// Fills the model and also raises g_parkAirportLoaded, which lives outside it. The values come
// back in the expected texts: the 3 given to publishPark as "wk=3", handmadeParkFile as "(h)",
// softUsed as "*S*".
void parkAirportLoaded()
{
    MainWindow& m = g_mainWindow;
    m.publishPark({"EGLL", "EGLL (LHR)", "512", 3});
    m.parkAirportActive = true;
    m.parkAirportName.set("London Heathrow");
    m.parkPublisher.set("stock");
    m.handmadeParkFile = true;
    m.softUsed = true;
    m.qualityText.set("0.8/0.4");
    m.reservedStandOk = true;
    m.learnUpdates = 42;
    m.standCount = 180;
    m.parkedLiveCount = 5;
    m.avgLiveParkedFit = 2.5f;
    m.wantedParkCount = 54;
    m.parkedStaticCount = 50;
    m.avgStaticFit = 1.0f;
    m.shownParkPercentage = 30;
    g_parkAirportLoaded = true;
}

// Drawn whether RT_PARKTRAFFIC_ONLY is on or off, so both rows share them. Counts are padded to a
// fixed width: 5 gives "parked live:   5" and 50 gives "parked static:  50". An average drops a
// zero fraction, so 1.0f reads "1" while 2.5f reads "2.5".
const std::vector<Text> parkTexts = {
    {"EGLL (LHR)", 5, 399, lime},
    {" London Heathrow, stock (h), wk=3", 85, 399, lime},
    {"*S*", 370, 399, lime},
    {"reserved stand: 512", 571, 399, lime},
    {"# updates:   42", 748, 399, lime},
    {"# stands: 180", 5, 427, lime},
    {"parked live:   5", 111, 427, lime},
    {"average fit: 2.5", 249, 427, lime},
    {"parked static:  50", 430, 427, lime},
    {"average fit: 1", 571, 427, lime},
};

// The first list is taken by value, so the shared parkTexts stay unchanged for the next row. The
// order of the result has no meaning, as each text is looked up by its string.
std::vector<Text> with(std::vector<Text> a, const std::vector<Text>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<PaintCase> paintCases = {
    {"NothingConnected",
     [] {},
     {{"Version " + g_programVersion.toString(), 3, 7, lime},
      {"QORV_P3D", 390, 7, lime},
      {"Sim", 398, 63, black},
      {"# liveries: ...", 5, 91, red},
      {"# ORBX: ...", 141, 91, yellow},
      {"# thirdp: ...", 278, 91, yellow},
      {"RT", 430, 63, black},
      {"Install path:", 5, 119, black},
      {"Max aircraft matching depth", 5, 203, black},
      {"PT only", 662, 371, black}},
     {"Weather", "Traffic$", "qnh:", "live:", "# stands:", "EGLL"},
     {{200, 10, black}, {410, 50, red}, {440, 50, black}, {870, 300, lightBlue}, {600, 420, black},
      {600, 460, lime}}},
    {"SimulatorConnectedAndRunning",
     [] {
         // With allOrbxDone off, the ORBX count is expected in yellow although it is 3, while the
         // third-party count of 2 is lime.
         MainWindow& m = g_mainWindow;
         m.simConnected = true;
         m.simRunning = true;
         m.userTitle.set("Boeing 737-800 Paint1");
         m.simulatorText.set("Prepar3D v5.4.9");
         m.userStand.set("B12");
         m.liveryCount = 1234;
         m.orbxAirportCount = 3;
         m.allOrbxDone = false;
         m.thirdPartyAirportCount = 2;
     },
     {{"Prepar3D v5.4.9, user stand B12", 5, 35, lime},
      {"Boeing 737-800 Paint1", 5, 63, lime},
      {"# liveries: 1234", 5, 91, lime},
      {"# ORBX: 3", 141, 91, yellow},
      {"# thirdp: 2", 278, 91, lime}},
     {},
     {{410, 50, lime}}},
    {"SimulatorConnectedModelUnknownNotRunning",
     [] {
         // simRunning stays off, so the lamp at 410,50 is yellow instead of lime. No stand is set
         // either, and the simulator line must then end without the ", user stand" part.
         MainWindow& m = g_mainWindow;
         m.simConnected = true;
         m.userTitle.set("Unknown model");
         m.userModelKnown = false;
         m.simulatorText.set("Prepar3D v6.0");
     },
     {{"Prepar3D v6.0", 5, 35, yellow}, {"Unknown model", 5, 63, yellow}},
     {},
     {{410, 50, yellow}}},
    {"TrafficServiceAuthenticatedWithLamps",
     [] {
         // Each lamp value colours its own caption: g_lampOk gives lime and g_lampWaiting gives
         // yellow.
         MainWindow& m = g_mainWindow;
         m.rtNotStarted = false;
         m.rtAuthenticated = true;
         m.rtStatusText.set("RT Standard license, 12 days left");
         m.weatherLamp = g_lampOk;
         m.trafficLamp = g_lampWaiting;
         m.qnh = 1013;
         m.liveCount = 7;
     },
     {{"RT Standard license, 12 days left", 458, 35, lime},
      {"Weather", 458, 63, lime},
      {"Traffic", 458, 91, yellow},
      {"qnh: 1013", 642, 63, lime},
      {"live:   7", 642, 91, lime}},
     {},
     {{440, 50, lime}}},
    {"TrafficServiceRefused",
     [] {
         // rtAuthenticated stays off. The status text, lamps and qnh are filled in all the same,
         // so their absence from the frame shows that the refused state hides them and not that
         // there was nothing to draw.
         MainWindow& m = g_mainWindow;
         m.rtNotStarted = false;
         m.rtStatusText.set("RT Standard license, 12 days left");
         m.weatherLamp = g_lampOk;
         m.trafficLamp = g_lampOk;
         m.qnh = 1013;
     },
     {},
     {"RT Standard license, 12 days left", "Weather", "Traffic$", "qnh:", "live:"},
     {{440, 50, red}}},
    {"ParkAirportLoadedParkTrafficOnlyOff",
     [] { parkAirportLoaded(); },
     with(parkTexts,
          {{"qf: 0.8/0.4", 430, 399, lime},
           {"max park:  54 (=30 %)", 708, 427, lime},
           {"Fake", 25, 371, black},
           {"Week", 91, 371, black},
           {"Soft", 171, 371, black},
           {"wanted: ", 264, 371, black},
           {"%", 363, 371, black},
           {"ILO", 450, 371, black},
           {"Max fit:", 506, 371, black},
           {"PT only", 662, 371, black}}),
     {},
     {}},
    {"ParkAirportLoadedParkTrafficOnlyOn",
     [] {
         // The same airport as in the row before, so the differences come from this option alone:
         // the captions turn grey except "PT only" itself, and the qf and max park texts go away.
         parkAirportLoaded();
         RT_PARKTRAFFIC_ONLY.value = true;
     },
     with(parkTexts,
          {{"Fake", 25, 371, grey},
           {"Week", 91, 371, grey},
           {"Soft", 171, 371, grey},
           {"wanted: ", 264, 371, grey},
           {"%", 363, 371, grey},
           {"ILO", 450, 371, grey},
           {"Max fit:", 506, 371, grey},
           {"PT only", 662, 371, black}}),
     {"qf: 0.8/0.4", "max park:", "no max park live"},
     {}},
    {"ParkAirportSelectedNotLoaded",
     [] {
         // Only the selection is published and g_parkAirportLoaded stays false. The title is then
         // yellow, and the 12 stands must not show although the model holds them.
         g_mainWindow.publishPark({"LFPG", "LFPG (CDG)", "", 0});
         g_mainWindow.standCount = 12;
     },
     {{"LFPG (CDG)", 5, 399, yellow}},
     {"# stands:", "# updates:", "qf:"},
     {{600, 420, black}}},
    {"CaptionsFollowTheirOptions",
     [] {
         // The options changed here are all in the lists that resetDisplayModel puts back, and one
         // that is not would leak into later tests. A count of one also picks the singular: "day"
         // and "1 airport", against "days" in the next row.
         MainWindow& m = g_mainWindow;
         m.timeShiftEnabled = false;
         TIME_SHIFT_DAYS.value = 1;
         ALWAYS_ON_TOP.value = true;
         GUID_CHANGES.value = false;
         CUSTOM_MAX_PARK.value = 20;
         INITIAL_LOAD_ONLY.value = true;
         g_staticParkingBusy = true;
         m.tbloCopies = 1;
     },
     {{"Time shift:", 652, 259, grey},
      {"day", 788, 259, grey},
      {"hours", 788, 231, grey},
      {"minutes", 788, 287, grey},
      {"Stay on top", 768, 147, yellow},
      {"GUID changes", 768, 203, yellow},
      {"1 airport in TBLO folder", 323, 175, yellow},
      {"Airport parking active", 5, 315, yellow},
      {"generic max park:", 217, 315, yellow},
      {"max live:", 536, 315, grey},
      {"ILO", 450, 371, yellow}},
     {"(next in"},
     {}},
    {"RenewalMinutesShownWhileIdle",
     [] {
         // The counterpart of the row above: g_staticParkingBusy stays false, so the caption is
         // the plain black "Airport parking" and the minutes appear.
         g_parkAirportLoaded = true;
         g_mainWindow.minutesToRenewal = 19;
     },
     {{"(next in 19 min)", 5, 343, black}, {"Airport parking", 5, 315, black}, {"days", 788, 259, black}},
     {},
     {}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaintCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const PaintCase& c, std::ostream* os)
{
    *os << c.name;
}

// A trailing '$' asks for the whole text: "Traffic$" matches just "Traffic", while "qnh:" also
// matches "qnh: 1013". rfind with position 0 can match at the start alone, which makes it a prefix
// test. An empty pattern would match the first text op.
bool drawsTextStartingWith(const PaintFrame& frame, const std::string& pattern)
{
    const bool exact = !pattern.empty() && pattern.back() == '$';
    const std::string prefix = exact ? pattern.substr(0, pattern.size() - 1) : pattern;
    for (const DrawOp& op : frame.ops)
        if (op.kind == DrawKind::text && (exact ? op.text == prefix : op.text.rfind(prefix, 0) == 0))
            return true;
    return false;
}

class PaintTable : public WindowTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTable, DrawsTheBandsOfTheModel)
{
    // The model is filled before the window opens, and paintNow then invalidates the whole area,
    // so the frame holds all bands and not just those that changed.
    const PaintCase& c = GetParam();
    c.setUp();
    openWindow();
    const PaintFrame frame = paintNow();
    for (const Text& t : c.drawn) {
        const auto ops = textsNamed(frame, t.text);
        // This has to be an ASSERT, because ops[0] is read next. It also fails when a text is
        // drawn twice.
        ASSERT_EQ(ops.size(), 1u) << "text \"" << t.text << "\"";
        EXPECT_EQ(ops[0].x, t.x) << t.text;
        EXPECT_EQ(ops[0].y, t.y) << t.text;
        EXPECT_EQ(ops[0].colour, t.colour) << t.text;
    }
    for (const std::string& part : c.notDrawn)
        EXPECT_FALSE(drawsTextStartingWith(frame, part)) << "\"" << part << "\" should not be drawn";
    for (const Fill& f : c.fills) {
        auto colour = frame.fillColourAt(f.x, f.y);
        // Stops here when no fill covers the point, since the optional is dereferenced below.
        ASSERT_TRUE(colour.has_value()) << f.x << "," << f.y;
        EXPECT_EQ(*colour, f.colour) << "fill at " << f.x << "," << f.y;
    }
}

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Window, PaintTable, ::testing::ValuesIn(paintCases),
                         [](const auto& info) { return info.param.name; });

// Calls paintCounters directly with its own view and painter, so neither a window nor the global
// model is needed.
TEST(WindowPaintText, TextThatIsNotUtf8IsNotDrawnAndIsLogged)
{
    struct Recorder : platform::ui::Painter {
        std::vector<std::string> texts;
        void fillRect(const Rect&, Rgb) override {}
        void line(int, int, int, int, Rgb) override {}
        // Copies the text, because the view need not outlive the call.
        void text(int, int, std::string_view t, Rgb) override { texts.emplace_back(t); }
        platform::ui::TextExtent textExtent(std::string_view) override { return {}; }
        Rect clip() const override { return {}; }
    } recorder;
    TempDir dir;
    gf_openLogAt((dir / "Log.txt").string());
    PaintView view;
    view.simConnected = true;
    // 0xC3 opens a two-byte UTF-8 sequence, but a blank follows instead of a continuation byte, so
    // the string is malformed.
    view.userTitle = "bad \xC3 title";
    view.simulatorText = "Prepar3D";
    MainWindow::paintCounters(view, recorder);
    gf_closeLog();
    // The valid text must arrive. Otherwise the loop below would also pass if nothing had been
    // drawn.
    EXPECT_NE(std::find(recorder.texts.begin(), recorder.texts.end(), "Prepar3D"), recorder.texts.end());
    for (const std::string& t : recorder.texts)
        EXPECT_EQ(t.find("bad"), std::string::npos);
    EXPECT_NE(readFile(dir / "Log.txt").find("bad \xC3 title conversion exception"), std::string::npos);
}

} // namespace
} // namespace jvt::test
