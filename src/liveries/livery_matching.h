#pragma once
// The choice of an installed livery for an aircraft: by its registration,
// its airline and type, a similar type of the airline, the generic livery of
// the type, any livery of the type, or a livery of a substitute type, as far
// as MATCHING_DEPTH allows. Among candidates the choice is random, never
// falls on a special livery and never returns a title the simulator refused.
// Titles are views into the livery index, valid for the whole run.
//
// Threads: the matchers on the main-loop thread; the summary on the main
// loop and the exit sequence.
#include "feed/aircraft_record.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace jvt {

struct Stand;

// Live aircraft matched at step 1..6 since the program started.
extern std::array<std::atomic<std::uint32_t>, 6> g_matchStepCounts;

// A live aircraft: liveryTitle (empty when none fits) and isFsltl.
void gf_matchLivery(AircraftRecord& aircraft);
// A static aircraft at the stand (its cargo flag is taken from the stand
// once the registration gave nothing); true when a title was found.
bool gf_matchStaticLivery(AircraftRecord& aircraft, const Stand& stand);
// The "live traffic livery matching summary" block of Log.txt.
void gf_logMatchingSummary();

} // namespace jvt
