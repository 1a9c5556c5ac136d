#pragma once
// The live aircraft by hex id: where in g_liveAircraft each one stands, so
// that a batch of reports finds its aircraft with one look-up per report
// instead of a search through every aircraft. The list is changed in many
// places (removals, withdrawn creations, the exit, a restart), so the index
// checks itself against the list before it is used and is rebuilt when the
// list is no longer the one it describes.
//
// The look-up is an open-addressed table of (hex id, place) pairs, at most
// half full, probed from a multiplicative hash of the hex id: a find reads
// one or two neighbouring slots, no node of a hash map.
//
// Threads: the main-loop thread (the owner of the list).
#include "simlink/live_aircraft.h"

#include <cstddef>
#include <cstdint>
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
    std::size_t find(int hexid) const
    {
        if (m_slots.empty())
            return npos;
        for (std::size_t s = homeSlot(hexid);; s = (s + 1) & m_mask) {
            const Slot& slot = m_slots[s];
            if (slot.place == m_free)
                return npos;
            if (slot.hexid == hexid)
                return slot.place;
        }
    }

private:
    static constexpr std::uint32_t m_free = 0xffffffffu;   // the place of an empty slot
    struct Slot {
        int hexid = 0;
        std::uint32_t place = m_free;
    };

    std::size_t homeSlot(int hexid) const
    {
        return static_cast<std::size_t>((static_cast<std::uint32_t>(hexid) * 0x9E3779B1u) >> m_shift) & m_mask;
    }
    // Puts the hex id at `place` unless it is there already (an earlier place is kept).
    void insertOnce(int hexid, std::size_t place);
    // Room for `count` hex ids at most half full; the slots emptied.
    void layOut(std::size_t count);

    std::vector<int> m_order;    // the hex id at each place
    std::vector<Slot> m_slots;   // a power of two of them
    std::size_t m_mask = 0;
    int m_shift = 32;
};

} // namespace jvt
