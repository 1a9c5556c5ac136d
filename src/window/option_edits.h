#pragma once
// The options band's edit boxes: nothing happens while the user types; Enter
// (which the edit consumes) takes the typed text, checks and stores it, saves
// it (most options), shows the stored value in the box again, reports the
// result on the status line and applies the option's effect.
//
// Whole numbers are read as a leading decimal number ("12abc" is 12) and
// clamped into the option's range; a text that is no number, or a number
// beyond what an int holds, is refused with "invalid input: {}" and nothing
// is saved. MAX_FIT_FL is taken only while a park stand file is loaded.
//
// Threads: the window thread; gf_editText from any thread.
#include "frame/parameters/parameter.h"
#include "platform/ui/window_layer.h"

#include <cstdint>
#include <string>

namespace jvt {

// Enter in the edit with this id; false when the id is no option edit.
bool gf_onEditEnter(platform::ui::ControlId id);

// Reads, checks and stores the typed whole number of an int edit; true when
// the value changed. The box shows the value afterwards in every case.
bool gf_enterIntValue(IntEditParameter& option);
// The same for MAX_FIT_FL (saving MAX_FIT, the same limit in half hours).
bool gf_enterMaxFitValue();

// An edit's text (at most 2046 characters), trimmed of blanks, tabs, CR and
// LF at both ends; empty for a text that is not valid UTF-8 (logged).
std::string gf_editText(std::uint16_t controlId);

} // namespace jvt
