// Power-of-two rounding of texture sizes.
#include "support/ccUtils.h"

#include <gtest/gtest.h>

USING_NS_FN;

namespace {

TEST(ccUtilsTest, NextPOTTable)
{
    struct Case {
        unsigned int x, expected;
    } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {480, 512}, {1024, 1024}, {1025, 2048},
        {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, {0xFFFFFFFFu, 0},  // no 32-bit power of two is large enough
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ccNextPOT(c.x)) << "x = " << c.x;
    }
}

} // namespace
