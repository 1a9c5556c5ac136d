#pragma once
// The live aircraft by hex id: where in g_liveAircraft each one stands, so
// that a batch of reports finds its aircraft with one look-up per report
// instead of a search through every aircraft. The list is changed in many
// places (removals, withdrawn creations, the exit, a restart), so the index
// checks itself against the list before it is used and is rebuilt when the
// list is no longer the one it describes.
//
// Threads: the main-loop thread (the owner of the list).
#include "simlink/live_aircraft.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace jvt {

class LiveHexIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Makes the index describe `aircraft`: kept when it still does (the same
    // hex ids in the same places), rebuilt otherwise.
    void sync(const std::vector<LiveAircraft>& aircraft);
    // The last aircraft of `aircraft` was just added to the synced list.
    void appended(const std::vector<LiveAircraft>& aircraft);
    // The place of the first aircraft with that hex id, or npos; valid while
    // the list is the one last synced.
    std::size_t find(int hexid) const;

private:
    std::vector<int> m_order;                        // the hex id at each place
    std::unordered_map<int, std::size_t> m_first;    // hex id -> its first place
};

} // namespace jvt
