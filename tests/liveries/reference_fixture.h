#pragma once
// A small reference data base covering every section: the plain data, and
// helpers to write it in the program's stored form and read it back.
#include "refdata-gen/data_set_writer.h"

namespace jvt::test {

inline refdata::DbaseSource smallDbase()
{
    refdata::DbaseSource s;
    s.types = {"A320", "A321", "B737", "B738", "B763", "B77W", "B744", "C172", "EC35", "F900", "CL30", "F16", "GLID"};
    s.large = {"A320", "A321", "B737", "B738", "B763"};
    s.heavy = {"B763", "B77W", "B744"};   // B763 in both: large wins
    s.buzjet = {"F900", "CL30"};
    s.rotorcraft = {"EC35"};
    s.highPerf = {"F16"};
    s.cargoTypes = {"B744"};
    s.similarGroups = {{"A321", "A320"}, {"B738", "B737"}};
    s.airlines = {"KLM", "BAW", "EZY", "ZZZ", "PVT", "BOX"};
    s.cargoOperators = {"BOX"};
    s.publishers = {"Second Pub, SPUB", "Alpha Scenery, ALS"};
    s.wingspans = {{"A320", 35.8}, {"B738", 34.32}, {"B77W", 64.8}, {"C172", 11.0}, {"XYZ9", 10.0}, {"A320", 99.0}};
    s.simAddonAirports = {"EGLL", "EHAM"};
    s.thirdParties = {{"Demo Pub", {"EGLL 112", "EHAM 40"}}};
    s.registrations = {
        {"G-ABCD", "BAW", "A320", "", false},
        {"PH-BXA", "KLM", "B738", "KLC", false},
        {"G-ABCD", "KLM", "B738", "", false},   // repeated: the first stays
        {"D-AXYZ", "BOX", "B77W", "BOX", true},
    };
    return s;
}

} // namespace jvt::test
