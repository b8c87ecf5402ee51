// Autorelease pools: what a drain releases, in which order, and objects deleted while pooled.
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/TrackedObject.h"

using namespace fennec;
using namespace fennec_test;

namespace {

// Each test autoreleases into a pool of its own and leaves the stack as it found it.
class CCAutoreleasePoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = CCPoolManager::sharedPoolManager();
        manager->push();
        pool = manager->getCurReleasePool();
    }
    void TearDown() override { manager->pop(); }

    CCPoolManager* manager = nullptr;
    CCAutoreleasePool* pool = nullptr;
    std::vector<int> deaths;
};

} // namespace

TEST_F(CCAutoreleasePoolTest, DrainDestroysAnUnretainedObject)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    EXPECT_EQ(object->autorelease(), object);
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(pool->count(), 1u);

    manager->pop();
    EXPECT_EQ(deaths, std::vector<int>({1}));
    manager->push();
}

TEST_F(CCAutoreleasePoolTest, RetainBeforeTheDrainKeepsTheObject)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    object->autorelease();
    object->retain();

    pool->clear();
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(object->m_uAutoReleaseCount, 0u);
    object->release();
}

TEST_F(CCAutoreleasePoolTest, ObjectAutoreleasedTwiceIsReleasedTwiceByTheDrain)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    object->retain();
    object->autorelease();
    object->autorelease();
    EXPECT_EQ(object->retainCount(), 2u);
    EXPECT_EQ(object->m_uAutoReleaseCount, 2u);
    EXPECT_EQ(pool->count(), 2u);

    pool->clear();
    EXPECT_EQ(deaths, std::vector<int>({1}));
}

TEST_F(CCAutoreleasePoolTest, ExtraRetainSurvivesADoubleAutoreleaseWithCountOne)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    object->retain();
    object->autorelease();
    object->autorelease();
    object->retain();

    pool->clear();
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
    EXPECT_EQ(deaths, std::vector<int>({1}));
}

TEST_F(CCAutoreleasePoolTest, DrainReleasesLastAutoreleasedFirst)
{
    for (int tag = 1; tag <= 3; ++tag)
        (new TrackedObject(tag, &deaths))->autorelease();

    pool->clear();
    EXPECT_EQ(deaths, std::vector<int>({3, 2, 1}));
    EXPECT_EQ(pool->count(), 0u);
}

TEST_F(CCAutoreleasePoolTest, DeletingAnObjectWithTwoEntriesLeavesTheDrainClean)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    object->retain();
    object->retain();
    object->autorelease();
    object->autorelease();
    ASSERT_EQ(pool->count(), 2u);

    // Deleted directly, as a factory drops an object it could not finish.
    delete object;
    EXPECT_EQ(pool->count(), 0u);

    // Under ASan a stale entry would be a use after free here.
    pool->clear();
    EXPECT_EQ(deaths, std::vector<int>({1}));
}

TEST_F(CCAutoreleasePoolTest, DeletingAnObjectPooledBelowTheCurrentPoolTakesItsEntryOut)
{
    TrackedObject* object = new TrackedObject(1, &deaths);
    object->retain();
    object->autorelease();

    manager->push();
    CCAutoreleasePool* upper = manager->getCurReleasePool();
    ASSERT_NE(upper, pool);
    delete object;
    manager->pop();

    EXPECT_EQ(pool->count(), 0u);
    pool->clear();
    EXPECT_EQ(deaths, std::vector<int>({1}));
}

TEST(CCPoolManagerTest, PoolStackLifecycle)
{
    CCPoolManager::purgePoolManager();
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    EXPECT_EQ(manager->poolCount(), 0u);

    // Popping with no pool does nothing; autoreleasing pushes the first pool on demand.
    manager->pop();
    std::vector<int> deaths;
    (new TrackedObject(1, &deaths))->autorelease();
    EXPECT_EQ(manager->poolCount(), 1u);
    CCAutoreleasePool* bottom = manager->getCurReleasePool();

    // A pushed pool lies on top until its pop drains and removes it.
    manager->push();
    (new TrackedObject(2, &deaths))->autorelease();
    EXPECT_EQ(manager->poolCount(), 2u);
    manager->pop();
    EXPECT_EQ(deaths, std::vector<int>({2}));
    EXPECT_EQ(manager->getCurReleasePool(), bottom);

    // The bottom pool is drained and stays current; popping it again changes nothing.
    manager->pop();
    EXPECT_EQ(deaths, std::vector<int>({2, 1}));
    EXPECT_EQ(manager->poolCount(), 1u);
    manager->pop();
    EXPECT_EQ(manager->getCurReleasePool(), bottom);

    // Destroying the manager drains what is still pooled.
    (new TrackedObject(3, &deaths))->autorelease();
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(deaths, std::vector<int>({2, 1, 3}));
    EXPECT_NE(CCPoolManager::sharedPoolManager(), nullptr);
}
