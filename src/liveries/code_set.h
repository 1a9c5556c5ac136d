#pragma once
// An ordered set of short codes kept as one sorted list: built in one go from
// the data base's lists (one allocation, no tree nodes), looked up by binary
// search. Iterates in ascending byte order like std::set<std::string>.
#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace jvt {

class CodeSet {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    CodeSet() = default;
    CodeSet(std::initializer_list<std::string> codes) : m_codes(codes) { normalise(); }
    // Any other container of codes (an ordered set, a list).
    template <class Codes>
        requires std::ranges::range<Codes> && std::convertible_to<std::ranges::range_value_t<Codes>, std::string>
    CodeSet(const Codes& codes) : m_codes(codes.begin(), codes.end())
    {
        normalise();
    }
    // From codes already ascending and distinct.
    static CodeSet fromSorted(std::vector<std::string> codes)
    {
        CodeSet set;
        set.m_codes = std::move(codes);
        return set;
    }

    bool contains(std::string_view code) const
    {
        const auto it = std::lower_bound(m_codes.begin(), m_codes.end(), code,
                                         [](const std::string& a, std::string_view b) { return a < b; });
        return it != m_codes.end() && *it == code;
    }
    std::size_t count(std::string_view code) const { return contains(code) ? 1 : 0; }
    // True when the code was not in the set (a linear insert: for tests and small sets).
    bool insert(std::string code)
    {
        const auto it = std::lower_bound(m_codes.begin(), m_codes.end(), code);
        if (it != m_codes.end() && *it == code) return false;
        m_codes.insert(it, std::move(code));
        return true;
    }
    void clear() { m_codes.clear(); }
    std::size_t size() const { return m_codes.size(); }
    bool empty() const { return m_codes.empty(); }
    const_iterator begin() const { return m_codes.begin(); }
    const_iterator end() const { return m_codes.end(); }
    bool operator==(const CodeSet& other) const = default;

private:
    void normalise()
    {
        std::sort(m_codes.begin(), m_codes.end());
        m_codes.erase(std::unique(m_codes.begin(), m_codes.end()), m_codes.end());
    }
    std::vector<std::string> m_codes;
};

} // namespace jvt
