// Point arrays: clamped reads, in-place writes, copies that share nothing with their
// source, and misuse checks instead of reads or writes outside the array.
#include "cocoa/CCPointArray.h"

#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "support/MisuseCheck.h"

// Checks CCPointArray inside a fixture that opens an autorelease pool before each test and drains
// it afterwards, so arrays from create need no release. A test builds its input with arrayOf,
// changes or copies it, and reads the result back with expectPoints, which compares coordinates
// exactly. Where a stored point must be told apart from its value, the test compares the pointers
// behind getPoints.
USING_NS_FN;

namespace {

class CCPointArrayTest : public ::testing::Test {
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }

    static CCPointArray* arrayOf(std::initializer_list<CCPoint> points)
    {
        CCPointArray* array = CCPointArray::create(0);
        for (const CCPoint& p : points) {
            array->add(p);
        }
        return array;
    }

    // The count is compared first because get clamps its index: an array that is one point short
    // would otherwise answer with its last point again. A failing ASSERT_EQ leaves only this
    // helper, and the calling test carries on.
    static void expectPoints(CCPointArray* array, std::initializer_list<CCPoint> expected)
    {
        ASSERT_EQ(expected.size(), array->count());
        int i = 0;
        for (const CCPoint& p : expected) {
            CCPoint actual = array->get(i);
            EXPECT_EQ(p.x, actual.x) << "point " << i;
            EXPECT_EQ(p.y, actual.y) << "point " << i;
            ++i;
        }
    }
};

TEST_F(CCPointArrayTest, GetClampsTheIndexIntoTheArray)
{
    CCPointArray* array = arrayOf({ccp(1, 1), ccp(2, 2), ccp(3, 3)});
    EXPECT_TRUE(array->get(-1).equals(ccp(1, 1)));
    EXPECT_TRUE(array->get(-1000).equals(ccp(1, 1)));
    EXPECT_TRUE(array->get(3).equals(ccp(3, 3)));
    EXPECT_TRUE(array->get(1).equals(ccp(2, 2)));

    // With a single point both ends of the clamp meet, so each index lands on element 0.
    CCPointArray* single = arrayOf({ccp(9, 8)});
    for (int index : {-1, 0, 1, 5}) {
        EXPECT_TRUE(single->get(index).equals(ccp(9, 8))) << index;
    }
}

TEST_F(CCPointArrayTest, InsertReplaceRemove)
{
    CCPointArray* array = arrayOf({ccp(1, 1), ccp(2, 2)});
    array->insert(ccp(0, 0), 0);
    // Index 3 equals the count at this moment, which insert accepts as an append. The array goes
    // from {0, 1, 2} to {0, 1, 2, 3}, and the next insert at 2 pushes the last two points back.
    array->insert(ccp(3, 3), 3);
    array->insert(ccp(1.5f, 1.5f), 2);
    expectPoints(array, {ccp(0, 0), ccp(1, 1), ccp(1.5f, 1.5f), ccp(2, 2), ccp(3, 3)});

    const CCPoint* storedBefore = (*array->getPoints())[1];
    array->replace(ccp(-1, -1), 1);
    EXPECT_EQ(storedBefore, (*array->getPoints())[1]);  // same stored object, new value
    EXPECT_TRUE(storedBefore->equals(ccp(-1, -1)));

    // Removing from the back first keeps the lower index valid: 2 takes out (1.5, 1.5), then 0
    // takes out (0, 0).
    array->remove(2);
    array->remove(0);
    expectPoints(array, {ccp(-1, -1), ccp(2, 2), ccp(3, 3)});

    array->removeAll();
    EXPECT_EQ(0u, array->count());
    // An empty array yields null here, not a zero-length block, so a caller has to check before
    // reading.
    EXPECT_EQ(nullptr, array->fetchPoints());
}

TEST_F(CCPointArrayTest, GetReturnsACopy)
{
    CCPointArray* array = arrayOf({ccp(1, 2)});
    CCPoint p = array->get(0);
    p.x = 100;
    EXPECT_TRUE(array->get(0).equals(ccp(1, 2)));
    EXPECT_EQ(100, p.x);
}

TEST_F(CCPointArrayTest, ReverseInlineSwapsValuesExactly)
{
    CCPointArray* two = arrayOf({ccp(1.5f, 2.5f), ccp(3.25f, -4.75f)});
    two->reverseInline();
    expectPoints(two, {ccp(3.25f, -4.75f), ccp(1.5f, 2.5f)});

    CCPointArray* odd = arrayOf({ccp(1, 0), ccp(2, 0), ccp(3, 0)});
    // With three points the middle one has no partner to swap with, so its slot must still hold
    // the same stored object afterwards.
    const CCPoint* middle = (*odd->getPoints())[1];
    odd->reverseInline();
    expectPoints(odd, {ccp(3, 0), ccp(2, 0), ccp(1, 0)});
    EXPECT_EQ(middle, (*odd->getPoints())[1]);

    CCPointArray* one = arrayOf({ccp(7, 7)});
    one->reverseInline();
    expectPoints(one, {ccp(7, 7)});
    CCPointArray* none = arrayOf({});
    none->reverseInline();
    EXPECT_EQ(0u, none->count());
}

TEST_F(CCPointArrayTest, ReverseMakesANewArrayAndLeavesThisOne)
{
    CCPointArray* array = arrayOf({ccp(1, 1), ccp(2, 2), ccp(3, 3)});
    CCPointArray* reversed = array->reverse();
    ASSERT_NE(array, reversed);
    expectPoints(reversed, {ccp(3, 3), ccp(2, 2), ccp(1, 1)});
    expectPoints(array, {ccp(1, 1), ccp(2, 2), ccp(3, 3)});
    // If the two arrays shared their CCPoint objects, this write would show up in the source as
    // well.
    reversed->replace(ccp(0, 0), 0);
    expectPoints(array, {ccp(1, 1), ccp(2, 2), ccp(3, 3)});

    EXPECT_EQ(0u, arrayOf({})->reverse()->count());
}

TEST_F(CCPointArrayTest, FetchPointsCopiesIntoANewArray)
{
    CCPointArray* array = arrayOf({ccp(1, 2), ccp(3, 4)});
    CCPoint* points = array->fetchPoints();
    ASSERT_NE(nullptr, points);
    EXPECT_TRUE(points[0].equals(ccp(1, 2)));
    EXPECT_TRUE(points[1].equals(ccp(3, 4)));
    points[0] = ccp(9, 9);
    EXPECT_TRUE(array->get(0).equals(ccp(1, 2)));
    // The fetched block belongs to the caller and is an array, so it takes delete[] rather than
    // delete.
    delete[] points;
}

TEST_F(CCPointArrayTest, CopyIsIndependentAndNotAutoreleased)
{
    CCPointArray* array = arrayOf({ccp(1, 2), ccp(3, 4)});
    CCPointArray* copy = static_cast<CCPointArray*>(array->copy());
    // The copy comes with one reference that belongs to the caller and sits in no pool. Draining
    // the pool in TearDown would not free it, hence the release at the end of the test.
    EXPECT_EQ(1u, copy->retainCount());
    EXPECT_EQ(0u, copy->m_uAutoReleaseCount);
    expectPoints(copy, {ccp(1, 2), ccp(3, 4)});

    copy->replace(ccp(-5, -5), 0);
    copy->add(ccp(6, 6));
    expectPoints(array, {ccp(1, 2), ccp(3, 4)});
    copy->release();
}

TEST_F(CCPointArrayTest, SetPointsTakesOwnershipOfTheSequence)
{
    CCPointArray* array = arrayOf({ccp(1, 1)});
    // Both the vector and its points are allocated with new because setPoints hands them over to
    // the array; the test must not delete them afterwards.
    std::vector<CCPoint*>* points = new std::vector<CCPoint*>{new CCPoint(5, 5), new CCPoint(6, 6)};
    array->setPoints(points);
    EXPECT_EQ(points, array->getPoints());
    expectPoints(array, {ccp(5, 5), ccp(6, 6)});

    // Handing the array its own sequence back keeps the points alive.
    array->setPoints(points);
    expectPoints(array, {ccp(5, 5), ccp(6, 6)});
}

using CCPointArrayDeathTest = CCPointArrayTest;

TEST_F(CCPointArrayDeathTest, OutOfRangeAccessIsAMisuse)
{
    // Clamping needs at least one element to fall back on, so get on an empty array is a misuse
    // even at index 0.
    CCPointArray* empty = arrayOf({});
    EXPECT_MISUSE(empty->get(0), "CCPointArray::get - the array is empty");

    CCPointArray* array = arrayOf({ccp(1, 1), ccp(2, 2)});
    // For two points, index 2 is the first one that replace and remove refuse. For insert it would
    // still be a valid append, so the first refused index there is 3.
    EXPECT_MISUSE(array->replace(ccp(0, 0), 2), "CCPointArray::replace - index out of range");
    EXPECT_MISUSE(array->remove(2), "CCPointArray::remove - index out of range");
    EXPECT_MISUSE(empty->remove(0), "CCPointArray::remove - index out of range");
    EXPECT_MISUSE(array->insert(ccp(0, 0), 3), "CCPointArray::insert - index out of range");
    EXPECT_MISUSE(array->setPoints(nullptr), "points should not be NULL");
}

} // namespace
