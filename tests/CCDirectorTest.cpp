// The director's frame loop and scene stack, driven tick by tick with the manual frame
// driver and its controlled clock.
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCActionInterval.h"
#include "lua/LuaDrawFrameTest.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "support/FrameFixture.h"
#include "support/MisuseCheck.h"
#include "support/PVRFixture.h"
#include "support/RecordingScriptEngine.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

using namespace fennec;
using fennec_test::RecordingNode;
using fennec_test::RecordingScene;
using fennec_test::SchedulerProbe;
using testing::ElementsAre;

namespace {

// Runs a director on a controlled clock and checks what its frames do to scenes, timing, drawing
// and settings. Scenes, nodes and probes write entries such as "a:enter" into one shared log, so
// their relative order can be compared. Most scene changes are only queued by the call and carried
// out by the next tick, which is why requests, ticks and expectations alternate. Later tests load
// configuration files through Lua into a running game and check that accepted values reach the
// director and the texture settings, while refused ones change nothing.
class CCDirectorTest : public fennec_test::DirectorTest
{
protected:
    // Recorders hold the address of this vector, so entries from different objects interleave in
    // the order they happened. Tests clear it after setup, so that later expectations see only the
    // step under test.
    std::vector<std::string> log;

    RecordingScene* scene(const char* name) { return RecordingScene::create(name, &log); }

    // Only the given kinds of entries, in order.
    std::vector<std::string> only(const std::vector<std::string>& kinds)
    {
        // An entry is kept when it ends in a colon followed by the kind, so "a:exit" matches
        // "exit" while "a:exitTransitionStart" does not. The order is that of the log, not of the
        // kinds, and a kind given twice would keep its entries twice.
        std::vector<std::string> kept;
        for (const std::string& entry : log) {
            for (const std::string& kind : kinds) {
                // The size test comes first: it keeps the subtractions from wrapping below zero
                // and leaves room for the character that must be the colon.
                if (entry.size() > kind.size() && entry.compare(entry.size() - kind.size(), kind.size(), kind) == 0 &&
                    entry[entry.size() - kind.size() - 1] == ':') {
                    kept.push_back(entry);
                }
            }
        }
        return kept;
    }
};

} // namespace

TEST_F(CCDirectorTest, FirstFrameRunsTheSchedulerThenEntersThenDrawsAndUpdatesStartNextFrame)
{
    SchedulerProbe probe("scheduler", &log);
    director()->getScheduler()->scheduleUpdateForTarget(&probe, 0, false);
    RecordingScene* first = scene("scene");
    RecordingNode* child = RecordingNode::create("child", &log);
    first->addChild(child);
    child->scheduleUpdate();

    // The scene is only queued here, so there is no running scene until the tick makes the switch.
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    frames.tick(0.01);

    // The scheduler runs before the scene switch, and the switch before drawing. Children enter
    // ahead of their parent, but the parent draws first.
    EXPECT_THAT(log, ElementsAre("scheduler:update", "child:enter", "scene:enter", "child:enterTransitionFinish",
                                 "scene:enterTransitionFinish", "scene:draw", "child:draw"));
    EXPECT_EQ(director()->getRunningScene(), first);
    // The child asked for updates before it entered, yet the scheduler had already run when the
    // scene came on, so its first update belongs to the second frame.
    EXPECT_TRUE(child->updates.empty());
    EXPECT_EQ(director()->getTotalFrames(), 1u);
    // The first delta is the time since the animation started.
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.01f);

    frames.tick(0.02);
    ASSERT_EQ(child->updates.size(), 1u);
    EXPECT_FLOAT_EQ(child->updates[0], 0.02f);
    // The probe is a local object, so it must leave the scheduler before the test returns and
    // destroys it.
    director()->getScheduler()->unscheduleUpdateForTarget(&probe);
}

TEST_F(CCDirectorTest, FrameTimeRules)
{
    director()->runWithScene(scene("s"));
    // The large start value leaves room for the row that steps the clock back. The zero-length
    // tick absorbs the jump, so that the first row measures only its own step.
    frames.clock().set(5000, 0);
    frames.tick(0.0);

    // The rows share one director and run in order, each starting from the stamp the one before it
    // left. A delta of up to 0.2 s passes unchanged, a longer one becomes one sixtieth of a
    // second, and a negative one becomes zero.
    struct Row {
        const char* name;
        double step;
        bool zeroNext;
        float expected;
    } rows[] = {
        { "ordinary", 0.05, false, 0.05f },
        { "exactly the cap", 0.2, false, 0.2f },
        { "just above the cap", 0.21, false, 1.0f / 60.0f },
        { "a long stall", 30.0, false, 1.0f / 60.0f },
        { "clock going backwards", -1.0, false, 0.0f },
        { "no time at all", 0.0, false, 0.0f },
        { "next delta zero", 0.05, true, 0.0f },
        { "only one delta is zeroed", 0.05, false, 0.05f },
    };
    for (const Row& row : rows) {
        // The request holds for a single frame: this row's 0.05 s step reports 0, and the next
        // row's equal step reports 0.05 again.
        if (row.zeroNext) {
            director()->setNextDeltaTimeZero(true);
        }
        frames.tick(row.step);
        EXPECT_NEAR(director()->getDeltaTime(), row.expected, 1e-6) << row.name;
        EXPECT_FALSE(director()->isNextDeltaTimeZero()) << row.name;
    }
    // The interval the director reports by default is the one frame the stall rows fall back to.
    EXPECT_EQ(static_cast<float>(director()->getAnimationInterval()), 1.0f / 60.0f);
}

TEST_F(CCDirectorTest, BrokenClockGivesZeroDeltaAndKeepsTheStamp)
{
    director()->runWithScene(scene("s"));
    frames.tick(0.05);
    frames.clock().setFailing(true);
    testing::internal::CaptureStdout();
    // The step passes although the clock cannot be read, so these 0.05 s are missing from this
    // frame's delta and turn up in the next: 0.05 + 0.05 = 0.1.
    frames.tick(0.05);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("CCDirector: error in gettimeofday"));
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.0f);
    frames.clock().setFailing(false);
    // The stamp stayed at the last good frame: the next delta spans both steps.
    frames.tick(0.05);
    EXPECT_NEAR(director()->getDeltaTime(), 0.1f, 1e-6);
}

TEST_F(CCDirectorTest, PushPopAndReplaceExitEnterAndCleanUpTheRightScenes)
{
    // Scenes are made in the frame that uses them: the frame's end drains the pool.
    director()->runWithScene(scene("a"));
    frames.tick();
    log.clear();

    // Pushing covers the running scene without discarding it: "a" exits but is not cleaned up,
    // because it comes back when "b" is popped.
    director()->pushScene(scene("b"));
    EXPECT_FALSE(director()->isSendCleanupToScene());
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre("a:exit", "b:enter"));

    log.clear();
    // A popped scene will not come back, so "b" is cleaned up after its exit, and "a" enters a
    // second time.
    director()->popScene();
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre("b:exit", "b:cleanup", "a:enter"));

    log.clear();
    RecordingScene* c = scene("c");
    director()->replaceScene(c);
    // Replacing discards the running scene, so the cleanup flag is already set before the tick
    // that acts on it.
    EXPECT_TRUE(director()->isSendCleanupToScene());
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre("a:exit", "a:cleanup", "c:enter"));
    // The new scene takes the old one's place in the stack, so the depth stays at 1.
    EXPECT_EQ(director()->getSceneStackDepth(), 1u);
    EXPECT_EQ(director()->getRunningScene(), c);
}

TEST_F(CCDirectorTest, TwoReplacementsInOneFrameEnterOnlyTheSecond)
{
    RecordingScene* a = scene("a");
    director()->runWithScene(a);
    frames.tick();
    log.clear();

    // "first" loses its place to "second" before any tick, so it never enters and has nothing to
    // exit. Only "a", which was running, exits and is cleaned up.
    director()->replaceScene(scene("first"));
    director()->replaceScene(scene("second"));
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre("a:exit", "a:cleanup", "second:enter"));
    EXPECT_EQ(director()->getSceneStackDepth(), 1u);
}

TEST_F(CCDirectorTest, PoppingTheLastSceneEndsTheDirectorAtTheNextTickWithThePurge)
{
    SchedulerProbe probe("scheduler", &log);
    director()->getScheduler()->scheduleUpdateForTarget(&probe, 0, false);
    RecordingScene* a = scene("a");
    director()->runWithScene(a);
    frames.tick();
    log.clear();
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    // Holding the cache keeps the pointer valid beyond the purge. A count of 1 afterwards means
    // that this reference is the only one left.
    textures->retain();

    // With one scene on the stack, popping asks the director to end. It still exists until the
    // next tick, which does the purge.
    director()->popScene();
    EXPECT_TRUE(CCDirector::hasSharedDirector());
    frames.tick();

    // No frame: the scheduler was cleared before the scene left, and nothing was drawn.
    EXPECT_THAT(log, ElementsAre("a:exitTransitionStart", "a:exit", "a:cleanup"));
    EXPECT_FALSE(CCDirector::hasSharedDirector());
    EXPECT_FALSE(CCDirectorCaller::hasSharedDirectorCaller());
    EXPECT_EQ(frames.liveDriver(), nullptr);
    EXPECT_EQ(textures->retainCount(), 1u) << "the purge let go of the texture cache";
    textures->release();

    // With the driver gone, further ticks reach no director: none is made anew, and the log keeps
    // its three entries.
    frames.tick();
    frames.tick();
    EXPECT_FALSE(CCDirector::hasSharedDirector());
    EXPECT_EQ(log.size(), 3u);
}

// The player's game ends with its director: the script engine goes once the scenes have left
// and before the caches do, so that what the scripts' collectors make as they end still works.
TEST_F(CCDirectorTest, AScriptEngineEndingWithTheDirectorGoesAfterTheScenesAndBeforeTheCaches)
{
    // Its destructor notes whether the texture cache is still held by anyone else. The test holds
    // one reference, so a count above 1 means the caches stand and a count of 1 means they have
    // been let go. That same reference keeps the cache readable from the destructor.
    class EndingEngine : public fennec_test::RecordingScriptEngine
    {
    public:
        EndingEngine(std::vector<std::string>* log, CCTextureCache* textures) : m_log(log), m_textures(textures) {}
        ~EndingEngine() override
        {
            m_log->push_back(m_textures->retainCount() > 1 ? "engine ends, caches stand" : "engine ends, caches gone");
        }

    private:
        std::vector<std::string>* m_log;
        CCTextureCache* m_textures;
    };
    director()->runWithScene(scene("a"));
    frames.tick();
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    textures->retain();
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    // The manager takes over the engine, so the test does not delete it. Its destruction at the
    // director's end is what writes the last log entry.
    manager->setScriptEngine(new EndingEngine(&log, textures));
    log.clear();

    manager->setEngineEndsWithDirector(true);
    director()->end();
    frames.tick();
    // The manager outlives the director and keeps this setting, so it is switched off again for
    // the tests that follow.
    manager->setEngineEndsWithDirector(false);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    EXPECT_THAT(log, ElementsAre("a:exitTransitionStart", "a:exit", "a:cleanup", "engine ends, caches stand"));
    textures->release();
}

// Unless asked, the engine stays for the next director, as an embedder that keeps one expects.
TEST_F(CCDirectorTest, AScriptEngineOutlivesTheDirectorByDefault)
{
    fennec_test::ScopedRecordingEngine engine;
    director()->runWithScene(scene("a"));
    frames.tick();
    director()->end();
    frames.tick();
    ASSERT_FALSE(CCDirector::hasSharedDirector());
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), &engine.get());
}

TEST_F(CCDirectorTest, EndingLetsGoOfNodesThatRunActionsOutsideTheScenes)
{
    director()->runWithScene(scene("a"));
    frames.tick();
    CCNode* loose = CCNode::create();
    // The tick in which the director ends may drain the pool, so the test takes its own reference
    // to be able to inspect the node afterwards.
    loose->retain();
    // Ten seconds is far longer than the test runs, so the action is still unfinished when the
    // director ends, and only the ending can remove it.
    loose->runAction(CCDelayTime::create(10));
    CCScheduler* scheduler = director()->getScheduler();
    // The scheduler is held as well, so its count can be read once the director and the node are
    // gone.
    scheduler->retain();

    director()->end();
    frames.tick();
    ASSERT_FALSE(CCDirector::hasSharedDirector());
    // Nothing but this test holds the node, whose death lets go of the old scheduler.
    EXPECT_EQ(loose->retainCount(), 1u);
    EXPECT_EQ(loose->numberOfRunningActions(), 0u);
    loose->release();
    EXPECT_EQ(scheduler->retainCount(), 1u);
    scheduler->release();
}

TEST_F(CCDirectorTest, PopToSceneStackLevelExitsTheRunningSceneOnlyOnce)
{
    RecordingScene* bottom = scene("bottom");
    director()->runWithScene(bottom);
    frames.tick();
    director()->pushScene(scene("s2"));
    frames.tick();
    director()->pushScene(scene("s3"));
    frames.tick();
    director()->pushScene(scene("top"));
    frames.tick();
    log.clear();

    // The stack is four deep, so levels 4 and 7 ask for nothing to be removed and leave the log
    // empty.
    director()->popToSceneStackLevel(4);
    director()->popToSceneStackLevel(7);
    EXPECT_TRUE(log.empty());

    // This works at once, without a tick. Only "top" was running and has to exit; "s3" and "s2"
    // exited when they were covered and are merely cleaned up, from the top down.
    director()->popToSceneStackLevel(1);
    EXPECT_THAT(only({ "exit", "cleanup" }), ElementsAre("top:exit", "top:cleanup", "s3:cleanup", "s2:cleanup"));
    EXPECT_EQ(director()->getSceneStackDepth(), 1u);
    // The removed scenes are cleaned up already, so the coming switch must not do it again.
    EXPECT_FALSE(director()->isSendCleanupToScene());

    log.clear();
    frames.tick();
    // The scene that was running has left already: it does not leave a second time.
    EXPECT_THAT(only({ "enter", "exit", "cleanup", "exitTransitionStart" }), ElementsAre("bottom:enter"));
    EXPECT_EQ(director()->getRunningScene(), bottom);
}

TEST_F(CCDirectorTest, EndingRightAfterPopToSceneStackLevelDoesNotExitTheSceneAgain)
{
    director()->runWithScene(scene("bottom"));
    frames.tick();
    director()->pushScene(scene("top"));
    frames.tick();
    log.clear();

    director()->popToSceneStackLevel(1);
    // The director ends before the queued "bottom" can enter, so that scene adds no entry, and
    // "top", which left during the call above, is not made to leave again.
    director()->end();
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre("top:exit", "top:cleanup"));
    EXPECT_FALSE(CCDirector::hasSharedDirector());
}

TEST_F(CCDirectorTest, NegativeSceneStackLevelIsRefusedAndLevelZeroEnds)
{
    director()->runWithScene(scene("a"));
    frames.tick();
    director()->pushScene(scene("b"));
    frames.tick();
    log.clear();

    testing::internal::CaptureStdout();
    // A negative level is reported on standard output and otherwise ignored: both scenes stay on
    // the stack, and the next tick enters, exits and cleans up nothing.
    director()->popToSceneStackLevel(-1);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("popToSceneStackLevel(-1)"));
    EXPECT_EQ(director()->getSceneStackDepth(), 2u);
    frames.tick();
    EXPECT_THAT(only({ "enter", "exit", "cleanup" }), ElementsAre());

    // Level 0 leaves no scene to run, so it ends the director at the next tick, as popping the
    // last scene does.
    director()->popToSceneStackLevel(0);
    frames.tick();
    EXPECT_FALSE(CCDirector::hasSharedDirector());
}

TEST_F(CCDirectorTest, PauseKeepsDrawingWithoutTheSchedulerAndResumeRestoresTheInterval)
{
    RecordingScene* a = scene("a");
    RecordingNode* child = RecordingNode::create("child", &log);
    a->addChild(child);
    child->scheduleUpdate();
    director()->runWithScene(a);
    frames.tick();
    ASSERT_NE(frames.liveDriver(), nullptr);
    // The driver counts its interval in display frames at 60 a second: 1/60 s is 1, and the 0.25 s
    // used while paused is 15.
    EXPECT_EQ(frames.liveDriver()->interval(), 1);

    director()->pause();
    // The second pause must change nothing. If it saved the interval again, it would save 0.25,
    // and resuming would stay at four frames a second.
    director()->pause();
    EXPECT_TRUE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 0.25);
    EXPECT_EQ(frames.liveDriver()->interval(), 15);

    log.clear();
    frames.tick(0.25);
    frames.tick(0.25);
    EXPECT_THAT(log, ElementsAre("a:draw", "child:draw", "a:draw", "child:draw"));

    director()->resume();
    EXPECT_FALSE(director()->isPaused());
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(frames.liveDriver()->interval(), 1);
    // Resuming clears the delta, so the half second spent paused does not reach the scheduler: the
    // child's next update gets the 0.05 s of the tick after it.
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.0f);
    frames.tick(0.05);
    ASSERT_FALSE(child->updates.empty());
    EXPECT_FLOAT_EQ(child->updates.back(), 0.05f);

    // Resuming a running director changes nothing, the delta included.
    director()->resume();
    EXPECT_FLOAT_EQ(director()->getDeltaTime(), 0.05f);
}

TEST_F(CCDirectorTest, EveryStartAndIntervalChangeMakesANewDisplayLink)
{
    // Setting an interval before any scene runs already creates a driver. 1/30 s is two display
    // frames.
    director()->setAnimationInterval(1.0 / 30.0);
    EXPECT_EQ(frames.driversCreated(), 1);
    EXPECT_EQ(frames.liveDriver()->interval(), 2);

    // Running a scene starts the animation anew, which replaces the driver even though the
    // interval is unchanged.
    director()->runWithScene(scene("a"));
    EXPECT_EQ(frames.driversCreated(), 2);

    // A stopped animation takes the new interval without a new display link.
    director()->stopAnimation();
    log.clear();
    frames.tick();
    EXPECT_TRUE(log.empty());
    director()->setAnimationInterval(1.0 / 60.0);
    EXPECT_EQ(frames.driversCreated(), 2);
    director()->startAnimation();
    EXPECT_EQ(frames.driversCreated(), 3);
    EXPECT_EQ(frames.liveDriver()->interval(), 1);
    // The delta counts from the restart, not from the last frame before the stop.
    frames.tick(0.03);
    EXPECT_NEAR(director()->getDeltaTime(), 0.03f, 1e-6);
}

namespace {

// Labels as plain nodes whose text is kept, standing in for the character-map labels.
class TextNode : public CCNode
{
public:
    std::string text;
};

// Stands in where the director makes its statistics labels, so the text can be read back from
// plain nodes. The cast holds because the labels it is asked to change are those it created.
class RecordingLabelMaker : public CCStatsLabelMaker
{
public:
    CCNode* createStatsLabel(const char* text) override
    {
        TextNode* label = new TextNode();
        label->text = text;
        label->autorelease();
        return label;
    }
    void setStatsLabelText(CCNode* label, const char* text) override { static_cast<TextNode*>(label)->text = text; }
};

} // namespace

TEST_F(CCDirectorTest, StatisticsRefreshAfterHalfASecondAndHoldAnyDrawCount)
{
    RecordingLabelMaker maker;
    // The maker must be set before the labels are created. The director keeps a pointer to this
    // local object, so the pointer is cleared before the test ends.
    CCDirector::setStatsLabelMaker(&maker);
    director()->createStatsLabel();
    director()->setDisplayStats(true);
    director()->runWithScene(scene("a"));

    TextNode* fps = static_cast<TextNode*>(director()->getFPSLabel());
    ASSERT_NE(fps, nullptr);
    // Exactly half a second is not yet more than the refresh period.
    frames.tick(std::vector<double>{ 0.125, 0.125, 0.125, 0.125 });
    EXPECT_EQ(fps->text, "00.0");
    EXPECT_STREQ(director()->getSPFText(), "0.000");
    EXPECT_STREQ(director()->getDrawsText(), "000");

    // The count is of the frame's own draws; the largest one still fits the text.
    g_uNumberOfDraws = 4294967295u;
    // The fifth step brings the total to 0.625 s, past the refresh period: 5 frames / 0.625 s =
    // 8.0. The draw count is shown and then set back to zero for the next frame.
    frames.tick(0.125);
    EXPECT_EQ(fps->text, "8.0");
    EXPECT_STREQ(director()->getDrawsText(), "4294967295");
    EXPECT_EQ(g_uNumberOfDraws, 0u);

    g_uNumberOfDraws = 7;
    // With statistics hidden the frame neither shows nor resets the counter, so the 7 survives a
    // step longer than the refresh period.
    director()->setDisplayStats(false);
    frames.tick(0.6);
    EXPECT_EQ(g_uNumberOfDraws, 7u);
    CCDirector::setStatsLabelMaker(NULL);
    g_uNumberOfDraws = 0;
}

using CCDirectorDeathTest = CCDirectorTest;

// The order matters: the first four calls need a director without a scene, and the last three need
// one that is running.
TEST_F(CCDirectorDeathTest, SceneStackMisuseStopsWithTheCheckMessages)
{
    EXPECT_MISUSE(director()->runWithScene(NULL),
                  "This command can only be used to start the CCDirector. There is already a scene present.");
    EXPECT_MISUSE(director()->replaceScene(scene("a")), "Use runWithScene: instead to start the director");
    EXPECT_MISUSE(director()->popScene(), "running scene should not null");
    EXPECT_MISUSE(director()->popToSceneStackLevel(1), "A running Scene is needed");
    director()->runWithScene(scene("a"));
    frames.tick();
    EXPECT_MISUSE(director()->runWithScene(scene("b")), "m_pRunningScene should be null");
    EXPECT_MISUSE(director()->pushScene(NULL), "the scene should not null");
    EXPECT_MISUSE(director()->replaceScene(NULL), "the scene should not be null");
}

TEST_F(CCDirectorTest, StartsFromTheConfigurationDefaults)
{
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(director()->getProjection(), kCCDirectorProjection3D);
    EXPECT_FALSE(director()->isDisplayStats());
    EXPECT_FALSE(director()->isPaused());
    EXPECT_EQ(director()->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    // The hashed text is the class's mangled name, with the namespace and its length in it, so
    // renaming either the class or the namespace changes the value.
    EXPECT_EQ(director()->getClassTypeInfo(), static_cast<int>(getHashCodeByString("N6fennec10CCDirectorE")));
}

namespace {

// A running game whose scripts load configuration files.
class CCDirectorConfigScriptTest : public fennec_test::LuaDrawFrameTest
{
protected:
    // These texture settings are static and would carry over into later tests, so they are put
    // back before the base fixture takes the game down.
    void TearDown() override
    {
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_Default);
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        LuaDrawFrameTest::TearDown();
    }

    static std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = ::testing::TempDir() + "director-config-" + name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the path is handed out. Binary mode keeps image data unchanged, and a
        // repeated name overwrites the earlier file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The data goes into the property list as it stands, so callers pass complete key and value
    // elements.
    static std::string writeConfig(const std::string& name, const std::string& data)
    {
        return writeFile(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
                               "<key>data</key><dict>" +
                                   data + "</dict></dict></plist>");
    }

    // An empty result means the script ran without an error, not that every value was accepted: a
    // refused setting gives an empty result too. The path is placed between single quotes in the
    // Lua source, so it must not contain one.
    std::string loadConfig(const std::string& path)
    {
        return runLua("CCConfiguration:sharedConfiguration():loadConfigFile('" + path + "')");
    }
};

} // namespace

TEST_F(CCDirectorConfigScriptTest, AConfigurationFileTakesEffectAtOnceAndChangesOnlyWhatItNames)
{
    drawFrame(CCNode::create());
    ASSERT_EQ(frames.liveDriver()->interval(), 1);
    ASSERT_EQ(loadConfig(writeConfig("settings.plist",
                                     "<key>fennec.fps</key><integer>30</integer>"
                                     "<key>fennec.display_fps</key><true/>"
                                     "<key>fennec.texture.pixel_format_for_png</key><string>rgba4444</string>"
                                     "<key>fennec.texture.pvrv2_has_alpha_premultiplied</key><true/>")),
              "");
    EXPECT_EQ(runLua("local director = CCDirector:sharedDirector()\n"
                     "assert(director:isDisplayStats(), 'statistics hidden')\n"
                     "assert(director:getAnimationInterval() == 1 / 30, director:getAnimationInterval())"),
              "");
    EXPECT_EQ(frames.liveDriver()->interval(), 2) << "the frames follow the new rate";
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA4444);
    CCTexture2D* pvr = new CCTexture2D();
    const std::string pvrPath = writeFile("image.pvr", fennec_test::pvrV2(0x12, 2, 2, std::string(16, '\x7F')));
    ASSERT_TRUE(pvr->initWithPVRFile(pvrPath.c_str()));
    // The file was loaded after the setting changed, so the texture takes the new value.
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());
    pvr->release();

    // What the game set since then stays when a later file does not name it.
    ASSERT_EQ(runLua("CCDirector:sharedDirector():setAnimationInterval(1 / 20)\n"
                     "CCDirector:sharedDirector():setDisplayStats(false)"),
              "");
    // This file names only the title, so the game's 1/20 s must stand. Applying the earlier file's
    // settings again would bring back 1/30 s and the statistics.
    ASSERT_EQ(loadConfig(writeConfig("title.plist", "<key>game.title</key><string>Fox</string>")), "");
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 20.0);
    EXPECT_FALSE(director()->isDisplayStats());

    // A projection the director does not know is refused as any other value is: the loading
    // script goes on.
    EXPECT_EQ(loadConfig(writeConfig("projection.plist", "<key>fennec.gl.projection</key><string>4d</string>")), "");
    EXPECT_EQ(director()->getProjection(), kCCDirectorProjection2D);
    frames.tick();
    // One frame came from drawFrame and one from the tick, so the loop still works after the
    // refused projection.
    EXPECT_EQ(director()->getTotalFrames(), 2u);
}

// Values of the wrong kind or out of range passed silently (a frame every 10,000 s from fps
// 0.0001, statistics on from "maybe"). Each is refused with one line naming the file, the key,
// what it must be, the value and the one the director keeps, and leaves the configuration;
// values in range take effect.
TEST_F(CCDirectorConfigScriptTest, SettingsOfTheWrongKindOrRangeAreRefusedWithTheirLine)
{
    // A key, the raw element written for it, and a part of the expected message. Some rows give
    // only the end of the line; the loop checks its beginning for each refused row.
    struct Case
    {
        const char* key;
        const char* element;
        // Empty when the value is taken.
        const char* refusal;
    };
    const Case cases[] = {
        {"fennec.fps", "<integer>30</integer>", ""},
        {"fennec.fps", "<integer>1</integer>", ""},
        {"fennec.fps", "<real>240</real>", ""},
        {"fennec.fps", "<integer>0</integer>", "must be a number of frames a second from 1 to 240: '0' refused, 20 kept"},
        {"fennec.fps", "<real>0.0001</real>", "'0.0001' refused, 20 kept"},
        {"fennec.fps", "<real>1e20</real>", "'1e20' refused, 20 kept"},
        {"fennec.fps", "<real>240.5</real>", "'240.5' refused, 20 kept"},
        {"fennec.fps", "<integer>-3</integer>", "'-3' refused, 20 kept"},
        {"fennec.fps", "<string>fast</string>", "'fast' refused, 20 kept"},
        {"fennec.fps", "<string>30fps</string>", "'30fps' refused, 20 kept"},
        {"fennec.fps", "<integer> 30 </integer>", ""},
        // What libplist reads of these (1, -1, 30, nothing) is not what the file says: the
        // file's own text is judged and quoted.
        {"fennec.fps", "<true/>", "'true' refused, 20 kept"},
        {"fennec.fps", "<integer>99999999999999999999</integer>", "'99999999999999999999' refused, 20 kept"},
        {"fennec.fps", "<integer>-18446744073709551586</integer>", "'-18446744073709551586' refused, 20 kept"},
        {"fennec.fps", "<date>2024-01-01T00:00:00Z</date>", "'2024-01-01T00:00:00Z' refused, 20 kept"},
        // Base64 that reads as a number in range is still data.
        {"fennec.fps", "<data>\n  0030\n</data>", "'0030' refused, 20 kept"},
        {"fennec.display_fps", "<true/>", ""},
        {"fennec.display_fps", "<string>false</string>", ""},
        {"fennec.display_fps", "<string>maybe</string>", "must be true or false: 'maybe' refused, false kept"},
        {"fennec.display_fps", "<string>FALSE</string>", "'FALSE' refused, false kept"},
        {"fennec.display_fps", "<integer>0</integer>", ""},
        {"fennec.display_fps", "<data>AQ==</data>", "must be true or false: 'AQ==' refused, false kept"},
        {"fennec.texture.pixel_format_for_png", "<string>rgba4444</string>", ""},
        {"fennec.texture.pixel_format_for_png", "<string>rgba9999</string>",
         "must be rgba8888, rgba4444 or rgba5551: 'rgba9999' refused, rgba8888 kept"},
        {"fennec.texture.pvrv2_has_alpha_premultiplied", "<string>perhaps</string>",
         "must be true or false: 'perhaps' refused, false kept"},
        {"fennec.gl.projection", "<string>4d</string>", "must be 2d, 3d or custom: '4d' refused, 2d kept"},
        {"fennec.gl.projection", "<date>2024-01-01T00:00:00Z</date>", "'2024-01-01T00:00:00Z' refused, 2d kept"},
    };
    drawFrame(CCNode::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.element);
        // The game runs at its own rate; everything else at the defaults.
        director()->setAnimationInterval(1.0 / 20);
        director()->setDisplayStats(false);
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        CCTexture2D::PVRImagesHavePremultipliedAlpha(false);
        // Without the purge, values loaded by earlier rows would remain and could hide whether
        // this row's value was taken or removed.
        CCConfiguration::purgeConfiguration();
        const std::string path = writeConfig("values.plist", std::string("<key>") + c.key + "</key>" + c.element);
        testing::internal::CaptureStdout();
        ASSERT_EQ(loadConfig(path), "");
        const std::string out = testing::internal::GetCapturedStdout();
        const bool refused = c.refusal[0] != '\0';
        if (refused) {
            EXPECT_NE(out.find(std::string("fennec: CCDirector: '") + c.key + "' in " + path + " must be "),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find(c.refusal), std::string::npos) << out;
            // The first and the last occurrence coincide only when the word appears once; the
            // check above has already made sure that it appears.
            EXPECT_EQ(out.find("refused"), out.rfind("refused")) << "one line: " << out;
            EXPECT_EQ(out.find("CCConfiguration: '"), std::string::npos) << "the director's line alone: " << out;
            // A refused value is gone both as a parsed object and as the text written in the file,
            // so later readers cannot pick it up.
            EXPECT_EQ(CCConfiguration::sharedConfiguration()->getObject(c.key), nullptr);
            EXPECT_FALSE(CCConfiguration::sharedConfiguration()->getWrittenValue(c.key, nullptr, nullptr));
        } else {
            EXPECT_EQ(out.find("refused"), std::string::npos) << out;
        }
        // A std::string makes the comparisons below compare text instead of pointers.
        const std::string key = c.key;
        if (key == "fennec.fps" && refused) {
            EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 20);
        } else if (key == "fennec.fps") {
            EXPECT_DOUBLE_EQ(director()->getAnimationInterval(),
                             1.0 / CCConfiguration::sharedConfiguration()->getNumber("fennec.fps"));
        } else if (key == "fennec.display_fps") {
            // Only the true element turns statistics on. The string "false" and the integer 0 are
            // accepted but mean off, and a refused value leaves them off as set above.
            EXPECT_EQ(director()->isDisplayStats(), !refused && std::string(c.element) == "<true/>");
        } else if (key == "fennec.gl.projection") {
            EXPECT_EQ(director()->getProjection(), kCCDirectorProjection2D);
        } else if (key == "fennec.texture.pixel_format_for_png") {
            EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(),
                      refused ? kCCTexture2DPixelFormat_RGBA8888 : kCCTexture2DPixelFormat_RGBA4444);
        }
    }
    frames.tick();
}

// The rate a file names while the director is paused is the one it resumes to: the pause's own
// four frames a second stay until then.
TEST_F(CCDirectorConfigScriptTest, AFrameRateLoadedWhilePausedTakesEffectOnResume)
{
    drawFrame(CCNode::create());
    director()->pause();
    ASSERT_EQ(frames.liveDriver()->interval(), 15);
    ASSERT_EQ(loadConfig(writeConfig("paused.plist", "<key>fennec.fps</key><integer>30</integer>")), "");
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 0.25);
    EXPECT_EQ(frames.liveDriver()->interval(), 15) << "the paused director draws at its pause rate";
    // Loading changed only the rate kept for this moment. Resuming moves the driver from 15
    // display frames, a quarter of a second, to 2, which is 1/30 s.
    director()->resume();
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 30);
    EXPECT_EQ(frames.liveDriver()->interval(), 2);
}

// The projection a file names is the one the view shows from then on: a square raised towards
// the eye keeps its size in the 2D projection and looks larger in the 3D one.
TEST_F(CCDirectorConfigScriptTest, AProjectionFromAFileIsAppliedToTheView)
{
    const uint8_t green[4] = {0, 255, 0, 255};
    CCNode* square = fennec_test::FillNode::create(CCSizeMake(16, 16), green);
    square->setPosition(ccp(24, 24));
    // This is half the eye's distance in the 3D projection, so the square looks twice as large
    // there. Around its centre at 32 it grows from 24..40 to 16..48.
    square->setVertexZ(kPixels / 1.1566f / 2);
    std::vector<uint8_t> pixels = drawFrame(square);
    // An empty result means the pixel has the given colour. Pixel 32 is green in both projections,
    // while 18 lies outside the flat square and inside the enlarged one, so it tells the two
    // apart.
    ASSERT_EQ(probe(pixels, 32, 32, green), "");
    EXPECT_NE(probe(pixels, 18, 32, green), "");

    ASSERT_EQ(loadConfig(writeConfig("3d.plist", "<key>fennec.gl.projection</key><string>3d</string>")), "");
    EXPECT_EQ(director()->getProjection(), kCCDirectorProjection3D);
    // The same square is drawn again unchanged, so any difference in size comes from the
    // projection alone.
    pixels = drawFrame(square);
    EXPECT_EQ(probe(pixels, 32, 32, green), "");
    EXPECT_EQ(probe(pixels, 18, 32, green), "") << "twice as large, seen from half the distance";
}
