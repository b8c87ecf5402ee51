// Colour conversions between byte and float records.
#include "ccTypes.h"

#include <cmath>

#include <gtest/gtest.h>

// Checks colour conversion in both directions between byte and float channels, including values
// outside 0 to 1, and shows that float colours are compared exactly.
USING_NS_FN;

namespace {

// A channel is scaled by 255, cut toward zero and reduced to its low byte: 0.5 gives 127.5 and so
// 127, while 0.999 gives 254.745 and so 254, not 255.
TEST(ccTypesTest, FloatToByteTruncatesAndWraps)
{
    struct Case {
        float component;
        GLubyte expected;
    } cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254},
        {2.0f, 254},            // 510 -> low byte 0xFE
        {-0.5f, 0x81},          // -127 -> low byte 0x81
        {-0.001f, 0},           // -0.255 truncates toward zero
        {1e12f, 0xFF},          // beyond int range: saturated, no undefined conversion
        {-1e12f, 0x00},
        {std::nanf(""), 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ccColorByteFromFloat(c.component)) << "component " << c.component;
    }
    ccColor4B b = ccc4BFromccc4F(ccc4f(1, 0.5f, 0, 1));
    EXPECT_EQ(255, b.r);
    EXPECT_EQ(127, b.g);
    EXPECT_EQ(0, b.b);
    EXPECT_EQ(255, b.a);
}

TEST(ccTypesTest, ByteToFloatAndEquality)
{
    ccColor4F f = ccc4FFromccc3B(ccc3(255, 0, 51));
    EXPECT_EQ(1.0f, f.r);
    EXPECT_EQ(0.0f, f.g);
    EXPECT_EQ(51 / 255.0f, f.b);
    // The three-channel source has no alpha, so the result becomes opaque.
    EXPECT_EQ(1.0f, f.a);
    EXPECT_EQ(0.0f, ccc4FFromccc4B(ccc4(0, 0, 0, 0)).a);

    EXPECT_TRUE(ccc4FEqual(ccc4f(0.5f, 0, 0, 1), ccc4f(0.5f, 0, 0, 1)));
    // The second value is the next float above 0.5, so a tolerance would wrongly accept it.
    EXPECT_FALSE(ccc4FEqual(ccc4f(0.5f, 0, 0, 1), ccc4f(0.50000005f, 0, 0, 1)));
    EXPECT_TRUE(ccc3BEqual(ccWHITE, ccc3(255, 255, 255)));
    EXPECT_FALSE(ccc3BEqual(ccGRAY, ccc3(166, 166, 165)));
}

} // namespace
