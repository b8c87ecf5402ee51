// Growable pointer arrays: capacity rules, removal orders, reference handling and bounds checks.
#include <vector>

#include <gtest/gtest.h>

#include "support/MisuseCheck.h"
#include "support/TrackedObject.h"
#include "support/data_support/ccCArray.h"

using namespace fennec;
using namespace fennec_test;

namespace {

// Three live objects a, b, c owned by the fixture for the length of a test.
class ccArrayTest : public ::testing::Test
{
protected:
    // Each object starts with one reference, held by the fixture. The array starts with a single
    // slot although 0 was requested, so tests that fill it use the resizing append.
    void SetUp() override
    {
        for (int tag = 0; tag < 3; ++tag)
            objects.push_back(new TrackedObject(tag, &deaths));
        a = objects[0];
        b = objects[1];
        c = objects[2];
        arr = ccArrayNew(0);
    }
    void TearDown() override
    {
        // Freeing the array gives back its references first; the loop then drops the fixture's
        // own. The deaths log is a member and still exists while the destructors write to it.
        ccArrayFree(arr);
        for (CCObject* object : objects)
            object->release();
    }

    // Copies just the first num slots, since those between num and max hold no elements. The
    // comparison is by pointer, not by tag.
    std::vector<CCObject*> contents() const { return std::vector<CCObject*>(arr->arr, arr->arr + arr->num); }

    std::vector<int> deaths;
    std::vector<CCObject*> objects;
    CCObject* a = nullptr;
    CCObject* b = nullptr;
    CCObject* c = nullptr;
    ccArray* arr = nullptr;
};

} // namespace

// Growth doubles the current capacity when it is full. A request of 3 with 7 appends goes 3, 6,
// 12; a request of 0 is raised to 1, so 5 appends go 1, 2, 4, 8.
TEST_F(ccArrayTest, CapacityDoublesFromTheRequestedSizeAndIsAtLeastOne)
{
    struct Row { unsigned int requested; unsigned int appends; unsigned int expectedMax; };
    const Row rows[] = {
        {0, 0, 1}, {0, 1, 1}, {0, 2, 2}, {0, 3, 4}, {0, 5, 8},
        {3, 3, 3}, {3, 4, 6}, {3, 7, 12}, {1, 9, 16},
    };
    for (const Row& row : rows) {
        ccArray* grown = ccArrayNew(row.requested);
        // The same object goes in every time, and each slot takes its own reference. The retain
        // count checked after the loop proves that freeing gave them all back.
        for (unsigned int i = 0; i < row.appends; ++i)
            ccArrayAppendObjectWithResize(grown, a);
        EXPECT_EQ(grown->max, row.expectedMax) << "requested " << row.requested << ", appends " << row.appends;
        EXPECT_EQ(grown->num, row.appends);
        ccArrayFree(grown);
        // ccArrayFree also clears the caller's pointer.
        EXPECT_EQ(grown, nullptr);
    }
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(ccArrayTest, ShrinkFitsTheCountButKeepsOneSlot)
{
    struct Row { unsigned int capacity; unsigned int elements; unsigned int expectedMax; };
    const Row rows[] = { {8, 0, 1}, {1, 0, 1}, {8, 3, 3}, {3, 3, 3} };
    for (const Row& row : rows) {
        ccArray* shrunk = ccArrayNew(row.capacity);
        // The plain append does not grow the array, so no row may have more elements than its
        // capacity, nor more than the three fixture objects.
        for (unsigned int i = 0; i < row.elements; ++i)
            ccArrayAppendObject(shrunk, objects[i]);
        ccArrayShrink(shrunk);
        EXPECT_EQ(shrunk->max, row.expectedMax) << "capacity " << row.capacity << ", elements " << row.elements;
        ccArrayFree(shrunk);
    }
}

TEST_F(ccArrayTest, FastRemovalMovesTheLastElementIntoTheGapAndReleases)
{
    for (CCObject* object : {a, b, c})
        ccArrayAppendObjectWithResize(arr, object);
    EXPECT_EQ(a->retainCount(), 2u);

    // Removing index 0 from a, b, c puts c into the gap, giving c, b. Only one element moves, at
    // the price of the order.
    ccArrayFastRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ(contents(), std::vector<CCObject*>({c, b}));
    EXPECT_EQ(a->retainCount(), 1u);

    // The first call names an object that has already left the array and must change nothing; the
    // second removes the last element, where there is no gap to fill.
    ccArrayFastRemoveObject(arr, a);
    ccArrayFastRemoveObject(arr, b);
    EXPECT_EQ(contents(), std::vector<CCObject*>({c}));
}

TEST_F(ccArrayTest, FastRemovalOutOfRangeIsAMisuse)
{
    // With one element, index 1 equals the count and is the first invalid one.
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_MISUSE(ccArrayFastRemoveObjectAtIndex(arr, 1), "Invalid index. Out of bounds");
}

TEST_F(ccArrayTest, OrderedRemovalKeepsOrderAndCanHandTheReferenceBack)
{
    for (CCObject* object : {a, b, c})
        ccArrayAppendObjectWithResize(arr, object);

    ccArrayRemoveObjectAtIndex(arr, 2);
    EXPECT_EQ(contents(), std::vector<CCObject*>({a, b}));
    EXPECT_EQ(c->retainCount(), 1u);

    // Passing false drops the slot without releasing, so the count stays at 2 and the array's
    // reference now belongs to the caller. The release below is needed, or a would outlive
    // TearDown.
    ccArrayRemoveObject(arr, a, false);
    EXPECT_EQ(contents(), std::vector<CCObject*>({b}));
    EXPECT_EQ(a->retainCount(), 2u);
    a->release();

    ccArrayRemoveObject(arr, c);
    EXPECT_EQ(contents(), std::vector<CCObject*>({b}));
}

TEST_F(ccArrayTest, InsertShiftsTheTailAndRetains)
{
    ccArrayAppendObjectWithResize(arr, a);
    ccArrayAppendObjectWithResize(arr, c);
    // Two appends have left the capacity at 2, so this insert must grow the array before it shifts
    // c.
    ccArrayInsertObjectAtIndex(arr, b, 1);
    // An index equal to the count is valid and appends.
    ccArrayInsertObjectAtIndex(arr, c, 3);
    EXPECT_EQ(contents(), std::vector<CCObject*>({a, b, c, c}));
    // One reference from the fixture and one for each of the two slots holding c.
    EXPECT_EQ(c->retainCount(), 3u);
    EXPECT_EQ(ccArrayGetIndexOfObject(arr, c), 2u);
}

TEST_F(ccArrayTest, RemoveArrayTakesOnlyTheFirstOccurrence)
{
    for (CCObject* object : {a, b, a, c})
        ccArrayAppendObjectWithResize(arr, object);
    ccArray* minus = ccArrayNew(2);
    ccArrayAppendObject(minus, a);
    ccArrayAppendObject(minus, c);

    // Each element of minus removes one match: a, b, a, c loses its first a and its c, leaving b,
    // a.
    ccArrayRemoveArray(arr, minus);
    EXPECT_EQ(contents(), std::vector<CCObject*>({b, a}));
    ccArrayFree(minus);

    // An array removed from itself empties rather than skipping every other element.
    ccArrayRemoveArray(arr, arr);
    EXPECT_EQ(arr->num, 0u);
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(ccArrayTest, RemoveAllReleasesLastFirst)
{
    for (CCObject* object : {a, b, c})
        ccArrayAppendObjectWithResize(arr, object);
    // The fixture gives up its references so that the array holds the last ones and emptying it
    // destroys the objects. The vector is cleared so that TearDown does not release them again.
    for (CCObject* object : objects)
        object->release();
    objects.clear();

    ccArrayRemoveAllObjects(arr);
    EXPECT_EQ(deaths, std::vector<int>({2, 1, 0}));
    // Emptying keeps the capacity, which had grown 1, 2, 4 for the three appends.
    EXPECT_EQ(arr->max, 4u);
}

TEST_F(ccArrayTest, MisuseChecks)
{
    ccArrayAppendObjectWithResize(arr, a);
    EXPECT_MISUSE(ccArrayAppendObject(arr, nullptr), "Invalid parameter!");
    // The array holds one element, so index 1 would still append and 2 is the first index refused.
    EXPECT_MISUSE(ccArrayInsertObjectAtIndex(arr, b, 2), "Invalid index. Out of bounds");
    EXPECT_MISUSE(ccArrayInsertObjectAtIndex(arr, nullptr, 0), "Invalid parameter!");
    // The number in the message tells which of the two indexes was out of range.
    EXPECT_MISUSE(ccArraySwapObjectsAtIndexes(arr, 1, 0), "(1) Invalid index. Out of bounds");
    EXPECT_MISUSE(ccArraySwapObjectsAtIndexes(arr, 0, 1), "(2) Invalid index. Out of bounds");
    EXPECT_MISUSE(ccArrayRemoveObjectAtIndex(arr, 1), "Invalid index. Out of bounds");
}

// The values are addresses of plain ints, which have no reference count, so any attempt to retain
// or release them would be an error.
TEST(ccCArrayTest, KeepsOneFreeSlotAndNeverRetains)
{
    int values[4] = {};
    ccCArray* arr = ccCArrayNew(1);
    ccCArrayAppendValue(arr, &values[0]);
    // The array grows as soon as the count reaches the capacity, not when the next value arrives:
    // one value in one slot already gives 2, and the second value gives 4.
    EXPECT_EQ(arr->max, 2u);
    EXPECT_EQ(arr->num, 1u);

    ccCArrayInsertValueAtIndex(arr, &values[1], 0);
    EXPECT_EQ(arr->max, 4u);
    ccCArrayAppendValue(arr, &values[2]);
    EXPECT_EQ(std::vector<void*>(arr->arr, arr->arr + arr->num),
              std::vector<void*>({&values[1], &values[0], &values[2]}));

    // This address was never added, so the removal must leave the count alone.
    ccCArrayRemoveValue(arr, &values[3]);
    EXPECT_EQ(arr->num, 3u);
    // Ordered removal: the values were 1, 0, 2, so value 2 moves from index 2 to index 1.
    ccCArrayRemoveValue(arr, &values[1]);
    EXPECT_EQ(ccCArrayGetIndexOfValue(arr, &values[2]), 1u);
    EXPECT_FALSE(ccCArrayContainsValue(arr, &values[1]));
    EXPECT_EQ(ccCArrayGetIndexOfValue(arr, &values[1]), CC_INVALID_INDEX);

    ccCArrayRemoveAllValues(arr);
    EXPECT_EQ(arr->num, 0u);
    ccCArrayFree(arr);
    ccCArrayFree(nullptr);
}

TEST(ccCArrayTest, IndexesPastTheValuesAreMisuses)
{
    ccCArray* arr = ccCArrayNew(8);
    int value = 0;
    ccCArrayAppendValue(arr, &value);
    // Index 8 equals the capacity; the limit that counts is the number of values, which is 1.
    EXPECT_MISUSE(ccCArrayInsertValueAtIndex(arr, &value, 8), "ccCArrayInsertValueAtIndex: invalid index");
    // Below the capacity but past the values: the slot in between was never written.
    EXPECT_MISUSE(ccCArrayInsertValueAtIndex(arr, &value, 3), "ccCArrayInsertValueAtIndex: invalid index");
    EXPECT_MISUSE(ccCArrayRemoveValueAtIndex(arr, 1), "Invalid index. Out of bounds");
    ccCArrayFree(arr);
}
