/*
 * Chooses and creates the window backend from environment values, and fits a wanted window
 * position onto a screen.
 */
#include "platform/ui/window_layer.h"

#include "platform/ui/fltk_backend.h"
#include "platform/ui/headless_backend.h"

#include <cstdlib>

namespace jvt::platform::ui {

Point gf_placeOnScreen(Point wanted, int width, int height, const Rect& screen)
{
    if (screen.empty()) {
        return wanted;
    }
    Point at = wanted;
    if (at.x + width > screen.right) {
        at.x = screen.right - width;
    }
    // Tested after the right edge so that left wins: on a screen from 0 to 1920, width 880 wanted
    // at 1500 moves to 1040, while width 2000 at 0 first gets -80 and then 0.
    if (at.x < screen.left) {
        at.x = screen.left;
    }
    if (at.y + height > screen.bottom) {
        at.y = screen.bottom - height;
    }
    if (at.y < screen.top) {
        at.y = screen.top;
    }
    return at;
}

Backend gf_chooseBackend(const char* headlessValue, const char* displayValue)
{
    // Only the exact value 1 counts; anything else falls through to the display test.
    if (headlessValue != nullptr && std::string_view(headlessValue) == "1") {
        return Backend::headless;
    }
    if (displayValue == nullptr || *displayValue == '\0') {
        return Backend::headless;
    }
    return Backend::fltk;
}

std::unique_ptr<Window> gf_createWindow(Backend backend)
{
    if (backend == Backend::fltk) {
        return gf_createFltkWindow();
    }
    return std::make_unique<HeadlessWindow>();
}

std::unique_ptr<Window> gf_createWindow()
{
    return gf_createWindow(gf_chooseBackend(std::getenv("QORV_HEADLESS"), std::getenv("DISPLAY")));
}

} // namespace jvt::platform::ui
