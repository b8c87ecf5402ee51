// CCDictionary: insertion order, key kinds, long keys, walks that remove, copies, and the property
// lists writeToFile writes, as Python's plistlib reads them.
#include "cocoa/CCDictionary.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"

#include "support/MisuseCheck.h"
#include "support/PlistlibDump.h"
#include "support/PropertyListFixture.h"
#include "support/TemporaryDirectory.h"
#include "support/TrackedObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Exercises a dictionary that keeps insertion order, takes its key kind from the first insertion
// and retains its values. Most tests fill one from the pool, change it and read it back through
// lookups, walks or allKeys, with retain counts showing who still holds a value. One test swaps
// the table's allocator to make growth fail and puts it back afterwards. The last three save to
// disk and compare the file with the source through two readers, Python's plistlib and
// createWithContentsOfFile, or check that a refused save left the file alone.
USING_NS_FN;
using fennec_test::CopyableObject;
using fennec_test::TrackedObject;

namespace {

class CCDictionaryTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// Lists the keys in the dictionary's order. allKeys gives null for an empty dictionary, which the
// walk skips, so the result is then empty. The cast holds for string keys alone: integer keys come
// back as CCInteger.
std::vector<std::string> stringKeys(CCDictionary* dict)
{
    std::vector<std::string> keys;
    CCArray* array = dict->allKeys();
    CCObject* key = nullptr;
    CCARRAY_FOREACH(array, key) {
        keys.push_back(static_cast<CCString*>(key)->getCString());
    }
    return keys;
}

// Owns a plain object for a test and checks nothing else keeps it.
struct Value
{
    TrackedObject* object;
    // The object starts with this struct's one reference, so a count of 1 in a test means that no
    // container holds it. Copying a Value would release that reference twice.
    explicit Value(int tag) : object(new TrackedObject(tag)) {}
    ~Value() { object->release(); }
};

} // namespace

TEST_F(CCDictionaryTest, KeysKeepInsertionOrderAndReplacingMovesKeyToEnd)
{
    Value a(1), b(2), c(3), a2(4);
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(a.object, "a");
    dict->setObject(b.object, "b");
    dict->setObject(c.object, "c");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), stringKeys(dict));

    // Replacing takes "a" out of the front and adds it at the end, so {a, b, c} becomes {b, c, a}.
    // The old value falls back to its owner's single reference.
    dict->setObject(a2.object, "a");
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), stringKeys(dict));
    EXPECT_EQ(1u, a.object->retainCount()) << "the replaced value is released";
    EXPECT_EQ(2u, a2.object->retainCount());

    // The same object again changes neither the order nor the count.
    dict->setObject(a2.object, "a");
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), stringKeys(dict));
    EXPECT_EQ(2u, a2.object->retainCount());
    EXPECT_EQ(3u, dict->count());
    EXPECT_EQ(a2.object, dict->objectForKey("a"));
}

TEST_F(CCDictionaryTest, ReplacingKeepsTheOldValueAliveUntilTheNewOneIsIn)
{
    // The new value lives only inside the old one.
    TrackedObject* inner = new TrackedObject(2);
    CCArray* holder = CCArray::createWithObject(inner);
    // From here the array alone keeps `inner` alive; freeing the array before the dictionary has
    // retained `inner` would destroy the value being stored.
    inner->release();
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(holder, "k");

    // `holder` had two references, the pooled one from its factory and the dictionary's. The
    // replacement drops the second, and the array lives on, still holding `inner`, until the
    // drain.
    dict->setObject(inner, "k");
    EXPECT_EQ(inner, dict->objectForKey("k"));
    EXPECT_EQ(2u, inner->retainCount()) << "held by the dictionary and by the old value";
    EXPECT_EQ(1u, holder->retainCount()) << "the old value is left to its pool";
}

TEST_F(CCDictionaryTest, FirstInsertionFixesTheKeyKind)
{
    CCDictionary* fresh = CCDictionary::create();
    // Lookups and removals of either kind are harmless while the kind is open, and they do not
    // settle it: it is still unknown after all four.
    EXPECT_EQ(nullptr, fresh->objectForKey("a"));
    EXPECT_EQ(nullptr, fresh->objectForKey(1));
    fresh->removeObjectForKey("a");
    fresh->removeObjectForKey(1);
    EXPECT_EQ(0u, fresh->count());
    EXPECT_EQ(CCDictionary::kCCDictUnknown, fresh->m_eDictType);

    Value o(1);
    CCDictionary* byName = CCDictionary::create();
    byName->setObject(o.object, "a");
    EXPECT_MISUSE(byName->objectForKey(1), "this dictionary does not use integer as key.");
    EXPECT_MISUSE(byName->setObject(o.object, 1), "this dictionary doesn't use integer as key.");
    EXPECT_MISUSE(byName->removeObjectForKey(1), "this dictionary doesn't use integer as its key");
    // Emptying the dictionary does not reopen the choice, so an integer key is still refused
    // afterwards.
    byName->removeAllObjects();
    EXPECT_MISUSE(byName->setObject(o.object, 1), "this dictionary doesn't use integer as key.");

    CCDictionary* byNumber = CCDictionary::create();
    byNumber->setObject(o.object, 7);
    EXPECT_MISUSE(byNumber->objectForKey("a"), "this dictionary does not use string as key.");
    EXPECT_MISUSE(byNumber->setObject(o.object, "a"), "this dictionary doesn't use string as key.");
    EXPECT_MISUSE(byNumber->removeObjectForKey("a"), "this dictionary doesn't use string as its key");

    EXPECT_MISUSE(byName->setObject(nullptr, "b"), "Invalid Argument!");
    // An empty string is no valid key, for storing or for removing.
    EXPECT_MISUSE(byName->setObject(o.object, ""), "Invalid Argument!");
    EXPECT_MISUSE(byName->removeObjectForKey(""), "Invalid Argument!");
    EXPECT_MISUSE(byNumber->setObject(nullptr, 1), "Invalid Argument!");
}

TEST_F(CCDictionaryTest, IntegerKeysArePointerWide)
{
    Value low(1), high(2);
    const intptr_t lowKey = 1;
    // 2^40 + 1, or 1,099,511,627,777. Its low 32 bits are 1, so a key cut to 32 bits would collide
    // with lowKey.
    const intptr_t highKey = static_cast<intptr_t>((static_cast<uint64_t>(1) << 40) | 1);
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(low.object, lowKey);
    dict->setObject(high.object, highKey);
    // An address used as a key must fit as well; the same value may lie under two keys.
    dict->setObject(high.object, reinterpret_cast<intptr_t>(high.object));

    EXPECT_EQ(3u, dict->count());
    EXPECT_EQ(low.object, dict->objectForKey(lowKey));
    EXPECT_EQ(high.object, dict->objectForKey(highKey));
    EXPECT_EQ(high.object, dict->objectForKey(reinterpret_cast<intptr_t>(high.object)));

    std::vector<intptr_t> walked;
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        walked.push_back(element->getIntKey());
    }
    EXPECT_EQ((std::vector<intptr_t>{lowKey, highKey, reinterpret_cast<intptr_t>(high.object)}), walked);
    // m_pElements is the first element, here the one for lowKey. Asking an integer element for a
    // string key is misuse.
    EXPECT_MISUSE(dict->m_pElements->getStrKey(), "Should not call this function for integer dictionary");

    dict->removeObjectForKey(highKey);
    EXPECT_EQ(nullptr, dict->objectForKey(highKey));
    // Removing the wide key must not take the narrow one with the same low bits.
    EXPECT_EQ(low.object, dict->objectForKey(lowKey));
}

TEST_F(CCDictionaryTest, LongKeysAreCutToTheirLast256BytesOnStoreAndLookup)
{
    const std::string tail(256, 'k');
    const std::string longKey = std::string(44, 'x') + tail;  // 300 bytes
    Value first(1), second(2);
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(first.object, longKey);

    // The 44 leading x are cut off, so allKeys reports the kept 256 bytes and not the key that was
    // passed in.
    EXPECT_EQ((std::vector<std::string>{tail}), stringKeys(dict));
    EXPECT_EQ(first.object, dict->objectForKey(longKey));
    EXPECT_EQ(first.object, dict->objectForKey(tail)) << "both name the same kept key";

    // Works as a replacement only because storing cuts the key in the same way as the search for
    // an existing entry does.
    dict->setObject(second.object, longKey);
    EXPECT_EQ(1u, dict->count()) << "setting the long key again replaces, not adds";
    EXPECT_EQ(second.object, dict->objectForKey(longKey));

    dict->removeObjectForKey(longKey);
    EXPECT_EQ(0u, dict->count());
    EXPECT_EQ(1u, second.object->retainCount());

    // Up to 256 bytes a key is kept whole.
    dict->setObject(first.object, tail);
    // 255 bytes against 256: neither is cut, so the two stay separate keys although they differ
    // only in length.
    dict->setObject(second.object, tail.substr(1));
    EXPECT_EQ(2u, dict->count());
}

TEST_F(CCDictionaryTest, WalkMayRemoveTheCurrentElement)
{
    Value a(1), b(2), c(3), d(4);
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(a.object, "a");
    dict->setObject(b.object, "b");
    dict->setObject(c.object, "c");
    dict->setObject(d.object, "d");

    std::string walked;
    CCDictElement* element = nullptr;
    // The macro has to fetch the next element before the body runs, since the body may remove the
    // current one. All four keys are visited although three of their elements go on the way.
    CCDICT_FOREACH(dict, element) {
        // The key is read before the removal, after which the element must not be touched.
        walked += element->getStrKey();
        // Wrapped in a string to compare the text; comparing two char pointers would compare
        // addresses.
        if (std::string(element->getStrKey()) != "c") {
            dict->removeObjectForElememt(element);
        }
    }
    EXPECT_EQ("abcd", walked);
    EXPECT_EQ((std::vector<std::string>{"c"}), stringKeys(dict));
    EXPECT_EQ(1u, a.object->retainCount());
    EXPECT_EQ(2u, c.object->retainCount());
}

TEST_F(CCDictionaryTest, KeyQueriesAndStringValues)
{
    // An empty dictionary answers null, not an empty array, so callers must check before asking
    // for the count.
    EXPECT_EQ(nullptr, CCDictionary::create()->allKeys());
    EXPECT_EQ(nullptr, CCDictionary::create()->allKeysForObject(nullptr));
    EXPECT_EQ(nullptr, CCDictionary::create()->randomObject());

    Value shared(1), other(2);
    CCDictionary* dict = CCDictionary::create();
    CCString* text = CCString::create("hello");
    dict->setObject(shared.object, "x");
    dict->setObject(text, "s");
    dict->setObject(CCInteger::create(5), "n");
    dict->setObject(shared.object, "y");

    CCArray* keys = dict->allKeysForObject(shared.object);
    ASSERT_EQ(2u, keys->count());
    EXPECT_STREQ("x", static_cast<CCString*>(keys->objectAtIndex(0))->getCString());
    EXPECT_STREQ("y", static_cast<CCString*>(keys->objectAtIndex(1))->getCString());
    // With entries but no match the answer is an empty array, unlike the null of an empty
    // dictionary.
    EXPECT_EQ(0u, dict->allKeysForObject(other.object)->count());

    EXPECT_EQ(text, dict->valueForKey("s"));
    // valueForKey gives an empty string for an absent key or a value of another class, so its
    // result can be read without a null check, but it cannot tell these cases from a stored empty
    // string.
    EXPECT_STREQ("", dict->valueForKey("n")->getCString()) << "a CCInteger is not a string value";
    EXPECT_STREQ("", dict->valueForKey("absent")->getCString());

    CCArray* toRemove = CCArray::create(CCString::create("x"), CCString::create("absent"),
                                        CCInteger::create(3), nullptr);
    // Removes "x" alone: "absent" has no entry, and the CCInteger is passed over instead of being
    // taken as a key.
    dict->removeObjectsForKeys(toRemove);
    EXPECT_EQ((std::vector<std::string>{"s", "n", "y"}), stringKeys(dict));

    CCDictionary* numbers = CCDictionary::create();
    numbers->setObject(other.object, 42);
    CCArray* numberKeys = numbers->allKeys();
    ASSERT_EQ(1u, numberKeys->count());
    EXPECT_EQ(42, static_cast<CCInteger*>(numberKeys->objectAtIndex(0))->getValue());
    EXPECT_EQ(other.object, numbers->randomObject()) << "a single element is always drawn";
}

TEST_F(CCDictionaryTest, CopyKeepsKeysAndOrderWithDistinctValues)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("one"), "b");
    dict->setObject(CCString::create("two"), "a");
    CCDictionary* copy = CCDictionary::createWithDictionary(dict);

    EXPECT_EQ((std::vector<std::string>{"b", "a"}), stringKeys(copy));
    // The values are copies at new addresses with equal content, so changing one dictionary's
    // value leaves the other's alone.
    EXPECT_NE(dict->objectForKey("b"), copy->objectForKey("b"));
    EXPECT_TRUE(copy->objectForKey("b")->isEqual(dict->objectForKey("b")));
    EXPECT_EQ(1u, copy->objectForKey("a")->retainCount()) << "the copy holds each value once";

    CCDictionary* numbers = CCDictionary::create();
    CopyableObject* value = new CopyableObject(9);
    numbers->setObject(value, 3);
    value->release();
    // copy() leaves the new dictionary to the caller, who releases it below, whereas
    // createWithDictionary leaves it to the pool.
    CCDictionary* numbersCopy = static_cast<CCDictionary*>(numbers->copy());
    // The key kind goes along with the entries, so the copy takes integer keys from the start.
    EXPECT_EQ(CCDictionary::kCCDictInt, numbersCopy->m_eDictType);
    EXPECT_EQ(9, static_cast<CopyableObject*>(numbersCopy->objectForKey(3))->tag());
    numbersCopy->release();

    CCDictionary* withPlainObject = CCDictionary::create();
    Value plain(1);
    withPlainObject->setObject(plain.object, "p");
    EXPECT_MISUSE(withPlainObject->copy(), "not implement");
    EXPECT_EQ(nullptr, CCDictionary::createWithDictionary(nullptr));
}

// Scripts can store a dictionary under one of its own keys; copying it stops with a message
// instead of recursing until the stack runs out.
TEST_F(CCDictionaryTest, CopyOfADictionaryThatHoldsItselfIsAMisuse)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("one"), "a");
    dict->setObject(dict, "self");
    EXPECT_MISUSE(CCDictionary::createWithDictionary(dict), "CCDictionary::copyWithZone - the dictionary contains itself");
    // Breaks the loop: a dictionary that retains itself would outlive the drain.
    dict->removeObjectForKey("self");
}

TEST_F(CCDictionaryTest, DestructionReleasesEveryValue)
{
    std::vector<int> deaths;
    // Made with new, not through a factory, so the release below destroys it at once and not at
    // the next drain.
    CCDictionary* dict = new CCDictionary();
    for (int tag : {1, 2, 3}) {
        TrackedObject* object = new TrackedObject(tag, &deaths);
        dict->setObject(object, std::to_string(tag));
        // Leaves the dictionary as the sole owner, so its destructor decides when the values die:
        // in insertion order, where an array goes from its last element to its first.
        object->release();
    }
    dict->release();
    EXPECT_EQ((std::vector<int>{1, 2, 3}), deaths);
}

// How many more allocations of a hash table or its buckets succeed.
int s_tableAllocationsLeft = 0;

void* limitedTableAllocation(size_t size)
{
    // The counter is compared first and then lowered. With 1 left, the first call gets memory and
    // the second sees 0 and fails; the counter then runs below zero and later calls fail too.
    return s_tableAllocationsLeft-- > 0 ? malloc(size) : nullptr;
}

// A table that cannot be made or grown refuses the element with std::bad_alloc, and the
// dictionary stays as it was: uthash leaves such an element out of the table, and it was lost
// without a word (its value kept retained), so the key read as never set.
TEST_F(CCDictionaryTest, ATableThatCannotGrowRefusesTheElementAndKeepsTheRest)
{
    struct Row
    {
        const char* what;
        bool integerKeys;
        int entriesBefore;     // set with the table's usual allocator
        int allocationsLeft;   // then left to the table
    };
    // An empty dictionary first needs the table and then its buckets, so allowing 0 or 1
    // allocations picks which of the two fails. With one entry both exist already, and the next
    // allocation is the one for more buckets.
    const Row rows[] = {
        { "the table itself", false, 0, 0 },
        { "its first buckets", false, 0, 1 },
        { "buckets that grow, string keys", false, 1, 0 },
        { "buckets that grow, integer keys", true, 1, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCDictionary* dict = new CCDictionary();
        Value value(1);
        // Stores the same object under every key, so its retain count is the number of entries
        // plus the reference that Value holds.
        const auto set = [&](int key) {
            if (row.integerKeys) {
                dict->setObject(value.object, static_cast<intptr_t>(key));
            } else {
                dict->setObject(value.object, "key" + std::to_string(key));
            }
        };
        const auto holds = [&](int key) {
            return (row.integerKeys ? dict->objectForKey(static_cast<intptr_t>(key))
                                    : dict->objectForKey("key" + std::to_string(key))) == value.object;
        };
        int entries = 0;
        // Done with the usual allocator, so that these entries cannot be the ones refused.
        for (; entries < row.entriesBefore; ++entries) {
            set(entries);
        }
        // Set before the allocator is swapped in, so that its first call already sees this row's
        // number.
        s_tableAllocationsLeft = row.allocationsLeft;
        const CCDictTableAllocator usual = setDictTableAllocatorForTesting(limitedTableAllocation);
        // Eight buckets grow at the latest when one of them holds its tenth element.
        bool refused = false;
        // Eight buckets hold at most 8 * 9 = 72 elements before one reaches ten, so the 73rd
        // insertion forces growth at the latest and 100 is out of reach.
        for (; entries < 100 && !refused; ++entries) {
            try {
                set(entries);
            } catch (const std::bad_alloc&) {
                refused = true;
                // Leaves the loop before the increment, so `entries` is both the number of stored
                // elements and the number of the refused key.
                break;
            }
            // The increment has not run yet: after storing key 0 the count must be 1.
            ASSERT_EQ(static_cast<unsigned int>(entries + 1), dict->count()) << "an element lost without a word";
        }
        // Put back before the checks that follow, so a failure there does not leave later tests
        // with the limited allocator.
        setDictTableAllocatorForTesting(usual);
        ASSERT_TRUE(refused);
        EXPECT_EQ(static_cast<unsigned int>(entries), dict->count());
        for (int key = 0; key < entries; ++key) {
            EXPECT_TRUE(holds(key)) << key;
        }
        EXPECT_FALSE(holds(entries));
        // The refused value must not stay retained. In the first row no entry exists, so the count
        // is 1, the reference that Value holds.
        EXPECT_EQ(static_cast<unsigned int>(entries + 1), value.object->retainCount());
        // With memory again, the same element goes in.
        set(entries);
        EXPECT_TRUE(holds(entries));
        EXPECT_EQ(static_cast<unsigned int>(entries + 1), dict->count());
        dict->release();
        // Destroying the dictionary gives back each reference it took, the retried one included.
        EXPECT_EQ(1u, value.object->retainCount());
    }
}

// writeToFile answers true only for a file that reads back as the values written: the XML form
// while it holds them, the binary form when a string or key holds what XML cannot; text that is
// no UTF-8 is refused with a line, and the file already at the path is left as it was.
TEST_F(CCDictionaryTest, WriteToFileSucceedsOnlyForWhatReadsBackEqual)
{
    // A null `form` marks a save that must be refused. U+FFFE and U+FFFF are valid UTF-8 but no
    // XML characters, hence binary; the bytes ED BF BF encode a surrogate, which UTF-8 forbids.
    // "a\x01" "b" is split because \x01b would read as one escape, and the text with a zero byte
    // gives its length, 14, because a plain literal would end at the zero.
    const struct { const char* name; std::string key; std::string value; const char* form; } rows[] = {
        {"plain text", "name", "Fox", "xml"},
        {"a carriage return", "name", "a\rb", "xml"},
        {"line ends of both kinds", "name", "a\r\nb\n", "xml"},
        {"markup", "<&>", "<b>&amp;]]>", "xml"},
        {"blanks", "name", " \t two  blanks\n ", "xml"},
        {"every plane", "\xE5\x90\x8D", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xC2\x85", "xml"},
        {"a control character", "name", "a\x01" "b", "binary"},
        {"terminal escapes", "name", "\x1b[31mred\x1b[0m", "binary"},
        {"U+FFFF", "name", "\xEF\xBF\xBF", "binary"},
        {"U+FFFE", "name", "x\xEF\xBF\xBE", "binary"},
        {"U+0000", "name", std::string("x\0y-after-zero", 14), "binary"},
        {"a control character in a key", "na\x01me", "Ann", "binary"},
        {"Latin-1", "name", "caf\xE9", nullptr},
        {"Latin-1 in a key", "caf\xE9", "x", nullptr},
        {"a lone surrogate in UTF-8 form", "name", "\xED\xBF\xBF", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fennec_test::TemporaryDirectory home;
        // The old content is there to show that a refused save neither empties nor replaces the
        // file.
        const std::string path = home.write("saved.plist", "old content");
        CCDictionary* dict = CCDictionary::create();
        // A good entry beside the tested one: a refusal covers the whole dictionary, not just the
        // bad entry.
        dict->setObject(CCString::create("keep me"), "other");
        dict->setObject(CCString::create(row.value), row.key);

        testing::internal::CaptureStdout();
        const bool written = dict->writeToFile(path.c_str());
        // The capture ends before the first check, so neither an early exit nor `continue` leaves
        // stdout redirected for the next row.
        const std::string log = testing::internal::GetCapturedStdout();
        if (row.form == nullptr) {
            EXPECT_FALSE(written);
            EXPECT_THAT(log, ::testing::HasSubstr("fennec: property list " + path + " is not written: "));
            EXPECT_THAT(log, ::testing::HasSubstr("is not UTF-8 text"));
            EXPECT_EQ("old content", fennec_test::TemporaryDirectory::read(path));
            continue;
        }
        ASSERT_TRUE(written) << log;
        // A reader independent of this library confirms both the form and the values, so a mistake
        // shared by writer and reader would still show.
        EXPECT_EQ(std::string(row.form) + " " +
                      fennec_test::dumpedDictionary({ { "other", fennec_test::dumpedString("keep me") },
                                                      { row.key, fennec_test::dumpedString(row.value) } }),
                  fennec_test::plistlibDump(path));
        // The second check is the round trip through the library's own reader, compared as text of
        // both containers.
        CCDictionary* back = CCDictionary::createWithContentsOfFile(path.c_str());
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(fennec_test::containerText(dict), fennec_test::containerText(back));
    }
}

// Arrays are written item by item, values of other kinds left out; containers that hold
// themselves, or nest past what a reader takes, are refused rather than followed.
TEST_F(CCDictionaryTest, WriteToFileWritesArraysAndRefusesEndlessNesting)
{
    fennec_test::TemporaryDirectory home;
    const std::string path = home.path() + "levels.plist";
    CCDictionary* dict = CCDictionary::create();
    CCArray* levels = CCArray::create();
    levels->addObject(CCString::create("one"));
    // An integer is left out without failing the save: the expected dump goes from "one" straight
    // to the inner array, with no gap in its place.
    levels->addObject(CCInteger::create(2));
    // The control character sits two arrays down and still turns the whole file into the binary
    // form.
    levels->addObject(CCArray::createWithObject(CCString::create("th\x01ree")));
    dict->setObject(levels, "levels");
    ASSERT_TRUE(dict->writeToFile(path.c_str()));
    EXPECT_EQ("binary " + fennec_test::dumpedDictionary({ { "levels", "[" + fennec_test::dumpedString("one") + ",[" +
                                                                          fennec_test::dumpedString("th\x01ree") + "]]" } }),
              fennec_test::plistlibDump(path));

    // The good file just written serves as the content that the refused saves below must leave as
    // it is.
    const std::string before = fennec_test::TemporaryDirectory::read(path);
    CCArray* deep = CCArray::create();
    CCArray* inner = deep;
    // Puts 600 arrays inside one another below `deep`. `inner` is the current bottom, and the pool
    // and the enclosing array keep each one alive.
    for (int level = 0; level < 600; ++level) {
        CCArray* next = CCArray::create();
        inner->addObject(next);
        inner = next;
    }
    // Both cases give the same message: a dictionary that holds itself simply goes on past 512
    // levels.
    const struct { const char* name; std::function<void(CCDictionary*)> fill; } refused[] = {
        {"an array 600 levels deep", [&](CCDictionary* d) { d->setObject(deep, "deep"); }},
        {"a dictionary that holds itself", [](CCDictionary* d) { d->setObject(d, "self"); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CCDictionary* bad = CCDictionary::create();
        c.fill(bad);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(bad->writeToFile(path.c_str()));
        EXPECT_THAT(testing::internal::GetCapturedStdout(), ::testing::HasSubstr("nests deeper than 512 levels"));
        EXPECT_EQ(before, fennec_test::TemporaryDirectory::read(path));
        bad->removeAllObjects(); // a dictionary holding itself is never freed otherwise
    }
}

// writeToFile writes the deepest tree the reader takes, in the form that holds it: the binary
// form once XML's own elements would take it past the reader's 512 levels. Only a deeper tree
// is refused.
TEST_F(CCDictionaryTest, WriteToFileWritesTheDeepestTreeTheReaderTakes)
{
    // Counts the containers and the string at the bottom. XML adds an enclosing element of its
    // own: 511 + 1 is just within 512, while 512 + 1 is not and needs the binary form. 513 is too
    // deep for either.
    const struct { int levels; const char* form; } rows[] = {
        {511, "<?xml"},
        {512, "bplist00"},
        {513, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.levels) + " levels");
        fennec_test::TemporaryDirectory home;
        const std::string path = home.write("deep.plist", "old content");
        // The top dictionary is the first level, the string at the bottom the last.
        CCDictionary* top = CCDictionary::create();
        CCArray* inner = CCArray::create();
        top->setObject(inner, "deep");
        // Starts at 3 because the dictionary and the first array are levels 1 and 2, and stops one
        // short for the string. With 511 the loop adds 508 arrays, and 2 + 508 + 1 gives 511.
        for (int level = 3; level < row.levels; ++level) {
            CCArray* next = CCArray::create();
            inner->addObject(next);
            inner = next;
        }
        inner->addObject(CCString::create("bottom"));

        testing::internal::CaptureStdout();
        const bool written = top->writeToFile(path.c_str());
        const std::string log = testing::internal::GetCapturedStdout();
        if (row.form == nullptr) {
            EXPECT_FALSE(written);
            EXPECT_THAT(log, ::testing::HasSubstr("nests deeper than 512 levels"));
            EXPECT_EQ("old content", fennec_test::TemporaryDirectory::read(path));
            continue;
        }
        ASSERT_TRUE(written) << log;
        // Falling back to the binary form is no failure, so it must not print a line.
        EXPECT_EQ("", log);
        // Position 0 means that the file starts with the mark of the expected form, not just that
        // it contains it.
        EXPECT_EQ(0u, fennec_test::TemporaryDirectory::read(path).find(row.form));
        CCDictionary* back = CCDictionary::createWithContentsOfFile(path.c_str());
        ASSERT_NE(nullptr, back);
        // Reading the tree back shows that the depth the writer accepts is one the reader accepts
        // too.
        EXPECT_EQ(fennec_test::containerText(top), fennec_test::containerText(back));
    }
}
