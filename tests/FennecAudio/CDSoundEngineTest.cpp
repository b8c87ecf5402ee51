// The OpenAL sound engine on the null device (and a loopback device where samples are
// checked): sources and groups, the buffer table, gain and mute, asynchronous loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "FennecAudio/ios/CDMainThread.h"
#include "FennecAudio/ios/CDSoundEngine.h"
#include "FennecAudio/AudioFixture.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "support/CCNotificationCenter.h"

using fennec_test::AudioFixture;
namespace al = fennec::platform_audio;

namespace {

// Drives a sound engine slot by slot: a test fills a buffer slot, plays it in a source group and
// looks at the answer or at the OpenAL state behind it. playSound answers the OpenAL source id, or
// kSoundMuted or kNoSoundSource when nothing plays, so an id must be told from those two before it
// is used as a source. Each test starts with an initialised engine. A test that needs another kind
// of device releases that engine first, sets the device choice and then makes a new one, since the
// choice has to stand before init().
class CDSoundEngineTest : public AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        makeEngine();
    }

    void TearDown() override
    {
        // The engine goes before the fixture is taken down, and the pointer is cleared so that it
        // can't be released twice.
        if (engine != nullptr) {
            engine->release();
            engine = nullptr;
        }
        AudioFixture::TearDown();
    }

    void makeEngine()
    {
        engine = new CDSoundEngine();
        engine->init();
    }

    // A mono 16-bit 440 Hz tone of `frames` frames at 44100 Hz in the slot.
    bool loadTone(int soundId, int frames = 44100)
    {
        std::vector<int16_t> samples = fennec_test::toneSamples(frames);
        // The size is in bytes, two for each mono 16-bit frame: 44100 frames give 88200.
        return engine->loadBufferFromData(soundId, samples.data(), CD_FORMAT_MONO16,
                                          static_cast<int>(samples.size() * 2), 44100);
    }

    CDSoundEngine* engine = nullptr;
};

TEST_F(CDSoundEngineTest, ThirtyThirdEffectCutsOffTheFirst)
{
    ASSERT_TRUE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 32);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    ASSERT_TRUE(loadTone(0));
    std::vector<uint32_t> ids;
    for (int i = 0; i < 33; ++i) {
        // Looping keeps each source busy, so the 33rd sound can only get one by taking it from
        // another.
        ids.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    }
    // Only the first 32 answers have to differ; the last one repeats the first.
    std::set<uint32_t> distinct(ids.begin(), ids.begin() + 32);
    EXPECT_EQ(distinct.size(), 32u);
    // The two answers that are no source would also count as distinct values, so they are ruled
    // out separately.
    EXPECT_EQ(distinct.count(kSoundMuted) + distinct.count(kNoSoundSource), 0u);
    EXPECT_EQ(ids[32], ids[0]);
}

TEST_F(CDSoundEngineTest, GroupWithoutAFreeSourceAnswersNoSoundSource)
{
    ASSERT_TRUE(loadTone(0));
    const int counts[] = { 2, 30 };
    // The two groups share out the 32 sources of the engine: 2 + 30.
    engine->defineSourceGroups(counts, 2);
    ASSERT_EQ(engine->sourceGroupTotal(), 2);

    // Non-interruptible: both sources play (looping), so a third sound finds none.
    engine->setSourceGroupNonInterruptible(0, true);
    const uint32_t first = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const uint32_t second = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_NE(first, second);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kNoSoundSource);
    // The second source still plays, so the one just stopped is the only one the group can give.
    engine->stopSound(first);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), first);
    engine->setSourceGroupNonInterruptible(0, false);
    engine->stopAllSounds();

    // Every source locked by a handle: none until a handle goes.
    CDSoundSource* a = engine->soundSourceForSound(0, 0);
    CDSoundSource* b = engine->soundSourceForSound(0, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The retains keep the handles alive through the emptying of the autorelease pool. After it
    // they are the last references, so releasing b below is what unlocks its source.
    a->retain();
    b->retain();
    fennec::CCPoolManager::sharedPoolManager()->pop();
    fennec::CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kNoSoundSource);
    // The id is read before the release, which may destroy the handle.
    const unsigned int freed = b->sourceId();
    b->release();
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), freed);
    a->release();

    // A refusing group plays nothing and says so with the muted answer.
    engine->setSourceGroupEnabled(1, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(1));
    EXPECT_EQ(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
    engine->setSourceGroupEnabled(1, false);
    EXPECT_NE(engine->playSound(0, 1, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
}

TEST_F(CDSoundEngineTest, BufferTableGrowsInBlocksOfSixteen)
{
    EXPECT_EQ(engine->bufferTotal(), 64);
    // Slots 0 to 63 exist at first, so 64 is the first one outside and adds one block: 64 + 16 =
    // 80.
    ASSERT_TRUE(loadTone(64, 100));
    EXPECT_EQ(engine->bufferTotal(), 80);
    // Slot 100 needs at least 101 slots. One more block gives only 96, so two are added: 80 + 32 =
    // 112.
    ASSERT_TRUE(loadTone(100, 100));
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_TRUE(engine->validateBufferId(100));
    // Slot 99 lies within the table but was never filled, and 112 is just past its end: neither is
    // valid.
    EXPECT_FALSE(engine->validateBufferId(99));
    EXPECT_FALSE(engine->validateBufferId(112));
    EXPECT_FALSE(engine->loadBufferFromData(-1, nullptr, CD_FORMAT_MONO16, 0, 44100));
}

TEST_F(CDSoundEngineTest, BufferFactsAndUnloading)
{
    // 44100 zero samples: 88200 bytes, and one second at 44100 Hz.
    std::vector<int16_t> second(44100);
    ASSERT_TRUE(engine->loadBufferFromData(1, second.data(), CD_FORMAT_MONO16, 88200, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(1), 88200);
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 44100);
    // An empty slot and an id outside the table both answer -1, which can't be mistaken for a real
    // length or size.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(2), -1);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(-5), -1.0f);

    // Unloading stops what plays it; the slot is empty and plays nothing until reloaded.
    const uint32_t source = engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(source, kNoSoundSource);
    EXPECT_TRUE(engine->unloadBuffer(1));
    EXPECT_NE(al::getSourcei(source, CD_AL_SOURCE_STATE), CD_AL_PLAYING);
    EXPECT_FALSE(engine->validateBufferId(1));
    EXPECT_EQ(engine->playSound(1, 0, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
    // Slot 500 is beyond the table: unloading it answers false.
    EXPECT_FALSE(engine->unloadBuffer(500));

    // No data marks the slot failed.
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, CD_FORMAT_MONO16, 10, 44100));
    EXPECT_EQ(engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
}

TEST_F(CDSoundEngineTest, PauseAndResumeActOnlyOnTheRightStates)
{
    ASSERT_TRUE(loadTone(0));
    const uint32_t source = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine->pauseAllSounds();
    EXPECT_EQ(al::getSourcei(source, CD_AL_SOURCE_STATE), CD_AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(al::getSourcei(source, CD_AL_SOURCE_STATE), CD_AL_PLAYING);
    engine->stopSound(source);
    // Resuming is for paused sources only: a stopped one must not start again.
    engine->resumeSound(source);
    EXPECT_NE(al::getSourcei(source, CD_AL_SOURCE_STATE), CD_AL_PLAYING);

    engine->setEnabled(false);
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
}

TEST_F(CDSoundEngineTest, MasterGainSetWhileMutedAppliesOnUnmute)
{
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(al::getListenerf(CD_AL_GAIN), 0.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    // While muted, a new gain is only remembered: masterGain() gives 0.3 at once, but the listener
    // stays at 0 until the unmute applies it.
    engine->setMasterGain(0.3f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    EXPECT_FLOAT_EQ(al::getListenerf(CD_AL_GAIN), 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(al::getListenerf(CD_AL_GAIN), 0.3f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

TEST_F(CDSoundEngineTest, SoundSourceHandleControlsItsSource)
{
    ASSERT_TRUE(loadTone(0, 4410));
    CDSoundSource* handle = engine->soundSourceForSound(0, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->soundId(), 0);
    // 4410 frames at 44100 Hz last 0.1 seconds.
    EXPECT_NEAR(handle->durationInSeconds(), 0.1f, 1e-4);
    handle->setPan(0.5f);
    handle->setPitch(1.5f);
    EXPECT_FLOAT_EQ(handle->pan(), 0.5f);
    EXPECT_FLOAT_EQ(handle->pitch(), 1.5f);
    handle->setGain(0.6f);
    // A single source follows the same rule as the master gain: muted, it is silent in OpenAL,
    // while the handle keeps the gain to be applied on unmute.
    handle->setMute(true);
    EXPECT_FLOAT_EQ(al::getSourcef(handle->sourceId(), CD_AL_GAIN), 0.0f);
    handle->setGain(0.4f);
    EXPECT_FLOAT_EQ(handle->gain(), 0.4f);
    handle->setMute(false);
    EXPECT_FLOAT_EQ(al::getSourcef(handle->sourceId(), CD_AL_GAIN), 0.4f);
    // At pitch 1.5 the tone lasts only about 0.067 seconds; looping keeps it from ending before
    // isPlaying() is asked.
    handle->setLooping(true);
    EXPECT_TRUE(handle->play());
    EXPECT_TRUE(handle->isPlaying());
    // Disabling a handle stops its sound at once and makes further play() calls fail.
    handle->setEnabled(false);
    EXPECT_FALSE(handle->isPlaying());
    EXPECT_FALSE(handle->play());
}

TEST_F(CDSoundEngineTest, NoDeviceMeansSilenceNotFailure)
{
    // The engine from SetUp already has its device, so it is replaced by one that is initialised
    // while devices are refused.
    engine->release();
    al::refuseDevicesForTesting(true);
    engine = new CDSoundEngine();
    engine->init();
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_FALSE(loadTone(0));
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kSoundMuted);
    // With no sources to act on, these calls must simply return.
    engine->stopAllSounds();
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
}

TEST_F(CDSoundEngineTest, LoopbackDeviceRendersThePlayedToneAndSilenceWhenMuted)
{
    engine->release();
    al::useLoopbackDevice(true);
    makeEngine();
    ASSERT_TRUE(engine->functioning());
    ASSERT_TRUE(loadTone(0));
    // Silence renders as (dithered) zeros.
    EXPECT_LE(fennec_test::loudestLoopbackSample(engine, 2048), 2);
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true), kNoSoundSource);
    // Silence stays within 2, so 2000 leaves a wide gap between a tone that is heard and the
    // dither.
    EXPECT_GT(fennec_test::loudestLoopbackSample(engine, 4410), 2000);
    engine->setMute(true);
    fennec_test::loudestLoopbackSample(engine, 4410); // the gain change is faded in over a few milliseconds
    EXPECT_LE(fennec_test::loudestLoopbackSample(engine, 4410), 2);
    engine->setMute(false);
    fennec_test::loudestLoopbackSample(engine, 4410);
    EXPECT_GT(fennec_test::loudestLoopbackSample(engine, 4410), 2000);
}

// Notes how often the load notice came and whether the latest one arrived on the main thread. The
// waiting test polls the count between frames.
class NoticeRecorder : public fennec::CCObject
{
public:
    void onNotice(fennec::CCObject*)
    {
        ++count;
        onMainThread = CDMainThread::isMainThread();
    }
    int count = 0;
    bool onMainThread = false;
};

TEST_F(CDSoundEngineTest, AsynchronousLoadEndsOnTheMainThread)
{
    // The recorder lives on the stack, so it has to be taken off the notification center before
    // the test ends.
    NoticeRecorder recorder;
    fennec::CCNotificationCenter::sharedNotificationCenter()->addObserver(
        &recorder, callfuncO_selector(NoticeRecorder::onNotice), kCDN_AsynchLoadComplete, nullptr);
    fennec::CCArray* requests = fennec::CCArray::create();
    for (int i = 0; i < 3; ++i) {
        const std::string name = "async" + std::to_string(i) + ".wav";
        tone(name, 22050, 1, 16, 0.2);
        // Ids 70 to 72 lie beyond the first 64 slots, so the load also has to grow the table. The
        // file is named relative to the game folder.
        CDBufferLoadRequest* request = new CDBufferLoadRequest(i + 70, name);
        requests->addObject(request);
        // The array holds its own reference, so the one from new is given up here.
        request->release();
    }
    // Counted before the load starts, as the number that the engine must come back to once the
    // loader lets go.
    const unsigned int engineReferences = engine->retainCount();
    engine->loadBuffersAsynchronously(requests);
    EXPECT_TRUE(fennec_test::runFramesUntil([&] { return recorder.count > 0; }));
    fennec::CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(&recorder);
    EXPECT_EQ(recorder.count, 1);
    EXPECT_TRUE(recorder.onMainThread);
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    // One block is enough for slots 70 to 72: 64 + 16 = 80.
    EXPECT_EQ(engine->bufferTotal(), 80);
    for (int id = 70; id < 73; ++id) {
        // 0.2 seconds at 22050 Hz are 4410 frames of two bytes, 8820 in all.
        EXPECT_EQ(engine->bufferSizeInBytes(id), 8820) << id;
    }
    // The loader's references come back on the main thread too, at the latest a frame or two
    // after the notice: frames run until they have, not for a fixed time.
    EXPECT_TRUE(fennec_test::runFramesUntil(
        [&] { return engine->retainCount() == engineReferences && requests->retainCount() == 1; }))
        << engine->retainCount() << " engine references, " << requests->retainCount() << " on the requests";
}

} // namespace
