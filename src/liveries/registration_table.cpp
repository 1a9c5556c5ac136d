#include "liveries/registration_table.h"

namespace jvt {

std::pair<RegistrationTable::iterator, bool> RegistrationTable::emplace(const std::string& registration,
                                                                        RegistrationRecord record)
{
    auto placed = m_records.emplace(registration, std::move(record));
    if (placed.second) index(placed.first->first, placed.first->second);
    return placed;
}

RegistrationRecord& RegistrationTable::operator[](const std::string& registration)
{
    return emplace(registration, RegistrationRecord{}).first->second;
}

void RegistrationTable::reserve(std::size_t count)
{
    m_records.reserve(count);
    m_bySpelling.reserve(count + count / 2);
}

void RegistrationTable::clear()
{
    m_bySpelling.clear();
    m_records.clear();
}

void RegistrationTable::assign(std::initializer_list<value_type> records)
{
    for (const value_type& r : records) emplace(r.first, r.second);
}

// A stored spelling answers itself, and answers the spelling without its one
// '-' when that '-' is the one a variant puts at place 2 (rank 1) or at place
// 1 (rank 2) and the spelling without it is one variants are made for.
void RegistrationTable::index(const std::string& stored, const RegistrationRecord& record)
{
    offer(stored, record, 0);
    const std::size_t dash = stored.find('-');
    if ((dash != 1 && dash != 2) || stored.find('-', dash + 1) != std::string::npos) return;
    std::string bare = stored;
    bare.erase(dash, 1);
    if (bare.size() <= 4 || bare[0] == 'N') return;
    offer(std::move(bare), record, dash == 2 ? 1 : 2);
}

void RegistrationTable::offer(std::string spelling, const RegistrationRecord& record, std::uint8_t rank)
{
    const auto [it, added] = m_bySpelling.try_emplace(std::move(spelling), Answer{&record, rank});
    if (!added && rank < it->second.rank) it->second = Answer{&record, rank};
}

} // namespace jvt
