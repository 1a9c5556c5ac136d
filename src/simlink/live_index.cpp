/*
 * Keeps a hash table from hex id to list place in step with the aircraft list. sync compares the
 * ids in order and rebuilds on a difference; appended adds the newest entry without that
 * comparison, so it relies on an index already in step.
 */
#include "simlink/live_index.h"

#include <algorithm>
#include <bit>

namespace jvt {

void LiveHexIndex::layOut(std::size_t count)
{
    // For 20 ids, 40 rounds up to 64 slots; the shift is then 26, leaving the hash's top 6 bits as
    // slot number.
    const std::size_t slots = std::max<std::size_t>(16, std::bit_ceil(2 * count));
    m_slots.assign(slots, Slot{});
    m_mask = slots - 1;
    m_shift = 32 - std::countr_zero(slots);
}

void LiveHexIndex::insertOnce(int hexid, std::size_t place)
{
    for (std::size_t s = homeSlot(hexid);; s = (s + 1) & m_mask) {
        Slot& slot = m_slots[s];
        if (slot.place == m_free) {
            slot = Slot{hexid, static_cast<std::uint32_t>(place)};
            return;
        }
        // Going through the list in order, the first aircraft with a repeated id keeps the slot.
        if (slot.hexid == hexid)
            return;
    }
}

void LiveHexIndex::sync(const std::vector<LiveAircraft>& aircraft)
{
    bool same = !m_slots.empty() && m_order.size() == aircraft.size();
    for (std::size_t i = 0; same && i < aircraft.size(); ++i)
        same = m_order[i] == aircraft[i].record.hexid;
    if (same)
        return;
    m_order.clear();
    layOut(aircraft.size());
    for (std::size_t i = 0; i < aircraft.size(); ++i) {
        m_order.push_back(aircraft[i].record.hexid);
        insertOnce(aircraft[i].record.hexid, i);
    }
}

void LiveHexIndex::appended(const std::vector<LiveAircraft>& aircraft)
{
    const int hexid = aircraft.back().record.hexid;
    m_order.push_back(hexid);
    if (2 * m_order.size() > m_slots.size()) {
        // Grown past half full: laid out anew for the whole list.
        layOut(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            insertOnce(m_order[i], i);
        return;
    }
    insertOnce(hexid, aircraft.size() - 1);
}

} // namespace jvt
