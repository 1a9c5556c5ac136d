// Merging livery lists: the interleaving of two lists (sorted or not), and
// the merger that gathers sorted lists giving the same list as merging them
// one by one.
#include "liveries/livery_merge.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace jvt::test {
namespace {

// A list from "airline/title" words: "B/x" is airline B, title x.
std::list<LiveryData> lf_list(std::initializer_list<const char*> words)
{
    std::list<LiveryData> list;
    for (std::string w : words) list.push_back(LiveryData{w.substr(0, w.find('/')), "B738", w.substr(w.find('/') + 1), "", 1, false});
    return list;
}

std::string lf_text(const std::list<LiveryData>& list)
{
    std::string text;
    for (const LiveryData& l : list) text += (text.empty() ? "" : " ") + l.airl + "/" + l.title;
    return text;
}

struct MergeCase {
    const char* name;
    std::list<LiveryData> l, w;
    const char* merged;
};

void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name << ": " << lf_text(c.l) << " + " << lf_text(c.w);
}

class LiveryMergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(LiveryMergeTable, InterleavesAsDescribed)
{
    MergeCase c = GetParam();
    gf_mergeLiveries(c.l, c.w);
    EXPECT_EQ(lf_text(c.l), c.merged);
    EXPECT_TRUE(c.w.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LiveryMergeTable,
    ::testing::Values(
        MergeCase{"BothSorted", lf_list({"A/a", "C/c", "E/e"}), lf_list({"B/b", "D/d", "F/f"}), "A/a B/b C/c D/d E/e F/f"},
        MergeCase{"EquivalentOnesOfTheScanListFirst", lf_list({"A/x", "B/x"}), lf_list({"A/x", "A/x"}), "A/x A/x A/x B/x"},
        MergeCase{"IntoAnEmptyListUnsortedStaysAsItIs", {}, lf_list({"C/c", "A/a", "B/b"}), "C/c A/a B/b"},
        // A section whose codes a fix made unsorted ("ABC" became PVT after sorting).
        MergeCase{"UnsortedWorkerList", lf_list({"B/b", "D/d"}), lf_list({"PVT/p", "C/c"}), "B/b D/d PVT/p C/c"},
        MergeCase{"UnsortedWorkerListSmallerAfterLarger", lf_list({"B/b", "D/d", "F/f"}), lf_list({"C/c", "A/a", "E/e"}),
                  "B/b C/c A/a D/d E/e F/f"},
        MergeCase{"UnsortedScanList", lf_list({"D/d", "B/b"}), lf_list({"C/c", "E/e"}), "C/c D/d B/b E/e"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(LiveryMerger, GivesTheListOfMergingEveryListInTurn)
{
    // Lists of few values (many ties), most sorted, some not, merged and appended.
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        std::list<LiveryData> start = lf_list({"B/b"}), expected = start, target = start;
        LiveryMerger merger(target);
        for (int i = 0; i < 30; ++i) {
            std::list<LiveryData> list;
            for (int n = random() % 6; n > 0; --n)
                list.push_back(LiveryData{std::string(1, static_cast<char>('A' + random() % 3)), "B738",
                                          std::string(1, static_cast<char>('a' + random() % 3)), "", i, false});
            if (random() % 4 != 0) list.sort();
            std::list<LiveryData> copy = list;
            if (random() % 8 == 0) {
                expected.splice(expected.end(), copy);
                merger.append(std::move(list));
            } else {
                gf_mergeLiveries(expected, copy);
                merger.merge(std::move(list));
            }
        }
        merger.finish();
        std::vector<std::pair<std::string, int>> got, want;
        for (const LiveryData& l : target) got.emplace_back(l.airl + l.title, l.priority);
        for (const LiveryData& l : expected) want.emplace_back(l.airl + l.title, l.priority);
        EXPECT_EQ(got, want) << "round " << round;
    }
}

} // namespace
} // namespace jvt::test
