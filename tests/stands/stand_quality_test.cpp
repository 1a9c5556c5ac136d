// The quality figures of a stand file and their text.
#include "stands/stand_quality.h"
#include "stand_test_support.h"

#include <gtest/gtest.h>

namespace jvt {
namespace {

using test::makeOption;
using test::makeStand;

TEST(StandQuality, FiguresFromTheOptions)
{
    std::vector<Stand> stands{makeStand("A", 0, 0, 30)};
    EXPECT_EQ(gf_computeQuality(stands).Qf_real, -1);
    EXPECT_EQ(gf_computeQuality(stands).Qf_soft, -1);

    stands[0].options.push_back(makeOption(1, 1, {5}));   // 20 + 10000 + 100 + 2
    EXPECT_EQ(gf_computeQuality(stands).Qf_real, 63);
    EXPECT_EQ(gf_computeQuality(stands).Qf_soft, 0);

    stands.push_back(makeStand("B", 100, 0, 30));   // 10122 / 2 * 0.00625 = 31.6
    EXPECT_EQ(gf_computeQuality(stands).Qf_real, 32);

    std::vector<Stand> full{makeStand("A", 0, 0, 30)};
    for (int i = 0; i < 300; ++i) {
        StandOption o = makeOption(i + 1, i % 7 + 1, {});
        o.slots.set();
        full[0].options.push_back(o);
    }
    EXPECT_EQ(gf_computeQuality(full).Qf_real, 99);   // 4000 + 10000 + 700 + 1200

    std::vector<Stand> dropped{makeStand("A", 0, 0, 30)};
    dropped[0].options.push_back(makeOption(0, 1, {5}));
    EXPECT_EQ(gf_computeQuality(dropped).Qf_real, 0);
    EXPECT_EQ(gf_computeQuality(dropped).Qf_soft, 0);
}

TEST(StandQuality, Texts)
{
    // The soft figure shows while the real one is below 45, the mark below
    // which soft learning is on.
    EXPECT_EQ(gf_qualityText({40, 0}), "40/ 0");
    EXPECT_EQ(gf_qualityText({44, 12}), "44/12");
    EXPECT_EQ(gf_qualityText({45, 0}), "45");
    EXPECT_EQ(gf_qualityText({70, 12}), "70");
    EXPECT_EQ(gf_qualityText({-1, -1}), "  ");
    EXPECT_EQ(gf_qualityText({-1, 5}), "-1/ 5");
}

} // namespace
} // namespace jvt
