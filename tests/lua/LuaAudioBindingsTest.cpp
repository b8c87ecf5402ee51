// The audio facade from scripts: sentinels, clamped volumes, loaded music kept across a
// stop, a fresh engine after end, and argument checks.
#include <gtest/gtest.h>

#include "FennecAudio/ios/CDBufferManager.h"
#include "FennecAudio/AudioFixture.h"
#include "lua/LuaEngineFixture.h"
#include "platform_linux/audio/AudioFile.h"

using fennec::platform_audio::AudioFile;

namespace {

class LuaAudioBindingsTest : public fennec_test::LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        resetAudio();
        game.makeDirectory("");
    }

    void TearDown() override
    {
        resetAudio();
        LuaEngineFixture::TearDown();
    }

    static void resetAudio()
    {
        FennecAudio::SimpleAudioEngine::end();
        CDAudioManager::resetForTesting();
        fennec::platform_audio::AudioSession::sharedInstance().resetForTesting();
    }
};

TEST_F(LuaAudioBindingsTest, MissingEffectAnswersMutedEveryTime)
{
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        first = audio:playEffect("nothing-here.wav")
        second = audio:playEffect("nothing-here.wav", true)
    )"), "");
    EXPECT_EQ(globalNumber("first"), 267312043);
    EXPECT_EQ(globalNumber("second"), 267312043);
    // The failed loads gave their id back: the next file gets the first id.
    fennec_test::makeTone(game.path() + "hit.wav", 22050, 1, 16, 0.1);
    ASSERT_EQ(runLua(R"(hit = SimpleAudioEngine:sharedEngine():playEffect("hit.wav"))"), "");
    EXPECT_NE(globalNumber("hit"), 267312043);
    EXPECT_EQ(::SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(game.path() + "hit.wav", false), 0);
}

TEST_F(LuaAudioBindingsTest, VolumesAreClamped)
{
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        audio:setEffectsVolume(2.5)
        high = audio:getEffectsVolume()
        audio:setEffectsVolume(-0.5)
        low = audio:getEffectsVolume()
        audio:setEffectsVolume(0.25)
        middle = audio:getEffectsVolume()
        audio:setBackgroundMusicVolume(0 / 0)
        nan = audio:getBackgroundMusicVolume()
        audio:setBackgroundMusicVolume(-3)
        musicLow = audio:getBackgroundMusicVolume()
    )"), "");
    EXPECT_EQ(globalNumber("high"), 1.0);
    EXPECT_EQ(globalNumber("low"), 0.0);
    EXPECT_EQ(globalNumber("middle"), 0.25);
    EXPECT_EQ(globalNumber("nan"), 1.0);
    EXPECT_EQ(globalNumber("musicLow"), 0.0);
}

TEST_F(LuaAudioBindingsTest, StoppedMusicStaysLoaded)
{
    fennec_test::makeTone(game.path() + "theme.ogg", 22050, 2, 0, 2.0);
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        audio:playBackgroundMusic("theme.ogg", true)
        playing = tostring(audio:isBackgroundMusicPlaying())
        audio:stopBackgroundMusic(true)
        stopped = tostring(audio:isBackgroundMusicPlaying())
        audio:resumeBackgroundMusic()
        resumed = tostring(audio:isBackgroundMusicPlaying())
        willPlay = tostring(audio:willPlayBackgroundMusic())
    )"), "");
    EXPECT_EQ(globalString("playing"), "true");
    EXPECT_EQ(globalString("stopped"), "false");
    EXPECT_EQ(globalString("resumed"), "false");
    EXPECT_EQ(globalString("willPlay"), "true");
    const int opens = AudioFile::openCount();
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        audio:playBackgroundMusic("theme.ogg")
        again = tostring(audio:isBackgroundMusicPlaying())
        audio:pauseBackgroundMusic()
        paused = tostring(audio:isBackgroundMusicPlaying())
        audio:resumeBackgroundMusic()
        resumedAfterPause = tostring(audio:isBackgroundMusicPlaying())
        audio:rewindBackgroundMusic()
    )"), "");
    EXPECT_EQ(AudioFile::openCount(), opens);
    EXPECT_EQ(globalString("again"), "true");
    EXPECT_EQ(globalString("paused"), "false");
    EXPECT_EQ(globalString("resumedAfterPause"), "true");
}

// A clip shorter than the player's queue is read to its end before it starts: playing it
// again, without looping, after a stop, a pause or its own end must start it all the same,
// and it must still end by itself.
TEST_F(LuaAudioBindingsTest, AShortClipPlaysAgainAfterStopPauseOrItsEnd)
{
    fennec_test::makeTone(game.path() + "jingle.wav", 22050, 1, 16, 0.3);
    const struct
    {
        const char* name;
        const char* before;  // run after a first play without looping
        const char* replay;
    } cases[] = {
        {"stopped", "audio:stopBackgroundMusic()", "audio:playBackgroundMusic('jingle.wav', false)"},
        {"stopped, releasing", "audio:stopBackgroundMusic(true)", "audio:playBackgroundMusic('jingle.wav')"},
        {"paused", "audio:pauseBackgroundMusic()", "audio:resumeBackgroundMusic()"},
        {"ended", "", "audio:playBackgroundMusic('jingle.wav', false)"},
    };
    const auto playing = [this] {
        return runLua("playing = tostring(SimpleAudioEngine:sharedEngine():isBackgroundMusicPlaying())") == "" &&
               globalString("playing") == "true";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(runLua("SimpleAudioEngine:sharedEngine():playBackgroundMusic('jingle.wav', false)"), "");
        ASSERT_TRUE(playing());
        if (c.before[0] == '\0') {
            ASSERT_TRUE(fennec_test::runFramesUntil([&] { return !playing(); }));
        }
        ASSERT_EQ(runLua(std::string("local audio = SimpleAudioEngine:sharedEngine()\n") + c.before + "\n" + c.replay),
                  "");
        EXPECT_TRUE(playing());
        EXPECT_TRUE(fennec_test::runFramesUntil([&] { return !playing(); }));
    }
}

TEST_F(LuaAudioBindingsTest, EndThenPlayEffectReloadsIntoAFreshEngine)
{
    fennec_test::makeTone(game.path() + "zap.wav", 22050, 1, 16, 0.1);
    fennec_test::makeTone(game.path() + "pop.wav", 22050, 1, 16, 0.1);
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        audio:preloadEffect("pop.wav")
        before = audio:playEffect("zap.wav")
        SimpleAudioEngine["end"](SimpleAudioEngine)
        after = audio:playEffect("zap.wav")
        again = SimpleAudioEngine:sharedEngine():playEffect("zap.wav", false)
    )"), "");
    for (const char* name : { "before", "after", "again" }) {
        const double id = globalNumber(name);
        EXPECT_NE(id, 267312043) << name;
        EXPECT_NE(id, 267313068) << name;
    }
    // The fresh engine loaded only zap, into its first slot.
    CDBufferManager* buffers = ::SimpleAudioEngine::sharedEngine()->bufferManager();
    EXPECT_EQ(buffers->bufferForFile(game.path() + "zap.wav", false), 0);
    EXPECT_EQ(buffers->bufferForFile(game.path() + "pop.wav", false), -1);
}

TEST_F(LuaAudioBindingsTest, EffectOperationsTakeIdsAndSentinels)
{
    fennec_test::makeTone(game.path() + "loop.wav", 22050, 1, 16, 0.5);
    ASSERT_EQ(runLua(R"(
        local audio = SimpleAudioEngine:sharedEngine()
        local id = audio:playEffect("loop.wav", true)
        audio:pauseEffect(id)
        audio:resumeEffect(id)
        audio:stopEffect(id)
        audio:stopEffect(267312043)
        audio:pauseEffect(267313068)
        audio:pauseAllEffects()
        audio:resumeAllEffects()
        audio:stopAllEffects()
        audio:unloadEffect("loop.wav")
        audio:unloadEffect("never-loaded.wav")
        audio:preloadBackgroundMusic("loop.wav")
    )"), "");
    EXPECT_EQ(::SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(game.path() + "loop.wav", false),
              -1);
}

TEST_F(LuaAudioBindingsTest, WrongArgumentsAreScriptErrors)
{
    const char* calls[] = {
        "SimpleAudioEngine:sharedEngine():playEffect({})",
        "SimpleAudioEngine:sharedEngine():playEffect()",
        "SimpleAudioEngine:sharedEngine():setEffectsVolume('loud')",
        "SimpleAudioEngine:sharedEngine():playBackgroundMusic('a.ogg', 'yes')",
        "SimpleAudioEngine:sharedEngine():stopEffect(nil)",
    };
    for (const char* call : calls) {
        EXPECT_NE(runLua(call), "") << call;
    }
}

} // namespace
