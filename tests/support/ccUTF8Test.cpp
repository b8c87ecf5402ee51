// UTF-8 counting, conversion to 16-bit units and trailing white-space trimming.
#include "support/ccUTF8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

USING_NS_FN;

namespace {

using Units = std::vector<unsigned short>;

Units convert(const char* text, int length = -1, int* count = nullptr)
{
    std::unique_ptr<unsigned short[]> units(cc_utf8_to_utf16(text, length, count));
    return cc_utf16_vec_from_utf16_str(units.get());
}

// A heap copy of exactly `bytes`, so that AddressSanitizer catches any read past them.
std::unique_ptr<char[]> exactCopy(const std::string& bytes)
{
    std::unique_ptr<char[]> copy(new char[bytes.size()]);
    bytes.copy(copy.get(), bytes.size());
    return copy;
}

} // namespace

TEST(ccUTF8, StrlenCountsCharactersWithinTheByteLimit)
{
    struct Row { const char* text; int max; long expected; };
    const Row rows[] = {
        {"abc", -1, 3}, {"abc", 3, 3}, {"abc", 10, 3}, {"abc", 2, 2}, {"abc", 0, 0},
        {"", -1, 0}, {"", 5, 0},
        {"a\xE2\x82\xAC", 2, 1},            // the cut euro sign is not counted
        {"a\xE2\x82\xAC", 4, 2},
        {"\xE2\x82\xAC", 2, 0},
        {"\xC3\xA9t\xC3\xA9", -1, 3},
        {"\xF0\x9F\x98\x80x", -1, 2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.expected, cc_utf8_strlen(row.text, row.max))
            << "text \"" << row.text << "\" max " << row.max;
    }
    EXPECT_EQ(0, cc_utf8_strlen(nullptr, -1));
}

TEST(ccUTF8, ConvertsToUnitsCuttingCodePointsToSixteenBits)
{
    struct Row { const char* text; Units expected; };
    const Row rows[] = {
        {"A\xC3\xA9\xE2\x82\xAC", {0x41, 0xE9, 0x20AC}},
        {"\xF0\x9F\x98\x80", {0xF600}},                     // U+1F600 keeps its low 16 bits
        {"\x80" "b", {0xFFFF, 'b'}},                        // stray continuation byte
        {"\xF8\x88\x80\x81\x81", {0x0041}},                 // five-byte form of U+200041
        {"\xFC\x84\x80\x80\x80\x81", {0x0001}},             // six-byte form of U+4000001
        {"\xFE" "a", {0xFFFF, 'a'}},
    };
    for (const Row& row : rows) {
        int count = -1;
        EXPECT_EQ(row.expected, convert(row.text, -1, &count)) << "text \"" << row.text << "\"";
        EXPECT_EQ(static_cast<int>(row.expected.size()), count) << "text \"" << row.text << "\"";
    }
}

TEST(ccUTF8, TruncatedSequenceAtTheEndIsNeverReadPast)
{
    // Terminated text whose last character lacks its continuation bytes: counted once,
    // converted to 0xFFFF, and nothing after the terminator is touched.
    for (const std::string& text : {std::string("a\xE3\0", 3), std::string("a\xF0\x9F\0", 4),
                                    std::string("\xFC\0", 2)}) {
        std::unique_ptr<char[]> bytes = exactCopy(text);
        const long expected = text[0] == 'a' ? 2 : 1;
        EXPECT_EQ(expected, cc_utf8_strlen(bytes.get(), -1));
        EXPECT_EQ(expected, cc_utf8_strlen(bytes.get(), 64));
        Units units = convert(bytes.get());
        ASSERT_EQ(static_cast<size_t>(expected), units.size());
        EXPECT_EQ(0xFFFF, units.back());
    }

    // Unterminated text bounded by its length: the cut character is left out.
    std::unique_ptr<char[]> bytes = exactCopy("ab\xE2\x82");
    EXPECT_EQ(2, cc_utf8_strlen(bytes.get(), 4));
    EXPECT_EQ((Units{'a', 'b'}), convert(bytes.get(), 4));
}

TEST(ccUTF8, EveryPrefixOfMultiByteTextStaysInBounds)
{
    // One sequence of each length from 1 to 6 bytes; every cut falls somewhere inside one.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF8\x88\x80\x81\x81\xFC\x84\x80\x80\x80\x81";
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string prefix = text.substr(0, cut);
        std::unique_ptr<char[]> unterminated = exactCopy(prefix);
        const long bounded = cc_utf8_strlen(unterminated.get(), static_cast<int>(cut));
        EXPECT_EQ(static_cast<size_t>(bounded), convert(unterminated.get(), static_cast<int>(cut)).size())
            << "cut " << cut;

        std::unique_ptr<char[]> terminated = exactCopy(std::string(prefix).append(1, '\0'));
        const long counted = cc_utf8_strlen(terminated.get(), -1);
        EXPECT_EQ(static_cast<size_t>(counted), convert(terminated.get()).size()) << "cut " << cut;
        // A cut character counts when the terminator cuts it, not when the limit does.
        EXPECT_GE(counted, bounded) << "cut " << cut;
        EXPECT_LE(counted, bounded + 1) << "cut " << cut;
    }
    EXPECT_EQ(6, cc_utf8_strlen(text.c_str(), static_cast<int>(text.size())));
}

TEST(ccUTF8, WhiteSpaceUnits)
{
    for (unsigned short ch : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                              0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(isspace_unicode(ch)) << std::hex << ch;
    }
    for (unsigned short ch : {0x08, 0x0E, 0x1F, 0x61, 0x180E, 0x200B, 0x3001, 0xFFFF}) {
        EXPECT_FALSE(isspace_unicode(ch)) << std::hex << ch;
    }
}

TEST(ccUTF8, TrimRemovesOnlyTheTrailingWhiteSpaceRun)
{
    struct Row { Units in; Units expected; };
    const Row rows[] = {
        {{'a', ' ', '\t'}, {'a'}},
        {{' ', ' '}, {}},
        {{' ', 'a'}, {' ', 'a'}},
        {{}, {}},
        {{'a', 0x3000, 'b', 0x2028}, {'a', 0x3000, 'b'}},
    };
    for (const Row& row : rows) {
        Units units = row.in;
        cc_utf8_trim_ws(&units);
        EXPECT_EQ(row.expected, units) << "input size " << row.in.size();
    }
}

TEST(ccUTF8, FindLastNotCharAndLength)
{
    EXPECT_EQ(0, cc_utf8_find_last_not_char({'a', 'b', 'b'}, 'b'));
    EXPECT_EQ(2, cc_utf8_find_last_not_char({'a', 'b', 'c'}, 'b'));
    EXPECT_EQ(-1, cc_utf8_find_last_not_char({'b', 'b'}, 'b'));
    EXPECT_EQ(-1, cc_utf8_find_last_not_char({}, 'b'));

    const unsigned short text[] = {'x', 0x20AC, 'y', 0};
    EXPECT_EQ(3, cc_wcslen(text));
    EXPECT_EQ((Units{'x', 0x20AC, 'y'}), cc_utf16_vec_from_utf16_str(text));
}
