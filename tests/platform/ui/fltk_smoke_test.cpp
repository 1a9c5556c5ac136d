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

} // namespace
} // namespace jvt::platform::ui
