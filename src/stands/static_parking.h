#pragma once
// Static parked aircraft at the park airport: the positions a calculation
// leaves for placement, the statics placed from them, the live aircraft
// parked at stands, and the adjustment rounds that renew the picture.
//
// Positions come from the service's parked traffic first, then from the
// learned stand options in use now or up to MAX_FIT half-hours earlier
// (gf_searchStandsByFit runs gf_searchStands at growing offsets). The
// placement takes positions from the back, one per call; a static shows its
// callsign with a trailing '*'.
//
// Threads: main-loop thread only (the exit thread after the loop stopped).
#include "feed/rt_readers.h"
#include "frame/util/week_time.h"
#include "simlink/live_traffic.h"
#include "stands/airports_list.h"
#include "stands/park_airports_list.h"
#include "stands/park_airports_state.h"
#include "stands/stands.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace jvt {

// One static aircraft still to be placed.
struct ParkingPosition {
    int hexId = 0;             // the parked-traffic record's; 0 for a learned option
    int age = 0;               // half-hours before now it stood there
    std::string airline;
    std::string type;
    int standId = 0;
    std::string callsign;
    std::string coupledCallsign;
    std::string registration;
    bool fromParkedTraffic = false;
    bool stays = true;         // shows callsign; otherwise coupledCallsign
};

// One option chosen by a search pass.
struct StandCandidate {
    std::string airline;
    std::string type;
    int standId = 0;
    int age = 0;
    std::string registration;
    std::string callsign;
    std::string coupledCallsign;
    bool stays = true;
};

struct LiveParkedEntry {
    std::string callsign;
    int standId = 0;
    int minutes = 0;           // 0 while its stand check is set
};

// A static of the earlier placement kept by an adjustment round.
struct StaticStayer {
    std::string callsign;
    std::string coupledCallsign;
    std::string alternative;
    std::string registration;
    std::string airline;
    std::string type;
    DayHalfHour parkedSlot = 0;
    int standId = 0;
    bool leaving = false;
};

struct StaticRemoval {
    std::string callsign;
    int standId = 0;
};

extern std::vector<SimAircraft> g_staticAircraft;
extern std::vector<ParkingPosition> g_parkingPositions;
extern std::vector<LiveParkedEntry> g_liveParked;
extern std::vector<StaticStayer> g_staticStayers;
extern std::vector<StaticRemoval> g_staticRemovals;
extern int g_realFitOffset;
extern int g_softFitOffset;
extern int g_staticHexIdCounter;
// The user's reserved stand at the park airport; empty for none.
extern std::string g_reservedStand;
// The user's own MAX_LIVE, applied again at gf_flushStatic (a learned stand
// file may have set another).
extern std::atomic<int> g_pendingMaxLive;

// Reserves the run step's room (stands 512, static aircraft 256).
void gf_reserveStandContainers();

// ---- time of week ----
// Week order: day, then slot; a Monday counts as later than a Sunday.
bool gf_weekLater(DayHalfHour a, DayHalfHour b);

// ---- search and calculation ----
// The parked-traffic query (tests replace it): true when answered and
// g_trafficReader.parked holds the records, youngest first.
void gf_setParkedTrafficSource(std::function<bool()> source);
bool gf_queryParkedTraffic();
// What the traffic reader collected since the request, into g_seenCallsigns
// and g_seenHexIds (tests replace it; nullptr restores the reader).
void gf_setSeenAircraftSource(std::function<void()> source);

void gf_searchStands(DayHalfHour now, bool soft, int offset, std::vector<StandCandidate>& found,
                     const std::vector<StandCandidate>& earlier);
bool gf_searchStandsByFit(DayHalfHour now, bool soft, int wanted, std::vector<StandCandidate>& work,
                          std::vector<StandCandidate>& found);
void gf_fillPositionsByFit(DayHalfHour now, int wanted, int have);
bool gf_standHasOptionAt(DayHalfHour t, int standId, const StandOption& kind);
// Statics in the simulator or being removed; with gauge, the average-fit gauge.
int gf_countStaticParked(bool gauge);
int gf_wantedParkCount();
DayHalfHour gf_logDayAndHour();
void gf_reserveUserStands();
void gf_refreshSeenAircraft();
void gf_placeParkedTraffic();
void gf_calculateStaticParking();

// ---- placement ----
std::string gf_staticCallsign(const ParkingPosition& p);
// Places (or drops) the last position; one per call.
void gf_placeNextStatic();
bool gf_cancelQueuedStaticCreate(const std::string& callsign);
void gf_removeAllStatics();
void gf_removeStaticTwin(const LiveAircraft& live);

// ---- live parked aircraft ----
int gf_countLiveParked(bool gauge);
void gf_timeOutLiveParked();
void gf_limitLiveParked(int extra);
void gf_removeOldestLiveParked(int count);
void gf_freeUserStand();

// ---- adjustments ----
void gf_parkingAdjustments(bool dropLearned);
void gf_flushStatic();

// ---- the park airport ----
void gf_staticParkingCheck(int first);
bool gf_checkParkAirports(bool checkStand, std::string& message);
void gf_resetParkAirport();
double gf_readDestApfForClosestStand(const std::string& code, const LatLon& position, std::string& stand);
// Writes what was learned at the park airport to its learned stand file.
void gf_saveParkAirportFile();
// Forgets the choice state (tests, restart).
void gf_resetParkAirportChoice();
// A restart: no park airport, no statics, stands, positions, removals or
// park airports list, nothing pending or being learned.
void gf_clearParkingForRestart();

} // namespace jvt
