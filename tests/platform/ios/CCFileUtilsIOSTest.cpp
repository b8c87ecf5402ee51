// Property lists through the platform file service: XML and binary files map to engine
// containers one way, writes keep only dictionaries, arrays and strings and are atomic.
#include "platform/ios/CCFileUtilsIOS.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/FileServiceFixture.h"
#include "support/PropertyListFixture.h"

#include <plist/plist.h>
#include <sys/stat.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <vector>

// Builds property lists with libplist or by hand, puts them in a temporary game folder and reads
// them back through the engine's container factories. Results are compared as one text form of the
// whole container, so a lost, extra or reordered entry shows up. Damaged and oversized files are
// checked by both the returned value and the captured log line. The write tests go the other way,
// from containers to a file and back. Dictionary factories report failure with NULL, while array
// factories return an empty array, so each test has to check the form that fits.
USING_NS_FN;
using fennec_test::TemporaryDirectory;
using fennec_test::containerText;
using fennec_test::nestedBinaryArrays;

namespace {

// Covers each value kind the mapping has to handle, at the top level and inside containers.
// Setting or appending an item hands it to its parent, so the caller frees only the returned root
// and must not free the children.
plist_t fixturePlist()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "name", plist_new_string("hero"));
    plist_dict_set_item(root, "count", plist_new_uint(3));
    // The cast stores -7 as the unsigned value 2^64 - 7; the reader is expected to turn it back
    // into the text "-7".
    plist_dict_set_item(root, "negative", plist_new_uint(static_cast<uint64_t>(-7)));
    plist_dict_set_item(root, "scale", plist_new_real(2.5));
    plist_dict_set_item(root, "tenth", plist_new_real(0.1));
    plist_dict_set_item(root, "whole", plist_new_real(50));
    plist_dict_set_item(root, "on", plist_new_bool(1));
    plist_dict_set_item(root, "off", plist_new_bool(0));
    plist_dict_set_item(root, "when", plist_new_date(100, 0));
    plist_dict_set_item(root, "blob", plist_new_data("xyz", 3));
    plist_t frames = plist_new_array();
    plist_array_append_item(frames, plist_new_string("a.png"));
    // The date sits between two kept items on purpose: without it "42" moves from index 2 to index
    // 1, which shows that dropped items leave no gap.
    plist_array_append_item(frames, plist_new_date(5, 0));
    plist_array_append_item(frames, plist_new_uint(42));
    plist_t inner = plist_new_array();
    plist_array_append_item(inner, plist_new_string("deep"));
    plist_array_append_item(frames, inner);
    plist_dict_set_item(root, "frames", frames);
    plist_t nested = plist_new_dict();
    plist_t nested2 = plist_new_dict();
    plist_dict_set_item(nested2, "leaf", plist_new_bool(1));
    plist_dict_set_item(nested, "inner", nested2);
    plist_dict_set_item(root, "metadata", nested);
    return root;
}

class CCFileUtilsIOSTest : public fennec_test::FileServiceFixture
{
protected:
    // The root stays with the caller, so one tree can be written in both forms before it is freed.
    void writePlist(const std::string& name, plist_t root, bool binary)
    {
        char* bytes = nullptr;
        uint32_t length = 0;
        if (binary) {
            plist_to_bin(root, &bytes, &length);
        } else {
            plist_to_xml(root, &bytes, &length);
        }
        // The length is passed explicitly because a binary list may contain zero bytes, which
        // would end a plain C string early.
        game.write(name, std::string(bytes, length));
        free(bytes);
    }
};

TEST_F(CCFileUtilsIOSTest, XmlAndBinaryFormsReadEqualUnderTheMapping)
{
    plist_t root = fixturePlist();
    writePlist("sheet.plist", root, false);
    writePlist("sheet-binary.plist", root, true);
    plist_free(root);

    CCDictionary* xml = CCDictionary::createWithContentsOfFile("sheet.plist");
    CCDictionary* binary = CCDictionary::createWithContentsOfFile("sheet-binary.plist");
    ASSERT_NE(nullptr, xml);
    ASSERT_NE(nullptr, binary);
    // Dates and data are dropped (the array's date too, so later items move down);
    // numbers and booleans become texts.
    const std::string expected =
        "{count:\"3\",frames:[\"a.png\",\"42\",[\"deep\"]],metadata:{inner:{leaf:\"1\"}},"
        "name:\"hero\",negative:\"-7\",off:\"0\",on:\"1\",scale:\"2.5\",tenth:\"0.1\",whole:\"50\"}";
    // Both forms must give the very same text, so a difference between the XML and the binary
    // reader fails one of these two lines.
    EXPECT_EQ(expected, containerText(xml));
    EXPECT_EQ(expected, containerText(binary));

    const CCString* count = xml->valueForKey("count");
    EXPECT_EQ(3, count->intValue());
    // Whole reals (counts written by tools as reals) read as integers too.
    EXPECT_EQ(50, xml->valueForKey("whole")->intValue());
    EXPECT_FLOAT_EQ(2.5f, xml->valueForKey("scale")->floatValue());
    EXPECT_TRUE(xml->valueForKey("on")->boolValue());
    EXPECT_FALSE(xml->valueForKey("off")->boolValue());
    EXPECT_EQ(-7, xml->valueForKey("negative")->intValue());

    // Nested containers are held by their parent only.
    CCObject* metadata = xml->objectForKey("metadata");
    // A count of one means that reading left no extra reference behind; a higher count would keep
    // the child alive after its parent is gone.
    EXPECT_EQ(1u, metadata->retainCount());
}

TEST_F(CCFileUtilsIOSTest, ThreadSafeFactoriesHandOverOneReference)
{
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("one"));
    writePlist("list.plist", array, false);
    plist_free(array);

    CCArray* list = CCArray::createWithContentsOfFileThreadSafe("list.plist");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1u, list->retainCount());
    EXPECT_EQ("[\"one\"]", containerText(list));
    // The caller owns the reference returned by the thread-safe factories and has to release it,
    // also when the array is empty.
    list->release();

    // A file that is not an array (or none at all) gives an empty array, never NULL.
    CCArray* none = CCArray::createWithContentsOfFileThreadSafe("missing.plist");
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->count());
    none->release();
    // The same file read as an array above, so the NULL comes from the kind of its root and not
    // from a damaged file.
    EXPECT_EQ(nullptr, CCDictionary::createWithContentsOfFileThreadSafe("list.plist")) << "root is not a dictionary";
}

// Two levels give <array><array></array></array>, so the outermost array holds one item. The
// closing tags inside the leading comment would upset a depth counter that does not skip comments.
std::string nestedXmlArrays(size_t levels)
{
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- </array></array> -->";
    for (size_t i = 0; i < levels; ++i) {
        text += "<array>";
    }
    for (size_t i = 0; i < levels; ++i) {
        text += "</array>";
    }
    return text + "</plist>";
}

// libplist recursed and expanded shared binary objects into copies: forged files are refused
// before anything is built, while ordinary nesting and sharing still read.
TEST_F(CCFileUtilsIOSTest, ForgedNestingAndSharingAreRefusedBeforeParsing)
{
    // count is the number of items expected in the outermost array; 0 marks a file that must be
    // refused. Sharing doubles with each level: 12 levels of two references expand to 4,096
    // copies, which is accepted, while 60 levels would need 2^60 from a very small file. The rows
    // with 9-byte and 16-byte references repeat this with references wider than a 64-bit integer.
    const struct { const char* name; std::string bytes; unsigned int count; } cases[] = {
        {"xml nested 100", nestedXmlArrays(100), 1},
        {"binary nested 100", nestedBinaryArrays(100, 1), 1},
        {"binary shared 2^12", nestedBinaryArrays(12, 2), 2},
        {"xml nested 1,000,000", nestedXmlArrays(1000000), 0},
        {"binary nested 200,000", nestedBinaryArrays(200000, 1), 0},
        {"binary shared 2^60", nestedBinaryArrays(60, 2), 0},
        {"binary nested 100 by 9-byte references", nestedBinaryArrays(100, 1, 9), 1},
        {"binary nested 100,000 by 9-byte references", nestedBinaryArrays(100000, 1, 9), 0},
        {"binary shared 2^40 by 16-byte references", nestedBinaryArrays(40, 2, 16), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.write("forged.plist", c.bytes);
        testing::internal::CaptureStdout();
        CCArray* array = CCArray::createWithContentsOfFile("forged.plist");
        const std::string log = testing::internal::GetCapturedStdout();
        // A refused file still yields an array, so the item count and the log are what tell
        // refusal from success.
        ASSERT_NE(nullptr, array);
        EXPECT_EQ(c.count, array->count());
        if (c.count == 0) {
            EXPECT_THAT(log, ::testing::HasSubstr("nests too deeply or expands too far"));
        }
    }

    // Counts of 15 and more are written after the marker; a large ordinary file still reads.
    plist_t root = plist_new_dict();
    // This makes 40 lists of 1,000 items, 40,000 in all but with only seven different texts, which
    // a binary writer may store once and reference many times. The limit on expansion must not
    // catch such a file.
    for (int i = 0; i < 40; ++i) {
        plist_t list = plist_new_array();
        for (int j = 0; j < 1000; ++j) {
            plist_array_append_item(list, plist_new_string(std::to_string(j % 7).c_str()));
        }
        plist_dict_set_item(root, ("key" + std::to_string(i)).c_str(), list);
    }
    writePlist("large.plist", root, true);
    plist_free(root);
    CCDictionary* large = CCDictionary::createWithContentsOfFile("large.plist");
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(40u, large->count());
    EXPECT_EQ(1000u, dynamic_cast<CCArray*>(large->objectForKey("key39"))->count());
}

TEST_F(CCFileUtilsIOSTest, MalformedPropertyListsReadAsNothing)
{
    // These are in turn an empty file, plain text, XML that breaks off, mismatched tags, and a
    // binary header without a usable trailer. They pass through const char*, so a zero byte in one
    // of them would cut it short.
    const char* malformed[] = {
        "",
        "not a plist",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</string></dict></plist>",
        "bplist00\x01\x02\x03",
    };
    for (const char* text : malformed) {
        game.write("bad.plist", text);
        EXPECT_EQ(nullptr, CCDictionary::createWithContentsOfFile("bad.plist")) << text;
        CCArray* array = CCArray::createWithContentsOfFile("bad.plist");
        ASSERT_NE(nullptr, array) << text;
        EXPECT_EQ(0u, array->count());
    }
    // A folder has a path that exists but no content to read, so it must end like a missing file.
    game.makeDirectory("folder.plist");
    EXPECT_EQ(nullptr, CCDictionary::createWithContentsOfFile("folder.plist"));
}

TEST_F(CCFileUtilsIOSTest, ADamagedListIsLoggedWithItsNameAndTheReason)
{
    plist_t root = fixturePlist();
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    const std::string binary(bytes, length);
    free(bytes);
    // The trailer's last 24 bytes: object count, top object, offset table position (big-endian).
    auto withTrailerField = [&](size_t field, uint64_t value) {
        std::string out = binary;
        for (int i = 0; i < 8; ++i) {
            // Byte i receives bits from 8 * (7 - i) upwards, so the highest byte comes first.
            // Field 1, the top object, starts 16 bytes before the end.
            out[out.size() - 24 + field * 8 + i] = static_cast<char>(value >> (8 * (7 - i)));
        }
        return out;
    };
    auto trailerField = [&](size_t field) {
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i) {
            // The inverse of the writer above, applied to the undamaged bytes. The cast matters
            // because a plain char of 0x80 or more may be negative and would fill the upper bits
            // with ones.
            value = value << 8 | static_cast<unsigned char>(binary[binary.size() - 24 + field * 8 + i]);
        }
        return value;
    };
    // Every entry of the offset table pointing past the objects.
    std::string wildOffsets = binary;
    // The trailer is 32 bytes long, and the byte 26 places from the end holds the width of one
    // offset table entry.
    const size_t offsetWidth = static_cast<unsigned char>(binary[binary.size() - 26]);
    // The fill covers object count times entry width bytes from the table's start. The trailer
    // stays intact, so the table itself is found and only the check of its entries can refuse the
    // file.
    std::fill(wildOffsets.begin() + static_cast<long>(trailerField(2)),
              wildOffsets.begin() + static_cast<long>(trailerField(2) + trailerField(0) * offsetWidth), '\xFF');
    struct Row {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each row damages one thing, so the reason in the log can be tied to it. Object indexes run
    // from 0 to count - 1, which makes the count itself the first top object outside the table.
    // The last row is a sound list of the wrong kind, and its message therefore does not say
    // damaged.
    const Row rows[] = {
        {"top object past the table", withTrailerField(1, trailerField(0)),
         "is damaged (its top object lies outside its offset table)"},
        {"offset table past the end", withTrailerField(2, binary.size() + 100),
         "is damaged (its offset table lies outside the file)"},
        {"offsets past the objects", wildOffsets, "is damaged (an entry of its offset table points outside its objects)"},
        {"cut XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
         "is damaged (it is not a well-formed property list: no element found at line 1)"},
        {"empty", "", "is damaged (it is empty)"},
        {"an array read as a dictionary", "<?xml version=\"1.0\"?><plist><array/></plist>",
         "holds no dictionary at its top"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game.write("bad.plist", row.bytes);
        testing::internal::CaptureStdout();
        CCDictionary* read = CCDictionary::createWithContentsOfFile("bad.plist");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, read);
        // The full path is part of the expected text, so a message that names only the file or
        // only the reason fails.
        EXPECT_THAT(log, testing::HasSubstr("fennec: property list " + game.path() + "bad.plist " + row.reason)) << log;
    }
}

TEST_F(CCFileUtilsIOSTest, WritesRoundTripAndKeepOnlyMappedValues)
{
    // Boxed integers and booleans have no written form here, so "boxed" and "flag" disappear. In
    // the list the integer between the two kept items goes too, and the nested array moves from
    // index 2 to index 1.
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("value"), "text");
    dict->setObject(CCInteger::create(5), "boxed");
    dict->setObject(CCBool::create(true), "flag");
    CCDictionary* child = CCDictionary::create();
    child->setObject(CCString::create("x"), "k");
    dict->setObject(child, "child");
    CCArray* list = CCArray::create();
    list->addObject(CCString::create("first"));
    list->addObject(CCInteger::create(1));
    list->addObject(CCArray::createWithObject(CCString::create("nested")));
    dict->setObject(list, "list");

    const std::string path = home.path() + "Documents/saved.plist";
    EXPECT_TRUE(files()->getWritablePath() == home.path() + "Documents/");
    ASSERT_TRUE(dict->writeToFile(path.c_str()));
    CCDictionary* back = CCDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("{child:{k:\"x\"},list:[\"first\",[\"nested\"]],text:\"value\"}", containerText(back));

    // A NULL dictionary writes an empty property list.
    ASSERT_TRUE(files()->writeToFile(nullptr, path));
    back = CCDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0u, back->count());
}

TEST_F(CCFileUtilsIOSTest, FailedWriteIsReportedAndLeavesTheOldFile)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("new"), "v");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(dict->writeToFile((game.path() + "no/such/folder/x.plist").c_str()));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), ::testing::HasSubstr("cannot write"));

    const std::string path = game.write("keep/x.plist", "old content");
    // The superuser is not held back by permission bits, so for that user the write would succeed
    // and the check would fail.
    if (geteuid() != 0) {
        // Mode 0500 forbids creating or renaming entries in the folder, although the old file
        // itself may be writable. A write that goes through a temporary file has to stop here,
        // before the old content is touched.
        chmod((game.path() + "keep").c_str(), 0500);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(dict->writeToFile(path.c_str()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ("old content", TemporaryDirectory::read(path));
        // The folder must be writable again for the successful write below and for the clean-up of
        // the temporary directory.
        chmod((game.path() + "keep").c_str(), 0700);
    }
    // A successful write leaves no temporary file behind.
    EXPECT_TRUE(dict->writeToFile(path.c_str()));
    size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(game.path() + "keep")) {
        (void)entry;
        ++entries;
    }
    // The single entry is x.plist itself; a leftover temporary would make it two.
    EXPECT_EQ(1u, entries);
}

TEST_F(CCFileUtilsIOSTest, IntegerKeyedDictionaryIsWrittenEmptyNotAStop)
{
    CCDictionary* dict = CCDictionary::create();
    // The integer key 7 makes this an integer-keyed dictionary, which has no counterpart in a
    // property list, whose keys are strings. The write still reports success and says in the log
    // why the content is missing.
    dict->setObject(CCString::create("v"), 7);
    const std::string path = home.path() + "ints.plist";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(files()->writeToFile(dict, path));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), ::testing::HasSubstr("integer keys"));
    CCDictionary* back = CCDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0u, back->count());
}

TEST_F(CCFileUtilsIOSTest, BundleLookupsAreStatCallsInsideTheGameFolder)
{
    game.write("top.png", "t");
    game.write("sub/inner.png", "i");
    EXPECT_TRUE(files()->isFileExist("top.png"));
    EXPECT_TRUE(files()->isFileExist("sub/inner.png"));
    EXPECT_FALSE(files()->isFileExist("Top.png")) << "case-sensitive";
    // The file exists only under sub/, so a bare name must not be searched for in subfolders.
    EXPECT_FALSE(files()->isFileExist("inner.png"));
    EXPECT_FALSE(files()->isFileExist(""));
    EXPECT_TRUE(files()->isFileExist(game.path() + "sub/inner.png"));
    // Nothing here creates /x: the answer depends on the leading slash and not on the file being
    // there.
    EXPECT_TRUE(files()->isAbsolutePath("/x"));
    EXPECT_FALSE(files()->isAbsolutePath("x/y"));
}

} // namespace
