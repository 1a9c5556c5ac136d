#pragma once
// The data base's registrations: the records under their stored spelling, and
// beside them an index from every spelling a look-up may be asked under to
// the record that look-up answers, kept up to date on each insert. A look-up
// tries the registration itself, then (more than 4 characters, not starting
// with N, no '-') the first two characters + "-" + the rest, then the first
// one + "-" + the rest (PHBXA: PHBXA, PH-BXA, P-HBXA); the index holds the
// answer of that chain, so one hash find gives it.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace jvt {

// What the data base knows of one registration (the key).
struct RegistrationRecord {
    std::string airline;
    std::string type;
    std::string operatorCode;   // may be empty
    bool cargo = false;
};

class RegistrationTable {
public:
    using Map = std::unordered_map<std::string, RegistrationRecord>;
    using value_type = Map::value_type;
    using const_iterator = Map::const_iterator;
    using iterator = Map::iterator;

    RegistrationTable() = default;
    RegistrationTable(std::initializer_list<value_type> records) { assign(records); }
    RegistrationTable(RegistrationTable&&) noexcept = default;
    RegistrationTable& operator=(RegistrationTable&&) noexcept = default;
    // The index points into the records: a copy would point into the original.
    RegistrationTable(const RegistrationTable&) = delete;
    RegistrationTable& operator=(const RegistrationTable&) = delete;
    RegistrationTable& operator=(std::initializer_list<value_type> records)
    {
        clear();
        assign(records);
        return *this;
    }

    // As std::unordered_map::emplace: a stored spelling keeps its record.
    std::pair<iterator, bool> emplace(const std::string& registration, RegistrationRecord record);
    RegistrationRecord& operator[](const std::string& registration);

    // Exact spelling only.
    const_iterator find(const std::string& registration) const { return m_records.find(registration); }
    const RegistrationRecord& at(const std::string& registration) const { return m_records.at(registration); }
    // The record the chain of spellings above answers; null when none does.
    const RegistrationRecord* findAnySpelling(const std::string& registration) const
    {
        const auto it = m_bySpelling.find(registration);
        return it == m_bySpelling.end() ? nullptr : it->second.record;
    }

    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void reserve(std::size_t count);
    void clear();

private:
    struct Answer {
        const RegistrationRecord* record;
        std::uint8_t rank;   // 0 the spelling itself, 1 and 2 the variants tried after it
    };
    void assign(std::initializer_list<value_type> records);
    void index(const std::string& stored, const RegistrationRecord& record);
    void offer(std::string spelling, const RegistrationRecord& record, std::uint8_t rank);

    Map m_records;
    std::unordered_map<std::string, Answer> m_bySpelling;
};

} // namespace jvt
