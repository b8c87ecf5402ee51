// Ease actions: every curve at its sample points, the reverse table, copies and the
// duration and lifecycle they share with their inner action.
#include <cfloat>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "actions/ActionProbe.h"
#include "actions/CCActionEase.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using fennec_test::ProbeAction;
using fennec_test::runByHand;

namespace {

// Tests the ease actions, which bend the progress they are given and pass it on to an inner
// action. A ProbeAction stands in as that inner action and records the values it receives, its
// lifecycle calls and, through its name, whether it was reversed or copied. The curve tests build
// an ease from a factory, start it, update it once and read the probe's last value. The other
// tests look at which class and parameters a reverse or a copy ends up with, and at how the ease's
// clock drives the probe from start to stop.
typedef std::function<CCActionEase*(CCActionInterval*)> EaseFactory;

// What the inner action receives when the ease is at progress t.
float eased(const EaseFactory& make, float t)
{
    ProbeAction* inner = ProbeAction::create(1, nullptr, "inner");
    CCActionEase* ease = make(inner);
    // No node is needed, since the value reaching the probe is what gets measured. The start still
    // has to come before the update, as in a real run.
    ease->startWithTarget(nullptr);
    ease->update(t);
    return inner->updates.back();
}

} // namespace

// The four base classes pass progress through unchanged, so 0.3 comes out as 0.3. For sine,
// elastic, bounce and back, the out curve is the in curve turned round, out(t) = 1 - in(1 - t):
// bounce in at 0.5 is 0.234375 and bounce out is 0.765625. The rate pair differs: in is t^rate, so
// 0.5 gives 0.25, and out is t^(1/rate), so 0.25 gives 0.5.
TEST(CCActionEaseTest, EveryCurveAtItsSamplePoints)
{
    struct Row
    {
        const char* curve;
        // Each row builds a new ease round a new probe, so no row sees state left by another.
        EaseFactory make;
        // The in-out curves run an in curve and then an out curve at double speed and half height,
        // so t = 0.25 shows half of in at 0.5: 0.234375 / 2 = 0.1171875 for bounce. At t = 0.75 it
        // is 0.5 plus half of out at 0.5: 0.5 + 0.765625 / 2 = 0.8828125. Back in-out is the
        // exception, dipping to -0.0997 where halving would give -0.0438.
        float t;
        // Exponential in is 2^(10(t - 1)) - 0.001, so 0.5 gives 0.03125 - 0.001 = 0.03025 and t =
        // 1 ends at 0.999, short of 1. Exponential out at 0.5 is 1 - 0.03125 = 0.96875. The in-out
        // form misses both ends by 0.5 * 2^-10 = 0.00048828125. These ends are pinned exactly, so
        // a change that tidies them to 0 and 1 fails here.
        float expected;
        float tolerance;
    };
    // Doubles as a marker: a row with this tolerance is compared with EXPECT_EQ, for curves that
    // return the input or a fixed end value, or whose result is exact in float.
    const float exact = 0.0f;
    // Room for a few float steps near 1, for curves that go through pow, sin or cos.
    const float rounding = 2e-6f;
    // Elastic values are a decaying power times a sine. Out at 0.5 has the power 2^-5 = 0.03125;
    // with the default period the sine is 0.5, giving 1 + 0.015625, and with period 0.6 it is
    // -0.5, giving 1 - 0.015625. Bounce out joins parabolas of slope factor 7.5625: at 0.2 it is
    // 7.5625 * 0.04 = 0.3025, and at 0.5 the second one gives 0.75 + 0.015625.
    const std::vector<Row> rows = {
        {"plain", [](CCActionInterval* a) { return CCActionEase::create(a); }, 0.3f, 0.3f, exact},
        {"rate base", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); }, 0.3f, 0.3f, exact},
        {"elastic base", [](CCActionInterval* a) { return CCEaseElastic::create(a); }, 0.3f, 0.3f, exact},
        {"bounce base", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, 0.3f, 0.3f, exact},

        {"in rate 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 0.5f, 0.25f, rounding},
        {"in rate 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 1.0f, 1.0f, rounding},
        {"out rate 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, 0.25f, 0.5f, rounding},
        {"out rate 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, 0.0f, 0.0f, rounding},
        {"in-out rate 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.25f, 0.125f, rounding},
        {"in-out rate 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.75f, 0.875f, rounding},
        {"in-out rate 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 1.0f, 1.0f, rounding},

        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 0.0f, 0.0f, exact},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 1.0f, 0.999f, exact},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 0.5f, 0.030250f, 1e-6f},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 0.0f, 0.0f, exact},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 1.0f, 1.0f, exact},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 0.5f, 0.96875f, rounding},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 0.0f, 0.00048828125f, exact},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 0.5f, 0.5f, exact},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 1.0f, 0.99951171875f, exact},

        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, 0.0f, 0.0f, rounding},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, 0.5f, 0.29289322f, rounding},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, 1.0f, 1.0f, rounding},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, 0.5f, 0.70710678f, rounding},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, 1.0f, 1.0f, rounding},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, 0.25f, 0.14644661f, rounding},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, 1.0f, 1.0f, rounding},

        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a); }, 0.0f, 0.0f, exact},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a); }, 1.0f, 1.0f, exact},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a); }, 0.5f, -0.015625f, 1e-6f},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a); }, 0.5f, 1.015625f, 1e-6f},
        {"elastic out period 0.6", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.6f); }, 0.5f, 0.984375f, 1e-6f},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a); }, 1.0f, 1.0f, exact},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); }, 0.25f, -0.0078125f, 1e-6f},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); }, 0.75f, 1.0078125f, 1e-6f},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); }, 0.0f, 0.0f, exact},

        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 0.2f, 0.3025f, rounding},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 0.5f, 0.765625f, rounding},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 0.8f, 0.94000f, 1e-5f},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 1.0f, 1.0f, rounding},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, 0.5f, 0.234375f, rounding},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, 0.0f, 0.0f, rounding},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, 0.25f, 0.1171875f, rounding},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, 0.75f, 0.8828125f, rounding},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, 1.0f, 1.0f, rounding},

        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, 0.5f, -0.0876975f, 1e-6f},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, 1.0f, 1.0f, rounding},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 0.5f, 1.0876975f, 1e-6f},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 0.0f, 0.0f, rounding},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 0.25f, -0.0996818f, 1e-6f},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 0.75f, 1.0996818f, 1e-6f},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 1.0f, 1.0f, rounding},
    };
    for (const Row& row : rows) {
        const float got = eased(row.make, row.t);
        // Comparing floats with == works here because the row holds a copy of the same constant.
        if (row.tolerance == exact)
            EXPECT_EQ(got, row.expected) << row.curve << " at t = " << row.t;
        else
            EXPECT_NEAR(got, row.expected, row.tolerance) << row.curve << " at t = " << row.t;
    }
}

// The bounce curve is made of four parabolas, and neighbours meet at height 1. At 1 / 2.75 the
// first gives 7.5625 / 7.5625 = 1, and the second gives 0.75 + 0.25 = 1. A wrong offset in one
// piece would show as a jump.
TEST(CCActionEaseTest, BounceCurveIsContinuousAtEachThreshold)
{
    CCEaseBounce* bounce = CCEaseBounce::create(ProbeAction::create(1, nullptr, "inner"));
    for (double threshold : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
        // The float neighbours on either side of the rounded threshold fall in different pieces,
        // however the threshold itself was rounded.
        const float below = bounce->bounceTime(std::nextafter(static_cast<float>(threshold), 0.0f));
        const float above = bounce->bounceTime(std::nextafter(static_cast<float>(threshold), 1.0f));
        EXPECT_NEAR(below, above, 1e-5f) << "at " << threshold;
    }
}

// A period of 0 is replaced during update, not in create, and the replacement is stored in the
// action. The getter therefore changes its answer while the ease runs.
TEST(CCActionEaseTest, ElasticInOutWithPeriodZeroKeepsThePeriodItFallsBackTo)
{
    ProbeAction* inner = ProbeAction::create(1, nullptr, "inner");
    CCEaseElasticInOut* zero = CCEaseElasticInOut::create(inner, 0);
    zero->startWithTarget(nullptr);
    // At t = 0 the curve returns its end value without needing a period, so the 0 is still there
    // afterwards.
    zero->update(0);
    EXPECT_EQ(zero->getPeriod(), 0.0f);
    zero->update(0.3f);
    // The fallback is 0.3 * 1.5 = 0.45. Exact equality holds because both sides do the same float
    // multiplication.
    EXPECT_EQ(zero->getPeriod(), 0.3f * 1.5f);
    // An ease given 0.45 from the outset must agree with the one that fell back to it. The comma
    // expression runs the update first and then reads what the probe received.
    EXPECT_EQ(eased([](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.45f); }, 0.7f),
              (zero->update(0.7f), inner->updates.back()));
}

// A reverse has to undo the motion in time, so in and out swap classes for the exponential, sine,
// elastic, bounce and back curves, while the in-out forms keep theirs. The rate eases also keep
// their class and invert the rate instead. Each reverse wraps the reverse of the inner action.
TEST(CCActionEaseTest, ReversesFollowTheTable)
{
    struct Row
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        CCActionInterval* (*reversed)(CCActionInterval*);
        // Held by reference because type_info cannot be copied; the objects typeid refers to last
        // until the program ends.
        const std::type_info& expected;
    };
    const std::vector<Row> rows = {
        {"plain", [](CCActionInterval* a) { return CCActionEase::create(a)->reverse(); }, typeid(CCActionEase)},
        {"rate", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 2)->reverse(); }, typeid(CCEaseRateAction)},
        {"in", [](CCActionInterval* a) { return CCEaseIn::create(a, 2)->reverse(); }, typeid(CCEaseIn)},
        {"out", [](CCActionInterval* a) { return CCEaseOut::create(a, 2)->reverse(); }, typeid(CCEaseOut)},
        {"in-out", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2)->reverse(); }, typeid(CCEaseInOut)},
        {"exp in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a)->reverse(); }, typeid(CCEaseExponentialOut)},
        {"exp out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a)->reverse(); }, typeid(CCEaseExponentialIn)},
        {"exp in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a)->reverse(); }, typeid(CCEaseExponentialInOut)},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a)->reverse(); }, typeid(CCEaseSineOut)},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a)->reverse(); }, typeid(CCEaseSineIn)},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a)->reverse(); }, typeid(CCEaseSineInOut)},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.7f)->reverse(); }, typeid(CCEaseElasticOut)},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.7f)->reverse(); }, typeid(CCEaseElasticIn)},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.7f)->reverse(); }, typeid(CCEaseElasticInOut)},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a)->reverse(); }, typeid(CCEaseBounce)},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a)->reverse(); }, typeid(CCEaseBounceOut)},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a)->reverse(); }, typeid(CCEaseBounceIn)},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a)->reverse(); }, typeid(CCEaseBounceInOut)},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a)->reverse(); }, typeid(CCEaseBackOut)},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a)->reverse(); }, typeid(CCEaseBackIn)},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a)->reverse(); }, typeid(CCEaseBackInOut)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCActionInterval* reversed = row.reversed(ProbeAction::create(2, nullptr, "inner"));
        // Fatal, because applying typeid to a dereferenced null pointer in the next check would
        // throw.
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(typeid(*reversed), row.expected);
        CCActionEase* ease = static_cast<CCActionEase*>(reversed);
        // The probe adds an apostrophe to its name when reversed, which shows that the inner
        // action was turned round too and not merely wrapped again.
        EXPECT_EQ(static_cast<ProbeAction*>(ease->getInnerAction())->name, "inner'");
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
        // Non-null for the three elastic rows, which were created with a period of 0.7 so that a
        // reverse falling back to the default would be noticed.
        if (CCEaseElastic* elastic = dynamic_cast<CCEaseElastic*>(reversed)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.7f);
        }
    }

    ProbeAction* inner = ProbeAction::create(1, nullptr, "inner");
    // Inverting the rate works because t^2 is undone by t^(1/2): rate 2 becomes 0.5 and rate 4
    // becomes 0.25. The in-out form is symmetric and keeps its 2.
    EXPECT_FLOAT_EQ(static_cast<CCEaseIn*>(CCEaseIn::create(inner, 2)->reverse())->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<CCEaseOut*>(CCEaseOut::create(inner, 4)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<CCEaseRateAction*>(CCEaseRateAction::create(inner, 4)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<CCEaseInOut*>(CCEaseInOut::create(inner, 2)->reverse())->getRate(), 2.0f);
    // The elastic base has no reverse of its own and refuses the call, unlike the plain, rate and
    // bounce bases in the table.
    EXPECT_MISUSE(CCEaseElastic::create(inner)->reverse(), "Override me");
}

// A copy must not share its inner action, because both eases would then drive the same object.
// Parameters such as period and rate come along; the tag survives on CCActionEase but not on the
// sine ease tried here.
TEST(CCActionEaseTest, CopiesOwnACopyOfTheInnerActionAndOnlyThePlainEaseKeepsTheTag)
{
    ProbeAction* inner = ProbeAction::create(1, nullptr, "inner");
    CCEaseSineIn* sine = CCEaseSineIn::create(inner);
    sine->setTag(5);
    CCEaseSineIn* sineCopy = static_cast<CCEaseSineIn*>(sine->copy()->autorelease());
    EXPECT_NE(sineCopy->getInnerAction(), inner);
    // The probe marks its own copies with #copy, so the name shows that copy was called on the
    // inner action.
    EXPECT_EQ(static_cast<ProbeAction*>(sineCopy->getInnerAction())->name, "inner#copy");
    EXPECT_EQ(sineCopy->getTag(), kCCActionTagInvalid);

    CCActionEase* plain = CCActionEase::create(inner);
    plain->setTag(5);
    EXPECT_EQ(static_cast<CCActionEase*>(plain->copy()->autorelease())->getTag(), 5);

    // The period 0.8 and, below, the rate 3 have to come from the source action, since they are
    // not what a default would supply.
    CCEaseElasticOut* elastic = CCEaseElasticOut::create(inner, 0.8f);
    EXPECT_FLOAT_EQ(static_cast<CCEaseElasticOut*>(elastic->copy()->autorelease())->getPeriod(), 0.8f);
    CCEaseInOut* rate = CCEaseInOut::create(inner, 3);
    EXPECT_FLOAT_EQ(static_cast<CCEaseInOut*>(rate->copy()->autorelease())->getRate(), 3.0f);
}

TEST(CCActionEaseTest, TheEaseMeasuresTimeAndDrivesItsInnerActionThroughStartUpdateAndStop)
{
    std::vector<std::string> log;
    ProbeAction* inner = ProbeAction::create(2, &log, "inner");
    CCEaseIn* ease = CCEaseIn::create(inner, 2);
    EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f);
    // The elapsed times are 0, 1 and 2 of 2 seconds, so progress is 0, 0.5 and 1 and the probe
    // sees the squares 0, 0.25 and 1. The result 3 is the number of the step on which the ease was
    // done.
    EXPECT_EQ(runByHand(ease, nullptr, {0, 1, 1}), 3);
    EXPECT_THAT(log, ::testing::ElementsAre("inner:start", "inner:update(0)", "inner:update(0.25)", "inner:update(1)",
                                            "inner:stop"));
    // The inner action's own clock never ran.
    EXPECT_EQ(inner->getElapsed(), 0.0f);

    CCEaseOut* instantEase = CCEaseOut::create(ProbeAction::create(0, nullptr, "zero"), 2);
    // A zero duration is stored as FLT_EPSILON, which keeps the division of elapsed time by
    // duration defined.
    EXPECT_EQ(instantEase->getDuration(), FLT_EPSILON);
    // Finishes on the second step, not the first: the time passed to the first step is not
    // counted, so it shows progress 0.
    EXPECT_EQ(runByHand(instantEase, nullptr, {0.1f, 0.1f, 0.1f}), 2);
}

// The expected text is the assertion's own wording, where NULL appears as __null. It therefore
// matches with GCC-style headers and with assertions compiled in.
TEST(CCActionEaseTest, NullInnerActionIsAMisuseCheck)
{
    EXPECT_DEATH(CCEaseBounceOut::create(NULL), "Assertion `pAction != __null' failed");
}
