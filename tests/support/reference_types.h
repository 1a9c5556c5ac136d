#pragma once
// The reference data base's type sets for tests that need a few known types:
// every type given is valid and in the set of its category. The destructor
// empties the whole reference data base again.
#include <string>
#include <utility>
#include <vector>

namespace jvt::test {

class ScopedReferenceTypes {
public:
    // (type, category 0..5) pairs.
    explicit ScopedReferenceTypes(const std::vector<std::pair<std::string, int>>& categories = {});
    ~ScopedReferenceTypes();
    ScopedReferenceTypes(const ScopedReferenceTypes&) = delete;
    ScopedReferenceTypes& operator=(const ScopedReferenceTypes&) = delete;

    void add(const std::string& type, int category);
    // Every type of the list in one category.
    void add(const std::vector<std::string>& types, int category);
};

} // namespace jvt::test
