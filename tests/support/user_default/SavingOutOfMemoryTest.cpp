// Memory that runs out anywhere in saving, one allocation after another: a load of the store, a
// flush, the save at the process's end, the legacy file's migration and the device identifier's
// creation. Each path runs once whole, then once with each of its allocations failing in turn,
// in a child process: the child must go on and end with status 0 in time, the files on the disk
// must be the earlier ones or the new ones whole, and what was not done must be said.
#include "support/user_default/FailingPath.h"

#include "allocation_failure/FailingAllocator.h"

#include "platform/CCCommon.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "platform_linux/native/DeviceServices.h"
#include "platform_linux/plist/PropertyListTree.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/TemporaryDirectory.h"
#include "support/user_default/CCUserDefault.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>

USING_NS_FN;
using fennec_test::FailedPathRun;
using fennec_test::TemporaryDirectory;
using ::testing::HasSubstr;
using platform::UserDefaultsStore;

namespace {

bool exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

std::string readOrNone(const std::string& path)
{
    return exists(path) ? TemporaryDirectory::read(path) : std::string("<none>");
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether two stores hold the same entries, in either form: a save whose binary form had no
// memory to read back may be written in the XML form.
bool sameEntries(const std::string& a, const std::string& b)
{
    platform::PropertyListValue first;
    platform::PropertyListValue second;
    return platform::readPropertyListTree(a.data(), a.size(), &first).result == platform::PropertyListOutcome::kRead &&
           platform::readPropertyListTree(b.data(), b.size(), &second).result == platform::PropertyListOutcome::kRead &&
           first == second;
}

// Whether the log says that memory ran out.
bool saysNoMemory(const std::string& log)
{
    for (const char* words : {"no memory", "not enough memory", "ran out of memory", "Cannot allocate memory"}) {
        if (log.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Runs `path` with none of its allocations failing, then with each failing in turn, the files
// made again by `prepare` before each run. `check` sees each run and the files it left (the
// whole run first, with failAt 0); the first failing allocation that breaks a rule ends the loop.
void failEachAllocation(const std::function<void()>& prepare, const std::function<void(long failAt)>& path,
                        const std::function<void(long failAt, const FailedPathRun&)>& check)
{
    prepare();
    const FailedPathRun whole = fennec_test::runFailingPath([&] { path(0); });
    ASSERT_EQ(0, whole.status) << whole.log;
    ASSERT_GT(whole.counted, 0) << "no allocation was counted";
    check(0, whole);
    for (long failAt = 1; failAt <= whole.counted && !::testing::Test::HasFailure(); ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(whole.counted) + " failing");
        prepare();
        const FailedPathRun run = fennec_test::runFailingPath([&] { path(failAt); });
        EXPECT_FALSE(run.hung) << run.log;
        EXPECT_EQ(0, run.status) << "signal " << run.signal << "\n" << run.log;
        EXPECT_TRUE(run.failed) << "the path took fewer allocations than when whole\n" << run.log;
        check(failAt, run);
    }
}

// Arms the allocator in the child so that its allocation numbered failAt, from 1, fails; 0
// counts them and fails none.
void armAt(long failAt)
{
    fennec_test::failAllocation(failAt - 1);
}

// Ends the child at once: what the path left on the disk is what the parent sees, not a save
// the store's end would make.
void endHere()
{
    fennec_test::endFailingPath();
}

class SavingOutOfMemoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(documents());
        std::filesystem::create_directories(caches());
        // An earlier store with a few kinds of entries, as a game saved it.
        UserDefaultsStore store(storePath());
        store.setInteger("score", 1234);
        store.setString("name", "Ann");
        store.setDouble("volume", 0.5);
        for (int i = 0; i < 20; ++i) {
            store.setInteger("level" + std::to_string(i), i);
        }
        ASSERT_TRUE(store.synchronize());
        earlier = TemporaryDirectory::read(storePath());
    }

    void TearDown() override { std::filesystem::remove(legacyPath()); }

    std::string documents() const { return home.path() + "Documents/"; }
    std::string caches() const { return home.path() + "Caches/"; }
    std::string storePath() const { return documents() + "UserDefaults.plist"; }
    // The legacy file's path is fixed once per process: by a child of this test when nothing
    // fixed it before, else where the tests that fixed it keep theirs.
    std::string legacyPath() const
    {
        const std::string& fixed = CCUserDefault::getXMLFilePath();
        return fixed.empty() ? caches() + "UserDefault.xml" : fixed;
    }

    // The directories of the game, in the child that runs a path.
    void useHome() const
    {
        platform::setWritableDirectory(documents());
        platform::setCacheDirectory(caches());
    }

    TemporaryDirectory home;
    std::string earlier;
};

// The store's paths, as a game takes them. A store that ran out of memory while it read is not
// damaged: it is not set aside, and no save replaces it with this run's values alone.
TEST_F(SavingOutOfMemoryTest, TheStoreKeepsItsFileWheneverMemoryRunsOut)
{
    const auto change = [](CCUserDefault* defaults) {
        defaults->setIntegerForKey("score", 99);
        defaults->setStringForKey("name", "Bo");
    };
    const std::string path = storePath();
    const struct { const char* name; std::function<void(long)> path; } paths[] = {
        {"a load, then a flush",
         [&](long failAt) {
             useHome();
             CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
             armAt(failAt);
             defaults->getIntegerForKey("score", -1);
             fennec_test::stopFailingAllocations();
             change(defaults);
             defaults->flush();
             endHere();
         }},
        {"a flush",
         [&](long failAt) {
             useHome();
             CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
             change(defaults);
             armAt(failAt);
             defaults->flush();
             endHere();
         }},
        {"the save at the store's end, which the process's end makes",
         [&](long failAt) {
             {
                 UserDefaultsStore store(path);
                 store.setInteger("score", 99);
                 store.setString("name", "Bo");
                 armAt(failAt);
             }
             endHere();
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.name);
        std::string saved;
        failEachAllocation(
            [&] {
                std::filesystem::remove_all(documents());
                std::filesystem::create_directories(documents());
                writeFile(storePath(), earlier);
                std::filesystem::remove(legacyPath());
            },
            p.path,
            [&](long failAt, const FailedPathRun& run) {
                const std::string now = readOrNone(storePath());
                if (failAt == 0) {
                    saved = now;
                    ASSERT_EQ(99, UserDefaultsStore(storePath()).intValue("score")) << run.log;
                    return;
                }
                EXPECT_FALSE(exists(storePath() + ".damaged")) << run.log;
                const bool whole = sameEntries(now, saved);
                EXPECT_TRUE(now == earlier || whole) << "the file is neither the earlier store nor the new\n" << run.log;
                if (!whole) {
                    EXPECT_TRUE(saysNoMemory(run.log)) << run.log;
                }
            });
    }
}

// A legacy value moves into a new store on its first read: wherever memory runs out, the value is
// in the store's file or still in the legacy file, each of them the earlier one or the new one.
TEST_F(SavingOutOfMemoryTest, ALegacyValueIsNeverLostWhileItMoves)
{
    const std::string legacyPath = this->legacyPath();
    const std::string legacy = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><score>42</score>"
                               "<name>hero</name></userDefaultRoot>\n";
    std::string savedStore;
    std::string savedLegacy;
    failEachAllocation(
        [&] {
            std::filesystem::remove(storePath());
            std::filesystem::create_directories(std::filesystem::path(legacyPath).parent_path());
            writeFile(legacyPath, legacy);
        },
        [&](long failAt) {
            useHome();
            CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
            armAt(failAt);
            const int score = defaults->getIntegerForKey("score", -1);
            fennec_test::stopFailingAllocations();
            printf("score: %d\n", score);
            endHere();
        },
        [&](long failAt, const FailedPathRun& run) {
            const std::string store = readOrNone(storePath());
            const std::string xml = readOrNone(legacyPath);
            if (failAt == 0) {
                savedStore = store;
                savedLegacy = xml;
                ASSERT_THAT(run.log, HasSubstr("score: 42\n"));
                ASSERT_EQ(42, UserDefaultsStore(storePath()).intValue("score"));
                ASSERT_THAT(xml, ::testing::Not(HasSubstr("score")));
                return;
            }
            EXPECT_TRUE(store == "<none>" || sameEntries(store, savedStore)) << store << "\n" << run.log;
            EXPECT_TRUE(xml == legacy || xml == savedLegacy) << xml << "\n" << run.log;
            EXPECT_TRUE(sameEntries(store, savedStore) || xml == legacy) << "the score is in neither file\n" << run.log;
            if (run.log.find("score: 42\n") == std::string::npos) {
                EXPECT_THAT(run.log, HasSubstr("score: -1\n"));
                EXPECT_TRUE(saysNoMemory(run.log)) << run.log;
            }
        });
}

// The identifier's first creation, and the creation that sets a file holding none aside first:
// the file there is left as it was or set aside whole, and a file made is a whole identifier.
TEST_F(SavingOutOfMemoryTest, TheDeviceIdentifierIsMadeWholeOrNotAtAll)
{
    const std::string path = documents() + ".fennec-device-id";
    for (const char* before : {"", "no identifier"}) {
        SCOPED_TRACE(*before == '\0' ? "no file" : "a file that holds none");
        failEachAllocation(
            [&] {
                std::filesystem::remove_all(documents());
                std::filesystem::create_directories(documents());
                if (*before != '\0') {
                    writeFile(path, before);
                }
            },
            [&](long failAt) {
                const std::string folder = documents();
                armAt(failAt);
                const std::string identifier = platform::deviceIdentifier(folder);
                fennec_test::stopFailingAllocations();
                printf("identifier: [%s]\n", identifier.c_str());
                endHere();
            },
            [&](long failAt, const FailedPathRun& run) {
                const std::string now = readOrNone(path);
                if (failAt == 0) {
                    ASSERT_EQ(36u, now.size()) << run.log;
                    ASSERT_THAT(run.log, HasSubstr("identifier: [" + now + "]\n"));
                    return;
                }
                if (*before != '\0' && now == before) {
                    EXPECT_FALSE(exists(path + ".damaged")) << run.log;
                } else {
                    EXPECT_TRUE(now == "<none>" || now.size() == 36) << now << "\n" << run.log;
                    if (*before != '\0') {
                        EXPECT_EQ(before, readOrNone(path + ".damaged")) << run.log;
                    }
                }
                if (now.size() == 36 && run.log.find("identifier: []") == std::string::npos) {
                    EXPECT_THAT(run.log, HasSubstr("identifier: [" + now + "]\n"));
                }
                if (now.size() != 36) {
                    EXPECT_TRUE(saysNoMemory(run.log)) << run.log;
                }
            });
    }
}

} // namespace
