#include "platform/ui/window_layer.h"

#include "platform/ui/fltk_backend.h"
#include "platform/ui/headless_backend.h"

#include <cstdlib>

namespace jvt::platform::ui {

Backend gf_chooseBackend(const char* headlessValue, const char* displayValue)
{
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
