// The easing curves through the dispatcher that bone tweens call: one table of progress values,
// the in-out curves' middle and end, overshooting curves, and unknown types.
#include "extensions/CCArmature/utils/CCTweenFunction.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fennec::extension;

namespace {

float eased(int type, float progress)
{
    return CCTweenFunction::tweenTo(0, 1, progress, 1, static_cast<CCTweenType>(type));
}

} // namespace

TEST(CCTweenFunctionTest, CurvesAtChosenProgress)
{
    const struct
    {
        int type;
        float progress;
        float expected;
        float tolerance;
    } cases[] = {
        { 0, 0.5f, 0.5f, 1e-6f },           // linear
        { 1, 0.5f, 0.29289323f, 1e-5f },    // sine in
        { 2, 0.5f, 0.5f, 1e-6f },           // sine in-out
        { 3, 0.5f, 0.70710677f, 1e-5f },    // sine out
        { 4, 0.5f, 0.25f, 1e-6f },          // quad in
        { 5, 0.5f, 0.75f, 1e-6f },          // quad out
        { 6, 0.25f, 0.125f, 1e-6f },        // quad in-out
        { 6, 0.75f, 0.875f, 1e-6f },
        { 7, 0.5f, 0.125f, 1e-6f },         // cubic in
        { 8, 0.5f, 0.875f, 1e-6f },         // cubic out
        { 10, 0.5f, 0.0625f, 1e-6f },       // quart in
        { 11, 0.5f, 0.9375f, 1e-6f },       // quart out
        { 13, 0.5f, 0.03125f, 1e-6f },      // quint in
        { 14, 0.5f, 0.96875f, 1e-6f },      // quint out
        { 16, 0.0f, 0.0f, 0.0f },           // expo in
        { 16, 0.5f, 0.03125f, 1e-6f },
        { 17, 1.0f, 1.0f, 0.0f },           // expo out
        { 17, 0.5f, 0.96875f, 1e-6f },
        { 19, 0.5f, 0.13397460f, 1e-5f },   // circ in
        { 20, 0.5f, 0.86602540f, 1e-5f },   // circ out
        { 22, 0.0f, 0.0f, 0.0f },           // elastic in
        { 22, 1.0f, 1.0f, 0.0f },
        { 22, 0.5f, -0.015625f, 1e-5f },
        { 23, 0.0f, 0.0f, 0.0f },           // elastic out
        { 23, 1.0f, 1.0f, 0.0f },
        { 23, 0.5f, 1.015625f, 1e-5f },
        { 24, 0.0f, 0.0f, 0.0f },           // elastic in-out
        { 24, 1.0f, 1.0f, 0.0f },
        { 25, 0.2f, -0.04645056f, 1e-5f },  // back in dips below the start
        { 26, 0.8f, 1.04645056f, 1e-5f },   // back out overshoots the end
        { 28, 0.0f, 0.0f, 1e-6f },          // bounce in
        { 28, 1.0f, 1.0f, 1e-6f },
        { 29, 0.0f, 0.0f, 1e-6f },          // bounce out
        { 29, 1.0f, 1.0f, 1e-5f },
        { 29, 0.5f, 0.765625f, 1e-5f },
        { 30, 0.0f, 0.0f, 1e-6f },          // bounce in-out
        { 30, 1.0f, 1.0f, 1e-5f },
        { 30, 0.5f, 0.5f, 1e-5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(eased(c.type, c.progress), c.expected, c.tolerance)
            << "type " << c.type << " at " << c.progress;
}

TEST(CCTweenFunctionTest, EveryInOutCurveIsHalfWayAtTheMiddleAndDoneAtTheEnd)
{
    // Sine, quad, cubic, quart, quint, expo, circ, elastic, back and bounce.
    for (int type : { 2, 6, 9, 12, 15, 18, 21, 24, 27, 30 }) {
        EXPECT_NEAR(eased(type, 0.5f), 0.5f, 1e-5f) << "type " << type;
        EXPECT_NEAR(eased(type, 1.0f), 1.0f, 1e-5f) << "type " << type;
        EXPECT_NEAR(eased(type, 0.0f), 0.0f, 1e-5f) << "type " << type;
    }
    // Every named curve starts at 0 and ends at 1.
    for (int type = 0; type <= 30; ++type) {
        EXPECT_NEAR(eased(type, 0.0f), 0.0f, 1e-5f) << "type " << type;
        EXPECT_NEAR(eased(type, 1.0f), 1.0f, 1e-5f) << "type " << type;
    }
}

TEST(CCTweenFunctionTest, UnknownTypesEaseInAndOutAlongASine)
{
    for (int type : { 31, -1, 10000, 123456 }) {
        for (float progress : { 0.1f, 0.3f, 0.5f, 0.9f })
            EXPECT_FLOAT_EQ(eased(type, progress), eased(2, progress)) << "type " << type;
    }
    EXPECT_NE(eased(31, 0.3f), eased(0, 0.3f));
}

TEST(CCTweenFunctionTest, CurvesScaleToAnyBeginChangeAndDuration)
{
    // (t, b, c, d) = (1, 10, 4, 2): half-way from 10 toward 14.
    EXPECT_FLOAT_EQ(CCTweenFunction::linear(1, 10, 4, 2), 12.0f);
    EXPECT_FLOAT_EQ(CCTweenFunction::quadEaseIn(1, 10, 4, 2), 11.0f);
    EXPECT_FLOAT_EQ(CCTweenFunction::quadEaseInOut(1, 10, 4, 2), 12.0f);
    EXPECT_NEAR(CCTweenFunction::sineEaseOut(1, 10, 4, 2), 10 + 4 * 0.70710677f, 1e-5f);
    // A given overshoot and amplitude replace the defaults.
    EXPECT_FLOAT_EQ(CCTweenFunction::backEaseIn(1, 0, 1, 2, 3.0f), -0.25f);
    EXPECT_NEAR(CCTweenFunction::elasticEaseOut(1, 0, 1, 2, 2.0f, 0.5f),
                2.0 * std::pow(2.0, -5.0) * std::sin((1.0 - 0.5 / (2 * M_PI) * std::asin(0.5)) * 2 * M_PI / 0.5) + 1,
                1e-5);
}
