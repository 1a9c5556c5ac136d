#pragma once
// Faults waiting to be injected, each for the next calls of one endpoint.
#include <optional>
#include <vector>

#include "rt-standin/scenario.h"

namespace jvt::standin {

class FaultQueue {
public:
    void add(const Fault& fault);
    void clear();
    // Counts one call of `endpoint` for every fault of that endpoint and returns
    // the first that applies to it (its "after" calls passed, its count not used up).
    std::optional<Fault> take(Endpoint endpoint);
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        Fault fault;
        int seen = 0;
        int applied = 0;
    };
    std::vector<Entry> m_entries;
};

} // namespace jvt::standin
