#pragma once
// The replies of the simulator session, handled on the link thread: the
// check of the simulator that answered, its exceptions and system events,
// the user aircraft's state, title, model and ground contact (with the
// one-second tick), and the aircraft in range, which recognises the AI
// objects the program created. Everything about AI aircraft goes to the main
// loop as SimEvents.
//
// The decisions are plain functions below; the handlers that apply them to
// the session's state are reached through gf_dispatchSimConnect (and
// gf_handleSimRecord for a single record).
#include "frame/util/geodesy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvt {

// ---- decisions over plain data ----

// The simulator's name with only ASCII letters, digits and white space kept.
std::string gf_keepNameCharacters(std::string_view name);
// The connected simulator's text ("{name} ({a}.{b}.{c}.{d})") fits the
// installed version: "v5" in the text and version 5 installed (the path holds
// "v5" or "V5", or p3dVersion is 5), or the same for 6.
bool gf_simulatorTextAccepted(std::string_view text, std::string_view installPath, int p3dVersion);
// Seconds since 1970 of a zulu year, day of year (1 = 1 January) and time of
// day (seconds), Gregorian calendar; nullopt for a year outside 1970..9999, a
// day outside 1..366 or a time outside one day (a simulator's garbage).
std::optional<std::int64_t> gf_zuluEpoch(std::int64_t year, std::int64_t dayOfYear, std::int64_t timeOfDaySeconds);
// The user aircraft jumped: the previous position is known and the new one
// lies more than 10 nm from it.
bool gf_isUserJump(const LatLon& previous, const LatLon& now);

// What the user aircraft's ATC model tells.
struct UserModelInfo {
    std::string model;          // the type worked out
    std::optional<double> halfSpanNm;
    bool known = true;          // the span is the type's, not the largest one
    bool silent = false;        // camera pods and crew vessels: nothing logged
    std::string logLine;        // the indented log line (empty when silent)
};
// Works the user's type and half wing span out of the ATC model and the
// title. Throws UserErrorException 71 for an empty model and 73 for any other
// failure.
UserModelInfo gf_userModelInfo(const std::string& atcModel, const std::string& userTitle);

// ---- the session's side (link thread) ----

// One dispatch of the session's waiting records to the handlers. An
// exception thrown by a handler (a user error, for instance) is rethrown here
// after the dispatch call has returned.
void gf_dispatchSimConnect();
// Hands one receive record (the layer's SimRecv, size bytes) to the handlers
// as a dispatch would; rethrows what a handler threw. For tests and tools.
void gf_handleSimRecord(const void* record, std::uint32_t size);
// A new session starts: the frame count begins again.
void gf_resetReplyCounters();
// Records the user's stand in the park-airport list (also at the end of the
// link thread and when a new flight or file is loaded).
void gf_updateUserStandName();

} // namespace jvt
