#pragma once
// One scanned livery, the scan's list of them, and the state the scan's
// workers share: the titles already given to a livery and the report lists.
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace jvt {

// A livery the simulator can create: its title filed under an airline code
// and an aircraft type code. The empty record (empty airl) means "no livery".
struct LiveryData {
    std::string airl;   // ICAO airline code, "PVT" private, "ZZZ" generic
    std::string type;   // aircraft type code
    std::string title;  // the simulator title
    std::string atcid;  // registration, empty when none
    int priority = 0;   // 1-based livery folder index (at most 10); 0 when read from the catalogue
    bool cargo = false;

    // All fields but the priority.
    bool operator==(const LiveryData& other) const;
    // By airl, type, atcid, title, byte-wise; priority and cargo take no part.
    bool operator<(const LiveryData& other) const;
};

// The scan's result and the catalogue's content (start-up thread only).
extern std::list<LiveryData> g_liveries;

// Titles never to be turned into liveries; filled before a scan, read-only
// while the workers run.
extern std::vector<std::string> g_dontUseTitles;
// Builds the hashed look-up of g_dontUseTitles (before the workers start).
void gf_indexDontUseTitles();
// Exact comparison against the titles indexed last.
bool gf_isDontUseTitle(const std::string& title);

// A list of ready-made report lines behind its own lock.
template <typename Container>
class ReportLines {
public:
    void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    // Unlocked access: only while no worker runs.
    Container& lines() { return m_lines; }
    const Container& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::mutex m_mutex;
    Container m_lines;
};

// The scan's report lists; each is written to its file after the scan.
struct ScanReportLists {
    ReportLines<std::vector<std::string>> fixes;             // errors/Fixes.txt
    ReportLines<std::list<std::string>> invalidAirlineCodes; // errors/InvalidAirlineCodes.txt
    ReportLines<std::list<std::string>> invalidAircraftCodes;// errors/InvalidAircraftCodes.txt
    ReportLines<std::list<std::string>> invalidCfgFiles;     // errors/InvalidAircraftCfgFiles.txt
    ReportLines<std::list<std::string>> incompleteSections;  // errors/IncompleFltsimSections.txt
    ReportLines<std::list<std::string>> filesWithoutSections;// info/AircraftCfgWithNoFltsimSection.txt
    ReportLines<std::vector<std::string>> conversions;       // info/AirlineModelConversions.txt
    ReportLines<std::list<std::string>> skippedOnPriority;   // info/LiveriesSkippedOnPriority.txt
};
extern ScanReportLists g_scanReports;

// Makes a livery. With uniqueTitle the title is claimed for this scan first;
// a title already claimed gives the empty record.
LiveryData gf_makeLiveryData(int priority, const std::string& airl, const std::string& type, bool cargo,
                             const std::string& title, const std::string& atcid, bool uniqueTitle);
// True when the title was not yet claimed in this scan (and now is).
bool gf_claimScanTitle(const std::string& title);

void gf_addFixLine(const std::string& line);
void gf_addInvalidCfgLine(const std::string& line);
void gf_addIncompleteSectionLine(const std::string& line);
// "{:12} in {} " with the code and the file's text, then the header line.
std::string gf_invalidAirlineCodeLine(const std::string& code, const std::string& cfgFileText,
                                      const std::string& headerLine);
void gf_addInvalidAirlineCode(const std::string& code, const std::string& cfgFileText, const std::string& headerLine);
// "{:16} in {}" with the type code and the file's text.
std::string gf_invalidAircraftCodeLine(const std::string& type, const std::string& cfgFileText);
void gf_addInvalidAircraftCode(const std::string& type, const std::string& cfgFileText);
// "Fix: {} found in {} changed into {}".
std::string gf_fixLine(const std::string& wrong, const std::string& cfgFileText, const std::string& correct);

// Empties the report lists, the claimed titles and the don't-use titles.
// No worker may run.
void gf_resetScanState();

} // namespace jvt
