/*
 * Raises SIGTERM and SIGINT in the process and checks that each reaches the window's handler as
 * one close, which then ends the loop with code 4.
 */
#include "platform/ui/headless_backend.h"

#include <gtest/gtest.h>

#include <csignal>

namespace jvt::platform::ui {
namespace {

class CloseCounter : public WindowHandler {
public:
    void onPaint(Window&, Painter&) override {}
    void onClose(Window& window) override
    {
        ++closes;
        window.quit(4);
    }
    int closes = 0;
};

TEST(StopSignals, SigtermAndSigintBecomeTheCloseMessageOnTheWindowThread)
{
    for (int signal : {SIGTERM, SIGINT}) {
        CloseCounter procedure;
        HeadlessWindow window;
        ASSERT_TRUE(window.create(WindowSpec{"QORV_P3D", 0, 0, 880, 476, 12}, procedure));
        // Has to exist before the raise, since the default action of both signals ends the
        // process.
        StopSignals stop(window);
        window.startLoopThread();
        std::raise(signal);
        EXPECT_EQ(window.joinLoop(), 4) << signal;
        EXPECT_EQ(procedure.closes, 1) << signal;
        EXPECT_EQ(stop.received(), 1) << signal;
    }
}

} // namespace
} // namespace jvt::platform::ui
