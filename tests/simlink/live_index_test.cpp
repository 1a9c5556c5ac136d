// The index of the live aircraft by hex id that the intake looks each report up in.
#include "simlink/live_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace jvt::test {
namespace {

std::vector<LiveAircraft> lf_withHexIds(const std::vector<int>& hexids)
{
    std::vector<LiveAircraft> list(hexids.size());
    for (std::size_t i = 0; i < hexids.size(); ++i)
        list[i].record.hexid = hexids[i];
    return list;
}

// Hex ids in strides that land on the same slots of a small table, a twin
// listed twice and ids never listed: each found at its own (first) place.
TEST(LiveHexIndexTest, EveryHexIdIsFoundAtItsFirstPlaceAndNoOtherIs)
{
    for (const int stride : {1, 16, 1 << 12, 0x10001}) {
        SCOPED_TRACE(stride);
        std::vector<int> hexids;
        for (int i = 0; i < 700; ++i)
            hexids.push_back(0x400000 + stride * i);
        hexids.push_back(0x400000 + stride * 5);   // a twin: the earlier place answers
        const std::vector<LiveAircraft> list = lf_withHexIds(hexids);
        LiveHexIndex index;
        index.sync(list);
        for (std::size_t i = 0; i < 700; ++i)
            ASSERT_EQ(index.find(hexids[i]), i);
        EXPECT_EQ(index.find(0x400000 - stride), LiveHexIndex::npos);
        EXPECT_EQ(index.find(0x400000 + stride * 700), LiveHexIndex::npos);
        EXPECT_EQ(index.find(0), LiveHexIndex::npos);
    }
}

// Aircraft added one by one from an empty list, past every growth of the
// table, then the list changed under the index: it is rebuilt on the next sync.
TEST(LiveHexIndexTest, AddedAircraftAreFoundAcrossGrowthAndAChangedListIsIndexedAnew)
{
    LiveHexIndex index;
    std::vector<LiveAircraft> list;
    index.sync(list);
    EXPECT_EQ(index.find(7), LiveHexIndex::npos);
    for (int i = 0; i < 300; ++i) {
        list.emplace_back().record.hexid = 0x100000 + 3 * i;
        index.appended(list);
        ASSERT_EQ(index.find(0x100000 + 3 * i), static_cast<std::size_t>(i));
        ASSERT_EQ(index.find(0x100000), 0u);
    }
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(index.find(0x100000 + 3 * i), static_cast<std::size_t>(i));
    std::swap(list.front(), list.back());
    list.pop_back();
    index.sync(list);
    EXPECT_EQ(index.find(0x100000 + 3 * 299), 0u);
    EXPECT_EQ(index.find(0x100000), LiveHexIndex::npos);
    EXPECT_EQ(index.find(0x100000 + 3), 1u);
}

} // namespace
} // namespace jvt::test
