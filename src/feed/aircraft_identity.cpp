/*
 * Writes an aircraft's identity as padded text for log and report lines, and reads the airline out
 * of the callsign. The longer texts are put together from the shorter ones, so a width changed in
 * one also shifts the lines built on it. Widths are minimums: a longer field is written whole and
 * pushes the rest right.
 */
#include "feed/aircraft_identity.h"

#include <fmt/format.h>

namespace jvt {

std::string AircraftIdentity::airlineType() const
{
    return fmt::format("{:3} {:4}", airline, type);
}

std::string AircraftIdentity::routeText() const
{
    // With one end known the arrow stays: origin DUS alone gives "DUS->" and three blanks.
    if (origin.empty() && destination.empty())
        return std::string(8, ' ');
    return fmt::format("{:3}->{:3}", origin, destination);
}

std::string AircraftIdentity::callsignText() const
{
    return fmt::format("{:8}", callsign);
}

std::string AircraftIdentity::describe() const
{
    return callsignText() + fmt::format(" {} {}", registration, airlineType());
}

std::string AircraftIdentity::describeLong() const
{
    return fmt::format("{} {:8} {} {}", callsignText(), registration, routeText(), airlineType());
}

std::string AircraftIdentity::describeWithRegistration() const
{
    return airlineType() + " " + registration;
}

bool AircraftIdentity::hasUsableCallsign() const
{
    return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

bool AircraftIdentity::airlineFromCallsign()
{
    // Plain ASCII tests: the outcome must not depend on the locale.
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    // The size test comes first, so the four index reads stay in range. DLH4AB gives DLH, DLHA1
    // changes nothing.
    if (callsign.size() < 4 || !upper(callsign[0]) || !upper(callsign[1]) || !upper(callsign[2]) ||
        callsign[3] < '0' || callsign[3] > '9')
        return false;
    airline = callsign.substr(0, 3);
    return true;
}

} // namespace jvt
