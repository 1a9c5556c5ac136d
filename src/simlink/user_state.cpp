#include "simlink/user_state.h"

namespace jvt {

std::atomic<bool> g_userOnGround{false};
std::atomic<bool> g_userOnGroundKnown{false};
UserAircraftState g_userState;
UserAircraftState g_userStateLatest;
std::mutex g_userStateLatestMutex;
std::mutex g_userStateMutex;

namespace {

std::mutex lf_spanMutex;
std::optional<double> lf_userHalfWingSpanNm;

} // namespace

UserAircraftState gf_userStateCopy()
{
    std::lock_guard lock(g_userStateMutex);
    return g_userState;
}

void gf_setUserState(const UserAircraftState& state)
{
    std::lock_guard lock(g_userStateMutex);
    g_userState = state;
}

UserAircraftState gf_latestUserState()
{
    std::lock_guard lock(g_userStateLatestMutex);
    return g_userStateLatest;
}

void gf_storeLatestUserState(const UserAircraftState& state)
{
    std::lock_guard lock(g_userStateLatestMutex);
    g_userStateLatest = state;
}

std::optional<double> gf_userHalfWingSpanNm()
{
    std::lock_guard lock(lf_spanMutex);
    return lf_userHalfWingSpanNm;
}

void gf_setUserHalfWingSpanNm(std::optional<double> span)
{
    std::lock_guard lock(lf_spanMutex);
    lf_userHalfWingSpanNm = span;
}

} // namespace jvt
