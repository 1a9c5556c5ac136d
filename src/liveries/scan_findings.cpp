/*
 * Records a worker's findings as steps and plays them back in apply, the only place here that
 * touches the shared reports, log and title claims. A step with liveries is a title claim,
 * whatever its kind; a step without them is a plain line sent to the list its kind names.
 */
#include "liveries/scan_findings.h"

#include "frame/log/log.h"
#include "liveries/livery_merge.h"

namespace jvt {

// An empty list is left out because front() needs an element and apply recognises a claim by its
// liveries. The title is copied before the list is moved away.
void ScanFindings::addClaimedLiveries(std::list<LiveryData> liveries, std::string refusedLine, bool merge)
{
    if (liveries.empty())
        return;
    std::string title = liveries.front().title;
    m_steps.push_back(Step{Kind::incomplete, std::move(refusedLine), std::move(liveries), std::move(title), merge});
}

std::list<LiveryData> ScanFindings::apply()
{
    std::list<LiveryData> result;
    LiveryMerger merger(result);
    for (Step& step : m_steps) {
        if (!step.liveries.empty()) {
            if (gf_claimScanTitle(step.title)) {
                if (step.merge)
                    merger.merge(std::move(step.liveries));
                else
                    merger.append(std::move(step.liveries));
            } else {
                for (std::size_t i = 0; i < step.liveries.size(); ++i)
                    gf_addIncompleteSectionLine(step.line);
            }
            continue;
        }
        switch (step.kind) {
        case Kind::fix: g_scanReports.fixes.add(std::move(step.line)); break;
        case Kind::invalidAirline: g_scanReports.invalidAirlineCodes.add(std::move(step.line)); break;
        case Kind::invalidAircraft: g_scanReports.invalidAircraftCodes.add(std::move(step.line)); break;
        case Kind::invalidCfg: g_scanReports.invalidCfgFiles.add(std::move(step.line)); break;
        case Kind::incomplete: g_scanReports.incompleteSections.add(std::move(step.line)); break;
        case Kind::noSections: g_scanReports.filesWithoutSections.add(std::move(step.line)); break;
        case Kind::log: gf_logLine(step.line); break;
        case Kind::logPrefixed: gf_logPrefixed(step.line); break;
        }
    }
    // The steps have been moved from, so they are dropped and a second apply gives an empty list.
    m_steps.clear();
    merger.finish();
    if (m_failed)
        result.clear();
    return result;
}

} // namespace jvt
