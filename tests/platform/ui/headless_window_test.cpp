/*
 * Drives a headless window through a recording handler and checks events, control state, paints,
 * placement and text size without a display. Tests feed input by calls such as click, post and
 * invalidate; the handler's callbacks then run either inside pump() on the test's own thread or on
 * the thread that startLoopThread() begins and joinLoop() waits for. The handler notes each event
 * with the thread it ran on, under a mutex that also guards the text it paints. Results are read
 * back from that list, the window's getters and the recorded frames.
 */
#include "platform/ui/headless_backend.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace jvt::platform::ui {
namespace {

constexpr ControlId g_box = 32797;
constexpr ControlId g_button = 32829;
constexpr ControlId g_edit = 32828;
// Holds the status text drawn at y 455. Together with the title band it touches both ends of the
// client height, 0 to 28 and 448 to 476, so merging the two gives the full 880 x 476.
constexpr Rect g_statusBand{0, 448, 880, 476};
constexpr Rect g_titleBand{0, 0, 880, 28};
constexpr Rgb g_lime{50, 205, 50};
constexpr Rgb g_yellow{255, 255, 0};

struct Seen {
    WindowEvent event;
    std::thread::id thread;
};

// A small window procedure: a check box, a default-style button and an edit;
// paints a status text that any thread may change.
class TestProcedure : public WindowHandler {
public:
    void onCreate(Window& window) override
    {
        window.addCheckBox(g_box, Rect{5, 149, 17, 161}, false);
        window.addButton(g_button, Rect{323, 257, 393, 277}, "Unblock");
        window.addEdit(g_edit, Rect{217, 259, 317, 275});
    }
    // Draws everything on each call, background first: a later fill covers an earlier one, so (10,
    // 460) ends up lime and (10, 100) stays black.
    void onPaint(Window&, Painter& painter) override
    {
        painter.fillRect(Rect{0, 0, 880, 476}, Rgb{0, 0, 0});
        painter.line(0, 28, 880, 28, Rgb{255, 255, 255});
        painter.fillRect(g_statusBand, g_lime);
        std::lock_guard lock(mutex);
        painter.text(3, 455, status, g_yellow);
    }
    void onCommand(Window&, ControlId id) override { record(WindowEvent{EventKind::command, id, 0}); }
    void onEditEnter(Window&, ControlId id) override { record(WindowEvent{EventKind::editEnter, id, 0}); }
    void onClose(Window& window) override
    {
        record(WindowEvent{EventKind::close, 0, 0});
        if (quitOnClose) {
            window.quit(4);
        }
    }
    // Records first and counts afterwards, so the current message is included: with
    // quitAfterMessages at 200, the 200th call sees 200 and quits with 7. The codes differ so that
    // joinLoop() tells which condition ended the loop.
    void onAppMessage(Window& window, unsigned message) override
    {
        record(WindowEvent{EventKind::appMessage, 0, message});
        if (message == g_msgEnd && quitOnEnd) {
            window.quit(0);
        }
        if (quitAfterMessages > 0 && messagesSeen() == quitAfterMessages) {
            window.quit(7);
        }
    }

    // Takes the mutex itself, as events(), messagesSeen() and setStatus() do; it is not recursive,
    // so none of them may be called with it held.
    void record(const WindowEvent& event)
    {
        std::lock_guard lock(mutex);
        seen.push_back(Seen{event, std::this_thread::get_id()});
    }
    std::vector<WindowEvent> events()
    {
        std::lock_guard lock(mutex);
        std::vector<WindowEvent> out;
        for (const Seen& s : seen) {
            out.push_back(s.event);
        }
        return out;
    }
    std::size_t messagesSeen()
    {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const Seen& s : seen) {
            n += s.event.kind == EventKind::appMessage ? 1 : 0;
        }
        return n;
    }
    void setStatus(const std::string& text)
    {
        std::lock_guard lock(mutex);
        status = text;
    }

    // Guards seen and status. The quit settings below are not covered by it, so tests set them
    // before starting the loop thread.
    std::mutex mutex;
    std::vector<Seen> seen;
    std::string status;
    bool quitOnEnd = true;
    bool quitOnClose = false;
    std::size_t quitAfterMessages = 0;
};

class HeadlessWindowTest : public ::testing::Test {
protected:
    // Ends with a pump so that work left by create and show is done before a test takes its own
    // counts.
    void SetUp() override
    {
        ASSERT_TRUE(window.create(WindowSpec{"QORV_P3D", 400, 20, 880, 476, 12}, procedure));
        window.show();
        window.pump();
    }
    // Declared before the window, and so destroyed after it, because the window is created with a
    // reference to it.
    TestProcedure procedure;
    HeadlessWindow window;
};

// The two settings come in as strings, so the environment is left alone. "0" for headless counts
// like unset, "1" wins over a display, and an empty display is the same as none.
TEST(WindowBackendChoice, HeadlessUnlessAskedOffOrNoDisplay)
{
    struct Case {
        const char* headless;
        const char* display;
        Backend expected;
    };
    const Case cases[] = {
        {nullptr, ":0", Backend::fltk},     {"0", ":1", Backend::fltk},
        {"1", ":0", Backend::headless},     {nullptr, nullptr, Backend::headless},
        {nullptr, "", Backend::headless},   {"", "", Backend::headless},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gf_chooseBackend(c.headless, c.display), c.expected)
            << (c.headless ? c.headless : "(unset)") << " / " << (c.display ? c.display : "(unset)");
    }
}

TEST_F(HeadlessWindowTest, ClickingACheckBoxRaisesTheCommandButLeavesItsState)
{
    window.click(g_box);
    window.pump();
    EXPECT_EQ(procedure.events(), (std::vector<WindowEvent>{{EventKind::command, g_box, 0}}));
    EXPECT_FALSE(window.isChecked(g_box));

    // The program flips it itself.
    window.setChecked(g_box, true);
    // The box is now checked, so a click that toggled it would show here as unchecked.
    window.click(g_box);
    window.pump();
    EXPECT_TRUE(window.isChecked(g_box));
    EXPECT_EQ(procedure.events().size(), 2u);
}

TEST_F(HeadlessWindowTest, DisabledOrMissingControlsRaiseNothing)
{
    window.setEnabled(g_box, false);
    window.setEnabled(g_button, false);
    window.setEnabled(g_edit, false);
    window.click(g_box);
    window.click(g_button);
    window.typeAndEnter(g_edit, "KLM1234");
    window.click(4711);
    window.pressEnter(4711);
    window.pump();
    EXPECT_TRUE(procedure.events().empty());
    EXPECT_EQ(window.text(g_edit), "");   // a disabled edit takes no typing

    // Setters and getters on an id that was never made are silent.
    window.setText(32853, "3");
    window.setChecked(32853, true);
    EXPECT_FALSE(window.hasControl(32853));
    EXPECT_EQ(window.text(32853), "");
    EXPECT_FALSE(window.isEnabled(32853));

    // The list then holds just this one click: those made while the controls were disabled were
    // dropped, not kept for later.
    window.setEnabled(g_button, true);
    window.click(g_button);
    window.pump();
    EXPECT_EQ(procedure.events(), (std::vector<WindowEvent>{{EventKind::command, g_button, 0}}));
}

TEST_F(HeadlessWindowTest, EnterInAnEditReachesTheProcedureAndNoButton)
{
    window.typeAndEnter(g_edit, "klm1234");
    window.click(g_edit);   // clicking into an edit is no command
    window.pump();
    EXPECT_EQ(procedure.events(), (std::vector<WindowEvent>{{EventKind::editEnter, g_edit, 0}}));
    EXPECT_EQ(window.text(g_edit), "klm1234");

    window.setText(g_edit, "KLM1234");
    EXPECT_EQ(window.text(g_edit), "KLM1234");
    EXPECT_EQ(window.text(g_button), "Unblock");
}

TEST_F(HeadlessWindowTest, PostedMessagesFromAnotherThreadArriveInOrderOnTheWindowThread)
{
    // Every second message is g_msgEnd, so with quitOnEnd left true the loop would stop at the
    // second one with code 0.
    procedure.quitOnEnd = false;
    procedure.quitAfterMessages = 200;
    window.startLoopThread();
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i) {
            window.post(i % 2 == 0 ? g_msgStart : g_msgEnd);
        }
    });
    // Taken before the join: a joined std::thread reports the id of no thread, and the comparison
    // below would then prove nothing.
    std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(window.joinLoop(), 7);

    std::lock_guard lock(procedure.mutex);
    ASSERT_EQ(procedure.seen.size(), 200u);
    std::thread::id windowThread = procedure.seen.front().thread;
    EXPECT_NE(windowThread, workerId);
    EXPECT_NE(windowThread, std::this_thread::get_id());
    for (std::size_t i = 0; i < procedure.seen.size(); ++i) {
        EXPECT_EQ(procedure.seen[i].event.message, i % 2 == 0 ? g_msgStart : g_msgEnd) << i;
        EXPECT_EQ(procedure.seen[i].thread, windowThread) << i;
    }
}

TEST_F(HeadlessWindowTest, InvalidationFromAWorkerTriggersAPaintOfTheNewModel)
{
    window.startLoopThread();
    // The loop must be idle before the count is read and the old invalidations are thrown away; a
    // late paint or an earlier rectangle would otherwise be taken for the worker's.
    window.waitUntilIdle();
    std::size_t before = window.paintCount();
    window.takeInvalidations();

    std::thread worker([this] {
        procedure.setStatus("Holding for 2 seconds...");
        window.setText(g_edit, "EHAM");   // seen at once, applied on the window thread
        EXPECT_EQ(window.text(g_edit), "EHAM");
        window.invalidate(g_statusBand);
    });
    worker.join();
    window.waitForPaints(before + 1);
    window.waitUntilIdle();

    std::optional<PaintFrame> frame = window.lastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->clip, g_statusBand);
    const DrawOp* status = frame->findText("Holding for 2 seconds...");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->x, 3);
    EXPECT_EQ(status->y, 455);
    EXPECT_EQ(status->colour, g_yellow);
    EXPECT_EQ(frame->fillColourAt(10, 460), g_lime);
    // This point lies outside the clip, yet the frame still holds its fill, since the handler
    // draws everything.
    EXPECT_EQ(frame->fillColourAt(10, 100), (Rgb{0, 0, 0}));
    EXPECT_EQ(window.takeInvalidations(), (std::vector<Rect>{g_statusBand}));

    window.post(g_msgEnd);
    EXPECT_EQ(window.joinLoop(), 0);
}

TEST_F(HeadlessWindowTest, PendingInvalidationsMergeIntoOnePaint)
{
    std::size_t before = window.paintCount();
    window.invalidate(g_titleBand);
    window.invalidate(g_statusBand);
    window.invalidate(Rect{5, 5, 5, 9});   // empty: ignored
    // The smallest rectangle round both bands: top 0 from the title, bottom 476 from the status,
    // with the untouched middle included.
    EXPECT_EQ(window.pendingPaint(), (Rect{0, 0, 880, 476}));
    window.pump();
    EXPECT_EQ(window.paintCount(), before + 1);
    EXPECT_EQ(window.lastFrame()->clip, (Rect{0, 0, 880, 476}));
    EXPECT_FALSE(window.pendingPaint().has_value());
    window.pump();
    EXPECT_EQ(window.paintCount(), before + 1);
}

TEST_F(HeadlessWindowTest, OnlyTheLastPaintsAreKeptButEveryOneIsCounted)
{
    const std::size_t before = window.paintCount();
    const std::size_t paints = HeadlessWindow::g_keptFrames + 44;
    for (std::size_t i = 0; i < paints; ++i) {
        procedure.setStatus("paint " + std::to_string(i));
        window.invalidate(g_statusBand);
        // One pump a round keeps the invalidations from merging into a single paint.
        window.pump();
    }
    EXPECT_EQ(window.paintCount(), before + paints);
    const std::vector<PaintFrame> kept = window.frames();
    ASSERT_EQ(kept.size(), HeadlessWindow::g_keptFrames);
    // Paints are numbered from 0 and 44 more are made than are kept, so 0 to 43 are gone and 44 is
    // the oldest.
    EXPECT_NE(kept.front().findText("paint 44"), nullptr);
    EXPECT_NE(kept.back().findText("paint " + std::to_string(paints - 1)), nullptr);
    window.waitForPaints(before + paints);   // counted, not kept: returns at once
}

TEST_F(HeadlessWindowTest, InvalidationsNeverTakenKeepOnlyTheLastOnes)
{
    window.takeInvalidations();
    const std::size_t calls = 5 * HeadlessWindow::g_keptInvalidations + 7;
    for (std::size_t i = 0; i < calls; ++i)
        window.invalidate(Rect{static_cast<int>(i), 0, 1, 1});
    const std::vector<Rect> kept = window.takeInvalidations();
    ASSERT_GE(kept.size(), HeadlessWindow::g_keptInvalidations);
    // Anything from once to twice the limit passes, so the moment of trimming is left open. If 12
    // of 57 calls were kept, numbers 45 to 56 would remain and the front would be 57 - 12 = 45.
    EXPECT_LE(kept.size(), 2 * HeadlessWindow::g_keptInvalidations);
    EXPECT_EQ(kept.back().left, static_cast<int>(calls - 1));
    EXPECT_EQ(kept.front().left, static_cast<int>(calls - kept.size()));   // the last ones, in order
}

TEST_F(HeadlessWindowTest, CloseOnlyAsksAndTheWindowStaysUntilTheLoopEnds)
{
    window.pressClose();
    window.pump();
    EXPECT_EQ(procedure.events(), (std::vector<WindowEvent>{{EventKind::close, 0, 0}}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.hasControl(g_box));

    // Still responsive: commands and messages go on until the end message quits.
    window.startLoopThread();
    // Queued from the test's thread while the loop runs; the end message goes in last and must
    // also be the last event recorded.
    window.click(g_box);
    window.post(g_msgEnd);
    EXPECT_EQ(window.joinLoop(), 0);
    EXPECT_EQ(procedure.events().back(), (WindowEvent{EventKind::appMessage, 0, g_msgEnd}));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HeadlessWindowTest, WindowPropertiesReachTheBackend)
{
    EXPECT_EQ(window.position(), (Point{400, 20}));
    // A negative x is expected back as given, so no placement limit applies here.
    window.setPosition(-50, 300);
    window.setTopMost(true);
    EXPECT_EQ(window.position(), (Point{-50, 300}));
    EXPECT_TRUE(window.isTopMost());
    window.pump();
    WindowProps applied = window.props();
    EXPECT_EQ(applied.title, "QORV_P3D");
    EXPECT_EQ(applied.position, (Point{-50, 300}));
    EXPECT_TRUE(applied.topMost);
    EXPECT_TRUE(applied.visible);
}

struct PlaceCase {
    Point wanted;
    Rect screen;
    Point placed;
};

TEST(WindowPlacement, AClientAreaOnTheScreenStaysWhereItWasAsked)
{
    // For an 880 x 476 client the furthest place that fits is 1280 - 880 = 400 across and 800 -
    // 476 = 324 down, hence those numbers below. Where the window is larger than the screen the
    // limit turns negative, 800 - 880 = -80, and the left and top edges win with 0.
    const Rect screen{0, 0, 1280, 800};
    const std::vector<PlaceCase> cases = {
        {{400, 20}, screen, {400, 20}},          // the default place, ending on the last column
        {{0, 0}, screen, {0, 0}},                // the top-left corner: no room kept for a border
        {{400, 324}, screen, {400, 324}},        // ending on the last row
        {{401, 20}, screen, {400, 20}},          // one column too far right
        {{400, 325}, screen, {400, 324}},        // one row too low
        {{-300, -5}, screen, {0, 0}},            // partly off at the left and the top
        {{30000, 30000}, screen, {400, 324}},    // far off at the right and the bottom
        {{1500, 20}, Rect{1280, 0, 3200, 1080}, {1500, 20}},   // on a second monitor
        {{0, 0}, Rect{0, 0, 800, 400}, {0, 0}},  // larger than the screen: the top-left corner shows
        {{-20, 7}, Rect{}, {-20, 7}},            // no screen known
    };
    for (const PlaceCase& c : cases) {
        EXPECT_EQ(gf_placeOnScreen(c.wanted, 880, 476, c.screen), c.placed)
            << c.wanted.x << "," << c.wanted.y << " on " << c.screen.right << "x" << c.screen.bottom;
    }
}

TEST(HeadlessTextExtent, CountsCharactersNotBytes)
{
    EXPECT_EQ(gf_headlessTextExtent("Sim", 12).width, 3 * gf_headlessTextExtent("x", 12).width);
    // In UTF-8 the ü takes two bytes, 7 against 6 for the whole word; a byte count would give
    // different widths.
    EXPECT_EQ(gf_headlessTextExtent("Zürich", 12).width, gf_headlessTextExtent("Zurich", 12).width);
    EXPECT_GT(gf_headlessTextExtent("", 12).height, 0);
}

} // namespace
} // namespace jvt::platform::ui
