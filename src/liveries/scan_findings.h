#pragma once
// What one configuration file's worker found, kept in the order found and
// applied by the folder walker when it takes the worker's result, in the
// order the workers were started. The report lines, the log lines and the
// title claims therefore come out the same however the workers' timing falls:
// as if the files had been read one after the other.
#include "liveries/livery_data.h"

#include <list>
#include <string>
#include <vector>

namespace jvt {

// An outside file or folder of the scan: the path of this machine and its
// text as the simulator's user knows it (the Windows form), which the reports
// and messages show.
struct ScanPath {
    std::filesystem::path path;
    std::string text;
};

class ScanFindings {
public:
    enum class Kind { fix, invalidAirline, invalidAircraft, invalidCfg, incomplete, noSections, log, logPrefixed };

    void add(Kind kind, std::string line) { m_steps.push_back(Step{kind, std::move(line), {}, {}, false}); }
    // The liveries of one section, all with one title that the first of them
    // claims. A refused claim adds refusedLine once per livery to the
    // incomplete sections. With merge the liveries are merged into the file's
    // list in livery order, else appended.
    void addClaimedLiveries(std::list<LiveryData> liveries, std::string refusedLine, bool merge);

    // The worker stopped on an error (its text): what it found before stays
    // for the reports, the log and the title claims, but the file gives no
    // liveries.
    void fail(std::string what) { m_failure = std::move(what); m_failed = true; }
    bool failed() const { return m_failed; }
    const std::string& failure() const { return m_failure; }

    // Applies everything in order to the scan's shared state and returns the
    // file's liveries (none when the worker failed).
    std::list<LiveryData> apply();

private:
    struct Step {
        Kind kind;
        std::string line;
        std::list<LiveryData> liveries;
        std::string title;
        bool merge;
    };
    std::vector<Step> m_steps;
    std::string m_failure;
    bool m_failed = false;
};

} // namespace jvt
