// CCString conversions, formatting limits, data and copies; the boxed values.
#include "cocoa/CCString.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"

#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

#include <string>

// Pins down how CCString converts text to numbers, cuts off long or zero-terminated input,
// compares and copies, and how the boxed number classes differ from it. Each test runs inside its
// own autorelease pool, so only the result of copy is released by hand. Several cases turn on the
// gap between the stored std::string, which can hold zero bytes, and the C string that getCString
// returns.
USING_NS_FN;

namespace {

class CCStringTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

} // namespace

TEST_F(CCStringTest, NumericConversions)
{
    struct Row { const char* text; int i; unsigned int u; float f; double d; bool b; };
    // Numbers are read from the longest valid start of the text: "12abc" gives 12, and "1.5e2"
    // gives 1 as an integer but 150 as a float. boolValue does not go by the number: the empty
    // text, "0" and "false" are false, while " 0" and "False" are true.
    const Row rows[] = {
        {"", 0, 0u, 0.0f, 0.0, false},
        {"0", 0, 0u, 0.0f, 0.0, false},
        {"false", 0, 0u, 0.0f, 0.0, false},
        {"False", 0, 0u, 0.0f, 0.0, true},
        {"no", 0, 0u, 0.0f, 0.0, true},
        {"1", 1, 1u, 1.0f, 1.0, true},
        {" 0", 0, 0u, 0.0f, 0.0, true},
        {"12abc", 12, 12u, 12.0f, 12.0, true},
        {"abc", 0, 0u, 0.0f, 0.0, true},
        {"1.5e2", 1, 1u, 150.0f, 150.0, true},
        {"-3", -3, static_cast<unsigned int>(-3), -3.0f, -3.0, true},
        {"0.1", 0, 0u, 0.1f, 0.1, true},
    };
    for (const Row& row : rows) {
        CCString* str = CCString::create(row.text);
        EXPECT_EQ(row.i, str->intValue()) << "text \"" << row.text << "\"";
        EXPECT_EQ(row.u, str->uintValue()) << "text \"" << row.text << "\"";
        EXPECT_EQ(row.f, str->floatValue()) << "text \"" << row.text << "\"";
        // The comparison is exact. For "0.1" a float widened to double would differ from 0.1, so
        // doubleValue has to parse at full precision.
        EXPECT_EQ(row.d, str->doubleValue()) << "text \"" << row.text << "\"";
        EXPECT_EQ(row.b, str->boolValue()) << "text \"" << row.text << "\"";
    }
}

TEST_F(CCStringTest, FormatKeepsAtMost102399Characters)
{
    const std::string longText(200000, 'z');
    CCString* str = CCString::createWithFormat("%s", longText.c_str());
    EXPECT_EQ(102399u, str->length());
    // Overlong output is cut, not refused, and it is the front of the text that survives.
    EXPECT_EQ(longText.substr(0, 102399), str->m_sString);

    EXPECT_STREQ("7-x-2.50", CCString::createWithFormat("%d-%s-%.2f", 7, "x", 2.5)->getCString());
}

TEST_F(CCStringTest, DataStopsAtTheFirstZeroByte)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    EXPECT_STREQ("a", CCString::createWithData(bytes, 3)->getCString());
    EXPECT_EQ(1u, CCString::createWithData(bytes, 3)->length());
    // These two bytes have no terminator, so the size passed in is the only thing that bounds the
    // read.
    const unsigned char word[] = {'h', 'i'};
    EXPECT_STREQ("hi", CCString::createWithData(word, 2)->getCString());
    // A size of 0 gives an empty string object, whereas null data gives no object at all.
    EXPECT_STREQ("", CCString::createWithData(word, 0)->getCString());
    EXPECT_EQ(nullptr, CCString::createWithData(nullptr, 4));
}

TEST_F(CCStringTest, EqualityCompareAndCopy)
{
    CCString* one = CCString::create("1");
    EXPECT_FALSE(one->isEqual(CCInteger::create(1)));
    EXPECT_FALSE(one->isEqual(nullptr));
    EXPECT_TRUE(one->isEqual(CCString::create("1")));
    EXPECT_FALSE(one->isEqual(CCString::create("1 ")));
    EXPECT_EQ(0, one->compare("1"));
    EXPECT_LT(one->compare("2"), 0);

    // The explicit length 5 keeps the zero byte and the "cd" behind it; from the literal alone
    // std::string would stop after "ab".
    CCString* withZero = CCString::create(std::string("ab\0cd", 5));
    EXPECT_EQ(5u, withZero->length());
    CCString* copy = static_cast<CCString*>(withZero->copy());
    EXPECT_STREQ("ab", copy->getCString());
    EXPECT_EQ(2u, copy->length()) << "a copy ends at the first 0 byte";
    EXPECT_EQ(1u, copy->retainCount());
    copy->release();

    // The plain copy above succeeds; what is refused is a zone that already carries an object to
    // copy into.
    CCZone zone(one);
    EXPECT_MISUSE(one->copyWithZone(&zone), "CCString should not be inherited.");
}

TEST_F(CCStringTest, BoxedValuesHoldTheirValueAndCannotBeCopied)
{
    EXPECT_EQ(-7, CCInteger::create(-7)->getValue());
    EXPECT_EQ(1.5f, CCFloat::create(1.5f)->getValue());
    EXPECT_EQ(2.25, CCDouble::create(2.25)->getValue());
    EXPECT_TRUE(CCBool::create(true)->getValue());
    CCInteger* seven = CCInteger::create(7);
    EXPECT_FALSE(seven->isEqual(CCInteger::create(7))) << "equality of boxed values is identity";
    EXPECT_MISUSE(seven->copy(), "not implement");
}
