// Interpolation curves and the faders that apply them to sound sources, the engine and
// long-audio channels.
#include <gtest/gtest.h>

#include <cmath>

#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/ios/CDPropertyModifier.h"
#include "FennecAudio/AudioFixture.h"

using fennec_test::AudioFixture;

namespace {

// Feeds fixed times to the curves, then to the faders built on them, with no clock running. Each
// modify(t) sets the target's value at once, so an expected number follows from start, end and t
// alone. The curve table needs no sound device, while the later tests act on the shared manager's
// engine or music channel. What a test makes with new it also releases.
TEST(CDFloatInterpolatorTest, CurvesGiveTheirValues)
{
    const struct {
        int type;
        // From t = 1 on, the end value is given exactly, also for the unknown type 7, which gives
        // 0 before that. The S-curve fits t * t * (3 - 2t): at 0.25 that is 0.15625, times 10 is
        // 1.5625. The falling exponential fits 2^(-10t), 0.03125 at 0.5; the rising one fits
        // 2^(10(t - 1)) - 0.001, 0.03025 at 0.5, with its start given exactly as 0.
        float start, end, t, expected;
    } rows[] = {
        { kIT_Linear, 1.0f, 0.0f, 0.25f, 0.75f },
        { kIT_Linear, 1.0f, 0.0f, 1.0f, 0.0f },
        { kIT_Linear, 1.0f, 0.0f, 1.5f, 0.0f },
        { kIT_Linear, 2.0f, 4.0f, 0.0f, 2.0f },
        { kIT_SCurve, 0.0f, 10.0f, 0.5f, 5.0f },
        { kIT_SCurve, 0.0f, 10.0f, 0.25f, 1.5625f },
        { kIT_Exponential, 1.0f, 0.0f, 0.5f, 0.03125f },
        { kIT_Exponential, 1.0f, 0.0f, 0.0f, 1.0f },
        { kIT_Exponential, 0.0f, 1.0f, 0.0f, 0.0f },
        { kIT_Exponential, 0.0f, 1.0f, 0.5f, 0.03025f },
        { kIT_Exponential, 0.0f, 1.0f, 1.0f, 1.0f },
        { 7, 3.0f, 5.0f, 0.5f, 0.0f },
        { 7, 3.0f, 5.0f, 1.0f, 5.0f },
    };
    for (const auto& row : rows) {
        CDFloatInterpolator* interpolator = new CDFloatInterpolator(row.type, row.start, row.end);
        EXPECT_NEAR(interpolator->interpolate(row.t), row.expected, 1e-6)
            << "type " << row.type << " from " << row.start << " to " << row.end << " at " << row.t;
        interpolator->release();
    }
}

class CDPropertyModifierTest : public AudioFixture
{
};

TEST_F(CDPropertyModifierTest, EndValueReachesTheInterpolator)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    CDSoundEngineFader* fader = new CDSoundEngineFader(manager->soundEngine(), kIT_Linear, 1.0f, 0.2f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.2f);
    // The fader and its interpolator must agree after a setter, since modify() takes its value
    // from the curve.
    fader->setEndValue(0.4f);
    EXPECT_FLOAT_EQ(fader->endValue(), 0.4f);
    EXPECT_FLOAT_EQ(fader->interpolator()->end(), 0.4f);
    fader->setStartValue(0.8f);
    EXPECT_FLOAT_EQ(fader->interpolator()->start(), 0.8f);
    fader->setInterpolationType(kIT_SCurve);
    EXPECT_EQ(fader->interpolator()->interpolationType(), kIT_SCurve);

    // Halfway along the S-curve is halfway between the values: 0.8 + (0.4 - 0.8) * 0.5 = 0.6.
    fader->modify(0.5f);
    EXPECT_NEAR(manager->soundEngine()->masterGain(), 0.6f, 1e-6);
    // A time past the end holds the end value and does not overshoot.
    fader->modify(2.0f);
    EXPECT_NEAR(manager->soundEngine()->masterGain(), 0.4f, 1e-6);
    fader->release();
}

TEST_F(CDPropertyModifierTest, LongAudioFaderPausesItsChannelWhenComplete)
{
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // The music loops, so a channel that no longer plays was paused by the fader and did not run
    // out.
    manager->playBackgroundMusic(tone("music.wav", 22050, 1, 16, 2.0), true);
    CDLongAudioSource* channel = manager->backgroundMusic();
    ASSERT_TRUE(channel->isPlaying());
    CDLongAudioSourceFader* fader = new CDLongAudioSourceFader(channel, kIT_Linear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    // 1 + (0 - 1) * 0.25 = 0.75. The stop flag is already set but must do nothing before the fade
    // is complete.
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.75f);
    EXPECT_TRUE(channel->isPlaying());
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.0f);
    EXPECT_FALSE(channel->isPlaying());
    // Paused, not stopped: resuming carries on.
    EXPECT_TRUE(channel->paused());
    fader->release();
}

TEST_F(CDPropertyModifierTest, SoundSourceFadersMoveGainPanAndPitch)
{
    CDSoundEngine* engine = CDAudioManager::sharedManager()->soundEngine();
    std::vector<int16_t> samples = fennec_test::toneSamples(4410);
    // 4410 mono samples of two bytes each make 8820 bytes, a tenth of a second.
    ASSERT_TRUE(engine->loadBufferFromData(0, samples.data(), CD_FORMAT_MONO16, 8820, 44100));
    CDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    // Without looping, so short a tone could end by itself and the last check would pass for the
    // wrong reason.
    source->setLooping(true);
    source->play();

    CDSoundSourcePanner* panner = new CDSoundSourcePanner(source, kIT_Linear, -1.0f, 1.0f);
    // Three quarters of the way from -1 to 1: -1 + 2 * 0.75 = 0.5.
    panner->modify(0.75f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    panner->release();

    CDSoundSourcePitchBender* bender = new CDSoundSourcePitchBender(source, kIT_Linear, 1.0f, 2.0f);
    bender->modify(0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    bender->release();

    CDSoundSourceFader* fader = new CDSoundSourceFader(source, kIT_Linear, 1.0f, 0.0f);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    // The flag may be set in the middle of a fade; it takes effect with the step that reaches t =
    // 1.
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    fader->release();
}

} // namespace
