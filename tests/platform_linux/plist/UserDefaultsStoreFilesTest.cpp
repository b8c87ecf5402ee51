// The store's file as a game and a device leave it: every string of UTF-8 text and every entry of
// any kind comes back exactly after a restart, as plistlib reads it too; a file whose bytes are
// damaged is set aside, one that cannot be read (or is past a bound of the reader) is never
// replaced, a save the next start would refuse is not made, and interrupted writes leave nothing.
#include "platform_linux/plist/UserDefaultsStore.h"

#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/PropertyListReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

#include "support/NoFreeDescriptor.h"
#include "support/PlistlibDump.h"
#include "support/PropertyListFixture.h"
#include "support/TakenCopyNames.h"
#include "support/TemporaryDirectory.h"

using fennec::platform::UserDefaultsStore;
using fennec_test::dumpedDictionary;
using fennec_test::dumpedString;
using fennec_test::plistlibDump;
using fennec_test::TemporaryDirectory;
using ::testing::HasSubstr;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a Python program with the path as its one argument; false when it failed.
bool runPython(const std::string& program, const std::string& path)
{
    const std::string script = path + ".py";
    writeFile(script, program);
    return std::system((fennec_test::python() + " '" + script + "' '" + path + "'").c_str()) == 0;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A binary store whose keys k0, k1, ... all give the one object `object` (its bytes, marker first).
std::string oneObjectForManyKeys(const std::string& object, uint64_t keys)
{
    fennec_test::BinaryPlistWriter writer(4);
    std::vector<uint64_t> names;
    for (uint64_t i = 0; i < keys; ++i) {
        names.push_back(2 + i);
    }
    writer.add(writer.dictionary(names, std::vector<uint64_t>(keys, 1)));
    writer.add(object);
    for (uint64_t i = 0; i < keys; ++i) {
        writer.add(fennec_test::asciiObject("k" + std::to_string(i)));
    }
    return writer.bytes();
}

TEST(UserDefaultsStoreFilesTest, ADamagedFileIsMovedAsideBeforeTheNextSave)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    const struct { const char* name; std::string bytes; } damaged[] = {
        {"truncated XML", head + "<dict><key>coins</key><inte"},
        {"random bytes", std::string("\x8f\x01\xff\x00garbage", 11)},
        {"a number that does not read", head + "<dict><key>coins</key><integer>ten</integer></dict></plist>"},
        {"a number that does not read, nested",
         head + "<dict><key>lives</key><integer>3</integer><key>levels</key><array><dict><key>best</key>"
                "<integer>ten</integer></dict></array></dict></plist>"},
        {"an array holding a dictionary at the top",
         head + "<array><dict><key>coins</key><integer>7</integer></dict></array></plist>"},
        {"a string at the top", head + "<string>coins</string></plist>"},
    };
    std::vector<std::string> keptCopies;
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        const std::string kept = path + ".damaged" + (keptCopies.empty() ? "" : "." + std::to_string(keptCopies.size()));
        keptCopies.push_back(kept);
        writeFile(path, c.bytes);
        testing::internal::CaptureStdout();
        {
            UserDefaultsStore store(path);
            EXPECT_FALSE(store.hasObject("coins"));
            EXPECT_FALSE(store.hasObject("lives"));
            store.setInteger("coins", 3);
            EXPECT_TRUE(store.synchronize());
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, HasSubstr("user defaults in " + path + " are damaged; starting without them ("));
        EXPECT_THAT(log, HasSubstr("kept as " + kept + "\n"));
        EXPECT_EQ(3, UserDefaultsStore(path).intValue("coins"));
    }
    // Each damaged file is kept under a name of its own; none replaced another.
    for (size_t i = 0; i < keptCopies.size(); ++i) {
        EXPECT_EQ(damaged[i].bytes, readFile(keptCopies[i])) << keptCopies[i];
    }
}

// A binary store may give one string or data object to many keys. The store holds its text once
// (a copy for each of 20,000 keys would be 2 GB, far past what a read of the file may take), and
// a save writes it once: a file as small as the one read, which plistlib reads the same.
TEST(UserDefaultsStoreFilesTest, KeysThatShareOneTextAreReadAndSavedWithItOnce)
{
    const std::string text(100000, 'x');
    const struct { const char* name; unsigned char marker; const char* pythonValue; } rows[] = {
        {"a string", 0x50, "'x' * 100000"},
        {"data", 0x40, "b'x' * 100000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        const std::string bytes = oneObjectForManyKeys(fennec_test::countedMarker(row.marker, text.size()) + text, 20000);
        writeFile(path, bytes);
        {
            UserDefaultsStore store(path);
            for (const char* key : {"k0", "k19999"}) {
                EXPECT_TRUE(store.hasObject(key)) << key;
                EXPECT_EQ(row.marker == 0x50 ? text : std::string(), store.stringValue(key)) << key;
            }
            store.setInteger("coins", 3);
            ASSERT_TRUE(store.synchronize());
        }
        EXPECT_LT(readFile(path).size(), bytes.size() + 1000);
        EXPECT_TRUE(runPython(std::string("import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                          "want = ") + row.pythonValue +
                                  "\nassert len(d) == 20001 and d['coins'] == 3\n"
                                  "assert all(d['k%d' % i] == want for i in range(20000))\n",
                              path));
        UserDefaultsStore restarted(path);
        EXPECT_EQ(3, restarted.intValue("coins"));
        EXPECT_TRUE(restarted.hasObject("k12345"));
    }
}

// A key written twice in a dictionary keeps its last value, at the top and deeper, in either form,
// as plistlib reads it; a save writes it once.
TEST(UserDefaultsStoreFilesTest, AKeyWrittenTwiceKeepsItsLastValue)
{
    // COINS and BEST are the second spellings of coins and best, made so once the list is whole.
    const std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                            "<key>coins</key><integer>1</integer><key>lives</key><integer>2</integer>"
                            "<key>levels</key><dict><key>best</key><string>a</string><key>BEST</key>"
                            "<string>b</string><key>worst</key><string>c</string></dict>"
                            "<key>COINS</key><integer>4</integer></dict></plist>";
    const auto respelled = [](std::string bytes) {
        for (const auto& spelling : {std::make_pair("COINS", "coins"), std::make_pair("BEST", "best")}) {
            for (size_t at = bytes.find(spelling.first); at != std::string::npos; at = bytes.find(spelling.first)) {
                bytes.replace(at, strlen(spelling.first), spelling.second);
            }
        }
        return bytes;
    };
    const struct { const char* name; std::string bytes; } rows[] = {
        {"XML", respelled(xml)},
        {"binary", respelled(fennec_test::binaryPropertyList(xml))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        ASSERT_EQ(2u, occurrences(row.bytes, "coins"));
        writeFile(path, row.bytes);
        std::string expected = plistlibDump(path);
        ASSERT_EQ(std::string::npos, expected.find("error")) << expected;
        expected.replace(0, expected.find(' '), "binary");
        {
            UserDefaultsStore store(path);
            EXPECT_EQ(4, store.intValue("coins"));
            EXPECT_EQ(2, store.intValue("lives"));
            ASSERT_TRUE(store.synchronize());
        }
        EXPECT_EQ(expected, plistlibDump(path));
        EXPECT_EQ(1u, occurrences(readFile(path), "coins"));
        EXPECT_EQ(1u, occurrences(readFile(path), "best"));
    }
}

// Values at the top of the file's dictionary keep their kinds, in the binary form too; entries the
// getters do not read give no value, and are said once.
TEST(UserDefaultsStoreFilesTest, TopValuesOfEitherFormLoadWithTheirKinds)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    fennec_test::BinaryPlistWriter writer;
    const char* keys[] = { "lives", "huge", "volume", "music", "name", "saved", "levels" };
    writer.add(writer.dictionary({ 1, 2, 3, 4, 5, 6, 7 }, { 8, 9, 10, 11, 12, 13, 14 }));
    for (const char* key : keys) {
        writer.add(fennec_test::asciiObject(key));
    }
    writer.add(fennec_test::integerObject(8, static_cast<uint64_t>(-5)));
    writer.add(fennec_test::integerObject(16, 0, 1)); // 2^64
    writer.add("\x23" + fennec_test::bigEndianBytes(0x4004000000000000ull, 8)); // 2.5
    writer.add("\x09");
    writer.add(fennec_test::asciiObject("fox"));
    writer.add("\x33" + fennec_test::bigEndianBytes(0, 8));
    writer.add(writer.array({ 8 }));
    writeFile(path, writer.bytes());

    UserDefaultsStore store(path);
    EXPECT_EQ(-5, store.intValue("lives"));
    EXPECT_EQ("-5", store.stringValue("lives"));
    EXPECT_EQ(2.5, store.doubleValue("volume"));
    EXPECT_TRUE(store.boolValue("music"));
    EXPECT_EQ("1", store.stringValue("music"));
    EXPECT_EQ("fox", store.stringValue("name"));
    testing::internal::CaptureStdout();
    for (int twice = 0; twice < 2; ++twice) {
        for (const char* other : { "huge", "saved", "levels" }) {
            EXPECT_TRUE(store.hasObject(other)) << other;
            EXPECT_FALSE(store.holdsSetting(other)) << other;
            EXPECT_EQ(0.0, store.doubleValue(other)) << "past 64 bits is not the nearest real";
        }
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(1u, occurrences(log, "'huge' holds an integer past 64 bits, which the getters do not read")) << log;
    EXPECT_EQ(1u, occurrences(log, "'saved' holds a date")) << log;
    EXPECT_EQ(1u, occurrences(log, "'levels' holds an array")) << log;
}

// Every string of UTF-8 text, as a value or as a key, comes back byte for byte at the next start
// beside a plain score, and plistlib reads the same from the file.
TEST(UserDefaultsStoreFilesTest, StringsAndKeysComeBackExactlyAfterARestart)
{
    const std::string megabyte = [] {
        std::string text;
        for (int i = 0; text.size() < 1024 * 1024; ++i) {
            text += "line " + std::to_string(i) + " \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\t\r\n";
        }
        return text;
    }();
    const struct { const char* name; std::string key; std::string value; } rows[] = {
        {"a control character", "name", "Ann\x01"},
        {"terminal escapes", "name", "\x1b[31mred\x1b[0m\x07\x08"},
        {"U+FFFF and U+FFFE", "name", "\xEF\xBF\xBF-\xEF\xBF\xBE"},
        {"U+0000", "name", std::string("x\0y-after-zero", 14)},
        {"a control character in the key", "na\x01me", "Ann"},
        {"a carriage return", "name", "a\rb\r\n"},
        {"a byte-order mark first", "name", "\xEF\xBB\xBFtext"},
        {"every plane", "\xE5\x90\x8D\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"blanks only", " \t\n", " "},
        {"empty", "", ""},
        {"a megabyte", "name", megabyte},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        {
            UserDefaultsStore store(path);
            store.setInteger("score", 1234);
            ASSERT_TRUE(store.setString(row.key, row.value));
            ASSERT_TRUE(store.synchronize());
        }
        UserDefaultsStore restarted(path);
        EXPECT_EQ(1234, restarted.intValue("score"));
        EXPECT_TRUE(restarted.stringValue(row.key) == row.value) << "a string of " << row.value.size() << " bytes";
        EXPECT_EQ("binary " + dumpedDictionary({ { "score", "i1234" }, { row.key, dumpedString(row.value) } }),
                  plistlibDump(path));
    }
}

TEST(UserDefaultsStoreFilesTest, BytesThatAreNotUtf8AreRefusedWhenSet)
{
    const struct { const char* name; std::string text; } rows[] = {
        {"Latin-1", "Jos\xE9"},
        {"a lone surrogate in UTF-8 form", "a\xED\xA0\x80z"},
        {"an overlong slash", "\xC0\xAF"},
        {"a character cut short", "\xE2\x82"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        {
            UserDefaultsStore store(path);
            store.setInteger("score", 1234);
            store.setString("name", "Ann");
            testing::internal::CaptureStdout();
            EXPECT_FALSE(store.setString("name", row.text));
            EXPECT_FALSE(store.setString(row.text, "Bo"));
            EXPECT_FALSE(store.setInteger(row.text, 5));
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_THAT(log, HasSubstr("'name' is not set: its string '"));
            EXPECT_EQ(3u, occurrences(log, "is not UTF-8 text (a wrong byte at ")) << log;
            EXPECT_EQ(3u, occurrences(log, "\n")) << "one line each";
            EXPECT_EQ("Ann", store.stringValue("name"));
            EXPECT_TRUE(store.synchronize());
        }
        UserDefaultsStore restarted(path);
        EXPECT_EQ(1234, restarted.intValue("score"));
        EXPECT_EQ("Ann", restarted.stringValue("name"));
        EXPECT_FALSE(restarted.hasObject(row.text));
    }
}

// A store that could not be opened or read, or is past a bound of the reader, is no empty store
// and no damaged one: the file stays as it is through every save of the run, said once, and the
// values set meanwhile join it once it reads.
TEST(UserDefaultsStoreFilesTest, AStoreThatCannotBeReadIsNeverReplaced)
{
    enum Condition { kNoDescriptor, kNoAccess, kTooLarge, kPastBound };
    // Under a key: a top of another kind than a dictionary is damage to a store, however deep.
    const std::string expanding = fennec_test::nestedBinaryArrays(22, 2, 4, 0, true);
    // One key of a kilobyte at 10,000 places of the top: the store copies it at each.
    const std::string oneKey = [] {
        fennec_test::BinaryPlistWriter writer(2);
        writer.add(writer.dictionary(std::vector<uint64_t>(10000, 1), std::vector<uint64_t>(10000, 2)));
        writer.add(fennec_test::asciiObject(std::string(1000, 'k')));
        writer.add("\x09");
        return writer.bytes();
    }();
    const struct { const char* name; Condition condition; std::string reason; std::string bytes; } cases[] = {
        {"no descriptor free", kNoDescriptor, "Too many open files", ""},
        {"mode 000", kNoAccess, "Permission denied", ""},
        {"past the size bound", kTooLarge, "larger than 67108864 bytes", ""},
        {"nested 100,000 by 9-byte references", kPastBound, "it nests deeper than 512 levels",
         fennec_test::nestedBinaryArrays(100000, 1, 9, 0, true)},
        {"arrays that hold one another past what a read may take", kPastBound,
         "its values would take more than " + std::to_string(fennec::platform::propertyListMemoryBudget(expanding.size())) +
             " bytes",
         expanding},
        {"one long key at many places", kPastBound,
         "its values would take more than " + std::to_string(fennec::platform::propertyListMemoryBudget(oneKey.size())) +
             " bytes",
         oneKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.condition == kNoAccess && geteuid() == 0) {
            continue; // root reads a file whatever its mode
        }
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        {
            UserDefaultsStore first(path);
            first.setInteger("score", 1234);
            first.setString("name", "Ann");
            ASSERT_TRUE(first.synchronize());
        }
        const std::string before = readFile(path);
        if (c.condition == kNoAccess) {
            ASSERT_EQ(0, chmod(path.c_str(), 0));
        } else if (c.condition == kTooLarge) {
            ASSERT_EQ(0, truncate(path.c_str(), UserDefaultsStore::kLargestFile + 1));
        } else if (c.condition == kPastBound) {
            writeFile(path, c.bytes);
        }
        std::unique_ptr<UserDefaultsStore> store;
        const auto useAndSave = [&] {
            store.reset(new UserDefaultsStore(path));
            store->setInteger("level", 3);
            EXPECT_FALSE(store->synchronize());
            EXPECT_FALSE(store->hasObject("score"));
            EXPECT_EQ(3, store->intValue("level"));
            EXPECT_FALSE(store->synchronize());
        };
        testing::internal::CaptureStdout();
        if (c.condition == kNoDescriptor) {
            fennec_test::NoFreeDescriptor noDescriptor;
            ASSERT_TRUE(noDescriptor.active());
            useAndSave();
        } else {
            useAndSave();
        }
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1u, occurrences(log, "fennec: user defaults in " + path + " cannot be read (" + c.reason + ")")) << log;
        EXPECT_EQ(1u, occurrences(log, "fennec: user defaults are not saved to " + path)) << log;

        chmod(path.c_str(), 0600);
        if (c.condition == kTooLarge) {
            EXPECT_EQ(UserDefaultsStore::kLargestFile + 1, std::filesystem::file_size(path));
            ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(before.size())));
        } else if (c.condition == kPastBound) {
            EXPECT_TRUE(readFile(path) == c.bytes) << "the file was replaced";
            writeFile(path, before);
        }
        EXPECT_EQ(before, readFile(path)) << "the file was replaced";
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged")) << "an unread file is not damaged";

        // The next use reads it, and this run's values join what it held.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(store->synchronize());
        log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, HasSubstr("user defaults in " + path + " are read now"));
        store.reset();
        UserDefaultsStore restarted(path);
        EXPECT_EQ(1234, restarted.intValue("score"));
        EXPECT_EQ("Ann", restarted.stringValue("name"));
        EXPECT_EQ(3, restarted.intValue("level"));
    }
}

// How many read calls this process has made.
long readCalls()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long count = 0;
    while (io >> name >> count) {
        if (name == "syscr:") {
            return count;
        }
    }
    return -1;
}

// A damaged store that cannot be set aside stays as it is: no save replaces it, though the folder
// takes one. A game that reads its settings every frame does not read and parse the whole file
// again at each of them: only once it changes.
TEST(UserDefaultsStoreFilesTest, ADamagedStoreThatCannotBeSetAsideIsReadAgainOnlyOnceItChanges)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    ASSERT_TRUE(fennec_test::takeEveryCopyName(path));
    const std::string damaged = "<plist><dict><key>score</key><integer>12</integer>" + std::string(1 << 20, ' ');
    writeFile(path, damaged);

    testing::internal::CaptureStdout();
    UserDefaultsStore store(path);
    const long before = readCalls();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(0, store.intValue("score"));
    }
    EXPECT_LT(readCalls() - before, 10) << "read calls for 100 uses of an unchanged damaged store";
    store.setInteger("coins", 3);
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(damaged, readFile(path));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("user defaults in " + path + " cannot be read (it is damaged (" ));
    EXPECT_THAT(log, HasSubstr(") and cannot be set aside: File exists)"));
    EXPECT_THAT(log, HasSubstr("user defaults are not saved to " + path));

    writeFile(path, "<plist><dict><key>score</key><integer>7</integer></dict></plist>");
    EXPECT_EQ(7, store.intValue("score"));
    EXPECT_EQ(3, store.intValue("coins"));
}

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

// A save and the next start's read count the same memory against the same budget: a store the
// next start would refuse is not saved, with a line, and the file saved before it stays. Only
// past 4 MiB does the budget stop growing with the file, and only there do the entries' records
// count: 1,900,000 numbers are past it by less than what the store keeps of its own for each,
// in either form. (Flags would not show it: in the XML form they all share one true, and that
// form fits.)
TEST(UserDefaultsStoreFilesTest, ASaveTheNextStartWouldRefuseIsNotMade)
{
    if (kSanitized) {
        GTEST_SKIP() << "a gibibyte of entries, which the sanitizer makes minutes";
    }
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    {
        UserDefaultsStore store(path);
        store.setInteger("score", 1234);
        ASSERT_TRUE(store.synchronize());
    }
    const std::string before = readFile(path);
    testing::internal::CaptureStdout();
    // The process's store, which goes without a second try at its end.
    fennec::platform::setWritableDirectory(home.path());
    UserDefaultsStore::resetStandard();
    UserDefaultsStore& store = UserDefaultsStore::standard();
    ASSERT_EQ(path, store.path());
    for (int i = 0; i < 1900000; ++i) {
        store.setInteger("flag" + std::to_string(i), i);
    }
    const bool saved = store.synchronize();
    UserDefaultsStore::resetStandard();
    fennec::platform::setWritableDirectory("");
    if (saved) {
        EXPECT_EQ(1899999, UserDefaultsStore(path).intValue("flag1899999")) << "a store that was saved did not read";
    }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    EXPECT_THAT(log, HasSubstr("user defaults are not saved to " + path + ": its values would take more than "
                               "1073741824 bytes\n"));
    EXPECT_TRUE(readFile(path) == before) << "the earlier file was replaced";
    testing::internal::CaptureStdout();
    EXPECT_EQ(1234, UserDefaultsStore(path).intValue("score"));
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", log);
}

// A pipe, a device or a folder at the store's path is refused at once, with a line; nothing is
// read from it and nothing replaces it.
TEST(UserDefaultsStoreFilesTest, WhatIsNoRegularFileAtThePathIsRefusedAndLeftAlone)
{
    const struct { const char* name; std::function<void(const std::string&)> make; bool (*is)(const std::filesystem::path&); } cases[] = {
        {"a named pipe", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
         [](const std::filesystem::path& p) { return std::filesystem::is_fifo(std::filesystem::symlink_status(p)); }},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         [](const std::filesystem::path& p) { return std::filesystem::is_symlink(p); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         [](const std::filesystem::path& p) { return std::filesystem::is_directory(std::filesystem::symlink_status(p)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        c.make(path);
        testing::internal::CaptureStdout();
        {
            UserDefaultsStore store(path);
            EXPECT_TRUE(store.setString("name", "Ann"));
            EXPECT_EQ("Ann", store.stringValue("name"));
            EXPECT_FALSE(store.synchronize());
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1u, occurrences(log, "user defaults in " + path + " cannot be read (not a regular file)")) << log;
        EXPECT_TRUE(c.is(path));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged")));
    }
}

// Entries the getters do not set (dates, data, arrays, dictionaries, integers past 2^63, UIDs)
// survive a save untouched, as plistlib reads them; an integer past what the binary form holds
// keeps the store in the XML form.
TEST(UserDefaultsStoreFilesTest, EntriesOfEveryOtherKindSurviveASave)
{
    // Each store as a Python expression of its bytes; plistlib writes no integer past 64 bits,
    // which the XML form holds.
    const struct { const char* name; const char* bytes; const char* form; const char* formAfter; } stores[] = {
        {"binary",
         "plistlib.dumps({'score': 5, 'when': datetime.datetime(2024, 2, 29, 12, 30, 15, 123456),"
         " 'blob': bytes(range(256)), 'levels': [1, 'two', {'three': 3.5, 'four': []}, b''],"
         " 'nested': {'a': {'b': [True, False]}}, 'unsigned': 2**64 - 1, 'least': -2**63,"
         " 'uid': plistlib.UID(2**40), 'ancient': datetime.datetime(1, 1, 1)}, fmt=plistlib.FMT_BINARY)",
         "binary", "binary"},
        {"XML",
         "plistlib.dumps({'score': 5, 'when': datetime.datetime(1999, 12, 31, 23, 59, 59), 'blob': b'\\x00\\x01',"
         " 'huge': 2**64 - 1, 'levels': [[], {}, 'x\\ny']}, fmt=plistlib.FMT_XML)",
         "xml", "binary"},
        {"XML with integers past 128 bits",
         "plistlib.dumps({'score': 5, 'galaxy': 7, 'negative': 8}, fmt=plistlib.FMT_XML)"
         ".replace(b'>7<', b'>%d<' % 2**200).replace(b'>8<', b'>%d<' % (-2**127 - 1))",
         "xml", "xml"},
    };
    for (const auto& s : stores) {
        SCOPED_TRACE(s.name);
        TemporaryDirectory home;
        const std::string path = home.path() + "UserDefaults.plist";
        ASSERT_TRUE(runPython(std::string("import datetime, plistlib, sys\nopen(sys.argv[1], 'wb').write(") +
                                  s.bytes + ")\n",
                              path));
        const std::string before = plistlibDump(path);
        ASSERT_EQ(0u, before.find(std::string(s.form) + " {")) << before;
        {
            UserDefaultsStore store(path);
            EXPECT_EQ(5, store.intValue("score"));
            store.setInteger("score", 6);
            ASSERT_TRUE(store.synchronize());
        }
        std::string expected = before;
        const std::string oldScore = fennec_test::hexOf("score") + ":i5";
        expected.replace(expected.find(oldScore), oldScore.size(), fennec_test::hexOf("score") + ":i6");
        expected.replace(0, expected.find(' '), s.formAfter);
        EXPECT_EQ(expected, plistlibDump(path));
        // What is read back is what was written, at the next start too.
        UserDefaultsStore restarted(path);
        EXPECT_EQ(6, restarted.intValue("score"));
        EXPECT_TRUE(restarted.synchronize());
        EXPECT_EQ(expected, plistlibDump(path));
    }
}

TEST(UserDefaultsStoreFilesTest, TemporaryFilesOfKilledWritesAreRemovedAtStartUp)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    const char* stale[] = {"UserDefaults.plist.tmp.fennec-A1b2C3", "UserDefaults.plist.tmp.fennec-zzzzzz"};
    const char* unrelated[] = {"UserDefaults.plist.tmp.fennec-ABC", "UserDefaults.plist.damaged",
                               "Other.plist.tmp.fennec-A1b2C3", "UserDefaults.plist.tmp.fennec-A1b2C3.txt",
                               "UserDefaults.plist.tmpBackup2024"};
    for (const char* name : stale) {
        writeFile(home.path() + name, "<?xml version=\"1.0\"?><plist version=\"1.0\"><di");
    }
    for (const char* name : unrelated) {
        writeFile(home.path() + name, "keep");
    }
    // A folder of that name is nobody's temporary file.
    std::filesystem::create_directory(home.path() + "UserDefaults.plist.tmp.fennec-FOLDER");

    testing::internal::CaptureStdout();
    UserDefaultsStore store(path);
    const std::string log = testing::internal::GetCapturedStdout();

    for (const char* name : stale) {
        EXPECT_FALSE(std::filesystem::exists(home.path() + name)) << name;
        EXPECT_THAT(log, HasSubstr(std::string(name) + ", left by an interrupted write"));
    }
    for (const char* name : unrelated) {
        EXPECT_EQ("keep", readFile(home.path() + name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "UserDefaults.plist.tmp.fennec-FOLDER"));
}

} // namespace
