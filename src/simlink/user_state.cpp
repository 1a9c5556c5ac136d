/*
 * Keeps three values of the user aircraft behind get and set functions, each in its own
 * SharedValue so that threads exchange whole values.
 */
#include "simlink/user_state.h"

#include "frame/util/shared_value.h"

namespace jvt {

std::atomic<bool> g_userOnGround{false};
std::atomic<bool> g_userOnGroundKnown{false};

namespace {

SharedValue<UserAircraftState> lf_userState;
// Separate from lf_userState, so storing a new reply leaves the copy made by the main loop as it
// was.
SharedValue<UserAircraftState> lf_userStateLatest;
SharedValue<std::optional<double>> lf_userHalfWingSpanNm;

} // namespace

UserAircraftState gf_userStateCopy() { return lf_userState.get(); }
void gf_setUserState(const UserAircraftState& state) { lf_userState.set(state); }

UserAircraftState gf_latestUserState() { return lf_userStateLatest.get(); }
void gf_storeLatestUserState(const UserAircraftState& state) { lf_userStateLatest.set(state); }

std::optional<double> gf_userHalfWingSpanNm() { return lf_userHalfWingSpanNm.get(); }
void gf_setUserHalfWingSpanNm(std::optional<double> span) { lf_userHalfWingSpanNm.set(span); }

} // namespace jvt
