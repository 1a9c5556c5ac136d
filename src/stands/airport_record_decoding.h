#pragma once
// The decoding of one airport record of a scenery file: its altitude, its
// name, its helipads and its parking list, into the stands of the airport.
//
// Airport record (0x003C, or 0x00AB with 4 bytes more before the
// sub-records): 0x14 altitude (i32 mm), 0x28 packed identifier, sub-records
// from 0x38 (0x3C) on, each a u16 id and an i32 size:
//   0x0019 name        text from 0x06, zero-padded
//   0x0026 helipad     0x0C lon, 0x10 lat (packed), 0x1C width, 0x20 heading (f32)
//   0x003D / 0x00AD    parking list of a 0x003C / 0x00AB record: 0x06 u16
//                      count, entries from 0x08. Entry word 0: name code
//                      (bits 0-5), type (8-11), number (12-23), extra words c
//                      (24-31); word 1 radius m, word 2 heading deg (f32);
//                      words 7, 8 lon, lat (packed); then c words (and one
//                      more in a 0x00AD list).
// The parking list ends the record's sub-record walk.
#include "frame/util/geodesy.h"
#include "stands/scenery_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jvt {

// A stand as the scenery gives it.
struct SceneryStand {
    std::string name;
    LatLon position;           // degrees
    double heading = 0.0;      // radians; a heading of exactly 0 degrees is 2 pi
    double radiusMetres = 0.0;
    bool cargo = false;
    bool ramp = false;
    bool heli = false;
    bool nameSuffixed = false; // the name got a suffix letter to be unique
};

// One decoded airport record.
struct DecodedAirport {
    std::string icao;
    std::string name;          // bytes as stored; empty when none or two different names
    int altitudeFt = 0;
    int helipads = 0;
    std::vector<SceneryStand> stands;  // helipads and parking stands, in decoding order
};

// The record's altitude: round(mm * 3.2808399 / 1000) feet, halves away from
// zero; 0 when below -20 or above 10000 feet.
int gf_altitudeFeetFromMillimetres(std::int32_t millimetres);

// The name of a name sub-record at word index `at`: min(size - 6, 45) bytes
// from byte 6, zero bytes at the end removed. A name that runs past the end of
// the file is what could be read (logged, zeros kept).
std::string gf_decodeAirportName(const SceneryWords& words, std::size_t at);

// The prefix of a parking name code 0..63: "", "r", "p", "np", "ep", "sep",
// "sp", "swp", "wp", "nwp", "g", "" for 0..11, then the character code + 53.
std::string gf_parkingNamePrefix(unsigned code);

// Decodes the record's altitude and sub-records into stands. Scan messages
// (rejected entries and helipads, names used more than seven times) are
// appended to `messages` as they arise, so they stay there when a read past
// the end of the file throws std::out_of_range. `path` is the scenery file's
// path as text, for the messages.
DecodedAirport gf_decodeAirportRecord(const SceneryWords& words, const AirportRecordAt& record,
                                      const std::string& path, std::vector<std::string>& messages);

// Every airport record of a scenery file's bytes, decoded in file order (the
// decoding alone, without archive links or stand files). Throws
// std::out_of_range like the walk; records decoded before are then lost.
std::vector<DecodedAirport> gf_decodeSceneryAirports(std::span<const std::uint8_t> bytes, const std::string& path,
                                                     std::vector<std::string>& messages);

} // namespace jvt
