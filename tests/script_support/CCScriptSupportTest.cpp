// The script engine manager and the handler entries that hand their ids back to the engine.
#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"
#include "support/RecordingScriptEngine.h"

using namespace fennec;
using namespace fennec_test;

TEST(CCScriptEngineManagerTest, ReplacingOrRemovingTheEngineDeletesTheOldOne)
{
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    // The manager is shared by the whole process, so an engine left installed by earlier code is
    // dropped first.
    manager->removeScriptEngine();
    EXPECT_EQ(manager->getScriptEngine(), nullptr);

    bool firstDestroyed = false;
    bool secondDestroyed = false;
    RecordingScriptEngine* first = new RecordingScriptEngine();
    // The flags are locals that the engines reach through pointers, so both engines have to be
    // gone before this test returns; the calls below see to that.
    first->destroyed = &firstDestroyed;
    RecordingScriptEngine* second = new RecordingScriptEngine();
    second->destroyed = &secondDestroyed;

    manager->setScriptEngine(first);
    // Installing the same engine again must not delete it.
    manager->setScriptEngine(first);
    EXPECT_FALSE(firstDestroyed);

    // The test never deletes either engine itself: setScriptEngine() takes ownership, and
    // replacing the first one destroys it.
    manager->setScriptEngine(second);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), second);

    manager->removeScriptEngine();
    EXPECT_TRUE(secondDestroyed);
    // With nothing installed, removal has to do nothing. A pointer kept from the call before would
    // be deleted twice here.
    manager->removeScriptEngine();
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
}

// The collectors an engine's scripts run as it ends still call into it, and a failed misuse
// check in one must find it to become a script error rather than end the process.
TEST(CCScriptEngineManagerTest, AnEngineEndingWithTheManagerIsStillInstalledWhileItEnds)
{
    // The destructor asks the shared manager which engine is installed while this one is going
    // away. Clearing the pointer before the delete would leave the flag false.
    struct EndingEngine : RecordingScriptEngine
    {
        bool* installedAtItsEnd = nullptr;
        ~EndingEngine() override
        {
            *installedAtItsEnd = CCScriptEngineManager::sharedManager()->getScriptEngine() == this;
        }
    };
    bool installedAtItsEnd = false;
    EndingEngine* engine = new EndingEngine();
    engine->installedAtItsEnd = &installedAtItsEnd;
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    CCScriptEngineManager::purgeSharedManager();
    EXPECT_TRUE(installedAtItsEnd);
    // After the purge, sharedManager() still hands out a usable manager, and it starts with no
    // engine.
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
}

TEST(CCScriptEngineManagerTest, AssertCompatibilityAsksTheEngine)
{
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    EXPECT_FALSE(cc_assert_script_compatible("no engine"));

    ScopedRecordingEngine engine;
    EXPECT_FALSE(cc_assert_script_compatible("declined"));
    engine->assertMode = RecordingScriptEngine::kAnswerTrueWithoutRaising;
    EXPECT_TRUE(cc_assert_script_compatible("taken"));
    // The count is 2, not 3, because the first assert ran before the recording engine was
    // installed.
    EXPECT_EQ(engine->count("handleAssert"), 2u);
}

TEST(CCScriptHandlerEntryTest, EntryIdsComeFromOneCounterWhateverTheKind)
{
    // The entries belong to this pool and die at its pop(), so every check on them comes before
    // that.
    CCPoolManager::sharedPoolManager()->push();
    CCScriptHandlerEntry* plain = CCScriptHandlerEntry::create(0);
    CCTouchScriptHandlerEntry* touch = CCTouchScriptHandlerEntry::create(0, true, -5, true);
    CCScriptHandlerEntry* next = CCScriptHandlerEntry::create(0);

    // Ids are compared with each other, not with fixed numbers, since entries made elsewhere in
    // the process may already have advanced the counter.
    EXPECT_EQ(touch->getEntryId(), plain->getEntryId() + 1);
    EXPECT_EQ(next->getEntryId(), touch->getEntryId() + 1);
    EXPECT_TRUE(touch->isMultiTouches());
    EXPECT_EQ(touch->getPriority(), -5);
    EXPECT_TRUE(touch->getSwallowsTouches());
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(CCScriptHandlerEntryTest, DestroyingAnEntryHandsItsHandlerBackOnce)
{
    ScopedRecordingEngine engine;
    CCPoolManager::sharedPoolManager()->push();
    // Handler 0 stands for no handler: three entries are destroyed but only two removals are
    // recorded.
    CCScriptHandlerEntry::create(0);
    CCScriptHandlerEntry::create(11);
    CCTouchScriptHandlerEntry::create(12, false, 0, false);
    CCPoolManager::sharedPoolManager()->pop();

    // A fatal check, because the lines below index two recorded calls.
    ASSERT_EQ(engine->count("removeScriptHandler"), 2u);
    // Handler 12 was created last and comes back first, so the pool lets go of its entries newest
    // first.
    EXPECT_EQ(engine->calls[0].handler, 12);
    EXPECT_EQ(engine->calls[1].handler, 11);
}
