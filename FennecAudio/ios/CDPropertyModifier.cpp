// Interpolators and the property faders of the audio classes.
#include "FennecAudio/ios/CDPropertyModifier.h"

#include <cmath>


using namespace fennec;

CDFloatInterpolator::CDFloatInterpolator(int type, float startValue, float endValue)
    : start_(startValue), end_(endValue), interpolationType_(type)
{
}

float CDFloatInterpolator::interpolate(float t) const
{
    // From 1 on the end value is returned as it is, because the exponential curves below stop
    // about a thousandth of the change short of it.
    if (t >= 1.0f) {
        return end_;
    }
    const float delta = end_ - start_;
    switch (interpolationType_) {
    case kIT_Linear:
        return start_ + delta * t;
    case kIT_SCurve:
        // Slow at both ends: a quarter of the way through, 0.0625 * 2.5 gives about 16% of the
        // change.
        return start_ + delta * t * t * (3.0f - 2.0f * t);
    case kIT_Exponential:
        // Halfway through, 1 - 2^-5 has already made about 97% of the change.
        if (end_ <= start_) {
            // A fade out falls fast, then settles.
            return start_ + delta * (1.0f - std::pow(2.0f, -10.0f * t));
        }
        if (t == 0.0f) {
            return start_;
        }
        // Halfway through, 2^-5 - 0.001 has made only about 3% of the change; the 0.001 nearly
        // cancels the 2^-10 left near t = 0.
        return start_ + delta * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
    default:
        return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier(CCObject* target, int interpolationType, float startValue, float endValue)
    : target_(target),
      interpolator_(new CDFloatInterpolator(interpolationType, startValue, endValue)),
      startValue_(startValue),
      endValue_(endValue)
{
    if (target_ != nullptr) {
        target_->retain();
    }
}

CDPropertyModifier::~CDPropertyModifier()
{
    if (target_ != nullptr) {
        target_->release();
    }
    interpolator_->release();
}

void CDPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        _setTargetProperty(interpolator_->interpolate(t));
        return;
    }
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) {
        _stopTarget();
    }
}

void CDPropertyModifier::setStartValue(float value)
{
    startValue_ = value;
    interpolator_->setStart(value);
}

void CDPropertyModifier::setEndValue(float value)
{
    // Both copies must change together: modify reads the interpolator below 1 and endValue_ from 1
    // on.
    endValue_ = value;
    interpolator_->setEnd(value);
}
