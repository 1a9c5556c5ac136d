#include "simlink/live_index.h"

namespace jvt {

void LiveHexIndex::sync(const std::vector<LiveAircraft>& aircraft)
{
    bool same = m_order.size() == aircraft.size();
    for (std::size_t i = 0; same && i < aircraft.size(); ++i)
        same = m_order[i] == aircraft[i].record.hexid;
    if (same)
        return;
    m_order.clear();
    m_first.clear();
    m_first.reserve(aircraft.size());
    for (std::size_t i = 0; i < aircraft.size(); ++i) {
        m_order.push_back(aircraft[i].record.hexid);
        m_first.emplace(aircraft[i].record.hexid, i);   // an earlier place is kept
    }
}

void LiveHexIndex::appended(const std::vector<LiveAircraft>& aircraft)
{
    const int hexid = aircraft.back().record.hexid;
    m_order.push_back(hexid);
    m_first.emplace(hexid, aircraft.size() - 1);
}

std::size_t LiveHexIndex::find(int hexid) const
{
    const auto it = m_first.find(hexid);
    return it == m_first.end() ? npos : it->second;
}

} // namespace jvt
