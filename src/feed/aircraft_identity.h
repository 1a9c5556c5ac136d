#pragma once
// The identity every aircraft carries, live or static, and the small texts
// written from it in log and report lines.
#include <string>

namespace jvt {

struct AircraftIdentity {
    std::string airline;
    std::string type;
    std::string origin;
    std::string destination;
    std::string callsign;
    std::string coupledCallsign;
    std::string coupledName;    // the coupled callsign's alternative name
    std::string registration;
    bool flag = false;

    // "{:3} {:4}" of airline and type.
    std::string airlineType() const;
    // "{:3}->{:3}" of origin and destination; 8 blanks when both are empty.
    std::string routeText() const;
    // "{:8}" of the callsign.
    std::string callsignText() const;
    // callsignText, registration, airlineType, blank separated.
    std::string describe() const;
    // callsignText, "{:8}" registration, routeText, airlineType, blank separated.
    std::string describeLong() const;
    // airlineType, a blank, the registration.
    std::string describeWithRegistration() const;
    // Non-empty, not "@@@@@@@@", at most 8 characters.
    bool hasUsableCallsign() const;
    // Three upper-case letters and a digit at the start of the callsign set
    // the airline to those letters (true); otherwise nothing changes (false).
    bool airlineFromCallsign();
};

} // namespace jvt
