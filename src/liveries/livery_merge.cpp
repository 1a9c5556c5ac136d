/*
 * Merges by relinking list nodes, without copying a livery. LiveryMerger collects sorted lists in
 * m_pending and merges them in one pass, while an unsorted list or an append first forces finish()
 * so that the order of arrival still counts.
 */
#include "liveries/livery_merge.h"

#include <algorithm>

namespace jvt {

void gf_mergeLiveries(std::list<LiveryData>& l, std::list<LiveryData>& w)
{
    auto at = l.begin();
    while (!w.empty()) {
        while (at != l.end() && !(w.front() < *at)) ++at;
        if (at == l.end()) {
            l.splice(l.end(), w);
            return;
        }
        // Splicing leaves the iterator valid, and it never moves back: 1 3 5 merged with 2 4 gives
        // 1 2 3 4 5.
        l.splice(at, w, w.begin());
    }
}

LiveryMerger::LiveryMerger(std::list<LiveryData>& target)
    : m_target(target), m_sorted(std::is_sorted(target.begin(), target.end()))
{
}

void LiveryMerger::merge(std::list<LiveryData> liveries)
{
    if (liveries.empty())
        return;
    if (m_sorted && std::is_sorted(liveries.begin(), liveries.end())) {
        m_pending.splice(m_pending.end(), liveries);
        return;
    }
    finish();
    gf_mergeLiveries(m_target, liveries);
    m_sorted = std::is_sorted(m_target.begin(), m_target.end());
}

void LiveryMerger::append(std::list<LiveryData> liveries)
{
    if (liveries.empty())
        return;
    finish();
    // Must be worked out before the splice empties the list, and after finish() has settled the
    // target's last element.
    m_sorted = m_sorted && std::is_sorted(liveries.begin(), liveries.end()) &&
               (m_target.empty() || !(liveries.front() < m_target.back()));
    m_target.splice(m_target.end(), liveries);
}

void LiveryMerger::finish()
{
    if (m_pending.empty())
        return;
    // The list's sort is stable, so equivalent liveries stay in the order they came.
    m_pending.sort();
    gf_mergeLiveries(m_target, m_pending);
}

} // namespace jvt
