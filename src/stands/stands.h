#pragma once
// The stands of the park airport and the learned use of each stand.
//
// g_stands holds the stands in stand-file order; a stand's id is its place
// plus one once numbered, and a look-up by id takes the stand at that place
// when it has the id (else the first stand with it).
// Each stand carries StandOptions: which airline, type, registration and
// callsigns stood there on which weekday and in which half-hours. An option
// whose number is 0 is dropped for the current static-parking calculation:
// it stays in the list and in the learned file, and every search skips it.
//
// Threads: g_stands, its options and sighting maps belong to the main-loop
// thread (the start-up thread fills it before the loop runs). Other threads
// only see the names and positions published by gf_publishStands (used by
// gf_closestStandName): whoever replaces or empties g_stands calls it, or
// uses gf_clearStands.
#include "feed/aircraft_identity.h"
#include "frame/util/geodesy.h"
#include "frame/util/week_time.h"

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace jvt {

using HalfHourSlots = std::bitset<g_slotsPerDay>;

// One learned use of one stand on one weekday.
struct StandOption {
    std::string airline;          // operator code, or "PVT"
    std::string type;
    std::string registration;
    std::string callsign;         // first seen that day, stored without a trailing '_'
    std::string coupledCallsign;  // a second callsign at this stand that day; may be empty
    HalfHourSlots slots;          // the half-hours of `day` it stood there
    int number = 0;               // 1-based within its stand; 0 = dropped
    int day = 0;                  // 1..7, Monday 1
    bool learnedNow = false;      // takes further half-hours from sightings
    bool soft = false;            // guessed by soft learning

    bool active() const { return number != 0; }
    // Airline and type alone decide.
    bool operator==(const StandOption& other) const
    {
        return airline == other.airline && type == other.type;
    }
    // Active, not soft, and the callsign is the option's callsign or coupled
    // callsign, or airline and type are the aircraft's.
    bool matches(const std::string& callsign, const AircraftIdentity& aircraft) const;
};

// The last learning note of one aircraft at a stand.
struct StandSighting {
    DayHalfHour lastSeen = 0;
    int number = 0;               // the option the note went into
};

// Latitude, longitude in degrees and heading in radians.
struct StandPose {
    double lat = 0.0;
    double lon = 0.0;
    double heading = 0.0;
};

struct Stand {
    std::vector<StandOption> options;
    std::unordered_map<int, StandSighting> realSightings;   // by hex id
    std::unordered_map<int, StandSighting> softSightings;
    std::string name;
    std::vector<int> adjacent;    // ids of overlapping stands
    double lat = 0.0;             // degrees
    double lon = 0.0;
    double heading = 0.0;         // radians
    double radius = 0.0;          // nautical miles
    int id = 0;                   // 1..n
    bool manual = false;
    bool radiusChanged = false;
    bool cargoChanged = false;
    bool nameSuffixed = false;
    bool taken = false;
    bool occupied = false;
    bool reserved = false;
    bool blocked = false;
    bool cargo = false;
    bool ramp = false;
    bool heli = false;

    Stand() = default;
    // radiusMetres becomes nautical miles; id 0, all flags but the three kinds false.
    Stand(std::string name, std::vector<StandOption> options, const StandPose& pose, double radiusMetres,
          bool cargo, bool ramp, bool heli);

    LatLon position() const { return {lat, lon}; }
    // The half-hours set in any option of a weekday (1..7; 0 and any other
    // value: of every day), active or not, soft or not, so a search over all
    // stands passes over a stand whose options cannot have the half-hour
    // without reading them. Worked out again when the list is another or of
    // another size; whoever sets a slot or the day of an option already in the
    // list, or empties and refills it, calls optionsChanged (addOption and
    // markOptionSlot do). Slots taken away need no call: the summary is then
    // only wider than it need be.
    const HalfHourSlots& slotsOfDay(int day) const;
    void optionsChanged() const { m_slotsByDay.valid = false; }
    bool hasMatchingOption(const std::string& callsign, const AircraftIdentity& aircraft) const;
    // Appends an option of the day of now with only now's slot set and returns
    // its number (count + 1). Airline and type come from the registration data
    // when it knows the registration, else from the aircraft. A slot outside
    // 0..47 throws std::out_of_range.
    int addOption(const AircraftIdentity& aircraft, bool soft, DayHalfHour now, std::string callsign,
                  const std::string& registration);
    // Sets t's slot in the active option with that number (its day is not
    // compared) and records the callsign; false when there is no such option
    // or the slot is out of range (logged).
    bool markOptionSlot(DayHalfHour t, int number, std::string callsign);
    // Sets taken and blocks every adjacent stand.
    void markTaken();

private:
    // What slotsOfDay answers, and the list it was worked out for.
    struct SlotsByDay {
        std::array<HalfHourSlots, 8> days;   // [0] every day
        const StandOption* options = nullptr;
        std::size_t count = 0;
        bool valid = false;
    };
    mutable SlotsByDay m_slotsByDay;
};

extern std::vector<Stand> g_stands;

// Learned stand updates since the stand file was loaded (main-loop thread).
extern int g_learnUpdates;
// One more learned update: counted, shown in the park band.
void gf_countLearnUpdate();

// Tests the slots start, start-1, .. max(start-offset, 0) of the option; true
// at the first one set. before becomes -1, or, when the run reaches below slot
// 0, min(offset - start, 46): the offset to go on with from slot 47 of the
// previous day. A start outside 0..47 is logged and gives false.
bool testRange(const StandOption& option, int start, int offset, int& before);

// The first active, real option of t's day with that registration and t's
// slot, or the slot before or after it, set (slot 0 and 47 neighbour each
// other on the same option). end() when none.
std::vector<StandOption>::const_iterator gf_findOptionNearSlot(const std::vector<StandOption>& options,
                                                               DayHalfHour t,
                                                               const std::string& registration);

std::vector<Stand>::iterator gf_findStandByName(const std::string& name);
// The stand with that id: the one at place id - 1 when it has it, else the
// first with it; nullptr when none.
Stand* gf_findStandById(int id);

// "day={} hh={}"
std::string gf_dayHalfHourText(DayHalfHour t);

// Half-hours from t to now: 0..335, counting t as the past (so day 7
// is earlier than day 1 when now is on day 1). A sort key: ordering times of
// week by their age at one fixed now is a strict weak ordering, which the
// pairwise "later in week order" comparison is not (1 > 7 > 6 > ... > 1).
int gf_weekAge(DayHalfHour now, DayHalfHour t);

// How log lines name a stand: its name, "sid==0?" for 0, "unknown" when no
// stand has the id.
std::string gf_standLabel(int standId);

// Numbers the stands 1..n and builds the adjacency lists: b is adjacent to a
// when their radii add up to more than 1.1 times their distance.
void gf_numberStandsAndAdjacency(std::vector<Stand>& stands);

// The registration data's airline and type for a registration (each variant
// tried, first hit wins; the operator code before the airline): false when
// the registration is empty or unknown.
bool gf_registrationAirlineType(const std::string& registration, std::string& airline, std::string& type);

// The names and positions of the stands as last published; each publication
// has a new generation number.
struct PublishedStands {
    struct Entry {
        std::string name;
        LatLon position;
    };
    std::vector<Entry> stands;
    unsigned generation = 0;
};

// Publishes the names and positions of g_stands for other threads; call after
// every change of the vector (main-loop thread).
void gf_publishStands();
// The last publication (any thread); never null.
std::shared_ptr<const PublishedStands> gf_publishedStands();
// Empties g_stands and publishes that.
void gf_clearStands();

} // namespace jvt
