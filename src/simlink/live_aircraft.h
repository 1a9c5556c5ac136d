#pragma once
// One aircraft of the live traffic feed, from its first report until its
// simulator object is removed: its identity and object (the SimAircraft
// base), the reported positions still to fly, its movement phase, the
// position block sent to the simulator every frame, the per-pass rates that
// advance the block, and the flags and counters of the take-off, landing,
// taxi and parking logic.
//
// Units: a pass is one 10 ms main-loop pass (g_passCounter); 100 passes a
// second, so knots x passes / 360000 is nautical miles and feet per minute /
// 6000 is feet per pass. Latitude and longitude are degrees; heading, bank
// and pitch radians (negative pitch is nose up); altitudes feet.
//
// Threads: main-loop thread only.
#include "feed/traffic_records.h"
#include "frame/util/boxed.h"
#include "frame/util/geodesy.h"
#include "frame/util/ring.h"
#include "simlink/motion/air_turn.h"
#include "simlink/motion/category_motion.h"
#include "simlink/motion/path_speed.h"
#include "simlink/report_spot.h"
#include "simlink/sim_aircraft.h"
#include "stands/stands.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace jvt {

struct SimEvent;

// A report held back by the report filter, as it came, with the speed
// reported before it (the filter's memory of that speed when it is taken in).
struct HeldReport {
    LiveTrafficRecord record;
    double reportedBefore = 0;
};

// One reported position, taken from a LiveTrafficRecord.
struct TrackPoint {
    // What a pass's move reads first, together.
    double lat = 0;             // degrees
    double lon = 0;
    std::int64_t duePass = 0;   // g_passCounter at which the aircraft is to be here
    double groundSpeed = 0;     // knots
    bool airborne = false;
    bool stationary = false;    // does not move here (same position as before, a stand or hold point)
    bool shifted = false;       // a standing aircraft's new spot: moved to slowly, nose kept
    bool speedShown = false;    // ground speed from the positions: the reported one was stale
    bool headingReported = false;
    bool rollValid = false;
    bool headingValid = false;
    double altitude = 0;        // feet; 0 on the ground
    double track = 0;           // track over ground, degrees
    double verticalRate = 0;    // feet per minute
    double trueAirspeed = 0;    // knots
    double roll = 0;            // radians
    double heading = 0;         // true heading, radians

    LatLon position() const { return LatLon{lat, lon}; }
};

// An aircraft's queued points, in the order they are flown.
using TrackPoints = Ring<TrackPoint>;

// The point of a report (inline: every merged report makes one).
inline TrackPoint gf_trackPointOf(const LiveTrafficRecord& r)
{
    TrackPoint p;
    p.lat = r.latitude;
    p.lon = r.longitude;
    p.roll = r.roll;
    p.rollValid = r.rollValid;
    p.heading = r.heading;
    p.headingValid = r.headingValid;
    p.altitude = r.altitude;
    p.groundSpeed = r.groundSpeed;
    p.track = r.track;
    p.verticalRate = r.verticalRate;
    p.trueAirspeed = r.trueAirspeed;
    p.duePass = r.duePass;
    p.airborne = r.airborne;
    p.stationary = r.stationary;
    p.headingReported = r.headingValid2;
    return p;
}

// The speed (knots) the positions and due passes of two points show.
double gf_shownSpeedKt(const TrackPoint& from, const TrackPoint& to);

enum class MovementPhase : int {
    pushBack = 0,
    pushBackDone = 1,
    taxi = 2,
    takeOff = 3,
    airborne = 4,
    toStand = 5,
    atStand = 6,
    notPlaced = 7,
};

// At most this many points are queued; one more removes the aircraft.
inline constexpr std::size_t g_maxTrackPoints = 200;

// Where and when a report placed the aircraft, as the receivers gave it.
struct ReportPlace {
    double timeS = 0;   // seconds since 1970
    LatLon position;
};
using ReportPlaces = Ring<ReportPlace>;

struct LiveAircraft : SimAircraft {
    // The fields are laid out by use: first what every pass's move reads and
    // writes (right after the simulator state of the base), then what a
    // merged report reads, then what is read once a leg or seldom; the spot
    // watch of ground reports (a kilobyte) is kept apart, made when first used,
    // so the record stays under 2 kB.

    // ---- the position block, in the order of the simulator's position definition ----
    double latitude = 0;
    double longitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    double altitude = 0;
    double verticalSpeed = 0;   // feet per second
    double trueAirspeed = 0;    // knots

    TrackPoints track;          // front: the point reached last; the next one is flown to
    TrigPlace placeTrig;        // the sines of the place last measured from, for the next pass

    // ---- per-pass rates ----
    double latRate = 0;         // degrees per pass
    double lonRate = 0;
    double pitchRate = 0;       // radians per pass
    double bankRate = 0;
    double headingRate = 0;
    double altRate = 0;         // feet per pass
    double pathSpeedKt = -1;         // speed moved at in the last pass (negative: not moved yet)
    double carriedNm = 0;            // what the last pass, ending early on its point, did not move
    double segmentVerticalRate = 0;  // feet per minute of the current leg
    double segmentAirspeed = 0;      // knots; negative while pushed back
    double legBearing = 0;
    double agl = 2500;          // feet, from the in-range data
    // The category's ground turn rate and its current value (its climb
    // limit and push speed are kept below).
    double baseTurnRate = 0;    // radians per pass
    double turnRate = 0;
    MovementPhase phase = MovementPhase::notPlaced;
    int takeOffCounter = 1;     // rotation passes left, then below 0 through the climb-out; 1: none
    int flareStage = 0;
    bool onGround = false;
    bool turnPending = false;
    bool turningOnTheSpot = false;  // a taxi turning towards a leg behind it before it moves on
    bool departing = false;
    bool landed = false;
    bool approach = false;
    bool noseLowering = false;
    bool towed = false;
    // In the air: the way it goes (radians), the arc rounding a corner, and
    // the nose's angle off the way (radians, towards `crabAim`).
    double airWay = 0;
    bool airWayKnown = false;        // false until the first pass in the air
    AirArc airArc;
    mutable FlatLegKept cornerLeg;   // the leg after the corner cornerAt last looked at
    SinCosKept airWayTrig;           // the sine and cosine of the way last moved along
    double crab = 0;
    double crabAim = 0;
    double airBankAim = 0;           // the bank the turn flown (or about to be) asks for
    LatLon airBehind;                // the point last consumed in the air, while the aircraft is still short of it
    bool airBehindKnown = false;

    Curve curve{0, 0, 0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(),
                std::numeric_limits<double>::quiet_NaN()};  // no curve while the control point is NaN
    double curveT = 0;
    double curveStep = 0;

    // ---- what a merged report reads ----
    double lastReportTime = 0;      // seconds since 1970 of the last merged report
    double lastReportedSpeed = 0;   // knots, as the last report matched gave it
    double lastBelievedSpeed = 0;   // of the last merged report, when its positions bore it out (else 0)
    LatLon lastReportPosition;      // of the last merged report
    LatLon priorReportPosition;     // of the one before it
    ReportPlaces recentReports;     // the last merged reports, newest at the back (a dozen)
    int holdCounter = 0;            // 0 none yet, > 0 holding, -1 exhausted
    int dueSlackBack = 1000;
    int dueSlackAhead = 1000;
    MovementPhase previousPhase = MovementPhase::notPlaced;
    bool spotWatchEmpty = true;     // spotWatch is as new (nothing judged since it was emptied)
    bool spotShifted = false;       // the last report believed shifts a standing aircraft to a new spot
    bool releaseHeld = false;       // the held reports are borne out: to be taken in now, in order
    bool releasingHeld = false;     // they are being taken in (judged as though they came now)
    // Reports held back since the positions of the standing aircraft jumped
    // beyond its reach, until the reports bear the jump out or not.
    std::vector<HeldReport> heldReports;
    bool standCheck = false;
    bool flightPlanLoaded = false;
    bool userWait = false;
    bool recreated = false;
    bool coupledCallsignSearched = false;  // the per-second step looked its coupled callsign up
    bool keepHeading = false;
    bool arrivedByLanding = false;

    // ---- read once a leg, or seldom ----
    double turnAngleDeg = 0;
    double maxClimbRate = 0;    // feet per pass, of the category
    double pushSpeed = 0;       // knots, of the category
    double lastCheckLat = 0;        // position at the last check against static aircraft
    double lastCheckLon = 0;
    std::int64_t standArrivalTicks = 0;  // steady-clock ms of the arrival at (or last sighting at) the stand
    double heightAboveField = 0;
    double landingHeading = 0;
    double pushAwayDistance = 0;
    double standStartDistance = 0;
    double standDistance = 0;
    double turnToLegDeg = 0;
    double keptHeading = 0;
    double fieldElevation = 0;
    int pushBackStep = 0;
    int standSightings = 0;
    bool pushTurnRight = false;
    bool pushTurnKnown = false;
    bool fieldElevationKnown = false;
    bool climbSetUp = false;
    bool highLightsSet = false;
    bool lowLightsSet = false;
    bool leaveStand = false;
    // The end of track the last stand search was made for (toStand).
    std::optional<LatLon> toStandSearchedAt;
    TrackPoint pushBackAlternative;
    Boxed<SpotWatch> spotWatch;     // the ground reports judged against the aircraft's spot

    LiveAircraft() = default;
    LiveAircraft(AircraftRecord aircraftRecord, const TrackPoint& first, double reportTime);

    LatLon position() const { return LatLon{latitude, longitude}; }
    bool hasCurve() const { return !std::isnan(curve.p1East); }

    // A change to another phase stores the old one in previousPhase.
    void setPhase(MovementPhase next);

    // Merges the identity of a newer report; false drops the report's point.
    bool mergeRecord(const LiveTrafficRecord& report);
    // Puts a restart point at the front of the track and goes to recreate.
    void requestRecreate();

    // ---- track intake ----
    void addTrackPoint(TrackPoint p);
    bool acceptPoint(TrackPoint& p);
    bool standPointCheck(TrackPoint& p);
    void leaveStandBookkeeping();
    bool approachPointCheck(TrackPoint& p);
    // Ends a running hold: holdCounter 0 and the slack of a moving aircraft
    // (with restartFront the front point is due on the next pass).
    void endHold(bool restartFront);

    // ---- creation ----
    void createInSim();
    bool chooseLivery();
    bool userOnCourse() const;

    // ---- set-up of the new object ----
    void liveAIAdded(const SimEvent& event);
    void loadFlightPlan();

    // ---- per-pass motion ----
    // Consumes the front point once it is due and lays out the leg to the next.
    void advance();
    // Moves the position block one pass along the current leg.
    void movePass();
    // The simulator has the aircraft on the ground again.
    void touchDown();
    // A taxiing aircraft is about to take off.
    void departureSetUp();

    // ---- track consumption and timing ----
    void retimeAirborne();
    void retimeGround();
    // Puts the next point `passes` from now, within the slack unless holding.
    void setNextDue(std::int64_t passes);
    double legSpeed() const;        // knots, front to next point
    double turnAtNext() const;      // radians, at the next point towards the leg after it
    bool extendTrack();             // appends a hold point; false when holding is over
    void appendHoldPoint(int count);
    void decaySlack();              // each slack window above 1000 passes lowered by 100
    void clearCurve();

    // ---- motion per pass ----
    void turnToward(double target); // one pass of a ground turn
    void flarePass();               // the flare stage by height
    // In the air: one pass along the way to `to` at the speed of `step` (the
    // straight step there), rounding the corner at `to` by an arc.
    void flyAlongTheWay(const TrigPlace& from, TrackPoint& to, PathSpeed& step);
    // The arc that would round the corner at `point` (the leg after it goes to
    // `after`), coming to it along `inBearing` with `wayInNm` still to go; not
    // rounded when there is none.
    // Looked at only within `withinS` seconds of flight of where its arc could begin at the latest.
    AirCorner cornerAt(const LatLon& point, const TrackPoint* after, double inBearing, double wayInNm, double speedKt,
                       double usualRate, double withinS);
    // True when cornerAt surely finds no corner for a way in of at least `wayInAtLeastNm`.
    bool cornerOutOfSight(const LatLon& point, const TrackPoint* after, double wayInAtLeastNm, double speedKt,
                          double withinS);
    // In the air: the nose on the way (within the crab angle) and the bank of
    // the turn flown, rolled from `bankBefore`.
    void airAttitudePass(double bankBefore);

    // ---- flight ----
    void flyStep();
    void limitBank(double turn, int passes);
    void climbConfig();
    void approachConfig();
    double descentRate() const;     // feet per minute
    void groundPairStep();
    bool dropToClimb(int j);

    // ---- take-off and landing ----
    void groundStep();
    void startTakeOff();
    void rollOut();

    // ---- ground movement ----
    void groundLegStep();
    void pullOut();
    void pushBack();
    void buildCurve();
    void insertMidpoint();
    void speedChangeMidpoint();
    void leadToStand(const StandPose& stand);
    // Leads a taxiing aircraft into the free stand at the end of its track
    // (20 m, or 55 m with option matching when wide); the statics and live
    // aircraft there give way. False when none, or the end of track was
    // searched before, or it is the user's stand.
    bool toStand(bool wide);
    // Whether the taxi has reached the point where it is led into a stand.
    bool standLeadDue() const;
    void arriveAtStand();
    // A cargo aircraft on a stand not marked cargo marks it cargo.
    void learnCargoStand();
};

// The park airport's elevation reference of the altitude filter: its
// elevation when a park airport is set, else -1000 ft.
double gf_parkAirportReferenceFt();

} // namespace jvt
