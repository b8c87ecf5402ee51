// Object ids, reference counting, misuse of dead objects and the script side of destruction.
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCObject.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "support/TrackedObject.h"

using namespace fennec;
using namespace fennec_test;

// Drives CCObject through its visible state: m_uID for identity, retain and release for the
// reference count, and m_nLuaID for the link to the script side. Ids come from one counter for the
// whole process, so a test that expects an exact id needs nothing else to create an object
// meanwhile. TrackedObject writes its tag into a vector when it dies, and ScopedRecordingEngine
// notes the calls that destruction makes to the script engine.
TEST(CCObjectTest, FirstObjectsOfTheProcessGetIdsOneAndTwo)
{
    // The child process runs this test alone, so no object exists before these.
    EXPECT_EXIT(
        {
            CCObject* first = new CCObject();
            CCObject* second = new CCObject();
            bool ok = first->m_uID == 1 && second->m_uID == 2;
            first->release();
            second->release();
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CCObjectTest, IdsAreNeverReusedAfterAnObjectDies)
{
    CCObject* first = new CCObject();
    unsigned int firstId = first->m_uID;
    first->release();

    CCObject* second = new CCObject();
    // The allocator may give the second object the address of the first, but its id still moves on
    // by one.
    EXPECT_EQ(second->m_uID, firstId + 1);
    EXPECT_EQ(CCObject::lastObjectId(), second->m_uID);
    second->release();
}

TEST(CCObjectTest, IdsStayUniqueWhenWorkerThreadsCreateObjects)
{
    const int kThreads = 8;
    const int kPerThread = 5000;
    std::vector<std::vector<unsigned int>> ids(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &ids] {
            for (int i = 0; i < kPerThread; ++i) {
                CCObject* object = new CCObject();
                // Each worker appends to its own inner vector, and the outer one got its size
                // before the first thread started, so this needs no lock.
                ids[t].push_back(object->m_uID);
                object->release();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    std::set<unsigned int> unique;
    for (const std::vector<unsigned int>& list : ids)
        unique.insert(list.begin(), list.end());
    // Two objects with the same id would collapse into one set entry and leave fewer than 8 * 5000
    // = 40000.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kPerThread));
}

TEST(CCObjectTest, RetainAndReleaseCountAndTheLastReleaseDestroys)
{
    std::vector<int> deaths;
    TrackedObject* object = new TrackedObject(7, &deaths);
    EXPECT_TRUE(object->isSingleReference());

    object->retain();
    EXPECT_EQ(object->retainCount(), 2u);
    EXPECT_FALSE(object->isSingleReference());

    object->release();
    EXPECT_TRUE(deaths.empty());
    object->release();
    EXPECT_EQ(deaths, std::vector<int>({7}));
}

TEST(CCObjectTest, DeadObjectsCannotBeRetainedOrReleased)
{
    CCObject object;
    object.m_uReference = 0;
    EXPECT_MISUSE(object.retain(), "reference count should greater than 0");
    EXPECT_MISUSE(object.release(), "reference count should greater than 0");
    // The object lives on the stack, so its destructor still runs at the end of the scope; give it
    // back a live count first.
    object.m_uReference = 1;
}

TEST(CCObjectTest, EqualityIsIdentity)
{
    CCObject a;
    CCObject b;
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
}

TEST(CCObjectTest, CopyOfAClassWithoutCopyWithZoneStops)
{
    CCObject object;
    EXPECT_MISUSE(object.copy(), "not implement");
}

TEST(CCObjectTest, ScriptSideHearsOnlyOfObjectsItSawUnlessItIsJavaScript)
{
    ScopedRecordingEngine engine;

    CCObject* unseen = new CCObject();
    unseen->release();
    EXPECT_EQ(engine->count("removeScriptObjectByCCObject"), 0u);

    CCObject* seen = new CCObject();
    seen->m_nLuaID = static_cast<int>(seen->m_uID);
    seen->release();
    ASSERT_EQ(engine->count("removeScriptObjectByCCObject"), 1u);
    // The object is already destroyed here: compare its address, but never dereference it.
    EXPECT_EQ(engine->calls.back().object, seen);

    engine->kind = kScriptEngineJavaScript;
    // This object has no m_nLuaID either, yet under the JavaScript kind its death raises the count
    // from 1 to 2.
    CCObject* any = new CCObject();
    any->release();
    EXPECT_EQ(engine->count("removeScriptObjectByCCObject"), 2u);
}
