// Typed settings: defaults, conversions between kinds, persistence across a restart, and the
// one-time migration out of the legacy "UserDefault.xml".
#include "support/user_default/CCUserDefault.h"

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/FileSizeLimit.h"
#include "support/NoFreeDescriptor.h"
#include "support/PlistlibDump.h"
#include "support/TemporaryDirectory.h"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>

USING_NS_FN;
using fennec_test::TemporaryDirectory;
using ::testing::HasSubstr;

namespace {

// The legacy path is fixed once per process, so every test of this file shares one home.
TemporaryDirectory& sharedHome()
{
    static TemporaryDirectory home;
    return home;
}

class CCUserDefaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The legacy path is fixed once per process: this file has a test binary of its own,
        // where only these tests fix it, all to the same home.
        const std::string& fixedPath = CCUserDefault::getXMLFilePath();
        ASSERT_TRUE(fixedPath.empty() || fixedPath == caches() + "UserDefault.xml") << fixedPath;
        platform::setWritableDirectory(documents());
        platform::setCacheDirectory(caches());
        platform::UserDefaultsStore::resetStandard();
        std::filesystem::remove_all(documents());
        std::filesystem::remove_all(caches());
        CCFileUtils::purgeFileUtils();
        CCPoolManager::sharedPoolManager()->push();
        defaults = CCUserDefault::sharedUserDefault();
        ASSERT_EQ(caches() + "UserDefault.xml", CCUserDefault::getXMLFilePath());
    }

    void TearDown() override
    {
        CCUserDefault::purgeSharedUserDefault();
        platform::UserDefaultsStore::resetStandard();
        CCPoolManager::sharedPoolManager()->pop();
        CCFileUtils::purgeFileUtils();
        platform::setWritableDirectory("");
        platform::setCacheDirectory("");
    }

    // Drops every in-memory state, as a fresh start of the game does.
    void restart()
    {
        CCUserDefault::purgeSharedUserDefault();
        platform::UserDefaultsStore::resetStandard();
        defaults = CCUserDefault::sharedUserDefault();
    }

    static std::string documents() { return sharedHome().path() + "Documents/"; }
    static std::string caches() { return sharedHome().path() + "Caches/"; }

    std::string writeLegacy(const std::string& body)
    {
        std::filesystem::create_directories(caches());
        std::string path = caches() + "UserDefault.xml";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" << body
                            << "</userDefaultRoot>\n";
        return path;
    }

    CCUserDefault* defaults = nullptr;
};

TEST_F(CCUserDefaultTest, MissingKeysGiveTheDefaults)
{
    EXPECT_FALSE(defaults->getBoolForKey("none"));
    EXPECT_EQ(0, defaults->getIntegerForKey("none"));
    EXPECT_EQ(0.0f, defaults->getFloatForKey("none"));
    EXPECT_EQ(0.0, defaults->getDoubleForKey("none"));
    EXPECT_EQ("", defaults->getStringForKey("none"));
    EXPECT_TRUE(defaults->getBoolForKey("none", true));
    EXPECT_EQ(7, defaults->getIntegerForKey("none", 7));
    EXPECT_EQ(1.5f, defaults->getFloatForKey("none", 1.5f));
    EXPECT_EQ(2.25, defaults->getDoubleForKey("none", 2.25));
    EXPECT_EQ("dflt", defaults->getStringForKey("none", "dflt"));
    EXPECT_FALSE(CCUserDefault::isXMLFileExist());
}

TEST_F(CCUserDefaultTest, ValuesConvertBetweenKinds)
{
    defaults->setIntegerForKey("int", 5);
    defaults->setIntegerForKey("zero", 0);
    defaults->setBoolForKey("bool", true);
    defaults->setFloatForKey("float", 2.5f);
    defaults->setDoubleForKey("double", -3.75);
    defaults->setStringForKey("text", "  42abc");
    defaults->setStringForKey("yes", "Yes please");
    defaults->setStringForKey("real", "1.5e2x");

    EXPECT_EQ(5, defaults->getIntegerForKey("int"));
    EXPECT_TRUE(defaults->getBoolForKey("int"));
    EXPECT_FALSE(defaults->getBoolForKey("zero", true));
    EXPECT_EQ("5", defaults->getStringForKey("int"));
    EXPECT_EQ(1, defaults->getIntegerForKey("bool"));
    EXPECT_EQ("1", defaults->getStringForKey("bool"));
    EXPECT_EQ(2.5f, defaults->getFloatForKey("float"));
    EXPECT_EQ("2.5", defaults->getStringForKey("float"));
    EXPECT_EQ(2, defaults->getIntegerForKey("float"));
    EXPECT_EQ(-3.75, defaults->getDoubleForKey("double"));
    EXPECT_EQ(-3, defaults->getIntegerForKey("double"));
    EXPECT_EQ(42, defaults->getIntegerForKey("text"));
    EXPECT_TRUE(defaults->getBoolForKey("yes"));
    EXPECT_EQ(150.0, defaults->getDoubleForKey("real"));

    // A value of any kind is replaced by the next setter.
    defaults->setStringForKey("int", "over");
    EXPECT_EQ("over", defaults->getStringForKey("int"));
    EXPECT_EQ(0, defaults->getIntegerForKey("int"));
}

TEST_F(CCUserDefaultTest, FlushedValuesSurviveARestart)
{
    defaults->setBoolForKey("music", true);
    defaults->setIntegerForKey("current-version-code", 12);
    defaults->setFloatForKey("volume", 0.5f);
    defaults->setDoubleForKey("best", 123.456);
    defaults->setStringForKey("player", "fox & hound <1>");
    defaults->flush();

    struct stat info;
    ASSERT_EQ(0, stat((documents() + "UserDefaults.plist").c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    // Each kind keeps its own type on disk: an integer read back as a real would not be one.
    EXPECT_EQ("binary " + fennec_test::dumpedDictionary({ { "music", "b1" },
                                                         { "current-version-code", "i12" },
                                                         { "volume", "r0x1.0000000000000p-1" },
                                                         { "best", "r0x1.edd2f1a9fbe77p+6" },
                                                         { "player", fennec_test::dumpedString("fox & hound <1>") } }),
              fennec_test::plistlibDump(documents() + "UserDefaults.plist"));

    restart();
    EXPECT_TRUE(defaults->getBoolForKey("music"));
    EXPECT_EQ(12, defaults->getIntegerForKey("current-version-code"));
    EXPECT_EQ(0.5f, defaults->getFloatForKey("volume"));
    EXPECT_EQ(123.456, defaults->getDoubleForKey("best"));
    EXPECT_EQ("fox & hound <1>", defaults->getStringForKey("player"));

    // Unflushed changes are written when the store ends (the process exits).
    {
        platform::UserDefaultsStore store(documents() + "other.plist");
        store.setInteger("late", 3);
    }
    platform::UserDefaultsStore reloaded(documents() + "other.plist");
    EXPECT_EQ(3, reloaded.intValue("late"));
}

TEST_F(CCUserDefaultTest, LegacyKeysMoveOutOnFirstUse)
{
    const std::string legacy = writeLegacy("<score>42</score><name>hero</name><flag>TRUE</flag>"
                                           "<one>1</one><ratio>0.25x</ratio><empty/><other>x</other>");
    EXPECT_TRUE(CCUserDefault::isXMLFileExist());

    EXPECT_EQ(42, defaults->getIntegerForKey("score"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("score")));
    EXPECT_THAT(TemporaryDirectory::read(documents() + "UserDefaults.plist"), HasSubstr("score"))
        << "the moved value is flushed at once";
    EXPECT_EQ(42, defaults->getIntegerForKey("score")) << "second read comes from the store";

    EXPECT_FALSE(defaults->getBoolForKey("flag", true)) << "only the text true is true";
    EXPECT_FALSE(defaults->getBoolForKey("one", true));
    EXPECT_EQ(0.25, defaults->getDoubleForKey("ratio"));
    EXPECT_EQ("fallback", defaults->getStringForKey("empty", "fallback"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("empty")));

    // Writing a key drops its legacy value unread, once the new one is saved.
    defaults->setStringForKey("name", "new");
    EXPECT_EQ("new", defaults->getStringForKey("name"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), HasSubstr("hero"));
    defaults->flush();
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("hero")));

    // Once the root is empty, the next lookup deletes the file.
    EXPECT_EQ("x", defaults->getStringForKey("other"));
    EXPECT_TRUE(CCUserDefault::isXMLFileExist());
    EXPECT_EQ(0, defaults->getIntegerForKey("anything"));
    EXPECT_FALSE(CCUserDefault::isXMLFileExist());
}

TEST_F(CCUserDefaultTest, DamagedLegacyFileIsLoggedAndKept)
{
    const std::string legacy = writeLegacy("<score>42</score><broken>");
    const std::string before = TemporaryDirectory::read(legacy);
    testing::internal::CaptureStdout();
    EXPECT_EQ(9, defaults->getIntegerForKey("score", 9));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("read root node error"));
    EXPECT_THAT(log, HasSubstr("fennec: the legacy user defaults file " + legacy + " is damaged (XML_ERROR_"));
    EXPECT_EQ(before, TemporaryDirectory::read(legacy));
}

TEST_F(CCUserDefaultTest, ANewerStoredValueNeverLosesToALegacyFileThatCannotBeRewritten)
{
    const std::string legacy = writeLegacy("<score>5</score><name>old</name>");
    const std::string before = TemporaryDirectory::read(legacy);
    {
        fennec_test::FileSizeLimit noRewrite(8);
        EXPECT_EQ(5, defaults->getIntegerForKey("score"));
        defaults->setIntegerForKey("score", 10);
        EXPECT_EQ(10, defaults->getIntegerForKey("score"));
        defaults->setStringForKey("name", "new");
        EXPECT_EQ("new", defaults->getStringForKey("name"));
    }
    EXPECT_EQ(before, TemporaryDirectory::read(legacy)) << "the rewrite was to fail";
    defaults->flush();

    // The legacy file still names the old values at the next start.
    restart();
    EXPECT_EQ(10, defaults->getIntegerForKey("score"));
    EXPECT_EQ("new", defaults->getStringForKey("name"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("score")));
}

// A legacy value leaves its file only once the store has it on the disk: a flush that fails
// (here a folder stands where the store's file goes) leaves the element where it was.
TEST_F(CCUserDefaultTest, ALegacyValueStaysInItsFileUntilTheStoreHasSavedIt)
{
    const std::string legacy = writeLegacy("<score>42</score><name>hero</name>");
    std::filesystem::create_directories(documents() + "UserDefaults.plist");
    restart();
    testing::internal::CaptureStdout();
    EXPECT_EQ(42, defaults->getIntegerForKey("score"));
    defaults->setStringForKey("name", "new");
    defaults->flush();
    EXPECT_EQ(42, defaults->getIntegerForKey("score"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("user defaults in " + documents() + "UserDefaults.plist cannot be read (not a regular file)"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), HasSubstr("<score>42</score>"));
    EXPECT_THAT(TemporaryDirectory::read(legacy), HasSubstr("<name>hero</name>"));

    // Once the store can be saved, the moved keys leave the legacy file.
    std::filesystem::remove(documents() + "UserDefaults.plist");
    defaults->flush();
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("score")));
    EXPECT_THAT(TemporaryDirectory::read(legacy), ::testing::Not(HasSubstr("name")));
    restart();
    EXPECT_EQ(42, defaults->getIntegerForKey("score"));
    EXPECT_EQ("new", defaults->getStringForKey("name"));
}

// The game's first use comes while no descriptor is free (it leaks sockets): the store it could
// not open is not taken as empty, and the values set meanwhile join it at the next flush.
TEST_F(CCUserDefaultTest, AFirstUseWithNoDescriptorFreeLosesNothing)
{
    defaults->setIntegerForKey("score", 1234);
    defaults->setStringForKey("name", "Ann");
    defaults->flush();
    restart();
    testing::internal::CaptureStdout();
    {
        fennec_test::NoFreeDescriptor noDescriptor;
        ASSERT_TRUE(noDescriptor.active());
        defaults->setIntegerForKey("level", 2);
        defaults->flush();
        EXPECT_EQ(7, defaults->getIntegerForKey("score", 7));
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("cannot be read (Too many open files)"));
    EXPECT_THAT(log, HasSubstr("user defaults are not saved to " + documents() + "UserDefaults.plist"));
    EXPECT_EQ(1234, defaults->getIntegerForKey("score"));
    defaults->flush();
    restart();
    EXPECT_EQ(1234, defaults->getIntegerForKey("score"));
    EXPECT_EQ("Ann", defaults->getStringForKey("name"));
    EXPECT_EQ(2, defaults->getIntegerForKey("level"));
}

// An entry another build of the game stored (a date, an array) gives each getter its default,
// said once, and survives the saves of this one; text that is not UTF-8 is refused when set.
TEST_F(CCUserDefaultTest, OtherKindsGiveTheDefaultAndBadTextIsRefused)
{
    std::filesystem::create_directories(documents());
    const std::string path = documents() + "UserDefaults.plist";
    ASSERT_EQ(0, std::system((fennec_test::python() + " -c \"import datetime, plistlib; open('" + path +
                              "', 'wb').write(plistlib.dumps({'score': datetime.datetime(2020, 1, 1), "
                              "'levels': [1, 2]}, fmt=plistlib.FMT_BINARY))\"")
                                 .c_str()));
    const std::string before = fennec_test::plistlibDump(path);
    restart();
    testing::internal::CaptureStdout();
    EXPECT_EQ(7, defaults->getIntegerForKey("score", 7));
    EXPECT_EQ("none", defaults->getStringForKey("score", "none"));
    EXPECT_TRUE(defaults->getBoolForKey("levels", true));
    defaults->setStringForKey("name", "Ann");
    defaults->setStringForKey("name", "Jos\xE9");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("'score' holds a date, which the getters do not read; the default is returned\n"));
    EXPECT_EQ(log.find("'score' holds"), log.rfind("'score' holds")) << "said once";
    EXPECT_THAT(log, HasSubstr("'levels' holds an array"));
    EXPECT_THAT(log, HasSubstr("'name' is not set: its string 'Jos\\xE9' is not UTF-8 text"));
    EXPECT_EQ("Ann", defaults->getStringForKey("name"));
    defaults->flush();
    // plistlib's entries in the order of their keys: "levels", then "name", then "score".
    std::string expected = before;
    expected.insert(expected.find(fennec_test::hexOf("score") + ":"),
                    fennec_test::hexOf("name") + ":" + fennec_test::dumpedString("Ann") + ",");
    EXPECT_EQ(expected, fennec_test::plistlibDump(path));
}

TEST(UserDefaultsStoreTest, TextConversionsFollowThePhone)
{
    using platform::UserDefaultsStore;
    const struct { const char* text; bool b; int i; double d; } cases[] = {
        {"", false, 0, 0.0},
        {"  12abc", true, 12, 12.0},
        {"-7", true, -7, -7.0},
        {"000", false, 0, 0.0},
        {"0009", true, 9, 9.0},
        {"yes", true, 0, 0.0},
        {"True", true, 0, 0.0},
        {"no", false, 0, 0.0},
        {"99999999999", true, 2147483647, 99999999999.0},
        {"-99999999999", true, -2147483647 - 1, -99999999999.0},
        {".5", false, 0, 0.5},
        {"0x10", false, 0, 0.0},
        {"inf", false, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.b, UserDefaultsStore::textBoolValue(c.text));
        EXPECT_EQ(c.i, UserDefaultsStore::textIntValue(c.text));
        EXPECT_EQ(c.d, UserDefaultsStore::textDoubleValue(c.text));
    }
}

} // namespace
