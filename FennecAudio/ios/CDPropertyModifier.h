// Changing one audio property over time: an interpolator maps a normalised time to a value
// on a curve, and a modifier applies that value to its target each time it is told the
// time. The caller drives the time; nothing schedules a modifier on its own.
#ifndef FENNEC_AUDIO_CDPROPERTYMODIFIER_H
#define FENNEC_AUDIO_CDPROPERTYMODIFIER_H

#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/ios/CDConfig.h"
#include "FennecAudio/ios/CDSoundEngine.h"
#include "cocoa/CCObject.h"

class CDFloatInterpolator : public fennec::CCObject
{
public:
    CDFloatInterpolator(int type, float startValue, float endValue);

    // t is 0 at the start and 1 at the end; from 1 on the end value.
    float interpolate(float t) const;

    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    float start_;
    float end_;
    int interpolationType_;
};

class CDPropertyModifier : public fennec::CCObject
{
public:
    // Retains the target.
    CDPropertyModifier(fennec::CCObject* target, int interpolationType, float startValue, float endValue);
    ~CDPropertyModifier() override;

    // Below 1 the interpolated value; from 1 on the end value, then the target is stopped
    // when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const { return interpolator_->interpolationType(); }
    void setInterpolationType(int type) { interpolator_->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool stop) { stopTargetWhenComplete_ = stop; }
    CDFloatInterpolator* interpolator() const { return interpolator_; }
    fennec::CCObject* target() const { return target_; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    fennec::CCObject* target_;

private:
    CDFloatInterpolator* interpolator_;
    float startValue_;
    float endValue_;
    bool stopTargetWhenComplete_ = false;
};

// A fader: the property it moves is read and written through two operations of its one
// target class, and a third stops the target.
template <class Target, void (Target::*Set)(float), float (Target::*Get)(), class StopResult,
          StopResult (Target::*Stop)()>
class CDTargetFader : public CDPropertyModifier
{
public:
    CDTargetFader(Target* target, int interpolationType, float startValue, float endValue)
        : CDPropertyModifier(target, interpolationType, startValue, endValue), m_pTarget(target)
    {
    }

protected:
    void _setTargetProperty(float value) override { (m_pTarget->*Set)(value); }
    float _getTargetProperty() override { return (m_pTarget->*Get)(); }
    void _stopTarget() override { (m_pTarget->*Stop)(); }

private:
    Target* m_pTarget;
};

typedef CDTargetFader<CDSoundSource, &CDSoundSource::setGain, &CDSoundSource::gain, bool, &CDSoundSource::stop>
    CDSoundSourceFader;
typedef CDTargetFader<CDSoundSource, &CDSoundSource::setPan, &CDSoundSource::pan, bool, &CDSoundSource::stop>
    CDSoundSourcePanner;
typedef CDTargetFader<CDSoundSource, &CDSoundSource::setPitch, &CDSoundSource::pitch, bool, &CDSoundSource::stop>
    CDSoundSourcePitchBender;
typedef CDTargetFader<CDSoundEngine, &CDSoundEngine::setMasterGain, &CDSoundEngine::masterGain, void,
                      &CDSoundEngine::stopAllSounds>
    CDSoundEngineFader;
// A fade-out pauses the channel rather than stopping it, so that it can be faded back in.
typedef CDTargetFader<CDLongAudioSource, &CDLongAudioSource::setVolume, &CDLongAudioSource::volume, void,
                      &CDLongAudioSource::pause>
    CDLongAudioSourceFader;

#endif
