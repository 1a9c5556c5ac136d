#pragma once
// The auto range: the traffic range chosen from the user's situation while
// AUTO_RANGE is on (see traffic_range.h for the rules and the values).
namespace jvt {

// Recomputes the range from the user's state, the first park airport and the
// options; on a change shows LATERAL_RANGE and recomputes the traffic box.
// Never throws.
void gf_autoRange();

} // namespace jvt
