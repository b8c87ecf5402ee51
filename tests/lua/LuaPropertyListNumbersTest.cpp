// A script's read of a property list takes the numbers the one reader read: libplist gave
// scripts 0123 as 83, 2^64 - 1 as -1, a 16-byte -2^63 - 1 as 9223372036854775807, and ten as 0;
// and a string's every character, U+0000 included.
#include "lua/LuaEngineFixture.h"
#include "support/PropertyListFixture.h"

#include <gmock/gmock.h>

namespace {

class LuaPropertyListNumbersTest : public fennec_test::LuaEngineFixture
{
};

// The three files cover the unsigned, hexadecimal and leading-zero forms, a value wider than 64
// bits, and an integer that is not a number at all.
TEST_F(LuaPropertyListNumbersTest, AScriptReadsTheExactNumbersAFileWrote)
{
    // Each key fails differently if misread: 0170 is 170 in decimal but would be 120 in octal,
    // 2^64 - 1 would turn into -1 in a signed 64-bit value, and 0x1E is 30.
    game.write("numbers.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>octal</key><integer>0170</integer>"
                                "<key>largest</key><integer>18446744073709551615</integer>"
                                "<key>hexadecimal</key><integer>0x1E</integer>"
                                "</dict></plist>");
    fennec_test::BinaryPlistWriter wide;
    // The array goes in first, as object 0, and its reference 1 names the integer added next, so
    // the order of the two add calls matters.
    wide.add(wide.array({ 1 }));
    // -2^63 - 1 in sixteen bytes: the high half all ones, the low one 2^63 - 1.
    wide.add(fennec_test::integerObject(16, (1ull << 63) - 1, UINT64_MAX));
    game.write("wide.plist", wide.bytes());
    game.write("ten.plist", "<?xml version=\"1.0\"?><plist><dict><key>n</key><integer>ten</integer></dict></plist>");

    // The capture has to start before the script runs, because the message about ten.plist is
    // printed while the script loads that file.
    testing::internal::CaptureStdout();
    const std::string error =
        runLua("local numbers = CCDictionary:createWithContentsOfFile('numbers.plist')\n"
               "octal = numbers:valueForKey('octal'):getCString()\n"
               "largest = numbers:valueForKey('largest'):getCString()\n"
               "hexadecimal = numbers:valueForKey('hexadecimal'):getCString()\n"
               "local list = CCArray:createWithContentsOfFile('wide.plist')\n"
               "wide = tolua.cast(list:objectAtIndex(0), 'CCString'):getCString()\n"
               "ten = tostring(CCDictionary:createWithContentsOfFile('ten.plist'))\n");
    // Ending the capture before the first ASSERT keeps a failing script from leaving stdout
    // captured when the test returns early.
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ("", error);
    EXPECT_EQ("170", globalString("octal"));
    EXPECT_EQ("18446744073709551615", globalString("largest"));
    EXPECT_EQ("30", globalString("hexadecimal"));
    // The high half counts as -2^64, and adding the low half 2^63 - 1 gives -2^63 - 1, one below
    // the smallest signed 64-bit value.
    EXPECT_EQ("-9223372036854775809", globalString("wide"));
    EXPECT_EQ("nil", globalString("ten"));
    EXPECT_THAT(log, ::testing::HasSubstr("fennec: property list " + game.path() +
                                          "ten.plist is damaged (an integer does not read: 'ten'); not read"));
}

TEST_F(LuaPropertyListNumbersTest, AScriptReadsAStringWholeThroughItsZeroCharacters)
{
    fennec_test::BinaryPlistWriter list;
    list.add(list.array({ 1, 2 }));
    // The explicit length 3 keeps the zero and the b; built from the bare literal, the string
    // would end after the a.
    list.add(fennec_test::asciiObject(std::string("a\0b", 3)));
    list.add(fennec_test::utf16Object({ 0x00E9, 0x0000, 0x0021 }));
    game.write("zeros.plist", list.bytes());

    const std::string error = runLua("local list = CCArray:createWithContentsOfFile('zeros.plist')\n"
                                     "ascii = tolua.cast(list:objectAtIndex(0), 'CCString'):getCString()\n"
                                     "utf16 = tolua.cast(list:objectAtIndex(1), 'CCString'):getCString()\n"
                                     "lengths = #ascii .. ' ' .. #utf16\n");
    ASSERT_EQ("", error);
    // The second length is 4 for three characters: U+00E9 takes two bytes in UTF-8, U+0000 and the
    // exclamation mark one each.
    EXPECT_EQ("3 4", globalString("lengths"));
    EXPECT_EQ(std::string("a\0b", 3), globalString("ascii"));
    EXPECT_EQ(std::string("\xC3\xA9\0!", 4), globalString("utf16"));
}

} // namespace
