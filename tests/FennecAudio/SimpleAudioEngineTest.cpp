// The audio facade natively: the application's background and foreground pause and resume
// music and effects, a machine without a sound device stays silent, and the type hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "AppDelegate.h"
#include "FennecAudio/AudioFixture.h"
#include "FennecAudio/ios/CDAudioManager.h"
#include "FennecAudio/ios/CDBufferManager.h"
#include "support/FrameFixture.h"

using fennec_test::AudioFixture;
namespace al = fennec::platform_audio;

namespace {

// Plays generated files through the facade by names relative to the game folder and checks what
// the caller gets back, along with the OpenAL state and the log where the answer alone is not
// enough. audio() asks for the shared engine anew on each call and keeps no pointer, because end()
// and the application object's destruction both take the engine away. A test that refuses devices
// has to do so before its first audio() call.
class SimpleAudioEngineTest : public AudioFixture
{
protected:
    FennecAudio::SimpleAudioEngine* audio() { return FennecAudio::SimpleAudioEngine::sharedEngine(); }
};

TEST_F(SimpleAudioEngineTest, BackgroundPausesAndForegroundResumesMusicAndEffects)
{
    tone("theme.ogg", 22050, 2, 0, 2.0);
    tone("engine.wav", 22050, 1, 16, 0.5);
    audio()->playBackgroundMusic("theme.ogg", true);
    // The answer is also the OpenAL source id that is asked for its state below. The half-second
    // effect loops, so it is still there to be paused and resumed.
    const unsigned int effect = audio()->playEffect("engine.wav", true);
    ASSERT_NE(effect, kSoundMuted);
    ASSERT_NE(effect, kNoSoundSource);
    {
        // The game's application object, the one of the process: a director test before this
        // one in the same process made the test application.
        fennec_test::releaseTestApplication();
        // The inner block sets the application's lifetime: its destructor runs at the closing
        // brace, and the two checks after it depend on that.
        AppDelegate application;
        application.applicationDidEnterBackground();
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
        EXPECT_EQ(al::getSourcei(effect, CD_AL_SOURCE_STATE), CD_AL_PAUSED);
        application.applicationWillEnterForeground();
        EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
        EXPECT_EQ(al::getSourcei(effect, CD_AL_SOURCE_STATE), CD_AL_PLAYING);
    }
    // The application object ends the audio engine with it.
    EXPECT_EQ(CDAudioManager::sharedManagerState(), kAMStateInitialised);
    EXPECT_EQ(al::currentContext(), nullptr);
}

TEST_F(SimpleAudioEngineTest, WithoutASoundDeviceEverythingIsSilent)
{
    tone("hit.wav", 22050, 1, 16, 0.1);
    tone("theme.ogg", 22050, 2, 0, 1.0);
    al::refuseDevicesForTesting(true);
    const unsigned int effect = audio()->playEffect("hit.wav");
    EXPECT_EQ(effect, kSoundMuted);
    audio()->playBackgroundMusic("theme.ogg", true);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    audio()->setEffectsVolume(0.5f);
    audio()->pauseAllEffects();
    audio()->resumeAllEffects();
    // The effect holds the muted answer here, not a source id, and stopping it must do no harm.
    audio()->stopEffect(effect);
    audio()->pauseBackgroundMusic();
    audio()->resumeBackgroundMusic();
    audio()->preloadEffect("hit.wav");
    audio()->unloadEffect("hit.wav");
    EXPECT_EQ(audio()->playEffect("hit.wav", true), kSoundMuted);
}

TEST_F(SimpleAudioEngineTest, DamagedEffectsAreMutedAndUseNoSlot)
{
    const std::string header = fennec_test::waveBytes(1, 16, 22050, 0);
    const char* names[] = { "empty.wav", "truncated.wav", "liar.wav", "none.wav", "seven.wav" };
    game.write("empty.wav", "");
    game.write("truncated.wav", header.substr(0, 20));
    // This header claims almost 4 GiB of samples while none follow.
    game.write("liar.wav", fennec_test::waveBytes(1, 16, 22050, 0, 0xFFFFFFF0));
    game.write("none.wav", fennec_test::waveBytes(0, 16, 22050, 100));
    game.write("seven.wav", fennec_test::waveBytes(7, 16, 22050, 700));
    game.makeDirectory("folder.wav");
    tone("deep.wav", 22050, 1, 24, 0.1);
    for (const char* name : names) {
        EXPECT_EQ(audio()->playEffect(name), kSoundMuted) << name;
    }
    EXPECT_EQ(audio()->playEffect("folder.wav"), kSoundMuted);
    // A refused effect is said once, naming the file, however many layers it passed.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(audio()->playEffect("deep.wav"), kSoundMuted);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("Fennec: fennec: sound file " + game.path() + "deep.wav is not loaded: 24-bit samples"), 0u)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    tone("good.wav", 22050, 1, 16, 0.1);
    EXPECT_NE(audio()->playEffect("good.wav"), kSoundMuted);
    // None of the failed loads kept an id.
    EXPECT_EQ(::SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(game.path() + "good.wav", false), 0);
}

TEST_F(SimpleAudioEngineTest, TypeHashIsTheCaseFoldedHashOfTheClassName)
{
    // The expected value is worked out from the compiler's own class name, as that text differs
    // between platforms. Each step multiplies and then mixes in the upper-case character, wrapping
    // at 32 bits: the name "ab" would give 65 * 16777619 = 0x41006653, then xor 66 = 0x41006611.
    // The cast to unsigned char keeps toupper within the range it is defined for.
    unsigned int hash = 0;
    for (const char* c = typeid(FennecAudio::SimpleAudioEngine).name(); *c != '\0'; ++c) {
        hash = (hash * 16777619u) ^ static_cast<unsigned int>(toupper(static_cast<unsigned char>(*c)));
    }
    EXPECT_EQ(static_cast<unsigned int>(audio()->getClassTypeInfo()), hash);
}

TEST_F(SimpleAudioEngineTest, EndIsSafeWithoutAnEngineAndStartsAfresh)
{
    // The first call may find no engine to end, and the second surely finds none.
    FennecAudio::SimpleAudioEngine::end();
    FennecAudio::SimpleAudioEngine::end();
    tone("hit.wav", 22050, 1, 16, 0.1);
    const unsigned int first = audio()->playEffect("hit.wav");
    EXPECT_NE(first, kSoundMuted);
    // The effect was loaded in the engine that ends here, so the next play has to load it again in
    // a new one.
    FennecAudio::SimpleAudioEngine::end();
    EXPECT_NE(audio()->playEffect("hit.wav"), kSoundMuted);
}

} // namespace
