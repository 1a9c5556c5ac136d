#pragma once
// The window's option commands that the start-up, the run step, the main
// loop and the exit call as well: the traffic time shift and its three
// boxes, the time-shift and parking control groups, the destination, and
// writing a value into (or emptying) an edit.
//
// Threads: any. Controls and bands go through the window layer, which takes
// them from any thread. The removals of a time shift and the promotion of a
// destination reach the main loop's containers through gf_handToMainLoop
// (frame/run/main_loop.h), so the window never waits for a pass.
#include "frame/parameters/parameter.h"
#include "frame/util/geodesy.h"

#include <cstdint>
#include <string>

namespace jvt {

// The longest traffic time shift: four weeks.
inline constexpr int g_maxTimeShiftMinutes = 40320;

// Sets the traffic time shift: g_timeShiftActive, the three boxes (saved),
// the time offset of both readers. A shift of more than four weeks is cut
// to four weeks ("Time shifting is limited to 4 weeks"), a negative one is
// taken as 0. Unless quiet the status "Time shifted {} minute{}" is shown;
// a shift of 0 always shows "Time shift = 0" and empties the boxes. Unless
// quiet every live and static aircraft then leaves the simulator and a
// parked-traffic cycle is requested, so the traffic of the new time comes
// in. Returns the minutes in force.
int gf_timeShift(int minutes, bool quiet);
// Days, hours and minutes of the shift into TIME_SHIFT_DAYS, _HOURS and
// _MINS, each saved and shown.
void gf_showTimeShift(int minutes);
// Enables or disables the three time boxes, SIM_TIME and KEEP_SIM_TIME_PAR;
// disabling also greys the time captions (MainWindow::timeShiftEnabled).
void gf_enableTimeShiftControls(bool enable);

// DESTINATION = code (saved, shown), status "New destination: {}" (logged),
// the airport becomes the first park airport and the park airport, and
// "Re-read" is disabled until the main loop served it.
void gf_setDestination(const std::string& code, const LatLon& position);

// The six controls that RT_PARKTRAFFIC_ONLY switches off (parking_percentage,
// MAX_FIT_FL, INITIAL_LOAD_ONLY, PARK_SOFT, PARK_FAKE, WEEK): enabled with
// their values shown while it is off, else disabled and the two edits empty.
void gf_enableParkControls();
// A static-parking calculation runs: g_staticParkingBusy, the parking
// controls, "Flush static" and "Re-read" disabled, the status emptied.
void gf_lockParkingControls();
// All static parking positions are placed: g_staticParkingBusy cleared, the
// renewal in 19 minutes, the parking controls, "Flush static" and "Re-read"
// enabled again (the six RT_PARKTRAFFIC_ONLY ones as gf_enableParkControls
// says), the status emptied.
void gf_unlockParkingControls();

// Writes a text option's value into its edit and repaints the options band.
void gf_showStringValue(StringEditParameter& parameter);
// Empties the edit with that control id (no repaint).
void gf_clearEdit(std::uint16_t controlId);

} // namespace jvt
