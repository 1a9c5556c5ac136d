#pragma once
// The questions the rest of the program asks the reference data base
// (liveries/reference_data.h): a type's category and half wing span, whether
// a type or airline code is valid, what is known of a registration, and the
// scenery publisher a file name points to. They only read containers that are
// complete before other threads start: any thread may call them, no lock.
#include "liveries/reference_data.h"

#include <optional>
#include <string>
#include <vector>

namespace jvt {

// 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft: the first
// set the type is in, tested as large, heavy, buzjet, rotorcraft, high
// performance; 0 for any other type (the empty one included).
int gf_typeCategory(const std::string& type);
// "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"; throws
// std::out_of_range for another number.
std::string gf_categoryName(int category);

// The code is non-empty and in g_validTypes / g_icaoAirlines.
bool gf_isValidType(const std::string& type);
bool gf_isIcaoAirline(const std::string& code);

// The type's half span, else the mean of its category (nautical miles).
double gf_halfWingspanNm(const std::string& type);

// The spellings a registration is looked up under: itself, then, for one of
// more than 4 characters that does not start with N and has no '-', the
// first two characters + "-" + the rest and the first one + "-" + the rest
// (PHBXA: PHBXA, PH-BXA, P-HBXA).
std::vector<std::string> gf_regVariants(const std::string& registration);
// Exact lookup of one spelling; true and out filled when found, else out is
// unchanged. Callers try gf_regVariants in order and stop at the first hit.
bool gf_dbaseLookup(std::optional<RegistrationRecord>& out, const std::string& variant);
// find(spelling) for the spellings of gf_regVariants in turn, without making
// them up front; the first result that is not null (null when none is).
template <class Find>
auto gf_firstRegVariant(const std::string& registration, const Find& find) -> decltype(find(registration))
{
    if (auto found = find(registration)) return found;
    if (registration.size() <= 4 || registration[0] == 'N' || registration.find('-') != std::string::npos)
        return nullptr;
    // "PH-BXA", then "P-HBXA" by moving the '-' one place to the front.
    std::string variant(registration.size() + 1, '-');
    variant[0] = registration[0];
    variant[1] = registration[1];
    registration.copy(variant.data() + 3, std::string::npos, 2);
    if (auto found = find(variant)) return found;
    variant[2] = variant[1];
    variant[1] = '-';
    return find(variant);
}
// The record of the first spelling of gf_regVariants found, without making
// the spellings up front; null when none is (or the registration is empty).
// The record lives as long as the data base read.
const RegistrationRecord* gf_findRegistration(const std::string& registration);
// That pattern for one field: the airline, type or operator of the first
// spelling found; "" when none is (or the registration is empty).
std::string gf_dbaseAirline(const std::string& registration);
std::string gf_dbaseType(const std::string& registration);
std::string gf_dbaseOperator(const std::string& registration);

// The scenery publisher of a scenery file name: "ORBX" when the name holds it
// in any letter case (adding the scan message "from filename => publisher
// ORBX", two blanks before ORBX); else the first name of the first publisher
// list of g_publishers one of whose names the file name holds (in any letter
// case); else "unknown".
std::string gf_publisherFromFilename(const std::string& fileName);

} // namespace jvt
