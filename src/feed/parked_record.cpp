/*
 * Reads the members of a parked-traffic reply one at a time, then tidies the collected list. The
 * parser stores the half-hour of the report in slot; gf_finishParked overwrites it with the age,
 * so it must run just once on a list and only after all its records are parsed. Ageing comes first
 * there, because the removal of old records and the sort both compare ages, and the de-duplication
 * relies on the sorted order.
 */
#include "feed/parked_record.h"

#include "feed/live_record.h"
#include "frame/util/week_time.h"
#include "liveries/type_lookups.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace jvt {

namespace {

void lf_eraseOldParked(std::vector<ParkedTrafficRecord>& parked, int maxFit)
{
    // Compares slot as an age, so it is valid only after gf_finishParked has converted it.
    std::erase_if(parked, [maxFit](const ParkedTrafficRecord& r) { return r.slot > maxFit; });
}

} // namespace

std::string gf_parkedType(const std::string& type)
{
    if (type == "0" || type == "ZZZZ") return {};
    if (type == "A380") return "A388";
    if (type == "B767") return "B763";
    if (type == "B747") return "B744";
    if (type == "B757") return "B752";
    return type;
}

// An unusable record is reported by its ParkedDrop, while a malformed value throws. After a drop,
// out is only partly filled.
ParkedDrop gf_parseParkedRecord(std::string_view key, const RecordFields& value, const ParkedParseContext& context,
                                ParkedTrafficRecord& out)
{
    if (!value.isArray())
        throw std::runtime_error(std::string("a parked record must be an array, not ") + value.kindName());
    out = ParkedTrafficRecord{};

    // 1. Hex id from the member name.
    const auto hex = gf_hexIdOf(key);
    if (!hex)
        return ParkedDrop::badHexId;
    out.hexid = *hex;

    // 2. Report time: any number of seconds.
    const auto time = value.number(5);
    // Unlike a live record, whose bad time counts as none, a parked one has no use without its
    // time. The check must come before the cast to time_t below.
    if (!time || !gf_isSaneRecordTime(*time))
        throw std::runtime_error("parked record " + std::string(key) + ": the report time is not a number of seconds");
    out.slot = gf_halfHourOf(static_cast<std::time_t>(*time));

    // 3. Registration.
    std::string registration(value.text(4));
    if (registration.size() > 12 || registration == "null")
        registration.clear();
    out.identity.registration = registration;

    // 4. Type.
    out.identity.type = gf_parkedType(std::string(value.text(3)));

    // 5. Position: any number.
    out.latitude = value.number(0).value_or(0.0);
    out.longitude = value.number(1).value_or(0.0);
    if (!(out.latitude >= -90.0 && out.latitude <= 90.0) || !(out.longitude >= -180.0 && out.longitude <= 180.0) ||
        !gf_isPositionKnown({out.latitude, out.longitude}))
        return ParkedDrop::badPosition;

    // 6. Callsign.
    std::string callsign(value.text(6));
    // The length is tested before the leading dot is removed: ".ABC123" becomes "ABC123", but a
    // dot followed by eight characters is cleared as too long.
    if (callsign == "null" || callsign.find('@') != std::string::npos || callsign.find("00000") != std::string::npos ||
        callsign.size() > 8)
        callsign.clear();
    else if (!callsign.empty() && callsign.front() == '.')
        callsign.erase(0, 1);
    out.identity.callsign = callsign;

    // 7. Airline and type from the registration.
    if (const RegistrationRecord* found = gf_findRegistration(registration)) {
        // A known registration overrides the type from the reply, so this has to run before the
        // type and category checks. The operator code is preferred to the airline.
        out.identity.airline = found->operatorCode.empty() ? found->airline : found->operatorCode;
        out.identity.type = found->type;
        if (out.identity.callsign.empty())
            out.identity.callsign = registration;
    }

    // 8. - 9. Type and category.
    if (!gf_isValidType(out.identity.type))
        return ParkedDrop::invalidType;
    const int category = gf_typeCategory(out.identity.type);
    // Categories 1 to 3 are always wanted; 0, 4 and 5 each depend on an option, and any other
    // category is dropped.
    const bool wanted = (category >= 1 && category <= 3) || (category == 0 && context.lightAircraft) ||
                        (category == 4 && context.highPerfAircraft) || (category == 5 && context.helicopters);
    if (!wanted)
        return ParkedDrop::unwantedCategory;
    out.identity.flag = false;

    // 11. - 12. Stand.
    if (!value.isText(2))
        return ParkedDrop::noStand;
    out.stand = value.text(2);
    if (out.stand == context.userStandName || out.stand == context.closestStandName)
        return ParkedDrop::userStand;
    return ParkedDrop::none;
}

// The first record of a stand or callsign wins, so the order of the list decides which one
// survives. Records without a callsign are compared by stand alone.
bool gf_addUniqueParked(std::vector<ParkedTrafficRecord>& parked)
{
    std::vector<ParkedTrafficRecord> unique;
    unique.reserve(parked.size());
    std::set<std::string> stands, callsigns;
    bool dropped = false;
    for (const ParkedTrafficRecord& r : parked) {
        const bool sameStand = stands.count(r.stand) != 0;
        const bool sameCallsign = !r.identity.callsign.empty() && callsigns.count(r.identity.callsign) != 0;
        if (sameStand || sameCallsign) {
            dropped = true;
            continue;
        }
        // Only kept records enter the sets. If a second aircraft on stand A1 is dropped, its
        // callsign stays free for a later record on stand A2.
        stands.insert(r.stand);
        if (!r.identity.callsign.empty())
            callsigns.insert(r.identity.callsign);
        unique.push_back(r);
    }
    if (dropped)
        parked = std::move(unique);
    return dropped;
}

void gf_finishParked(std::vector<ParkedTrafficRecord>& parked, int nowSlot, int maxFit, bool parkTrafficOnly)
{
    for (ParkedTrafficRecord& r : parked) {
        // A negative difference means the report came before midnight: slot 47 seen at slot 1
        // gives -46, then 2, which is one hour. Ages wrap after a day.
        r.slot = nowSlot - r.slot;
        if (r.slot < 0)
            r.slot += 48;
    }
    if (!parkTrafficOnly)
        lf_eraseOldParked(parked, maxFit);
    // Puts the youngest first, so the de-duplication keeps the latest report; records of equal age
    // stay in the order they came in.
    std::stable_sort(parked.begin(), parked.end(),
                     [](const ParkedTrafficRecord& a, const ParkedTrafficRecord& b) { return a.slot < b.slot; });
    gf_addUniqueParked(parked);
}

} // namespace jvt
