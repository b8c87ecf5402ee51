// The pretty printer's exact text for values and nested containers.
#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "cocoa/CCString.h"

#include "support/MisuseCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Checks how values find their visitor overload and what text the pretty printer builds from them.
// A value's acceptVisitor calls the overload for its class; containers pass their elements on the
// same way, one level deeper, and getResult returns the collected text. `print` runs this path
// once, and most tests compare the complete result, tabs and line ends included. The values come
// from factories, so they live until the pool pushed for the test is popped.
USING_NS_FN;

namespace {

class CCDataVisitorTest : public ::testing::Test
{
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::sharedPoolManager()->pop(); }
};

// Uses a new printer for each call, so no text carries over. `level` is the starting indent in
// tabs: 2 puts two tabs before the outer tags.
std::string print(CCObject* object, int level = 0)
{
    CCPrettyPrinter printer(level);
    object->acceptVisitor(printer);
    return printer.getResult();
}

// Counts which overload each value class reaches; the rest go to visitObject.
class CountingVisitor : public CCDataVisitor
{
public:
    // One letter per visit, in order, so the string shows both which overload ran and how often.
    std::string seen;
    void visitObject(const CCObject*) override { seen += "o"; }
    void visit(const CCString*) override { seen += "s"; }
    void visit(const CCDictionary*) override { seen += "d"; }
};

} // namespace

TEST_F(CCDataVisitorTest, EachValueReachesItsOwnOverload)
{
    CountingVisitor visitor;
    // Integer, array and set have no override in CountingVisitor and end in visitObject, which
    // gives the three "o" after "s" and "d".
    CCObject* values[] = {CCString::create("x"), CCDictionary::create(), CCInteger::create(1),
                          CCArray::create(), CCSet::create()};
    for (CCObject* value : values) {
        value->acceptVisitor(visitor);
    }
    EXPECT_EQ("sdooo", visitor.seen);
}

TEST_F(CCDataVisitorTest, PrintsScalars)
{
    EXPECT_EQ("true", print(CCBool::create(true)));
    EXPECT_EQ("false", print(CCBool::create(false)));
    EXPECT_EQ("-12", print(CCInteger::create(-12)));
    EXPECT_EQ("1.500000", print(CCFloat::create(1.5f)));
    EXPECT_EQ("0.250000", print(CCDouble::create(0.25)));
    EXPECT_EQ("plain text", print(CCString::create("plain text")));

    CCObject* object = new CCObject();
    char address[32];
    // The expected address comes from the same %p format, because its look depends on the C
    // library.
    snprintf(address, sizeof(address), "%p", static_cast<void*>(object));
    EXPECT_EQ(address, print(object));
    object->release();
}

TEST_F(CCDataVisitorTest, PrintsNestedContainersExactly)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCInteger::create(1), "a");
    dict->setObject(CCArray::create(CCString::create("x"), CCBool::create(true), nullptr), "b");
    // A nested container begins with its own line break, which is why "b: " ends its line before
    // the inner tag.
    EXPECT_EQ("\n<dict>\n\ta: 1\n\tb: \n\t<array>\n\t\t00: x\n\t\t01: true\n\t</array>\n</dict>", print(dict));

    // An empty array still prints a blank line between its tags.
    EXPECT_EQ("\n<array>\n\n</array>", print(CCArray::create()));
    EXPECT_EQ("\n\t\t<array>\n\n\t\t</array>", print(CCArray::create(), 2));

    CCSet* set = CCSet::create();
    set->addObject(CCString::create("only"));
    // Unlike a dictionary or an array, a set adds a line break after its closing tag.
    EXPECT_EQ("\n<set>\n\tonly\n</set>\n", print(set));

    CCArray* wide = CCArray::create();
    // Runs to 100 to cross the padding limit: indexes have at least two digits, 00 to 99, and then
    // widen to three.
    for (int i = 0; i <= 100; ++i) {
        wide->addObject(CCInteger::create(i));
    }
    const std::string text = print(wide);
    EXPECT_NE(std::string::npos, text.find("\n\t00: 0\n\t01: 1\n"));
    EXPECT_NE(std::string::npos, text.find("\n\t09: 9\n\t10: 10\n"));
    EXPECT_NE(std::string::npos, text.find("\n\t99: 99\n\t100: 100\n</array>"));
}

TEST_F(CCDataVisitorTest, DeepNestingAndLongKeysPrintInFull)
{
    // Deeper than a 50-byte row prefix could hold.
    const int depth = 80;
    CCArray* innermost = CCArray::create(CCString::create("leaf"), nullptr);
    CCArray* outer = innermost;
    // Starts at 1 because `innermost` is already the first of the 80 arrays.
    for (int i = 1; i < depth; ++i) {
        outer = CCArray::create(outer, nullptr);
    }
    std::string expected;
    // Level 0 has no tab before its tag and one before "00: "; level 79 has 79 and 80.
    for (int level = 0; level < depth; ++level) {
        expected += "\n" + std::string(level, '\t') + "<array>\n" + std::string(level + 1, '\t') + "00: ";
    }
    expected += "leaf";
    for (int level = depth - 1; level >= 0; --level) {
        expected += "\n" + std::string(level, '\t') + "</array>";
    }
    EXPECT_EQ(expected, print(outer));

    // A key longer than a 1,000-byte row prefix could hold (kept whole up to 256 bytes
    // by the dictionary, so nest to grow the indent as well).
    const std::string key(256, 'k');
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), key);
    // The row prefix is 901 tabs and a key of 256 bytes, 1,157 bytes in all.
    EXPECT_EQ("\n" + std::string(900, '\t') + "<dict>\n" + std::string(901, '\t') + key + ": v\n"
                  + std::string(900, '\t') + "</dict>",
              print(dict, 900));
}

TEST_F(CCDataVisitorTest, IntegerKeyedDictionaryStopsAtTheKeyCheck)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), 1);
    // The printer asks each element for its string key, so the check in the element stops it.
    EXPECT_MISUSE(print(dict), "Should not call this function for integer dictionary");
}
