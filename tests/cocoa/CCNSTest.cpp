// The brace-form parsers that read geometry out of sprite sheets and frame lists: the
// accepted and refused forms, and independence from the process locale.
#include "cocoa/CCNS.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

USING_NS_FN;

namespace {

struct RectCase {
    const char* text;
    CCRect expected;
};

struct PairCase {
    const char* text;
    CCPoint expected;
};

const RectCase kRectCases[] = {
    {"{{1,2},{3,4}}", CCRect(1, 2, 3, 4)},
    {" { {1.5, -2} , {3,4} } ", CCRect(1.5f, -2, 3, 4)},
    {"{{1,2},{3,4}", CCRectZero},                  // only two closing braces
    {"{{1,2},{3,4},{5,6}}", CCRect(1, 2, 3, 4)},   // size text "{3,4},{5,6": after its "}" ignored
    {"{{1,2}xx,{3,4}}", CCRect(1, 2, 3, 4)},
    {"prefix{{1,2},{3,4}}suffix", CCRect(1, 2, 3, 4)},
    {"{{-0.5,2e1},{ 30 , 40.25 }}", CCRect(-0.5f, 20, 30, 40.25f)},
    {"{{1,2,3},{3,4}}", CCRectZero},               // too many components
    {"{{1,2},{3}}", CCRectZero},
    {"{{1,2}{3,4}}", CCRectZero},                  // no comma between the pairs
    {"{{},{3,4}}", CCRectZero},
    {"{1,2},{3,4}}", CCRectZero},
    {"}}}{{1,2},{3,4}", CCRectZero},               // closing braces before the opening one
    {"{{a,2},{3,b}}", CCRect(0, 2, 3, 0)},         // a part without a number reads as 0
    {"", CCRectZero},
    {"{{1,2},{3,4}}}}", CCRect(1, 2, 3, 4)},
};

const PairCase kPairCases[] = {
    {"{3,4}", ccp(3, 4)},
    {"prefix{3,4}suffix", ccp(3, 4)},
    {"{ 1.25 , -7.5 }", ccp(1.25f, -7.5f)},
    {"{3,4,5}", CCPointZero},
    {"{3,}", CCPointZero},
    {"{,4}", CCPointZero},
    {"{}", CCPointZero},
    {"{3 4}", CCPointZero},
    {"}{3,4}", CCPointZero},
    {"{{3,4}", CCPointZero},
    {"{3,4", CCPointZero},
    {"3,4}", CCPointZero},
    {"{abc,4}", ccp(0, 4)},
    {"{12abc,4x}", ccp(12, 4)},                    // conversion stops at the first non-number
    {"", CCPointZero},
};

void checkTables()
{
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(std::string("rect text: ") + c.text);
        CCRect r = CCRectFromString(c.text);
        EXPECT_TRUE(r.equals(c.expected)) << r.origin.x << "," << r.origin.y << "," << r.size.width << ","
                                          << r.size.height;
    }
    for (const PairCase& c : kPairCases) {
        SCOPED_TRACE(std::string("pair text: ") + c.text);
        CCPoint p = CCPointFromString(c.text);
        EXPECT_TRUE(p.equals(c.expected)) << p.x << "," << p.y;
        CCSize s = CCSizeFromString(c.text);
        EXPECT_TRUE(s.equals(CCSize(c.expected.x, c.expected.y))) << s.width << "," << s.height;
    }
}

TEST(CCNSTest, AcceptedAndRefusedForms)
{
    checkTables();
}

TEST(CCNSTest, NullTextGivesZeroValues)
{
    EXPECT_TRUE(CCRectFromString(nullptr).equals(CCRectZero));
    EXPECT_TRUE(CCPointFromString(nullptr).equals(CCPointZero));
    EXPECT_TRUE(CCSizeFromString(nullptr).equals(CCSizeZero));
}

// Switches LC_NUMERIC to German (decimal comma): an installed locale when there is one,
// otherwise one compiled with localedef into a temporary folder named by LOCPATH.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : m_previous(setlocale(LC_NUMERIC, nullptr))
    {
        if (setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || compileGermanLocale()) {
            m_active = std::string(localeconv()->decimal_point) == ",";
        }
    }

    ~CommaDecimalLocale()
    {
        setlocale(LC_NUMERIC, m_previous.c_str());
        if (!m_folder.empty()) {
            unsetenv("LOCPATH");
            std::string command = "rm -rf '" + m_folder + "'";
            EXPECT_EQ(0, system(command.c_str()));
        }
    }

    bool active() const { return m_active; }

private:
    bool compileGermanLocale()
    {
        char folder[] = "/tmp/fennec-locale-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return false;
        }
        m_folder = folder;
        std::string command =
            "localedef -i de_DE -f UTF-8 '" + m_folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (system(command.c_str()) != 0) {
            return false;
        }
        setenv("LOCPATH", m_folder.c_str(), 1);
        return setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }

    std::string m_previous;
    std::string m_folder;
    bool m_active = false;
};

// A game (or a library it loads) may switch LC_NUMERIC to a comma-decimal locale; files
// written with decimal points must still read the same.
TEST(CCNSTest, ResultsDoNotDependOnTheProcessLocale)
{
    CommaDecimalLocale german;
    if (!german.active()) {
        GTEST_SKIP() << "no comma-decimal locale could be installed or generated";
    }
    // The locale is really in effect: the C library now stops "1.5" at the point.
    ASSERT_EQ(1.0, atof("1.5"));
    checkTables();
}

} // namespace
