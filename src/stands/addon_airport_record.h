#pragma once
// What the add-on airport scan does with each airport record of a scenery
// file: link the airport to the archived stand file of its publisher, or
// write a stand file generated from the scenery's helipads and parking spots.
//
//   airports/my_ORBX/CODE.txt        link: "archive/ORBX/CODE.xml"
//   airports/my_thirdparty/CODE.txt  link: "archive/thirdparty/Pub%20Name/CODE.xml"
//   airports/my_ORBX/CODE.xml        generated, publisher ORBX
//   airports/my_thirdparty/CODE.xml  generated, any other publisher (also "unknown")
//
// Runs on the scan's worker threads, one scenery file per worker.
#include "stands/airport_record_decoding.h"
#include "stands/scenery_file.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace jvt {

// Set when a link file or a generated stand file was written; cleared at the
// start of every scan.
extern std::atomic<bool> g_scanProducedFiles;

inline constexpr const char* g_myOrbxFolder = "airports/my_ORBX";
inline constexpr const char* g_myThirdpartyFolder = "airports/my_thirdparty";

// "archive/ORBX/CODE.xml" when the reference data's add-on airports hold the
// code; else scan message "CODE does not exist as simaddon" and none.
std::optional<std::string> gf_orbxArchiveReference(const std::string& code);

// "archive/thirdparty/" + publisher (blanks as "%20") + "/CODE.xml" when the
// publisher's entry of the reference data lists the code; count becomes the
// archived file's number of stands (0 when unreadable, logged). Not listed:
// scan message "thirdparty PublisherCODE does not exist" and none.
std::optional<std::string> gf_thirdpartyArchiveReference(const std::string& publisher, const std::string& code,
                                                         int& count);

// The archive link of one airport: the publisher of the scenery path, and
// the link file when the archive holds the airport. A link file that cannot
// be written is reported and the airport counts as not linked, so it gets a
// generated stand file instead. Serialised across workers.
struct ArchiveLink {
    std::string publisher;
    bool linked = false;
    int archivedCount = 0;  // thirdparty only
};
ArchiveLink gf_linkToArchive(const std::string& code, const std::string& bglPath);

// The message of a generated file: "Generated CODE.xml: 12 positions, of
// which 1 helipad".
std::string gf_generatedMessage(const std::string& code, int positions, int helipads);

// Writes airports/my_ORBX or my_thirdparty/CODE.xml from the decoded airport
// (stands ordered by name); nothing without stands. Scan message
// "Generated ..." first; "===> Generating {} did not succeed" when the write
// fails. A folder that cannot be made throws std::filesystem::filesystem_error.
void gf_generateParkFile(const DecodedAirport& airport, const std::string& publisher, const std::string& bglPath);

// One airport record: link step, decoding, the parkpos message and, unless
// the airport is linked to an archived file with as many stands (or is a
// linked ORBX airport), the generated stand file. Decoding messages go to
// the scan messages also when a read past the end of the file ends it.
void gf_processAirportRecord(const SceneryWords& words, const AirportRecordAt& record, const std::string& bglPath);

// The body of one scan worker: reads and decodes one scenery file. A read past
// the end of the file throws std::out_of_range; records processed before it
// keep their files.
void gf_toParkingPositions(const std::filesystem::path& file);

} // namespace jvt
