#pragma once
// Merging livery lists in livery order, as the scan does it: a section's
// liveries into its file's list, a worker's list into the scan's list.
#include "liveries/livery_data.h"

#include <list>

namespace jvt {

// Merges w into l in place by relinking (w is left empty): for each element
// of w in turn, pass the elements of l from the current position on as long as
// it is not less than them, and insert it before the first one it is less
// than (at the end when there is none). On two sorted lists this is the stable
// merge (of equivalent elements, those of l come first); on lists that are not
// sorted it is still this interleaving, each list keeping its own order.
void gf_mergeLiveries(std::list<LiveryData>& l, std::list<LiveryData>& w);

// Merges list after list into a target as gf_mergeLiveries one by one would,
// without walking the target for each list: while the target and the lists
// that come are sorted, they are gathered and put in place at once by one
// stable sort and one merge, which gives the same list. A list that is not
// sorted is merged on its own. finish() puts the gathered lists in place; it
// must be called before the target is read.
class LiveryMerger {
public:
    explicit LiveryMerger(std::list<LiveryData>& target);
    void merge(std::list<LiveryData> liveries);
    // Appends the list at the target's end.
    void append(std::list<LiveryData> liveries);
    void finish();

private:
    std::list<LiveryData>& m_target;
    std::list<LiveryData> m_pending;
    bool m_sorted;
};

} // namespace jvt
