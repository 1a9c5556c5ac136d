#pragma once
// The commands of the options band's check boxes and push buttons, and the
// note that a parking setting changed.
//
// A click on a check box flips the box (the layer never does it itself),
// stores the new value, saves it to parameters.xml and then applies the
// option's own effect and hint. The push buttons raise the main loop's
// request flags (frame/run/main_loop.h) and disable themselves until the
// request is served.
//
// Threads: the window thread. What reaches the main loop's containers goes
// through a request flag or gf_handToMainLoop, never waiting for a pass.
#include "platform/ui/window_layer.h"

#include <string>

namespace jvt {

// WM_COMMAND: acts on the check box or push button with this id; true when
// the id is none of them (nothing done).
bool gf_onOptionCommand(platform::ui::Window& window, platform::ui::ControlId id);

// A parking setting changed (a check box here, an edit in option_edits):
// only while a park stand file is loaded, the learned settings are marked
// changed and, unless INITIAL_LOAD_ONLY is on (then the status is only
// emptied), "{} will respond in {} second{} ..." is shown (not logged) and a
// parked-traffic cycle is requested.
void gf_noteParkingChange();

// The status text of gf_noteParkingChange at main-loop second s.
std::string gf_respondInText(int secondsCounter);

// NAV_LIGHTS_WHILE_PARKED switched: the nav lights of every static aircraft
// in the simulator and of every live one standing at its stand go on or off.
// Takes the main loop's pass lock (from any thread).
void gf_queueParkedNavLights(bool on);

} // namespace jvt
