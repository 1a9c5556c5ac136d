#pragma once
// Installed liveries for tests: the catalogue given is turned into the livery
// indexes that matching reads (without registrations or log lines). The
// destructor empties the indexes and the catalogue again.
#include "liveries/livery_data.h"

#include <string>
#include <vector>

namespace jvt::test {

class ScopedInstalledLiveries {
public:
    explicit ScopedInstalledLiveries(std::vector<LiveryData> liveries);
    ~ScopedInstalledLiveries();
    ScopedInstalledLiveries(const ScopedInstalledLiveries&) = delete;
    ScopedInstalledLiveries& operator=(const ScopedInstalledLiveries&) = delete;
};

// One generic ("ZZZ") passenger livery per type, titled "Generic " and the
// type's category name ("Generic Large").
std::vector<LiveryData> genericLiveries(const std::vector<std::pair<std::string, int>>& typeCategories);

} // namespace jvt::test
