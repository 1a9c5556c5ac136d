#pragma once
// The FLTK window (the program's on-screen backend). No toolkit type here.
#include "platform/ui/window_layer.h"

namespace jvt::platform::ui {

// A window drawn with FLTK on the X display. Its create() fails (false, with a
// log line) when no display can be opened.
std::unique_ptr<Window> gf_createFltkWindow();

} // namespace jvt::platform::ui
