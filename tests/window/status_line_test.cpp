// The status line with its time-out, and the error line that blocks it.
#include "window_test_support.h"

#include <thread>

namespace jvt::test {
namespace {

// Narrows a frame to the texts inside the status band, so that the rest of the window does not
// disturb the counts.
class StatusLine : public WindowTest {
protected:
    std::vector<DrawOp> statusTexts(const PaintFrame& frame) { return frame.textsIn(g_statusBand); }
};

// Clock readings in ticks. A status set at 100 goes at 125, and one set at 0 goes at 26, one tick
// more.
struct TimeoutCase {
    int clockAtSet;
    int clockWhenCleared;
};

void PrintTo(const TimeoutCase& c, std::ostream* os)
{
    *os << "set at " << c.clockAtSet << ", cleared at " << c.clockWhenCleared;
}

class StatusTimeout : public StatusLine, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(StatusTimeout, StatusFromAWorkerShowsAndClearsAfterItsTimeOut)
{
    const TimeoutCase c = GetParam();
    HeadlessWindow& window = openWindow();
    g_mainWindow.statusClock = c.clockAtSet;
    // Drops the invalidations left from opening the window, so that the comparison below sees
    // those of the status alone.
    window.takeInvalidations();

    // The status is set on another thread, and the join makes sure the call has finished before
    // its invalidation is checked. The painting itself happens later, in pump on this thread.
    std::thread([] { gf_showStatus("Reading the airports list ...", false); }).join();
    EXPECT_EQ(window.takeInvalidations(), std::vector<Rect>{g_statusBand});
    window.pump();
    auto frame = window.lastFrame();
    ASSERT_TRUE(frame);
    auto texts = statusTexts(*frame);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Reading the airports list ...");
    EXPECT_EQ(texts[0].x, 3);
    EXPECT_EQ(texts[0].y, 455);
    EXPECT_EQ(texts[0].colour, g_colourYellow);
    EXPECT_EQ(frame->fillColourAt(600, 460), g_colourLime);

    // Stops one tick short: for the pair 100 and 125 the clock stands at 124 and the text must
    // still be there. The next tick brings 125 and clears it.
    while (g_mainWindow.statusClock < c.clockWhenCleared - 1)
        gf_statusSecondTick();
    EXPECT_EQ(gf_statusLineState().statusText, "Reading the airports list ...");
    gf_statusSecondTick();
    EXPECT_EQ(g_mainWindow.statusClock, c.clockWhenCleared);
    EXPECT_EQ(gf_statusLineState().statusText, "");
    EXPECT_EQ(gf_statusLineState().statusSetAt, 0);
    // Nothing is invalidated by hand here, so an empty band shows that the time-out asked for the
    // repaint itself.
    window.pump();
    EXPECT_TRUE(statusTexts(*window.lastFrame()).empty());
}

INSTANTIATE_TEST_SUITE_P(Window, StatusTimeout,
                         ::testing::Values(TimeoutCase{0, 26}, TimeoutCase{100, 125}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) {
                             return "SetAt" + std::to_string(info.param.clockAtSet) + "ClearedAt" +
                                    std::to_string(info.param.clockWhenCleared);
                         });

TEST_F(StatusLine, ErrorTurnsTheBandRedAndBlocksStatusesUntilCleared)
{
    gf_openLogAt((m_dir / "Log.txt").string());
    HeadlessWindow& window = openWindow();
    gf_showStatus("before", false);
    // The error also drops the status shown before it, so the old text cannot return when the
    // error is cleared.
    gf_showError("41: QORV_P3D must be run from the QORV_P3D folder!");
    EXPECT_EQ(gf_statusLineState().statusText, "");
    EXPECT_EQ(gf_statusLineState().statusSetAt, 0);

    // None of these calls may touch the error. The 40 ticks go well past the 25 after which a
    // status would expire, and the hint must stay out of the log even though logging is asked for.
    gf_showStatus("a hint", true);
    gf_clearStatus();
    for (int i = 0; i < 40; ++i)
        gf_statusSecondTick();
    window.pump();
    auto frame = window.lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->fillColourAt(600, 460), g_colourRed);
    auto texts = statusTexts(*frame);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "41: QORV_P3D must be run from the QORV_P3D folder!");
    EXPECT_EQ(texts[0].colour, g_colourYellow);

    // One clear is enough after two errors, and the next status is accepted again.
    gf_showError("second error");
    gf_clearErrorLine();
    gf_showStatus("after", true);
    window.pump();
    frame = window.lastFrame();
    EXPECT_EQ(frame->fillColourAt(600, 460), g_colourLime);
    ASSERT_EQ(statusTexts(*frame).size(), 1u);
    EXPECT_EQ(statusTexts(*frame)[0].text, "after");

    // Closed before reading, so that the file is complete. The log puts "Error " in front of the
    // message, which the band shows without it.
    gf_closeLog();
    const std::string log = readFile(m_dir / "Log.txt");
    EXPECT_NE(log.find("Error 41: QORV_P3D must be run from the QORV_P3D folder!\n"), std::string::npos);
    EXPECT_NE(log.find("Error second error\n"), std::string::npos);
    EXPECT_EQ(log.find("a hint"), std::string::npos);
    EXPECT_NE(log.find("after\n"), std::string::npos);
}

// An empty text still clears the line, but with logging on it must not add an empty entry. Both
// flushes are needed for the two file contents to be comparable.
TEST_F(StatusLine, EmptyStatusWithLogWritesNoLine)
{
    gf_openLogAt((m_dir / "Log.txt").string());
    gf_showStatus("shown", false);
    gf_flushLog();
    const std::string before = readFile(m_dir / "Log.txt");
    gf_showStatus("", true);
    gf_flushLog();
    EXPECT_EQ(readFile(m_dir / "Log.txt"), before);
    EXPECT_EQ(gf_statusLineState().statusText, "");
}

} // namespace
} // namespace jvt::test
