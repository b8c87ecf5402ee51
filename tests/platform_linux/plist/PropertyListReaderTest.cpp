// The one property-list reader, through the public read functions: lists Python's plistlib
// writes read back leaf by leaf, numbers, strings and structure as plistlib reads them, forged
// binary objects refused, hostile files refused at once within the bounds, and time linear in
// what a list holds.
#include "platform_linux/plist/PropertyListFile.h"
#include "platform_linux/plist/PropertyListReader.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "support/PropertyListFixture.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <time.h>

using namespace fennec;
using fennec_test::BinaryPlistWriter;
using fennec_test::asciiObject;
using fennec_test::bigEndianBytes;
using fennec_test::containerText;
using fennec_test::countedMarker;
using fennec_test::integerObject;
using fennec_test::nestedBinaryArrays;
using fennec_test::utf16Object;
using ::testing::HasSubstr;

namespace {

// What the engine reads of property-list bytes: the containers' text, or the log line's words
// between the list's name and "; not read" when it refuses them.
std::string readBack(const std::string& bytes)
{
    testing::internal::CaptureStdout();
    CCObject* read = platform::readPropertyListDictionary(bytes.data(), bytes.size());
    std::string log = testing::internal::GetCapturedStdout();
    if (read == nullptr && log.find("holds no dictionary at its top") != std::string::npos) {
        testing::internal::CaptureStdout();
        read = platform::readPropertyListArray(bytes.data(), bytes.size());
        log = testing::internal::GetCapturedStdout();
    }
    if (read != nullptr) {
        const std::string text = containerText(read);
        read->release();
        return text;
    }
    const std::string name = "property list (in memory) ";
    const size_t from = log.find(name);
    const size_t to = log.find("; not read");
    if (from == std::string::npos || to == std::string::npos) {
        return "no line: " + log;
    }
    return log.substr(from + name.size(), to - from - name.size());
}

std::string xmlList(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

std::string hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// The engine's containers as the round trip's lines give them, by path; a string's text is all
// its bytes, U+0000 included.
void collectLeaves(CCObject* object, const std::string& path, std::map<std::string, std::string>* leaves)
{
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object)) {
        (*leaves)[path] = "D\t" + std::to_string(dict->count());
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(dict, element)
        {
            collectLeaves(element->getObject(), path + "/" + hex(element->getStrKey()), leaves);
        }
    } else if (CCArray* array = dynamic_cast<CCArray*>(object)) {
        (*leaves)[path] = "A\t" + std::to_string(array->count());
        for (unsigned int i = 0; i < array->count(); ++i) {
            collectLeaves(array->objectAtIndex(i), path + "/" + std::to_string(i), leaves);
        }
    } else if (CCString* text = dynamic_cast<CCString*>(object)) {
        (*leaves)[path] = std::string(text->getCString(), text->length());
    }
}

// Whether the engine's text of a leaf is the value plistlib wrote: integers as their exact
// decimal text, reals as an equal double, strings byte for byte, booleans as "1" and "0".
bool leafMatches(char kind, const std::string& expected, const std::string& held)
{
    switch (kind) {
    case 'D':
    case 'A':
        return held == std::string(1, kind) + "\t" + expected;
    case 's':
        return hex(held) == expected;
    case 'r': {
        const double want = strtod(expected.c_str(), nullptr);
        char* end = nullptr;
        const double got = strtod(held.c_str(), &end);
        if (held.empty() || *end != '\0') {
            return false;
        }
        // plistlib's binary writer gives -0.0 the object of an equal 0.0 written before it.
        return std::isnan(want) ? std::isnan(got) : want == got;
    }
    default:
        return held == expected;
    }
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Python's plistlib writes random lists in both forms (ints of every width, negatives and
// 2^63 .. 2^64-1; reals with inf, nan, -0.0 and 1e-300; strings with U+0000, non-ASCII and empty
// ones; shared containers and scalars; dates, data and UIDs); each reads back as it wrote them.
TEST(PropertyListReaderTest, ListsPlistlibWritesReadBackLeafByLeaf)
{
    fennec_test::TemporaryDirectory folder;
    const std::string script = std::string(FENNEC_TEST_SOURCE_DIR) + "/platform_linux/plist/plistlib_round_trip.py";
    const int kLists = 300;
    const std::string command = "python3 '" + script + "' '" + folder.path() + "' 7 " + std::to_string(kLists);
    ASSERT_EQ(0, std::system(command.c_str())) << command;

    int files = 0;
    int failures = 0;
    for (int i = 0; i < kLists && failures < 5; ++i) {
        std::map<std::string, std::pair<char, std::string>> expected;
        std::istringstream lines(fileText(folder.path() + std::to_string(i) + ".leaves"));
        for (std::string line; std::getline(lines, line);) {
            const size_t first = line.find('\t');
            expected[line.substr(0, first)] = { line[first + 1], line.substr(first + 3) };
        }
        ASSERT_FALSE(expected.empty()) << i;
        const bool isDictionary = expected[""].first == 'D';
        for (const char* form : { "xml", "binary" }) {
            const std::string path = folder.path() + std::to_string(i) + "." + form + ".plist";
            if (!std::ifstream(path)) {
                continue; // lists with UIDs or U+0000 are written in the binary form alone
            }
            ++files;
            CCObject* read = isDictionary ? static_cast<CCObject*>(platform::readPropertyListDictionary(path))
                                          : platform::readPropertyListArray(path);
            std::map<std::string, std::string> held;
            collectLeaves(read, "", &held);
            CC_SAFE_RELEASE(read);
            bool same = held.size() == expected.size();
            for (const auto& leaf : expected) {
                const auto found = held.find(leaf.first);
                if (found == held.end() || !leafMatches(leaf.second.first, leaf.second.second, found->second)) {
                    ADD_FAILURE() << path << " at '" << leaf.first << "': wrote " << leaf.second.first << " "
                                  << leaf.second.second << ", read "
                                  << (found == held.end() ? std::string("nothing") : found->second);
                    same = false;
                    break;
                }
            }
            failures += same ? 0 : 1;
            EXPECT_EQ(held.size(), expected.size()) << path;
        }
    }
    EXPECT_GE(files, kLists + kLists / 2);
}

// Numbers as plistlib reads them, held as their exact decimal text.
TEST(PropertyListReaderTest, NumbersReadOneWayInBothForms)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string read; // the text held, or the refusal; empty for 10^4299
    };
    const auto xml = [](const std::string& element, const std::string& text) {
        return xmlList("<array><" + element + ">" + text + "</" + element + "></array>");
    };
    const auto binary = [](const std::string& object) {
        BinaryPlistWriter writer;
        writer.add(writer.array({ 1 }));
        writer.add(object);
        return writer.bytes();
    };
    const auto real = [](double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return "\x23" + fennec_test::bigEndianBytes(bits, 8);
    };
    const Row rows[] = {
        { "leading zeros", xml("integer", "0170"), "[\"170\"]" },
        { "blanks and a sign", xml("integer", " \t+5\n"), "[\"5\"]" },
        { "minus zero", xml("integer", "-0"), "[\"0\"]" },
        { "hexadecimal", xml("integer", "0x1E"), "[\"30\"]" },
        { "2^64 - 1", xml("integer", "18446744073709551615"), "[\"18446744073709551615\"]" },
        { "hexadecimal past 64 bits", xml("integer", "0X10000000000000000"), "[\"18446744073709551616\"]" },
        { "hexadecimal with an inner group of zeros", xml("integer", "0x3B9ACA00"), "[\"1000000000\"]" },
        { "4,300 digits", xml("integer", "1" + std::string(4299, '0')), "" },
        { "4,301 digits", xml("integer", "1" + std::string(4300, '0')),
          "is damaged (an integer does not read: '1" + std::string(63, '0') + "...')" },
        { "a word", xml("integer", "ten"), "is damaged (an integer does not read: 'ten')" },
        { "an exponent", xml("integer", "2e1"), "is damaged (an integer does not read: '2e1')" },
        { "a signed hexadecimal", xml("integer", "-0x5"), "is damaged (an integer does not read: '-0x5')" },
        { "no digits", xml("integer", ""), "is damaged (an integer does not read: '')" },
        { "inf", xml("real", "inf"), "[\"inf\"]" },
        { "-inf", xml("real", "-inf"), "[\"-inf\"]" },
        { "an underflow", xml("real", "1e-400"), "[\"0\"]" },
        { "an overflow", xml("real", "1e400"), "is damaged (a real does not read: '1e400')" },
        { "a hexadecimal real", xml("real", "0x1p3"), "is damaged (a real does not read: '0x1p3')" },
        { "binary 200 in one byte", binary(integerObject(1, 200)), "[\"200\"]" },
        { "binary 40000 in two bytes", binary(integerObject(2, 40000)), "[\"40000\"]" },
        { "binary 3000000000 in four bytes", binary(integerObject(4, 3000000000u)), "[\"3000000000\"]" },
        { "binary -1 in eight bytes", binary(integerObject(8, UINT64_MAX)), "[\"-1\"]" },
        { "binary 2^64 - 1 in sixteen bytes", binary(integerObject(16, UINT64_MAX)), "[\"18446744073709551615\"]" },
        { "binary -2^63 - 1 in sixteen bytes", binary(integerObject(16, (1ull << 63) - 1, UINT64_MAX)),
          "[\"-9223372036854775809\"]" },
        { "binary 32 bytes", binary(std::string(1, '\x15') + std::string(32, '\0')),
          "is damaged (it holds an integer wider than 16 bytes)" },
        { "binary 4-byte real", binary("\x22" + fennec_test::bigEndianBytes(0x40200000, 4)), "[\"2.5\"]" },
        { "binary -0.0", binary(real(-0.0)), "[\"-0\"]" },
        { "binary 0.1", binary(real(0.1)), "[\"0.1\"]" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string read = readBack(row.bytes);
        if (row.read.empty()) {
            EXPECT_EQ("[\"1" + std::string(4299, '0') + "\"]", read);
        } else {
            EXPECT_EQ(row.read, read);
        }
    }
}

std::string utf16Bytes(const std::u16string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{ high, low } : std::string{ low, high };
    }
    return bytes;
}

// The XML form as plistlib reads it: encodings, elements it does not know, what it refuses.
TEST(PropertyListReaderTest, XmlIsReadAsPlistlibReadsIt)
{
    const std::u16string utf16 =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><dict><key>k</key><string>\u00e9\u4e2d</string></dict></plist>";
    const auto undeclared = [](const std::string& entity) {
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n<plist><array><string>&" + entity +
               ";</string></array></plist>";
    };
    std::string entity64 = "e";
    while (entity64.size() < 64) {
        entity64 += std::to_string(entity64.size() % 10);
    }
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string read;
    };
    const Row rows[] = {
        { "a byte-order mark", "\xEF\xBB\xBF" + xmlList("<dict><key>k</key><string>v</string></dict>"), "{k:\"v\"}" },
        { "UTF-16, little-endian", utf16Bytes(utf16, false), "{k:\"\xC3\xA9\xE4\xB8\xAD\"}" },
        { "UTF-16, big-endian", utf16Bytes(utf16, true), "{k:\"\xC3\xA9\xE4\xB8\xAD\"}" },
        { "no plist element", "<dict><key>k</key><true/></dict>", "{k:\"1\"}" },
        { "unknown elements wrap what they hold",
          xmlList("<dict><key>k</key><note><string>v</string></note><key>e</key><array><note/><false/></array></dict>"),
          "{e:[\"0\"],k:\"v\"}" },
        { "text between values", xmlList("<array>loose<string>v</string>text</array>"), "[\"v\"]" },
        { "entities and references", xmlList("<array><string>a&amp;b&#x4e2d;&lt;</string></array>"),
          "[\"a&b\xE4\xB8\xAD<\"]" },
        { "dates, data and an empty key left out",
          xmlList("<dict><key>a</key><string>1</string><key></key><string>2</string><key>b</key><string>3</string>"
                  "<key>c</key><array><date>2000-02-29T12:00:00Z</date><data>AAE=</data><string>x</string></array>"
                  "</dict>"),
          "{a:\"1\",b:\"3\",c:[\"x\"]}" },
        { "a key written twice keeps its last value",
          xmlList("<dict><key>a</key><string>1</string><key>a</key><string>2</string></dict>"), "{a:\"2\"}" },
        { "a date without a time", xmlList("<array><date>2024-01-01Z</date></array>"), "[]" },
        { "a key with no value", xmlList("<dict><key>a</key></dict>"), "is damaged (a key has no value)" },
        { "two keys", xmlList("<dict><key>a</key><key>b</key><true/></dict>"), "is damaged (a key has no value)" },
        { "a key inside an array", xmlList("<array><key>a</key></array>"),
          "is damaged (a key stands inside an array)" },
        { "a value without a key", xmlList("<dict><string>v</string></dict>"),
          "is damaged (a value in a dictionary has no key)" },
        { "two values at the top", xmlList("<array/><array/>"), "is damaged (it holds more than one value at its top)" },
        { "an element inside a string", xmlList("<array><string>a<b/></string></array>"),
          "is damaged (an element stands inside a <string>)" },
        { "U+FFFF", xmlList("<array><string>\xEF\xBF\xBF</string></array>"),
          "is damaged (it is not a well-formed property list: not well-formed (invalid token) at line 2)" },
        { "a control character", xmlList("<array><string>\x01</string></array>"),
          "is damaged (it is not a well-formed property list: not well-formed (invalid token) at line 2)" },
        { "an entity declaration",
          "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"b\">]><plist><string>&a;</string></plist>",
          "is damaged (it declares an XML entity)" },
        // Expat skips a reference to an entity the external DTD might declare; its text would go.
        { "an entity only a DTD would declare",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
          "<plist><array><string>Tom&nbsp;Jerry: R&eacute;sum&eacute;</string></array></plist>",
          "is damaged (it uses an XML entity it does not declare, &nbsp;, at line 3)" },
        // The line shows 64 characters of the entity's name, and marks a longer one as cut.
        { "an undeclared entity of 64 characters", undeclared(entity64),
          "is damaged (it uses an XML entity it does not declare, &" + entity64 + ";, at line 3)" },
        { "an undeclared entity of 65 characters", undeclared(entity64 + "z"),
          "is damaged (it uses an XML entity it does not declare, &" + entity64 + "..., at line 3)" },
        { "an undeclared entity without a DTD", xmlList("<array><string>Tom&nbsp;Jerry</string></array>"),
          "is damaged (it is not a well-formed property list: undefined entity at line 2)" },
        { "ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><array><string>caf\xE9</string></array></plist>",
          "[\"caf\xC3\xA9\"]" },
        { "cut short", xmlList("<array><string>a</string>").substr(0, 60),
          "is damaged (it is not a well-formed property list: no element found at line 2)" },
        { "no such day", xmlList("<array><date>2023-02-29T00:00:00Z</date></array>"),
          "is damaged (a date does not read: '2023-02-29T00:00:00Z')" },
        { "no year 1900 leap day", xmlList("<array><date>1900-02-29T00:00:00Z</date></array>"),
          "is damaged (a date does not read: '1900-02-29T00:00:00Z')" },
        { "a year without a day", xmlList("<array><date>2024Z</date></array>"),
          "is damaged (a date does not read: '2024Z')" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.read, readBack(row.bytes));
    }
}

// A string object of the binary form, and an array of one reference to it.
std::string binaryListOf(const std::string& object)
{
    BinaryPlistWriter writer;
    writer.add(writer.array({ 1 }));
    writer.add(object);
    return writer.bytes();
}

// The binary form's objects as plistlib reads them, and the forged ones refused.
TEST(PropertyListReaderTest, BinaryObjectsAreReadAsPlistlibReadsThem)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string read;
    };
    std::vector<Row> rows = {
        { "an empty UTF-16 string", binaryListOf(utf16Object({})), "[\"\"]" },
        { "a UTF-16 pair", binaryListOf(utf16Object({ 0xD83D, 0xDE00, 0x00E9 })), "[\"\xF0\x9F\x98\x80\xC3\xA9\"]" },
        { "a lone surrogate", binaryListOf(utf16Object({ 0x0041, 0xDC00 })),
          "is damaged (a UTF-16 string holds a lone surrogate)" },
        { "a byte over 0x7F", binaryListOf(asciiObject("caf\xE9")),
          "is damaged (an ASCII string holds a byte over 0x7F)" },
        { "a set", binaryListOf("\xC0"), "is damaged (it holds a set, which a property list cannot)" },
        { "an unknown marker", binaryListOf("\x70"),
          "is damaged (it holds an object of a kind property lists do not have)" },
    };
    for (int width : { 1, 2, 4, 8, 16 }) {
        rows.push_back({ "a count in an integer of its own", binaryListOf(countedMarker(0x50, 3, width) + "abc"),
                         "[\"abc\"]" });
    }
    {
        // Null, a UID of eight bytes, fill (read as empty data) and a date are left out; the
        // items after them move down.
        BinaryPlistWriter writer;
        writer.add(writer.array({ 1, 2, 3, 4, 5, 6 }));
        writer.add(std::string(1, '\0'));
        writer.add(asciiObject("a"));
        writer.add("\x87" + fennec_test::bigEndianBytes(1ull << 32, 8));
        writer.add("\x0F");
        writer.add("\x33" + fennec_test::bigEndianBytes(0, 8));
        writer.add(std::string("b\0c", 3).insert(0, countedMarker(0x50, 3)));
        rows.push_back({ "values engine containers do not hold", writer.bytes(), std::string("[\"a\",\"b\0c\"]", 11) });
    }
    {
        // Keys "a", "" and "b" over the values 1, 2 and 3: the entry without a key name goes alone.
        BinaryPlistWriter writer;
        writer.add(writer.dictionary({ 1, 2, 3 }, { 4, 5, 6 }));
        for (const char* text : { "a", "", "b", "1", "2", "3" }) {
            writer.add(asciiObject(text));
        }
        rows.push_back({ "an entry without a key name", writer.bytes(), "{a:\"1\",b:\"3\"}" });
    }
    {
        BinaryPlistWriter writer;
        writer.add(writer.dictionary({ 1 }, { 1 }));
        writer.add(integerObject(1, 5));
        rows.push_back({ "a key that is no string", writer.bytes(), "is damaged (a dictionary key is not a string)" });
    }
    {
        BinaryPlistWriter writer;
        writer.add(writer.array({ 1 }));
        writer.add(writer.array({ 0 }));
        rows.push_back({ "a cycle", writer.bytes(), "is damaged (an array or a dictionary holds itself)" });
    }
    {
        BinaryPlistWriter writer;
        writer.add(writer.array({ 5 }));
        rows.push_back({ "a reference to no object", writer.bytes(), "is damaged (a reference points to no object)" });
    }
    {
        BinaryPlistWriter writer(9);
        writer.add(writer.array({ 0 }).replace(1, 1, "\x01"));
        rows.push_back({ "a 9-byte reference past 64 bits", writer.bytes(),
                         "is damaged (a reference points to no object)" });
    }
    {
        BinaryPlistWriter writer;
        writer.add(countedMarker(0xA0, 1ull << 62, 16));
        rows.push_back({ "a count larger than the file", writer.bytes(),
                         "is damaged (an object runs past the end of the objects)" });
        BinaryPlistWriter negative;
        negative.add(countedMarker(0xA0, UINT64_MAX, 8));
        rows.push_back({ "a negative count", negative.bytes(), "is damaged (an object's count is larger than the file)" });
        BinaryPlistWriter wide;
        wide.add("\xAF\x15" + std::string(32, '\0'));
        rows.push_back({ "a count of 32 bytes", wide.bytes(),
                         "is damaged (an object's count is not an integer of 1 to 16 bytes)" });
    }
    {
        BinaryPlistWriter writer;
        writer.add(writer.dictionary({ 1 }, { 2 }));
        writer.add(utf16Object({ 'a', 0, 'b' }));
        writer.add("\x09");
        rows.push_back({ "a UTF-16 key with a zero character inside", writer.bytes(),
                         "is damaged (a dictionary key holds a zero character)" });
    }
    {
        // The dictionary is the last object: its value's reference would be the offset table's
        // first byte, 0, which names the key.
        BinaryPlistWriter writer;
        writer.add(asciiObject("k"));
        writer.add(countedMarker(0xD0, 1) + writer.ref(0));
        rows.push_back({ "a value reference in the offset table", writer.bytes(1),
                         "is damaged (an object runs past the end of the objects)" });
    }
    {
        // The trailer counts two objects where the table holds one: the second offset would be
        // the trailer's first unused byte, made 8.
        BinaryPlistWriter writer(1, 1);
        writer.add(writer.array({}));
        std::string bytes = writer.bytes();
        const size_t trailer = bytes.size() - 32;
        bytes[trailer] = 8;
        bytes.replace(trailer + 8, 8, bigEndianBytes(2, 8));
        rows.push_back({ "an object count past the offset table", bytes, "is damaged (its offset table lies outside the file)" });
    }
    // The string's count says 10, but the offset table follows its third byte.
    rows.push_back({ "an object past the offset table", binaryListOf(countedMarker(0x50, 10) + "abc"),
                     "is damaged (an object runs past the end of the objects)" });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.read, readBack(row.bytes));
    }
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, std::strlen(field), field) == 0) {
            return std::atol(line.c_str() + std::strlen(field) + 1);
        }
    }
    return -1;
}

// The peak of the process's resident memory starts again from what it holds now.
bool resetMemoryPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// What reading a list as a dictionary or as an array logs, and whether it gave a value.
std::string logOfRead(const std::string& path, bool asDictionary, bool* read)
{
    testing::internal::CaptureStdout();
    CCObject* value = asDictionary ? static_cast<CCObject*>(platform::readPropertyListDictionary(path))
                                   : platform::readPropertyListArray(path);
    *read = value != nullptr;
    CC_SAFE_RELEASE(value);
    return testing::internal::GetCapturedStdout();
}

// A list that is not read says why in one line, whatever the reason: a 257 MiB one gave the nil of a
// missing file without a word, and a date, data or a UID at the top gave nil or an empty array.
// A missing file alone is not said: callers probe for optional files.
TEST(PropertyListReaderTest, AListNotReadSaysWhyInOneLine)
{
    fennec_test::TemporaryDirectory folder;
    const auto binaryTop = [](const std::string& object) {
        BinaryPlistWriter writer;
        writer.add(object);
        return writer.bytes();
    };
    const std::string noDictionary = "holds no dictionary at its top";
    const std::string noArray = "holds no array at its top";
    struct Row
    {
        const char* what;
        std::string bytes;
        bool asDictionary;
        std::string why; // between the list's name and "; not read"
    };
    const Row rows[] = {
        { "a date", xmlList("<date>2024-01-01T00:00:00Z</date>"), true, noDictionary },
        { "a binary date", binaryTop("\x33" + bigEndianBytes(0, 8)), false, noArray },
        { "data", xmlList("<data>AAE=</data>"), false, noArray },
        { "a UID", binaryTop("\x80\x03"), true, noDictionary },
        { "a null", binaryTop(std::string(1, '\0')), false, noArray },
        { "a string", xmlList("<string>a</string>"), true, noDictionary },
        { "an integer", xmlList("<integer>5</integer>"), false, noArray },
        { "an array where a dictionary is asked", xmlList("<array/>"), true, noDictionary },
        { "a dictionary where an array is asked", xmlList("<dict/>"), false, noArray },
        { "no value at all", xmlList(""), true, noDictionary },
        { "an empty file", "", false, "is damaged (it is empty)" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.write("top.plist", row.bytes);
        bool read = true;
        EXPECT_EQ("Fennec: fennec: property list " + path + " " + row.why + "; not read\n",
                  logOfRead(path, row.asDictionary, &read));
        EXPECT_FALSE(read);
        testing::internal::CaptureStdout();
        CCObject* value = row.asDictionary
                              ? static_cast<CCObject*>(platform::readPropertyListDictionary(row.bytes.data(), row.bytes.size()))
                              : platform::readPropertyListArray(row.bytes.data(), row.bytes.size());
        EXPECT_EQ("Fennec: fennec: property list (in memory) " + row.why + "; not read\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(nullptr, value);
    }

    // A file one byte past 256 MiB, sparse, is refused before a byte of it is read.
    const std::string large = folder.write("large.plist", "<plist>");
    ASSERT_EQ(0, truncate(large.c_str(), (256 << 20) + 1));
    const std::string tooLarge = "cannot be read (larger than 268435456 bytes); not read\n";
    struct File
    {
        const char* what;
        std::string path;
        std::string log;
    };
    const File files[] = {
        { "a missing file", folder.path() + "missing.plist", "" },
        { "a folder", folder.path(), "Fennec: fennec: property list " + folder.path() + " cannot be read (not a regular "
                                     "file); not read\n" },
        { "257 MiB", large, "Fennec: fennec: property list " + large + " " + tooLarge },
    };
    const bool canMeasureMemory = resetMemoryPeak();
    for (const File& file : files) {
        for (bool asDictionary : { true, false }) {
            SCOPED_TRACE(std::string(file.what) + (asDictionary ? " as a dictionary" : " as an array"));
            const long before = statusKilobytes("VmRSS:");
            resetMemoryPeak();
            bool read = true;
            EXPECT_EQ(file.log, logOfRead(file.path, asDictionary, &read));
            EXPECT_FALSE(read);
            if (canMeasureMemory) {
                EXPECT_LT(statusKilobytes("VmHWM:") - before, 16 * 1024) << "kB more at the peak";
            }
        }
    }

    // Bytes in memory past the limit: pages never touched, as a read of them would touch them.
    const size_t size = (size_t(256) << 20) + 1;
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, pages);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, platform::readPropertyListArray(static_cast<const char*>(pages), size));
    EXPECT_EQ("Fennec: fennec: property list (in memory) " + tooLarge, testing::internal::GetCapturedStdout());
    // The configuration's reading, which says why to its caller.
    std::vector<platform::PropertyListEntry> entries;
    std::string damage;
    EXPECT_EQ(nullptr, platform::readPropertyListDictionary(static_cast<const char*>(pages), size, "data", &entries,
                                                            &damage));
    EXPECT_EQ("it is larger than 268435456 bytes", damage);
    munmap(pages, size);
}

// The engine's dictionary keeps a key's last 256 bytes, so two keys of one dictionary that end in
// the same 256 bytes are one entry, with the later value: one line names the list and the key.
// The same key written twice, and such keys in two dictionaries, lose nothing. Entries without a
// key name, which a dictionary cannot hold, had a line each that named no list.
TEST(PropertyListReaderTest, EntriesADictionaryCannotKeepAreSaidInOneLine)
{
    const std::string tail(256, 't');
    const std::string first = "first-" + tail;
    const std::string second = "second-" + tail;
    const auto entry = [](const std::string& key, const std::string& value) {
        return "<key>" + key + "</key><string>" + value + "</string>";
    };
    const std::string merged = "ends in the same 256 bytes as an earlier key of its dictionary, the most of a key a "
                               "dictionary keeps: the earlier key's value is lost";
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string held;
        std::string line; // after the list's name; empty for none
    };
    const Row rows[] = {
        { "two keys", xmlList("<dict>" + entry(first, "1") + entry(second, "2") + "</dict>"), "{" + tail + ":\"2\"}",
          ": key 'second-" + tail.substr(0, 57) + "...' " + merged },
        { "a key of 256 bytes, then a longer one ending in it",
          xmlList("<dict>" + entry(tail, "1") + entry("a" + tail, "2") + entry("b", "3") + "</dict>"),
          "{b:\"3\"," + tail + ":\"2\"}", ": key 'a" + tail.substr(0, 63) + "...' " + merged },
        { "three keys, two lost",
          xmlList("<dict>" + entry(first, "1") + entry(second, "2") + entry("third-" + tail, "3") + "</dict>"),
          "{" + tail + ":\"3\"}", ": key 'second-" + tail.substr(0, 57) + "...' " + merged + " (2 keys in all)" },
        { "one key written twice", xmlList("<dict>" + entry(first, "1") + entry(first, "2") + "</dict>"),
          "{" + tail + ":\"2\"}", "" },
        { "in two dictionaries",
          xmlList("<dict><key>a</key><dict>" + entry(first, "1") + "</dict><key>b</key><dict>" + entry(second, "2") +
                  "</dict></dict>"),
          "{a:{" + tail + ":\"1\"},b:{" + tail + ":\"2\"}}", "" },
        { "an entry without a key name", xmlList("<dict>" + entry("", "1") + entry("a", "2") + "</dict>"),
          "{a:\"2\"}", ": an entry without a key name was left out" },
        { "both, twice",
          xmlList("<dict>" + entry("", "1") + entry(first, "2") + "<key>d</key><dict>" + entry(second, "3") +
                  entry("", "4") + entry(first, "5") + "</dict>" + entry(second, "6") + "</dict>"),
          "{d:{" + tail + ":\"5\"}," + tail + ":\"6\"}",
          ": 2 entries without a key name were left out; key 'first-" + tail.substr(0, 58) + "...' " + merged +
              " (2 keys in all)" },
        { "binary, two keys", fennec_test::binaryPropertyList(xmlList("<dict>" + entry(first, "1") + entry(second, "2") + "</dict>")),
          "{" + tail + ":\"2\"}", ": key 'second-" + tail.substr(0, 57) + "...' " + merged },
    };
    fennec_test::TemporaryDirectory folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.write("keys.plist", row.bytes);
        testing::internal::CaptureStdout();
        CCDictionary* dict = platform::readPropertyListDictionary(path);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(row.held, containerText(dict));
        CC_SAFE_RELEASE(dict);
        EXPECT_EQ(row.line.empty() ? "" : "Fennec: fennec: property list " + path + row.line + "\n", log);
    }
}

// The CPU time this thread has taken, its page faults included: unlike the wall clock, it does
// not grow when a busy machine leaves the thread waiting.
double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The CPU time a read takes; *items becomes how many values its top holds.
double secondsToRead(const std::string& bytes, bool asDictionary, unsigned int* items = nullptr)
{
    testing::internal::CaptureStdout();
    const double start = threadSeconds();
    CCObject* read = asDictionary ? static_cast<CCObject*>(platform::readPropertyListDictionary(bytes.data(), bytes.size()))
                                  : platform::readPropertyListArray(bytes.data(), bytes.size());
    const double seconds = threadSeconds() - start;
    testing::internal::GetCapturedStdout();
    if (CCArray* array = dynamic_cast<CCArray*>(read)) {
        if (items != nullptr) {
            *items = array->count();
        }
    }
    CC_SAFE_RELEASE(read);
    return seconds;
}

// The files that crashed, stalled or took gigabytes: each is refused with its line, or read
// within the bounds, in no more than three times the time an ordinary list of its size takes (of a
// megabyte at least), and the process's memory grows by no more than a few megabytes.
TEST(PropertyListReaderTest, HostileFilesAreRefusedAtOnceWithinTheBounds)
{
    // Entity references libplist took 25 s over; declared entities that expand a thousandfold.
    std::string references = "<?xml version=\"1.0\"?><plist><array><string>";
    while (references.size() < 4000000) {
        references += "&amp;";
    }
    references += "</string></array></plist>";
    std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    for (int i = 0; i < 1000; ++i) {
        entities += "<!ENTITY a" + std::to_string(i) + " \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">";
    }
    entities += "]><plist><array><string>";
    while (entities.size() < 4000000) {
        entities += "&a999;";
    }
    entities += "</string></array></plist>";

    BinaryPlistWriter sharedString(2);
    sharedString.add(sharedString.array(std::vector<uint64_t>(4000, 1)));
    sharedString.add(countedMarker(0x50, 100000) + std::string(100000, 'x'));

    // Read from byte 2 of the header, the string was "ist00" and the bytes after it.
    BinaryPlistWriter header;
    header.add(header.array({ 1 }));
    header.add(asciiObject(std::string(40, 'p')));
    header.forgeOffset(1, 2);

    BinaryPlistWriter zeroKey;
    zeroKey.add(zeroKey.array({ 1 }));
    zeroKey.add(zeroKey.dictionary({ 2 }, { 3 }));
    zeroKey.add(countedMarker(0x50, 3) + std::string("a\0b", 3));
    zeroKey.add("\x09");

    // One object (true) at byte 8, numbered 2^22 + 1 times by a table of one-byte offsets.
    const uint64_t manyObjects = (uint64_t(1) << 22) + 1;
    const std::string objectTable = "bplist00\x09" + std::string(manyObjects, '\x08') + std::string(6, '\0') +
                                    "\x01\x01" + bigEndianBytes(manyObjects, 8) + bigEndianBytes(0, 8) +
                                    bigEndianBytes(9, 8);

    const std::string bigString = xmlList("<array><string>" + std::string(1000000, 's') + "</string></array>");

    // An array of 2,048 references to one array of 2,048 references to one value: 4,196,353 values
    // in all, counted at every place. Unused data makes the file 158 kB, so that the memory
    // they would take is within its budget and the count of values is what refuses it.
    BinaryPlistWriter sharedArrays(2);
    sharedArrays.add(sharedArrays.array(std::vector<uint64_t>(2048, 1)));
    sharedArrays.add(sharedArrays.array(std::vector<uint64_t>(2048, 2)));
    sharedArrays.add("\x09");
    sharedArrays.add(countedMarker(0x40, 150000) + std::string(150000, 'd'));

    // A chain of 511 arrays, held by the top (at level 2) and by its other array (at level 3).
    BinaryPlistWriter chainTwice(2);
    chainTwice.add(chainTwice.array({ 1, 512 }));
    for (uint64_t i = 1; i <= 511; ++i) {
        chainTwice.add(chainTwice.array(i < 511 ? std::vector<uint64_t>{ i + 1 } : std::vector<uint64_t>{}));
    }
    chainTwice.add(chainTwice.array({ 1 }));
    // One key of 1 MiB in a dictionary that an array holds 20,000 times: the key is read whole at
    // each place, though an element keeps only its last 256 bytes.
    BinaryPlistWriter longKey(2);
    longKey.add(longKey.array(std::vector<uint64_t>(20000, 1)));
    longKey.add(longKey.dictionary({ 2 }, { 3 }));
    longKey.add(asciiObject(std::string(1 << 20, 'k')));
    longKey.add(asciiObject("v"));

    struct Row
    {
        const char* what;
        std::string bytes;
        std::string read; // the refusal, or what the read list holds
    };
    const std::string tooCostly = "nests too deeply or expands too far (its values would take more than ";
    const Row rows[] = {
        { "100,000 nested arrays with 16-byte counts", nestedBinaryArrays(100000, 1, 4, 16),
          "nests too deeply or expands too far (it nests deeper than 512 levels)" },
        { "22 levels of an array holding the next twice", nestedBinaryArrays(22, 2), tooCostly },
        { "13 levels of 3", nestedBinaryArrays(13, 3), tooCostly },
        { "19 levels of 2", nestedBinaryArrays(19, 2), tooCostly },
        { "4,000 references to one 100,000-byte string", sharedString.bytes(), "4000 items" },
        { "a 4 MB XML of entity references", references, "1 items" },
        { "a 4 MB XML of declared entities", entities, "is damaged (it declares an XML entity)" },
        { "a 1,000,000-byte string in XML", bigString, "1 items" },
        { "an offset into the header", header.bytes(),
          "is damaged (an entry of its offset table points outside its objects)" },
        { "a key with a zero character", zeroKey.bytes(), "is damaged (a dictionary key holds a zero character)" },
        { "2,048 by 2,048 shared references", sharedArrays.bytes(),
          "nests too deeply or expands too far (it expands to more than 4194304 values)" },
        { "a chain of 511 arrays at levels 2 and 3", chainTwice.bytes(),
          "nests too deeply or expands too far (it nests deeper than 512 levels)" },
        { "an offset table of 2^22 + 1 entries", objectTable,
          "nests too deeply or expands too far (it numbers more than 4194304 objects)" },
        { "a 1 MiB key at 20,000 places", longKey.bytes(), tooCostly },
    };

    std::string control = "<?xml version=\"1.0\"?><plist><array>";
    while (control.size() < 1000000) {
        control += "<dict><key>frame</key><string>{{" + std::to_string(control.size()) + ",0},{32,32}}</string></dict>";
    }
    control += "</array></plist>";
    // Each round reads the control and the row one after the other, the control first in every
    // other round, so that a busy machine slows both alike; the round where the row did best
    // against its control counts.
    const int kRounds = 5;
    const bool canMeasureMemory = resetMemoryPeak();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        double ratio = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            const double controlBefore = round % 2 == 0 ? secondsToRead(control, false) : 0;
            const long before = statusKilobytes("VmRSS:");
            resetMemoryPeak();
            testing::internal::CaptureStdout();
            const double start = threadSeconds();
            CCArray* array = platform::readPropertyListArray(row.bytes.data(), row.bytes.size());
            const double seconds = threadSeconds() - start;
            const std::string log = testing::internal::GetCapturedStdout();
            if (canMeasureMemory) {
                EXPECT_LT(statusKilobytes("VmHWM:") - before, 32 * 1024) << "kB more at the peak";
            }
            if (array != nullptr) {
                EXPECT_EQ(row.read, std::to_string(array->count()) + " items");
                array->release();
            } else {
                EXPECT_THAT(log, HasSubstr("fennec: property list (in memory) " + row.read)) << log;
                EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
            }
            const double controlSeconds = round % 2 == 0 ? controlBefore : secondsToRead(control, false);
            ratio = std::min(ratio, seconds / controlSeconds);
        }
        const double sizes = std::max(1.0, static_cast<double>(row.bytes.size()) / static_cast<double>(control.size()));
        EXPECT_LT(ratio, 3 * sizes) << "the row's best time against the control's in the same round";
    }
}

// Keeps, at the first value, all the room the read's budget has left and `more` bytes past it.
class RoomTaker : public platform::PropertyListHandler
{
public:
    explicit RoomTaker(uint64_t more)
        : m_more(more)
    {
    }

    void objectCount(uint64_t) override {}
    bool beginDictionary(uint64_t) override { return first(); }
    bool key(const std::string&) override { return true; }
    bool endDictionary() override { return true; }
    bool beginArray(uint64_t) override { return first(); }
    bool endArray() override { return true; }
    bool string(const platform::PropertyListString&, uint64_t) override { return first(); }
    bool boolean(bool, uint64_t) override { return first(); }
    bool scalar(const platform::PropertyListScalar&, uint64_t) override { return first(); }

    uint64_t budget = 0;

private:
    bool first()
    {
        if (m_taken) {
            return true;
        }
        m_taken = true;
        return keep(budget - counted() + m_more);
    }

    const uint64_t m_more;
    bool m_taken = false;
};

// A read past its memory budget is refused with a line that names the budget, whichever count
// passed it: the reader's of the values (XML as they come, binary before the first), or a
// handler's of what it keeps beside them.
TEST(PropertyListReaderTest, ARefusalPastTheBudgetNamesIt)
{
    const std::string xml = xmlList("<array><string>a</string></array>");
    const std::string binary = fennec_test::binaryPropertyList(xml);
    const std::string nested = nestedBinaryArrays(22, 2);
    struct Row
    {
        const char* what;
        const std::string& bytes;
        uint64_t more; // that the handler keeps past the budget
        platform::PropertyListOutcome::Result result;
    };
    const Row rows[] = {
        { "the XML reader's count", xml, 0, platform::PropertyListOutcome::kPastBound },
        { "the binary reader's count", nested, 0, platform::PropertyListOutcome::kPastBound },
        { "a handler's count, XML", xml, 1, platform::PropertyListOutcome::kRefusedByHandler },
        { "a handler's count, binary", binary, 1, platform::PropertyListOutcome::kRefusedByHandler },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RoomTaker taker(row.more);
        taker.budget = platform::propertyListMemoryBudget(row.bytes.size());
        const platform::PropertyListOutcome outcome =
            platform::readPropertyList(row.bytes.data(), row.bytes.size(), taker);
        EXPECT_EQ(row.result, outcome.result);
        EXPECT_EQ("its values would take more than " + std::to_string(taker.budget) + " bytes", outcome.why);
    }
}

// Takes every value and keeps nothing.
class Discarder : public platform::PropertyListHandler
{
public:
    bool beginDictionary(uint64_t) override { return true; }
    bool key(const std::string&) override { return true; }
    bool endDictionary() override { return true; }
    bool beginArray(uint64_t) override { return true; }
    bool endArray() override { return true; }
    bool string(const platform::PropertyListString&, uint64_t) override { return true; }
    bool boolean(bool, uint64_t) override { return true; }
    bool scalar(const platform::PropertyListScalar&, uint64_t) override { return true; }
};

// The XML form's bounds hold at their edges, whatever the handler keeps: 4,194,304 values (the
// array among them) and 512 levels (the plist element among them) are read, one more is not.
// Booleans are the values that cost least, so that only the count can refuse them.
TEST(PropertyListReaderTest, XmlValuesAndNestingAreBoundedAtTheirEdges)
{
    const auto booleans = [](size_t values) {
        std::string text = "<plist><array>";
        text.reserve(values * 7 + 32);
        for (size_t i = 1; i < values; ++i) {
            text += "<true/>";
        }
        return text + "</array></plist>";
    };
    const auto nested = [](int levels) {
        std::string text = "<plist>";
        for (int i = 1; i < levels; ++i) {
            text += "<array>";
        }
        for (int i = 1; i < levels; ++i) {
            text += "</array>";
        }
        return text + "</plist>";
    };
    struct Row
    {
        const char* what;
        std::string bytes;
        std::string why; // empty when read
    };
    const Row rows[] = {
        { "4,194,304 values", booleans(4194304), "" },
        { "4,194,305 values", booleans(4194305), "it expands to more than 4194304 values" },
        { "512 levels", nested(512), "" },
        { "513 levels", nested(513), "it nests deeper than 512 levels" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Discarder discarder;
        const platform::PropertyListOutcome outcome =
            platform::readPropertyList(row.bytes.data(), row.bytes.size(), discarder);
        EXPECT_EQ(row.why.empty() ? platform::PropertyListOutcome::kRead : platform::PropertyListOutcome::kPastBound,
                  outcome.result);
        EXPECT_EQ(row.why, outcome.why);
    }
}

std::string xmlArrayOf(int items)
{
    std::string text = "<?xml version=\"1.0\"?><plist><array>";
    for (int i = 0; i < items; ++i) {
        text += "<integer>" + std::to_string(i) + "</integer>";
    }
    return text + "</array></plist>";
}

std::string binaryArrayOf(int items)
{
    BinaryPlistWriter writer(4);
    std::vector<uint64_t> refs;
    for (int i = 0; i < items; ++i) {
        refs.push_back(static_cast<uint64_t>(i) + 1);
    }
    writer.add(writer.array(refs));
    for (int i = 0; i < items; ++i) {
        writer.add(integerObject(4, static_cast<uint64_t>(i)));
    }
    return writer.bytes();
}

// Ten times the items take about ten times as long to read, never forty to a hundred times: items
// are not fetched one by one from lists. 100,000 items against 10,000 show it: an array built by
// inserting each item at its front takes 45 times as long there, references read by walking the
// array from its start 60 times. Each round reads the two sizes one after the other, the smaller
// first in every other round, timed by the thread's CPU time, and the round where the larger did
// best counts. (A million items add nothing but page faults, whose cost a loaded machine varies.)
TEST(PropertyListReaderTest, TenTimesTheItemsReadInAboutTenTimesTheTime)
{
    struct Form
    {
        const char* name;
        std::string (*list)(int items);
    };
    const int kSmaller = 10000;
    const int kLarger = 100000;
    const int kRounds = 5;
    for (const Form& form : { Form{ "xml", xmlArrayOf }, Form{ "binary", binaryArrayOf } }) {
        SCOPED_TRACE(form.name);
        const std::string smaller = form.list(kSmaller);
        const std::string larger = form.list(kLarger);
        double ratio = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            unsigned int items = 0;
            const double smallerFirst = round % 2 == 0 ? secondsToRead(smaller, false) : 0;
            const double largerSeconds = secondsToRead(larger, false, &items);
            const double smallerSeconds = round % 2 == 0 ? smallerFirst : secondsToRead(smaller, false);
            EXPECT_EQ(static_cast<unsigned int>(kLarger), items);
            ratio = std::min(ratio, largerSeconds / smallerSeconds);
        }
        printf("%s: %d items took %.1f times as long as %d at best\n", form.name, kLarger, ratio, kSmaller);
        EXPECT_LT(ratio, 25) << kLarger << " items against " << kSmaller;
    }
}

} // namespace
