// Sound ids handed out by the buffer manager: new ids in order, freed ids reused last in
// first out, failed loads giving theirs back.
#include <gtest/gtest.h>

#include "FennecAudio/ios/CDBufferManager.h"
#include "FennecAudio/ios/CDSoundEngine.h"
#include "FennecAudio/AudioFixture.h"

using fennec_test::AudioFixture;

namespace {

// Loads short generated tones through one buffer manager and checks the id that each load answers.
// SetUp builds a new engine and manager for each test, so ids start again at 0 and a test can name
// the exact number it expects. The order of loads and releases within a test is therefore what is
// being checked, and a load added in the middle shifts the ids after it.
class CDBufferManagerTest : public AudioFixture
{
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        engine = new CDSoundEngine();
        engine->init();
        buffers = new CDBufferManager(engine);
        for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" }) {
            tone(name, 8000, 1, 8, 0.05, "unsigned");
        }
    }

    void TearDown() override
    {
        // The manager goes first, as it was built on the engine.
        buffers->release();
        engine->release();
        AudioFixture::TearDown();
    }

    int load(const char* name) { return buffers->bufferForFile(game.path() + name, true); }

    CDSoundEngine* engine = nullptr;
    CDBufferManager* buffers = nullptr;
};

TEST_F(CDBufferManagerTest, FreedIdsAreReusedLastInFirstOut)
{
    EXPECT_EQ(load("a.wav"), 0);
    EXPECT_EQ(load("b.wav"), 1);
    EXPECT_EQ(load("c.wav"), 2);
    EXPECT_EQ(load("b.wav"), 1);
    buffers->releaseBufferForFile(game.path() + "b.wav");
    buffers->releaseBufferForFile(game.path() + "a.wav");
    EXPECT_FALSE(engine->validateBufferId(0));
    // With false the call only looks the name up: a released file answers -1 and is not loaded
    // again.
    EXPECT_EQ(buffers->bufferForFile(game.path() + "a.wav", false), -1);
    // b gave back 1 and then a gave back 0, so 0 comes out first and 1 next. With both used up, f
    // gets the next new id, 3.
    EXPECT_EQ(load("d.wav"), 0);
    EXPECT_EQ(load("e.wav"), 1);
    EXPECT_EQ(load("f.wav"), 3);
    // Releasing a name that was not loaded must add no id to the freed ones, so the next load gets
    // 4.
    buffers->releaseBufferForFile(game.path() + "never.wav");
    EXPECT_EQ(load("a.wav"), 4);
}

TEST_F(CDBufferManagerTest, FailedLoadUsesNoId)
{
    EXPECT_EQ(load("a.wav"), 0);
    EXPECT_EQ(load("missing.wav"), -1);
    EXPECT_EQ(load("missing.wav"), -1);
    EXPECT_EQ(load("b.wav"), 1);
    EXPECT_EQ(load("c.wav"), 2);
}

} // namespace
