// The easing curves of bone tweens, in the classic (t, b, c, d) form: time t of duration d, begin
// value b, total change c. `tweenTo` picks a curve by the easing a key frame or movement stores.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCTWEENFUNCTION_H
#define FENNEC_EXTENSIONS_CCARMATURE_UTILS_CCTWEENFUNCTION_H

#include "extensions/CCArmature/utils/CCArmatureDefine.h"

NS_FN_EXT_BEGIN

class CCTweenFunction
{
public:
    // The curve of the tween type at (time, 0, 1, duration): the eased progress. `from` and `change`
    // are not used. Types outside 0 to 30 ease in and out along a sine; NO_TWEEN_EASING is the
    // callers' to test for and is never meant to reach here.
    static float tweenTo(float from, float change, float time, float duration, CCTweenType tweenType);

    static float linear(float t, float b, float c, float d);

    static float sineEaseIn(float t, float b, float c, float d);
    static float sineEaseOut(float t, float b, float c, float d);
    static float sineEaseInOut(float t, float b, float c, float d);

    static float quadEaseIn(float t, float b, float c, float d);
    static float quadEaseOut(float t, float b, float c, float d);
    static float quadEaseInOut(float t, float b, float c, float d);

    static float cubicEaseIn(float t, float b, float c, float d);
    static float cubicEaseOut(float t, float b, float c, float d);
    static float cubicEaseInOut(float t, float b, float c, float d);

    static float quartEaseIn(float t, float b, float c, float d);
    static float quartEaseOut(float t, float b, float c, float d);
    static float quartEaseInOut(float t, float b, float c, float d);

    static float quintEaseIn(float t, float b, float c, float d);
    static float quintEaseOut(float t, float b, float c, float d);
    static float quintEaseInOut(float t, float b, float c, float d);

    static float expoEaseIn(float t, float b, float c, float d);
    static float expoEaseOut(float t, float b, float c, float d);
    static float expoEaseInOut(float t, float b, float c, float d);

    static float circEaseIn(float t, float b, float c, float d);
    static float circEaseOut(float t, float b, float c, float d);
    static float circEaseInOut(float t, float b, float c, float d);

    // a: amplitude, p: period; 0 picks the defaults.
    static float elasticEaseIn(float t, float b, float c, float d, float a = 0, float p = 0);
    static float elasticEaseOut(float t, float b, float c, float d, float a = 0, float p = 0);
    static float elasticEaseInOut(float t, float b, float c, float d, float a = 0, float p = 0);

    // s: overshoot; 0 picks the default.
    static float backEaseIn(float t, float b, float c, float d, float s = 0);
    static float backEaseOut(float t, float b, float c, float d, float s = 0);
    static float backEaseInOut(float t, float b, float c, float d, float s = 0);

    static float bounceEaseIn(float t, float b, float c, float d);
    static float bounceEaseOut(float t, float b, float c, float d);
    static float bounceEaseInOut(float t, float b, float c, float d);
};

NS_FN_EXT_END

#endif
