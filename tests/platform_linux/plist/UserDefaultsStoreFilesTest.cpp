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

TEST(UserDefaultsStoreFilesTest, ADamagedFileIsMovedAsideBeforeTheNextSave)
{
    TemporaryDirectory home;
    const std::string path = home.path() + "UserDefaults.plist";
    const struct { const char* name; std::string bytes; } damaged[] = {
        {"truncated XML", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>coins</key><inte"},
        {"random bytes", std::string("\x8f\x01\xff\x00garbage", 11)},
        {"nested 100,000 by 9-byte references", fennec_test::nestedBinaryArrays(100000, 1, 9)},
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
