// The store's file on a device that damaged it or killed a write half-way: what the player
// had is never overwritten silently, and interrupted writes leave nothing behind.
#include "platform_linux/plist/UserDefaultsStore.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "support/PropertyListFixture.h"
#include "support/TemporaryDirectory.h"

using fennec::platform::UserDefaultsStore;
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

// One string the binary form gives to 20,000 keys: the store copies it for each, past the bound.
std::string oneStringForManyKeys()
{
    fennec_test::BinaryPlistWriter writer(4);
    std::vector<uint64_t> keys;
    for (uint64_t i = 0; i < 20000; ++i) {
        keys.push_back(2 + i);
    }
    writer.add(writer.dictionary(keys, std::vector<uint64_t>(keys.size(), 1)));
    writer.add(fennec_test::countedMarker(0x50, 100000) + std::string(100000, 'x'));
    for (uint64_t i = 0; i < keys.size(); ++i) {
        writer.add(fennec_test::asciiObject("k" + std::to_string(i)));
    }
    return writer.bytes();
}

TEST(UserDefaultsStoreFilesTest, ADamagedFileIsMovedAsideBeforeTheNextSave)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    const struct { const char* name; std::string bytes; } damaged[] = {
        {"truncated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>coins</key><inte"},
        {"random bytes", std::string("\x8f\x01\xff\x00garbage", 11)},
        {"nested 100,000 by 9-byte references", fennec_test::nestedBinaryArrays(100000, 1, 9)},
        {"a number that does not read", "<?xml version=\"1.0\"?><plist><dict><key>coins</key><integer>ten</integer>"
                                        "</dict></plist>"},
        {"one string for 20,000 keys", oneStringForManyKeys()},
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
            store.setInteger("coins", 3);
            EXPECT_TRUE(store.synchronize());
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, HasSubstr("user defaults in " + path + " are damaged; starting without them"));
        EXPECT_THAT(log, HasSubstr("kept as " + kept));
        EXPECT_EQ(3, UserDefaultsStore(path).intValue("coins"));
    }
    // Each damaged file is kept under a name of its own; none replaced another.
    for (size_t i = 0; i < keptCopies.size(); ++i) {
        EXPECT_EQ(damaged[i].bytes, readFile(keptCopies[i])) << keptCopies[i];
    }
}

// Values at the top of the file's dictionary keep their kinds, in the binary form too; other
// kinds and containers are skipped.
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
    EXPECT_EQ(18446744073709551616.0, store.doubleValue("huge")) << "past 64 bits, the nearest real";
    EXPECT_EQ(2.5, store.doubleValue("volume"));
    EXPECT_TRUE(store.boolValue("music"));
    EXPECT_EQ("1", store.stringValue("music"));
    EXPECT_EQ("fox", store.stringValue("name"));
    EXPECT_FALSE(store.hasObject("saved"));
    EXPECT_FALSE(store.hasObject("levels"));
}

TEST(UserDefaultsStoreFilesTest, TemporaryFilesOfKilledWritesAreRemovedAtStartUp)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    const char* stale[] = {"UserDefaults.plist.tmpA1b2C3", "UserDefaults.plist.tmpzzzzzz"};
    const char* unrelated[] = {"UserDefaults.plist.tmpABC", "UserDefaults.plist.damaged", "Other.plist.tmpA1b2C3",
                               "UserDefaults.plist.tmpA1b2C3.txt"};
    for (const char* name : stale) {
        writeFile(home.path() + name, "<?xml version=\"1.0\"?><plist version=\"1.0\"><di");
    }
    for (const char* name : unrelated) {
        writeFile(home.path() + name, "keep");
    }
    // A folder of that name is nobody's temporary file.
    std::filesystem::create_directory(home.path() + "UserDefaults.plist.tmpFOLDER");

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
    EXPECT_TRUE(std::filesystem::is_directory(home.path() + "UserDefaults.plist.tmpFOLDER"));
}

} // namespace
