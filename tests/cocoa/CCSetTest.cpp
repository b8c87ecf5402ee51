// CCSet: address order, one reference per member, copies.
#include "cocoa/CCSet.h"
#include "cocoa/CCAutoreleasePool.h"

#include "support/MisuseCheck.h"
#include "support/TrackedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Checks how CCSet orders, counts and releases its members, using six TrackedObjects on which the
// fixture holds one reference each. TearDown drains the pool first, so that the sets from create
// die and give back what they hold. It then expects each object to be down to the fixture's single
// reference, which exposes a missing or doubled release by the object's tag.
USING_NS_FN;
using fennec_test::TrackedObject;

namespace {

class CCSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CCPoolManager::sharedPoolManager()->push();
        for (int tag = 0; tag < 6; ++tag) {
            objects.push_back(new TrackedObject(tag));
        }
    }
    void TearDown() override
    {
        CCPoolManager::sharedPoolManager()->pop();
        for (TrackedObject* object : objects) {
            EXPECT_EQ(1u, object->retainCount()) << "tag " << object->tag();
            object->release();
        }
    }

    std::vector<TrackedObject*> objects;
};

std::vector<CCObject*> members(CCSet* set)
{
    return std::vector<CCObject*>(set->begin(), set->end());
}

} // namespace

TEST_F(CCSetTest, WalksInAscendingAddressOrder)
{
    CCSet* set = CCSet::create();
    EXPECT_EQ(nullptr, set->anyObject());
    // Add in reverse creation order; the walk ignores the order of adding.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        set->addObject(*it);
    }
    std::vector<CCObject*> expected(objects.begin(), objects.end());
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    std::sort(expected.begin(), expected.end(), std::less<CCObject*>());
    EXPECT_EQ(expected, members(set));
    EXPECT_EQ(expected.front(), set->anyObject());
    EXPECT_EQ(6, set->count());
}

TEST_F(CCSetTest, HoldsOneReferencePerMember)
{
    CCSet* set = CCSet::create();
    TrackedObject* a = objects[0];
    set->addObject(a);
    set->addObject(a);
    EXPECT_EQ(1, set->count());
    // One reference from the fixture and one from the set: adding a member again must not retain
    // it again.
    EXPECT_EQ(2u, a->retainCount());

    set->removeObject(a);
    EXPECT_EQ(0, set->count());
    EXPECT_FALSE(set->containsObject(a));
    EXPECT_EQ(1u, a->retainCount());

    // Removing what is not a member releases nothing.
    set->removeObject(a);
    set->removeObject(objects[1]);
    set->removeObject(nullptr);
    set->addObject(nullptr);
    EXPECT_EQ(0, set->count());
    EXPECT_EQ(1u, a->retainCount());
    EXPECT_EQ(1u, objects[1]->retainCount());
}

TEST_F(CCSetTest, CopiesShareMembersAndRemoveAllReleasesOnce)
{
    CCSet* set = CCSet::create();
    set->addObject(objects[0]);
    set->addObject(objects[1]);
    CCSet* copy = set->copy();
    CCSet* mutableCopy = set->mutableCopy();
    EXPECT_EQ(members(set), members(copy));
    // The fixture, set, copy and mutableCopy hold one reference each, which makes 4.
    EXPECT_EQ(4u, objects[0]->retainCount());
    EXPECT_EQ(1u, copy->retainCount());
    // Both copies belong to the caller, so they are released by hand and not by the pool.
    copy->release();
    mutableCopy->release();

    set->removeAllObjects();
    EXPECT_EQ(0, set->count());
    EXPECT_EQ(1u, objects[0]->retainCount());
    EXPECT_TRUE(members(set).empty());

    // Called through a CCObject pointer, copy reaches the base version and not the one CCSet
    // declares, so the static type decides the outcome.
    CCObject* asObject = CCSet::create();
    EXPECT_MISUSE(asObject->copy(), "not implement");
}
