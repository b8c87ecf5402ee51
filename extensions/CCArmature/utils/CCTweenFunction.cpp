// The easing curves. Trigonometry, powers and roots run in double precision on the float inputs.
#include "extensions/CCArmature/utils/CCTweenFunction.h"

#include <cmath>

// Computes the eased value at time t of a change that starts at b and covers c within the duration
// d. The entry point picks a curve by number and runs it from 0 to 1, so its result is a progress
// fraction. The in-out curves count time in half durations, from 0 to 2, and switch formula at 1,
// where both halves give b + c/2. No state is kept and time is not clamped; d must not be 0.
NS_FN_EXT_BEGIN

namespace {

const double kPi = 3.141592653589793;
const double kHalfPi = 1.5707963267948966;
const double kTwoPi = 2 * kPi;

// With this default the back curve dips to about a tenth of the change below its start, near 42%
// of the time.
const float kBackOvershoot = 1.70158f;
const float kBackInOutFactor = 1.525f;
const double kElasticPeriod = 0.3;
const double kElasticInOutPeriod = 0.3 * 1.5;

float power(double base, double exponent)
{
    return static_cast<float>(std::pow(base, exponent));
}

// The period, amplitude and phase of an elastic curve: 0 picks the default period (a fraction of
// the duration), and a too small amplitude becomes the change.
struct ElasticShape
{
    float a;
    float p;
    double s;
};

// Period and phase are in the time unit of d, and the phase is chosen so that the wave meets the
// end value exactly where its envelope is at full height.
ElasticShape elasticShape(float c, float d, float a, float p, double periodFactor)
{
    ElasticShape shape{ a, p, 0.0 };
    // For a duration of 2 and a factor of 0.3 the period is 0.6.
    if (shape.p == 0)
        shape.p = static_cast<float>(d * periodFactor);
    // An amplitude below the change could not reach the end value, and c / a would leave the range
    // of asin. With a = c, a quarter period puts the sine at its extreme.
    if (shape.a == 0 || shape.a < std::fabs(c)) {
        shape.a = c;
        shape.s = shape.p / 4.0;
    } else {
        shape.s = shape.p / kTwoPi * std::asin(c / shape.a);
    }
    return shape;
}

} // namespace

// The start and the change are ignored; a caller has to scale the returned fraction itself. Back
// and elastic curves can return values outside 0 to 1.
float CCTweenFunction::tweenTo(float from, float change, float time, float duration, CCTweenType tweenType)
{
    (void)from;
    (void)change;
    // The cases rely on the numeric values of the enum. The sine group has in-out before out,
    // while the other groups have it last.
    switch (static_cast<int>(tweenType)) {
    case 0: return linear(time, 0, 1, duration);
    case 1: return sineEaseIn(time, 0, 1, duration);
    case 2: return sineEaseInOut(time, 0, 1, duration);
    case 3: return sineEaseOut(time, 0, 1, duration);
    case 4: return quadEaseIn(time, 0, 1, duration);
    case 5: return quadEaseOut(time, 0, 1, duration);
    case 6: return quadEaseInOut(time, 0, 1, duration);
    case 7: return cubicEaseIn(time, 0, 1, duration);
    case 8: return cubicEaseOut(time, 0, 1, duration);
    case 9: return cubicEaseInOut(time, 0, 1, duration);
    case 10: return quartEaseIn(time, 0, 1, duration);
    case 11: return quartEaseOut(time, 0, 1, duration);
    case 12: return quartEaseInOut(time, 0, 1, duration);
    case 13: return quintEaseIn(time, 0, 1, duration);
    case 14: return quintEaseOut(time, 0, 1, duration);
    case 15: return quintEaseInOut(time, 0, 1, duration);
    case 16: return expoEaseIn(time, 0, 1, duration);
    case 17: return expoEaseOut(time, 0, 1, duration);
    case 18: return expoEaseInOut(time, 0, 1, duration);
    case 19: return circEaseIn(time, 0, 1, duration);
    case 20: return circEaseOut(time, 0, 1, duration);
    case 21: return circEaseInOut(time, 0, 1, duration);
    case 22: return elasticEaseIn(time, 0, 1, duration);
    case 23: return elasticEaseOut(time, 0, 1, duration);
    case 24: return elasticEaseInOut(time, 0, 1, duration);
    case 25: return backEaseIn(time, 0, 1, duration);
    case 26: return backEaseOut(time, 0, 1, duration);
    case 27: return backEaseInOut(time, 0, 1, duration);
    case 28: return bounceEaseIn(time, 0, 1, duration);
    case 29: return bounceEaseOut(time, 0, 1, duration);
    case 30: return bounceEaseInOut(time, 0, 1, duration);
    // Any number outside 0 to 30 gets the sine in-out curve.
    default: return sineEaseInOut(time, 0, 1, duration);
    }
}

// With b 5, c 10 and a quarter of the time gone, the result is 7.5.
float CCTweenFunction::linear(float t, float b, float c, float d)
{
    return c * t / d + b;
}

// The cosine falls from 1 to 0 over a quarter wave, flat at first, which gives the slow start.
float CCTweenFunction::sineEaseIn(float t, float b, float c, float d)
{
    return static_cast<float>(-c * std::cos(t / d * kHalfPi) + c + b);
}

float CCTweenFunction::sineEaseOut(float t, float b, float c, float d)
{
    return static_cast<float>(c * std::sin(t / d * kHalfPi) + b);
}

// Half a cosine wave, flat at both ends; at half time the cosine is 0 and the result is b + c/2.
float CCTweenFunction::sineEaseInOut(float t, float b, float c, float d)
{
    return static_cast<float>(-c / 2 * (std::cos(kPi * t / d) - 1) + b);
}

float CCTweenFunction::quadEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u + b;
}

// A parabola with its peak at u = 1, so the speed fades to 0 there. Half the time already gives
// 0.75 of the change.
float CCTweenFunction::quadEaseOut(float t, float b, float c, float d)
{
    const float u = t / d;
    return -c * u * (u - 2) + b;
}

float CCTweenFunction::quadEaseInOut(float t, float b, float c, float d)
{
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * u * u + b;
    // Restarts at 0 for the second half, where the falling parabola takes over at c/2.
    const float v = u - 1;
    return -c / 2 * (v * (v - 2) - 1) + b;
}

float CCTweenFunction::cubicEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u + b;
}

float CCTweenFunction::cubicEaseOut(float t, float b, float c, float d)
{
    // Shifted to run from -1 to 0, so the cube rises from -1 to 0 and adding 1 makes it start at
    // b. At half time the value is 1 - 0.125 = 0.875 of the change.
    const float u = t / d - 1;
    return c * (u * u * u + 1) + b;
}

float CCTweenFunction::cubicEaseInOut(float t, float b, float c, float d)
{
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * u * u * u + b;
    // Runs from -1 to 0 in the second half; at -1 the formula gives c/2 * (-1 + 2), the same c/2
    // where the first half ended.
    const float v = u - 2;
    return c / 2 * (v * v * v + 2) + b;
}

float CCTweenFunction::quartEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u * u + b;
}

float CCTweenFunction::quartEaseOut(float t, float b, float c, float d)
{
    const float u = t / d - 1;
    // An even power loses the sign of u, so the term falls from 1 to 0 and has to be subtracted,
    // unlike in the cubic and quintic curves.
    return -c * (u * u * u * u - 1) + b;
}

float CCTweenFunction::quartEaseInOut(float t, float b, float c, float d)
{
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * u * u * u * u + b;
    const float v = u - 2;
    // Negated for the same reason; at v = -1 it gives -c/2 * (1 - 2) = c/2.
    return -c / 2 * (v * v * v * v - 2) + b;
}

float CCTweenFunction::quintEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return c * u * u * u * u * u + b;
}

float CCTweenFunction::quintEaseOut(float t, float b, float c, float d)
{
    const float u = t / d - 1;
    // The odd power keeps its sign, so 1 is added as in the cubic curve.
    return c * (u * u * u * u * u + 1) + b;
}

float CCTweenFunction::quintEaseInOut(float t, float b, float c, float d)
{
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * u * u * u * u * u + b;
    const float v = u - 2;
    return c / 2 * (v * v * v * v * v + 2) + b;
}

float CCTweenFunction::expoEaseIn(float t, float b, float c, float d)
{
    // The power is 2^-10 at t = 0, not 0, so without this case the curve would start about 0.001
    // of the change too high.
    if (t == 0)
        return b;
    return c * power(2, 10 * (t / d - 1)) + b;
}

float CCTweenFunction::expoEaseOut(float t, float b, float c, float d)
{
    // The formula stops at 1 - 2^-10 of the change; this case makes the end exact.
    if (t == d)
        return b + c;
    return c * (1 - power(2, -10 * t / d)) + b;
}

float CCTweenFunction::expoEaseInOut(float t, float b, float c, float d)
{
    // Both ends need the exact value, since each half only approaches its own end.
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * power(2, 10 * (u - 1)) + b;
    return c / 2 * (2 - power(2, -10 * (u - 1))) + b;
}

// A quarter circle. Time must stay within the duration: beyond it 1 - u * u is negative and the
// root is NaN. Half the time gives 1 - sqrt(0.75), about 0.134 of the change.
float CCTweenFunction::circEaseIn(float t, float b, float c, float d)
{
    const float u = t / d;
    return static_cast<float>(-c * (std::sqrt(1.0 - u * u) - 1) + b);
}

float CCTweenFunction::circEaseOut(float t, float b, float c, float d)
{
    const float u = t / d - 1;
    return static_cast<float>(c * std::sqrt(1.0 - u * u) + b);
}

float CCTweenFunction::circEaseInOut(float t, float b, float c, float d)
{
    const float u = t / (d / 2);
    if (u < 1)
        return static_cast<float>(-c / 2 * (std::sqrt(1.0 - u * u) - 1) + b);
    // From -1 to 0, so the root grows from 0 to 1 and the value from c/2 to c.
    const float v = u - 2;
    return static_cast<float>(c / 2 * (std::sqrt(1.0 - v * v) + 1) + b);
}

float CCTweenFunction::elasticEaseIn(float t, float b, float c, float d, float a, float p)
{
    // The wave does not vanish exactly at the ends, so both ends are returned directly.
    if (t == 0)
        return b;
    const float u = t / d;
    if (u == 1)
        return b + c;
    const ElasticShape e = elasticShape(c, d, a, p, kElasticPeriod);
    const float v = u - 1;
    // The envelope grows from 2^-10 to 1. Multiplying v by d returns to time units, which the
    // phase and period are measured in.
    return static_cast<float>(-(e.a * std::pow(2.0, 10.0 * v) * std::sin((v * d - e.s) * kTwoPi / e.p)) + b);
}

float CCTweenFunction::elasticEaseOut(float t, float b, float c, float d, float a, float p)
{
    if (t == 0)
        return b;
    const float u = t / d;
    if (u == 1)
        return b + c;
    const ElasticShape e = elasticShape(c, d, a, p, kElasticPeriod);
    // The wave decays around the end value b + c, which is why c is added here and not in the
    // ease-in curve.
    return static_cast<float>(e.a * std::pow(2.0, -10.0 * u) * std::sin((u * d - e.s) * kTwoPi / e.p) + c + b);
}

float CCTweenFunction::elasticEaseInOut(float t, float b, float c, float d, float a, float p)
{
    if (t == 0)
        return b;
    const float u = t / (d / 2);
    if (u == 2)
        return b + c;
    // The longer default period is 0.45 of the duration.
    const ElasticShape e = elasticShape(c, d, a, p, kElasticInOutPeriod);
    const float v = u - 1;
    const double wave = std::sin((v * d - e.s) * kTwoPi / e.p);
    // At v = 0 the wave is -c / a, so both branches give c/2 and join without a jump.
    if (u < 1)
        return static_cast<float>(-0.5 * e.a * std::pow(2.0, 10.0 * v) * wave + b);
    return static_cast<float>(0.5 * e.a * std::pow(2.0, -10.0 * v) * wave + c + b);
}

float CCTweenFunction::backEaseIn(float t, float b, float c, float d, float s)
{
    // 0 means the default, so a curve without overshoot cannot be requested by passing 0.
    if (s == 0)
        s = kBackOvershoot;
    const float u = t / d;
    return c * u * u * ((s + 1) * u - s) + b;
}

float CCTweenFunction::backEaseOut(float t, float b, float c, float d, float s)
{
    if (s == 0)
        s = kBackOvershoot;
    const float u = t / d - 1;
    // The ease-in curve mirrored: it passes the end value by about a tenth of the change before
    // settling on it.
    return c * (u * u * ((s + 1) * u + s) + 1) + b;
}

float CCTweenFunction::backEaseInOut(float t, float b, float c, float d, float s)
{
    if (s == 0)
        s = kBackOvershoot;
    // Applied after the default is chosen; 1.70158 becomes about 2.595. Each half covers only c/2,
    // so the same factor would overshoot less.
    s *= kBackInOutFactor;
    const float u = t / (d / 2);
    if (u < 1)
        return c / 2 * (u * u * ((s + 1) * u - s)) + b;
    const float v = u - 2;
    return c / 2 * (v * v * ((s + 1) * v + s) + 2) + b;
}

// Four arcs of one parabola, split at 4/11, 8/11 and 10/11 of the time. Each arc reaches the full
// change at its borders: the first ends at 7.5625 * (4/11)^2 = 1. The later ones sink only to
// 0.75, 0.9375 and 0.984375 at their middles, so limits, centres and offsets must be changed
// together.
float CCTweenFunction::bounceEaseOut(float t, float b, float c, float d)
{
    const float u = t / d;
    if (u < 0.36363637f)
        return c * (7.5625f * u * u) + b;
    if (u < 0.72727275f) {
        const float v = u - 0.54545456f;
        return c * (7.5625f * v * v + 0.75f) + b;
    }
    if (u < 0.90909094f) {
        const float v = u - 0.8181818f;
        return c * (7.5625f * v * v + 0.9375f) + b;
    }
    const float v = u - 0.95454544f;
    return c * (7.5625f * v * v + 0.984375f) + b;
}

// The ease-out curve played backwards and upside down. The inner call starts from 0 so that b is
// added just once.
float CCTweenFunction::bounceEaseIn(float t, float b, float c, float d)
{
    return c - bounceEaseOut(d - t, 0, c, d) + b;
}

// Each half runs a full bounce curve at double speed and half height. At d/2 the second branch
// starts from 0 and adds c/2, where the first one ended.
float CCTweenFunction::bounceEaseInOut(float t, float b, float c, float d)
{
    if (t < d / 2)
        return bounceEaseIn(t * 2, 0, c, d) * 0.5f + b;
    return bounceEaseOut(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}

NS_FN_EXT_END
