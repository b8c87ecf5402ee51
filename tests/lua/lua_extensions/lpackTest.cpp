// string.pack and string.unpack through a real Lua state with the module required.
#include <gtest/gtest.h>

#include "lua/LuaEngineFixture.h"
#include "lua/lua_extensions/LuaCheckHelpers.h"

namespace {

// Table-driven checks of packing and unpacking, run as Lua scripts in which each row holds a
// format, its input and the expected result. Results are turned into text, hex for packed bytes
// and "|"-joined values for unpacked ones, so one string comparison covers a row. The first row
// that differs raises an error, which runLua returns in place of the empty string the tests
// expect.
class LuaPackTest : public fennec_test::LuaEngineFixture
{
protected:
    std::string run(const std::string& code)
    {
        // The helpers are Lua locals, so they must share one chunk with the test code; the require
        // has to run before string.pack is used.
        return runLua(std::string(fennec_test::kLuaCheckHelpers) + "require 'lpack'\n" + code);
    }
};

TEST_F(LuaPackTest, PacksEachLetterInTheCurrentByteOrder)
{
    EXPECT_EQ(run(R"lua(
        local rows = {
            {"i", {1}, "01 00 00 00"},
            {">i", {1}, "00 00 00 01"},
            {"b", {300}, "2C"},
            {"c", {-1}, "FF"},
            {"I", {-1}, "00 00 00 00"},
            {"I", {2^40}, "FF FF FF FF"},
            {"i", {-2^40}, "00 00 00 80"},
            {"i", {-1.9}, "FF FF FF FF"},
            {"h", {-2}, "FE FF"},
            {">H", {0x1234}, "12 34"},
            {"=l", {2}, "02 00 00 00"},
            {">L", {0xA0B0C0D0}, "A0 B0 C0 D0"},
            {"f", {1.5}, "00 00 C0 3F"},
            {">d", {1}, "3F F0 00 00 00 00 00 00"},
            {"n", {1}, "00 00 00 00 00 00 F0 3F"},
            {"z", {"ab"}, "61 62 00"},
            {"p", {"ab"}, "02 61 62"},
            {">P", {"ab"}, "00 02 61 62"},
            {"a", {"x"}, "01 00 00 00 78"},
            {"p", {string.rep("x", 257)}, "01 " .. hex(string.rep("x", 257))},
            {"A", {"abc"}, "61 62 63"},
            {"A2", {"a", "bc"}, "61 62 63"},
            {"i, i", {1, 2}, "01 00 00 00 02 00 00 00"},
            {"b3", {1, 2, 3}, "01 02 03"},
            {"b0b", {7}, "07"},
            {">4i", {1}, "00 00 00 01"},
        }
        for _, row in ipairs(rows) do
            check(row[1], hex(string.pack(row[1], unpack(row[2]))), row[3])
        end
        -- Every call starts little-endian again.
        string.pack(">i", 1)
        check("order", hex(string.pack("i", 1)), "01 00 00 00")
    )lua"), "");
}

TEST_F(LuaPackTest, UnpacksUntilTheFirstItemThatDoesNotFit)
{
    // The first result is the position after the last item read, counted from 1, and the values
    // follow. An item that does not fit leaves the position at its own start: in "\2ab\5x" the
    // second p wants five bytes but has one, so the result is 4, its length byte. After A the
    // number is a length here, not a repeat count.
    EXPECT_EQ(run(R"lua(
        local rows = {
            {"\1\0\0\0", "i", nil, "5|1"},
            {"\1\0\0\0", ">i", nil, "5|16777216"},
            {"\1\0\0\0", "b4", nil, "5|1|0|0|0"},
            {"\1\2\3", "i", nil, "1"},
            {"\0\1\0\0\0", "ib", 2, "6|1"},
            {"\255", "c", nil, "2|-1"},
            {"\255", "b", nil, "2|255"},
            {"\254\255\255\255", "I", nil, "5|4294967294"},
            {"\0\0\192\63", "f", nil, "5|1.5"},
            {"abcdef", "A3", nil, "4|abc"},
            {"abcdef", "A0", nil, "1|"},
            {"ab", "A3", nil, "1"},
            {"ab\0cd", "zz", nil, "6|ab|cd"},
            {"ab\0", "zz", nil, "4|ab"},
            {"\2ab\5x", "pp", nil, "4|ab"},
            {"\0\2ab", ">P", nil, "5|ab"},
            {"\3\0\0\0ab", "a", nil, "1"},
            {"\1\0\0\0\2\0", "i h", nil, "7|1|2"},
            {"abc", "i", 9, "9"},
            {"abc", "b", 4, "4"},
        }
        for i, row in ipairs(rows) do
            check(i, joined(string.unpack(row[1], row[2], row[3])), row[4])
        end
    )lua"), "");
}

TEST_F(LuaPackTest, RejectsUnknownLettersAndBadArguments)
{
    // The ok check comes first because a call that succeeds leaves message nil, and message:find
    // would then fail without naming the row. A start position of 0 or below is refused; negative
    // ones do not count from the end as in string.sub.
    EXPECT_EQ(run(R"lua(
        local rows = {
            {function() local _ = string.pack("ix", 1, 2) end, "bad argument #1 to 'pack' (bad code `x')"},
            {function() local _ = string.unpack("abcd", "bq") end, "bad argument #1 to 'unpack' (bad code `q')"},
            {function() local _ = string.pack("i", "one") end, "bad argument #2 to 'pack'"},
            {function() local _ = string.pack("z") end, "bad argument #2 to 'pack'"},
            {function() local _ = string.unpack("abcd", "b", 0) end, "bad argument #3 to 'unpack'"},
            {function() local _ = string.unpack("abcd", "b", -5) end, "bad argument #3 to 'unpack'"},
        }
        for i, row in ipairs(rows) do
            local ok, message = pcall(row[1])
            check(i, ok, false)
            check(i, message:find(row[2], 1, true) ~= nil, true)
        end
    )lua"), "");
}

} // namespace
