// Base64 decoding rules (padding, skipped bytes, the lone-digit error, large inputs) and the
// encoding back.
#include "support/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

USING_NS_FN;

namespace {

struct DecodeCase {
    std::string text;
    bool ok;
    std::string expected;
};

TEST(base64Test, DecodesByTheTable)
{
    const std::vector<DecodeCase> cases = {
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"T===", false, ""},                     // one digit cannot make a byte
        {"TWFu\nTWFu", true, "ManMan"},          // line break between groups is skipped
        {"TWFuTW", true, "Man"},                 // unfinished group dropped silently
        {"TQ==TWFu", true, "M"},                 // nothing after the first "=" is read
        {std::string("TW\0Fu", 5), true, "Man"}, // a zero byte is skipped like any other
        {" T W F u ", true, "Man"},
        {"", true, ""},
        {"!!!!", true, ""},
        {"/+9z", true, "\xff\xef\x73"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE("input: " + c.text);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        int length = base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                  static_cast<unsigned int>(c.text.size()), &out);
        if (!c.ok) {
            EXPECT_EQ(0, length);
            EXPECT_EQ(nullptr, out);
            continue;
        }
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.expected, std::string(reinterpret_cast<char*>(out), length));
        delete[] out;
    }
}

// The RFC 4648 vectors, bytes that use the last digits, and a zero byte: each encodes to its
// text and decodes back to its bytes.
TEST(base64Test, EncodesByTheTableAndDecodesBack)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xef\x73", "/+9z"},
        {std::string("a\0b", 3), "YQBi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("bytes: " + c.first);
        const std::string text = base64Encode(reinterpret_cast<const unsigned char*>(c.first.data()), c.first.size());
        EXPECT_EQ(c.second, text);
        unsigned char* out = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<unsigned int>(text.size()), &out);
        ASSERT_NE(nullptr, out);
        EXPECT_EQ(c.first, std::string(reinterpret_cast<char*>(out), length));
        delete[] out;
    }
}

TEST(base64Test, LargeInputDecodesWithoutOverflow)
{
    // 20 MB of text: the output size must be computed exactly, not in single precision.
    std::string text(20 * 1024 * 1024 + 4, 'A');
    text.replace(text.size() - 4, 4, "QUI=");
    unsigned char* out = nullptr;
    int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                              static_cast<unsigned int>(text.size()), &out);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(20 * 1024 * 1024 / 4 * 3 + 2, length);
    EXPECT_EQ('A', out[length - 2]);
    EXPECT_EQ('B', out[length - 1]);
    delete[] out;
}

} // namespace
