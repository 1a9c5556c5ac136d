#include "frame/util/boxed.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Big {
    std::array<int, 64> values{};
    int count = 0;
};

// Nothing is made until asked for; a copy holds its own value; a reset gives
// the first value back in place.
TEST(BoxedTest, MadeOnFirstUseCopiedDeeplyAndResetInPlace)
{
    jvt::Boxed<Big> a;
    EXPECT_EQ(a.find(), nullptr);
    a.reset();   // nothing made: nothing to do
    EXPECT_EQ(a.find(), nullptr);
    jvt::Boxed<Big> emptyCopy = a;
    EXPECT_EQ(emptyCopy.find(), nullptr);

    a.get().count = 3;
    a.get().values[5] = 7;
    jvt::Boxed<Big> b = a;
    b.get().count = 4;
    EXPECT_EQ(a.find()->count, 3);
    EXPECT_EQ(b.find()->values[5], 7);

    const Big* held = a.find();
    a.reset();
    EXPECT_EQ(a.find(), held);   // the memory is kept
    EXPECT_EQ(a.find()->count, 0);
    EXPECT_EQ(a.find()->values[5], 0);

    b = emptyCopy;
    EXPECT_EQ(b.find(), nullptr);
    jvt::Boxed<Big> c = std::move(a);
    EXPECT_EQ(c.find(), held);
}

} // namespace
