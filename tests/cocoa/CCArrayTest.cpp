// CCArray: factories, queries, changes, one-level deep copies, walks and the script-reachable misuse checks.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCDictionary.h"
#include "support/MisuseCheck.h"
#include "support/RecordingScriptEngine.h"
#include "support/TrackedObject.h"

using namespace fennec;
using namespace fennec_test;

namespace {

// Holds five tracked objects, tagged 0 to 4, and an autorelease pool pushed for the test at hand,
// so every array a factory makes is freed by the end of its test. The tests compare raw element
// storage, retain counts and the order of deaths with exact values. Each object starts with the
// fixture's single reference, so a count of 2 means that one array holds it too. A test that takes
// over or gives up a reference must restore this balance before TearDown. Misuse is watched from
// outside as a stopped call, or through a recording engine that turns it into an exception.
class CCArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pushed before a test makes its first array, so that autoreleased arrays land in a pool
        // this fixture pops again.
        CCPoolManager::sharedPoolManager()->push();
        // `objects` owns the one reference that new gives. On destruction an object, or a copy of
        // it, appends its tag to `deaths`.
        for (int tag = 0; tag < 5; ++tag)
            objects.push_back(new CopyableObject(tag, nullptr, &deaths));
        a = objects[0];
        b = objects[1];
        c = objects[2];
        d = objects[3];
        e = objects[4];
    }
    void TearDown() override
    {
        // The pool goes first: draining it frees the test's arrays while `objects` still holds the
        // elements, so the loop below drops the last references.
        CCPoolManager::sharedPoolManager()->pop();
        for (CCObject* object : objects)
            object->release();
    }

    // Reads the storage directly instead of through objectAtIndex, so order checks don't lean on
    // the methods under test. The pointers are borrowed; an empty array gives an empty vector.
    static std::vector<CCObject*> contents(CCArray* array)
    {
        return std::vector<CCObject*>(array->data->arr, array->data->arr + array->count());
    }

    std::vector<int> deaths;
    std::vector<CCObject*> objects;
    // Shorthands for objects[0] to objects[4] without references of their own.
    CCObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
};

} // namespace

TEST_F(CCArrayTest, CreateFromAListKeepsOrderAndAnEmptyListGivesNull)
{
    CCAutoreleasePool* pool = CCPoolManager::sharedPoolManager()->getCurReleasePool();
    CCArray* array = CCArray::create(a, b, c, NULL);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({a, b, c}));
    // The one entry is the array itself: its elements are retained, not put into the pool.
    EXPECT_EQ(pool->count(), 1u);

    // A list that starts with NULL gives no array, and the unchanged pool count shows that no
    // empty one was left behind.
    EXPECT_EQ(CCArray::create(NULL, NULL), nullptr);
    EXPECT_EQ(pool->count(), 1u);
}

TEST_F(CCArrayTest, FactoriesAutoreleaseAndTheDestructorReleasesLastFirst)
{
    CCArray::createWithObject(a)->addObject(b);
    CCArray* other = CCArray::createWithCapacity(7);
    EXPECT_EQ(other->capacity(), 7u);
    other->addObject(c);
    other->addObject(d);
    // Gives up the fixture's references, so the two arrays become the sole owners and the drain
    // destroys the elements.
    for (CCObject* object : {a, b, c, d})
        object->release();
    // TearDown releases what is listed here; a to d will be gone by then and must not be released
    // again.
    objects = {e};

    // The pool holds {a, b}, then {c, d}. The second array goes first and gives 3, 2; the first
    // follows with 1, 0.
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    // Pools release their last entry first, arrays their last element first.
    EXPECT_EQ(deaths, std::vector<int>({3, 2, 1, 0}));
}

TEST_F(CCArrayTest, Queries)
{
    CCArray* array = CCArray::create(a, b, a, NULL);
    EXPECT_EQ(array->count(), 3u);
    // a sits at 0 and at 2; the search reports the first match.
    EXPECT_EQ(array->indexOfObject(a), 0u);
    // An absent object gives the largest unsigned int, so a caller must test for it before using
    // the result as an index.
    EXPECT_EQ(array->indexOfObject(c), 0xFFFFFFFFu);
    EXPECT_TRUE(array->containsObject(b));
    EXPECT_FALSE(array->containsObject(c));
    EXPECT_EQ(array->objectAtIndex(1), b);
    EXPECT_EQ(array->lastObject(), a);
    // create() without arguments makes a real empty array, unlike create(NULL, NULL), and asking
    // it for an element gives null instead of stopping.
    EXPECT_EQ(CCArray::create()->lastObject(), nullptr);
    EXPECT_EQ(CCArray::create()->randomObject(), nullptr);
}

TEST_F(CCArrayTest, RandomObjectStaysInsideTheArray)
{
    EXPECT_EQ(CCArray::createWithObject(c)->randomObject(), c);

    CCArray* array = CCArray::create(a, b, c, NULL);
    std::vector<int> seen(3, 0);
    // With even draws an element is hit about 1,000 times; the chance that one is missed is about
    // (2/3)^3000, so the test does not fail by bad luck.
    for (int i = 0; i < 3000; ++i)
        ++seen[array->indexOfObject(array->randomObject())];
    for (int hits : seen)
        EXPECT_GT(hits, 0);
}

TEST_F(CCArrayTest, IsEqualToArrayComparesCountsThenElements)
{
    struct Row { std::vector<CCObject*> left; std::vector<CCObject*> right; bool equal; };
    // A different address with equal content: the row {a} against {aCopy} passes only if elements
    // are compared through isEqual. copy() hands over a reference, which is released at the end.
    CCObject* aCopy = a->copy();
    // The first two rows differ in length in both directions, so a comparison that stopped at the
    // end of the shorter side would call them equal.
    const Row rows[] = {
        {{a}, {a, b}, false},
        {{a, b}, {a}, false},
        {{a, b}, {a, b}, true},
        {{a, b}, {b, a}, false},
        {{a}, {aCopy}, true},
        {{}, {}, true},
    };
    for (const Row& row : rows) {
        CCArray* left = CCArray::create();
        CCArray* right = CCArray::create();
        for (CCObject* object : row.left)
            left->addObject(object);
        for (CCObject* object : row.right)
            right->addObject(object);
        EXPECT_EQ(left->isEqualToArray(right), row.equal) << row.left.size() << " vs " << row.right.size();
    }
    EXPECT_FALSE(CCArray::create()->isEqualToArray(nullptr));
    aCopy->release();
}

TEST_F(CCArrayTest, ChangesKeepOrderAndReferences)
{
    CCArray* array = CCArray::create(a, b, c, NULL);
    array->insertObject(d, 0);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({d, a, b, c}));

    array->removeObject(a);
    // e is not in the array, so this removal changes nothing.
    array->removeObject(e);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({d, b, c}));
    EXPECT_EQ(a->retainCount(), 1u);

    // With false the array drops the element without releasing it. Its reference passes to the
    // caller, hence the count of 2 and the release that follows.
    array->removeLastObject(false);
    EXPECT_EQ(c->retainCount(), 2u);
    c->release();

    array->addObjectsFromArray(CCArray::create(e, e, NULL));
    EXPECT_EQ(contents(array), std::vector<CCObject*>({d, b, e, e}));

    // The first match of each counts: d at 0 and the first e at 2 change places, and the e at 3
    // stays.
    array->exchangeObject(d, e);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({e, b, d, e}));
    // a is no longer in the array, so nothing is exchanged; the next call alone swaps b and e at
    // the front.
    array->exchangeObject(d, a);
    array->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({b, e, d, e}));

    // The last element fills the gap instead of the rest moving down: {b, e, d, e} loses b at 0
    // and becomes {e, e, d}, so order is not kept.
    array->fastRemoveObject(b);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({e, e, d}));

    // One listed e takes out one e, the first, and leaves the second.
    array->removeObjectsInArray(CCArray::create(e, NULL));
    EXPECT_EQ(contents(array), std::vector<CCObject*>({e, d}));

    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    // The temporary arrays above still hold e until the drain.
    CCPoolManager::sharedPoolManager()->getCurReleasePool()->clear();
    // Before the drain e had four references: the fixture's, two from {e, e} and one from {e}. The
    // drain also frees `array`, which must not be used from here on.
    EXPECT_EQ(e->retainCount(), 1u);
    EXPECT_EQ(d->retainCount(), 1u);
}

TEST_F(CCArrayTest, ReplaceCanHandTheOldElementToTheCaller)
{
    CCArray* array = CCArray::create(a, b, NULL);
    // As with removeLastObject(false), the array's reference to a is handed to the caller, who
    // must release it.
    array->replaceObjectAtIndex(0, c, false);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({c, b}));
    EXPECT_EQ(a->retainCount(), 2u);
    a->release();

    array->replaceObjectAtIndex(1, d);
    EXPECT_EQ(contents(array), std::vector<CCObject*>({c, d}));
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(CCArrayTest, ReverseAndShrink)
{
    CCArray* array = CCArray::create(a, b, c, d, e, NULL);
    array->reverseObjects();
    EXPECT_EQ(contents(array), std::vector<CCObject*>({e, d, c, b, a}));

    CCArray* single = CCArray::create(a, NULL);
    single->reverseObjects();
    EXPECT_EQ(contents(single), std::vector<CCObject*>({a}));

    EXPECT_EQ(array->capacity(), 8u);
    // Growth left room for 8 with five elements; this cuts the storage to the count.
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 5u);
}

TEST_F(CCArrayTest, CopyIsDeepOneLevel)
{
    CCObject* shared = new CCObject();
    CopyableObject* holder = new CopyableObject(9, shared);
    CCArray* array = CCArray::create(a, holder, NULL);
    holder->release();

    CCArray* copy = static_cast<CCArray*>(array->copy());
    ASSERT_EQ(copy->count(), 2u);
    EXPECT_EQ(copy->retainCount(), 1u);
    // copy() returns an object that is not in a pool, so the caller owns it and has to release it.
    EXPECT_EQ(copy->m_uAutoReleaseCount, 0u);
    for (unsigned int i = 0; i < copy->count(); ++i) {
        EXPECT_NE(copy->objectAtIndex(i), array->objectAtIndex(i));
        EXPECT_TRUE(copy->objectAtIndex(i)->isEqual(array->objectAtIndex(i)));
        // The new array holds the only reference to each copy.
        EXPECT_EQ(copy->objectAtIndex(i)->retainCount(), 1u);
    }
    // What the elements point to is shared, not copied.
    EXPECT_EQ(static_cast<CopyableObject*>(copy->objectAtIndex(1))->shared(), shared);
    EXPECT_TRUE(copy->isEqualToArray(array));
    copy->release();
    shared->release();

    // The copy does not take over the source's room for 16, yet keeps one slot although it is
    // empty.
    CCArray* empty = CCArray::createWithArray(CCArray::createWithCapacity(16));
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_EQ(empty->capacity(), 1u);
}

TEST_F(CCArrayTest, CopyOfAnElementWithoutCopyingStops)
{
    CCObject* plain = new CCObject();
    CCArray* array = CCArray::createWithObject(plain);
    // The array now holds the only reference. Copying asks the element for a copy, which a plain
    // CCObject cannot give.
    plain->release();
    EXPECT_MISUSE(array->copy(), "not implement");
}

TEST_F(CCArrayTest, WalksVisitInIndexOrderAndSkipNullOrEmptyArrays)
{
    CCArray* array = CCArray::create(a, b, c, NULL);
    CCArray* empty = CCArray::create();
    CCArray* none = nullptr;

    std::vector<CCObject*> forward;
    std::vector<CCObject*> backward;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(array, object) { forward.push_back(object); }
    CCARRAY_FOREACH_REVERSE(array, object) { backward.push_back(object); }
    // A body that runs here fails the test, so an empty or null array must end the walk before its
    // first step.
    CCARRAY_FOREACH(empty, object) { ADD_FAILURE(); }
    CCARRAY_FOREACH(none, object) { ADD_FAILURE(); }
    CCARRAY_FOREACH_REVERSE(none, object) { ADD_FAILURE(); }

    EXPECT_EQ(forward, std::vector<CCObject*>({a, b, c}));
    EXPECT_EQ(backward, std::vector<CCObject*>({c, b, a}));
}

TEST_F(CCArrayTest, OutOfRangeAccessesAreMisuseChecks)
{
    struct Row { const char* what; std::function<void(CCArray*)> call; const char* message; };
    // The array handed in holds two elements, so 2 is the first index out of range. Insertion is
    // tried with 3, because 2 would name the place right behind the last element.
    const std::vector<Row> rows = {
        {"objectAtIndex", [](CCArray* x) { x->objectAtIndex(2); }, "index out of range in objectAtIndex()"},
        {"removeObjectAtIndex", [](CCArray* x) { x->removeObjectAtIndex(2); }, "Invalid index. Out of bounds"},
        {"fastRemoveObjectAtIndex", [](CCArray* x) { x->fastRemoveObjectAtIndex(5); }, "Invalid index. Out of bounds"},
        {"insertObject", [this](CCArray* x) { x->insertObject(c, 3); }, "Invalid index. Out of bounds"},
        {"replaceObjectAtIndex", [this](CCArray* x) { x->replaceObjectAtIndex(2, c); }, "Invalid index. Out of bounds"},
        {"exchangeObjectAtIndex 1", [](CCArray* x) { x->exchangeObjectAtIndex(2, 0); }, "(1) Invalid index. Out of bounds"},
        {"exchangeObjectAtIndex 2", [](CCArray* x) { x->exchangeObjectAtIndex(0, 2); }, "(2) Invalid index. Out of bounds"},
        {"addObject", [](CCArray* x) { x->addObject(nullptr); }, "Invalid parameter!"},
        {"removeLastObject", [](CCArray* x) { x->removeAllObjects(); x->removeLastObject(); }, "no objects added"},
        {"copyWithZone", [](CCArray* x) { CCZone zone(x); x->copyWithZone(&zone); }, "CCArray should not be inherited."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCArray* array = CCArray::create(a, b, NULL);
        EXPECT_MISUSE(row.call(array), row.message);
    }
}

namespace {

// Makes large allocations fail in this process from now on, whatever the machine's memory:
// the address space may grow by at most 1 GiB.
void limitAddressSpace()
{
    // The first number in statm is the whole size of the address space, counted in pages.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    // Adds to the present size, because a sanitizer may already have reserved far more than 1 GiB.
    // With 50,000 pages of 4,096 bytes the limit is 204,800,000 + 1,073,741,824 bytes. Only the
    // soft limit changes.
    limit.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1ul << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// The sanitizer's allocator stops the process on a failed allocation unless told to return
// NULL like the C library's; the death test's child reads this at its start.
class FailedAllocationsReturnNull
{
public:
    FailedAllocationsReturnNull()
    {
        const char* previous = getenv("ASAN_OPTIONS");
        m_hadPrevious = previous != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        m_previous = m_hadPrevious ? previous : "";
        // Appended, so options already set stay in force: "x=1" becomes
        // "x=1:allocator_may_return_null=1".
        setenv("ASAN_OPTIONS", (m_previous + ":allocator_may_return_null=1").c_str(), 1);
    }
    ~FailedAllocationsReturnNull()
    {
        if (m_hadPrevious)
            setenv("ASAN_OPTIONS", m_previous.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }

private:
    // Tells a variable that was set but empty from one that was not set, so the destructor
    // restores either state.
    bool m_hadPrevious = false;
    std::string m_previous;
};

} // namespace

// A script may pass any number (-1 arrives as 4294967295): storage that cannot be had stops
// the call with a message instead of leaving an array that writes through NULL.
TEST_F(CCArrayTest, CapacityThatCannotBeAllocatedIsAMisuse)
{
    FailedAllocationsReturnNull allocationsMayFail;
    // The limit is set inside the statement, so it binds the child alone. 4294967295 pointers of 8
    // bytes need about 32 GiB, far beyond the 1 GiB left.
    EXPECT_MISUSE(
        {
            limitAddressSpace();
            CCArray* array = CCArray::createWithCapacity(0xFFFFFFFFu);
            array->addObject(array);
        },
        "ccArrayNew failed. Not enough memory");
}

// A script can put an array into itself, directly or through a dictionary; copying it then
// stops with a message instead of recursing until the stack runs out, and frees what the
// copy had made so far.
TEST_F(CCArrayTest, CopyOfAnArrayThatHoldsItselfIsAMisuse)
{
    CCArray* direct = CCArray::create(a, NULL);
    direct->addObject(direct);
    EXPECT_MISUSE(direct->copy(), "CCArray::copyWithZone - the array contains itself");
    // The array holds a reference to itself; without this removal the drain would leave its count
    // at 1 and it would not be freed.
    direct->removeObject(direct);

    ScopedRecordingEngine engine;
    // Raising an exception keeps this process running after the check, so the test can look at
    // what the stopped copy left behind.
    engine->assertMode = RecordingScriptEngine::kRaiseAsserts;
    CCArray* outer = CCArray::create(a, b, NULL);
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(c, "c");
    inner->setObject(outer, "outer");
    // Closes the loop outer, inner, outer. The copy handles a and b, enters inner, copies c and
    // then meets outer again.
    outer->addObject(inner);

    EXPECT_THROW(CCArray::createWithArray(outer), ScriptAssertRaised);
    EXPECT_EQ(engine->calls.back().text, "CCArray::copyWithZone - the array contains itself");
    // The copies of a, b and c made before the check are gone; the originals are untouched.
    std::vector<int> died = deaths;
    // The order in which the partial copies go is left open; only the set of tags counts.
    std::sort(died.begin(), died.end());
    EXPECT_EQ(died, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(contents(outer), std::vector<CCObject*>({a, b, inner}));

    // Once the loop is broken the same containers copy normally.
    inner->removeObjectForKey("outer");
    CCArray* copy = CCArray::createWithArray(outer);
    EXPECT_EQ(copy->count(), 3u);
    EXPECT_EQ(static_cast<CCDictionary*>(copy->objectAtIndex(2))->count(), 1u);
}

TEST_F(CCArrayTest, MisuseInsideAScriptCallReachesTheEngineAndLeavesTheArrayAlone)
{
    ScopedRecordingEngine engine;
    engine->assertMode = RecordingScriptEngine::kRaiseAsserts;
    CCArray* array = CCArray::create(a, b, NULL);

    EXPECT_THROW(array->replaceObjectAtIndex(2, c), ScriptAssertRaised);
    EXPECT_THROW(array->objectAtIndex(7), ScriptAssertRaised);
    ASSERT_EQ(engine->count("handleAssert"), 2u);
    EXPECT_EQ(engine->calls.back().text, "index out of range in objectAtIndex()");
    EXPECT_EQ(contents(array), std::vector<CCObject*>({a, b}));
    // The index is checked before the new element is retained, so a refused replacement leaves c
    // with the fixture's reference alone.
    EXPECT_EQ(c->retainCount(), 1u);
}
