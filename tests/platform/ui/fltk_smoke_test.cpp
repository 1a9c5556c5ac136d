// Runs the FLTK backend for real, only where a display is there (for example
// under scripts/ui-screenshot or xvfb-run).
#include "platform/ui/window_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

// The font library keeps its caches until the process ends; under the leak
// checker of the sanitizer build that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace jvt::platform::ui {
namespace {

constexpr ControlId g_box = 32771;
constexpr ControlId g_edit = 32808;

class SmokeProcedure : public WindowHandler {
public:
    void onCreate(Window& window) override
    {
        window.setControlBackground(Rgb{153, 204, 255});
        window.addCheckBox(g_box, Rect{748, 149, 760, 161}, false);
        window.addEdit(g_edit, Rect{217, 203, 241, 219});
        window.addButton(32857, Rect{758, 369, 848, 389}, "Flush static");
    }
    void onPaint(Window& window, Painter& painter) override
    {
        painter.fillRect(Rect{0, 0, 880, 476}, Rgb{153, 204, 255});
        painter.line(0, 28, 880, 28, Rgb{255, 255, 255});
        painter.text(3, 7, "Version 0.1.0", Rgb{50, 205, 50});
        extent = painter.textExtent("Version 0.1.0");
        painted = true;
        maybeQuit(window);
    }
    void onAppMessage(Window& window, unsigned message) override
    {
        if (message == g_msgStart) {
            started = true;
            maybeQuit(window);
        }
    }
    void maybeQuit(Window& window)
    {
        if (painted && started) {
            window.quit(3);
        }
    }
    bool painted = false;
    bool started = false;
    TextExtent extent;
};

TEST(FltkWindow, OpensPaintsAndTakesMessagesFromAnotherThread)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no display";
    }
    SmokeProcedure procedure;
    std::unique_ptr<Window> window = gf_createWindow(Backend::fltk);
    ASSERT_EQ(window->backend(), Backend::fltk);
    ASSERT_TRUE(window->create(WindowSpec{"QORV_P3D", 40, 30, 880, 476, 12}, procedure));
    window->show();
    window->setTopMost(true);

    std::thread worker([&window] {
        window->setEnabled(g_edit, true);
        window->setText(g_edit, "4");
        window->setChecked(g_box, true);
        window->invalidateAll();
        window->post(g_msgStart);
    });
    int code = window->run();
    worker.join();

    EXPECT_EQ(code, 3);
    EXPECT_TRUE(procedure.painted);
    EXPECT_GT(procedure.extent.width, 0);
    EXPECT_EQ(window->text(g_edit), "4");
    EXPECT_TRUE(window->isChecked(g_box));
    EXPECT_TRUE(window->isTopMost());
}

// Ends the loop at the first paint after the window has been mapped, so
// position() then gives what the toolkit reports of the real window.
class PlaceProcedure : public WindowHandler {
public:
    void onPaint(Window& window, Painter& painter) override
    {
        painter.fillRect(Rect{0, 0, 880, 476}, Rgb{0, 0, 0});
        window.quit(0);
    }
};

// Opens a window with its client origin at `at`, runs it to its first paint
// and gives where it then is.
Point lf_openAndClose(Point at)
{
    PlaceProcedure procedure;
    std::unique_ptr<Window> window = gf_createWindow(Backend::fltk);
    EXPECT_TRUE(window->create(WindowSpec{"QORV_P3D", at.x, at.y, 880, 476, 12}, procedure));
    window->show();
    window->invalidateAll();
    EXPECT_EQ(window->run(), 0);
    return window->position();
}

TEST(FltkWindow, AStoredPositionReadsBackUnchangedThroughAnOpenAndClose)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no display";
    }
    // Places whose client area lies on any screen of at least 1024 x 600,
    // the corner among them, where no room for a border is left.
    for (const Point at : {Point{0, 0}, Point{10, 10}, Point{100, 19}, Point{144, 124}}) {
        EXPECT_EQ(lf_openAndClose(at), at) << at.x << "," << at.y;
    }
    // A window asked for far off the screen comes up touching its right and
    // bottom edges; that place, stored, reads back as it is.
    const Point edge = lf_openAndClose(Point{30000, 30000});
    EXPECT_EQ(lf_openAndClose(edge), edge) << edge.x << "," << edge.y;
    EXPECT_EQ(lf_openAndClose(Point{-400, -400}), (Point{0, 0}));
}

} // namespace
} // namespace jvt::platform::ui
