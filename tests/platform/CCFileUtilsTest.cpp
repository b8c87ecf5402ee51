// File lookup through search paths, resolution directories, the renaming dictionary and the
// full-path cache; whole-file reads and single zip entries from disk.
#include "platform/CCFileUtils.h"

#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/FileServiceFixture.h"
#include "support/MisuseCheck.h"
#include "support/NoFreeDescriptor.h"
#include "support/NotRegularFiles.h"
#include "support/PipeWatch.h"
#include "support/ZipFixture.h"

#include <sys/stat.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>

// Runs the shared file service against real files in temporary folders and checks the paths, bytes
// and log lines that come back. A typical test writes files under `game`, sets search paths,
// resolution directories or a renaming dictionary on `files()`, then asks for a name. The fixture
// purges the service before and after each test, so settings and cached paths do not leak into the
// next one. Within a test the order of calls matters, because a lookup that succeeds fills a cache
// that later lookups answer from. Buffers handed out by the service belong to the caller and are
// released with delete[].
USING_NS_FN;
using fennec_test::FileServiceFixture;
using ::testing::HasSubstr;

namespace {

class CCFileUtilsTest : public FileServiceFixture
{
protected:
    // An empty file and a failed read both give "" here; pass `found` to tell them apart.
    std::string readAll(const char* name, bool* found = nullptr)
    {
        // Starts at a value no test file has, so the check for 0 below proves that a failed read
        // resets the size itself.
        unsigned long size = 99;
        unsigned char* data = files()->getFileData(name, "rb", &size);
        if (found != nullptr) {
            *found = data != nullptr;
        }
        // Built from pointer and size, not as a C string, so zero bytes inside the file survive.
        std::string bytes = data != nullptr ? std::string(reinterpret_cast<char*>(data), size) : "";
        if (data == nullptr) {
            EXPECT_EQ(0u, size);
        }
        delete[] data;
        return bytes;
    }

    // setObject takes the value first and the key second, so lookup("a.png", "b.png") makes a
    // request for a.png resolve to b.png.
    CCDictionary* lookup(const char* from, const char* to)
    {
        CCDictionary* dict = CCDictionary::create();
        dict->setObject(CCString::create(to), from);
        return dict;
    }
};

TEST_F(CCFileUtilsTest, SearchPathsAreOuterResolutionDirectoriesInner)
{
    game.write("a/sd/x.png", "a-sd");
    game.write("b/hd/x.png", "b-hd");
    // The tries run a/hd, a/sd, then b/hd. With the loops the other way round b/hd/x.png would
    // win, since "hd" is the preferred resolution and exists there.
    files()->setSearchPaths({"a/", "b/"});
    files()->setSearchResolutionsOrder({"hd", "sd"});

    EXPECT_EQ(game.path() + "a/sd/x.png", files()->fullPathForFilename("x.png"));
    EXPECT_EQ("a-sd", readAll("x.png"));

    // The file's own directory part sits between search path and resolution directory.
    game.write("b/sub/hd/y.png", "y");
    EXPECT_EQ(game.path() + "b/sub/hd/y.png", files()->fullPathForFilename("sub/y.png"));
}

TEST_F(CCFileUtilsTest, UnknownNameComesBackUnchangedAndIsNotCached)
{
    // This miss must leave no cache entry. If it did, the second lookup would still answer
    // "later.png" after the file has been written.
    EXPECT_EQ("later.png", files()->fullPathForFilename("later.png"));
    game.write("later.png", "now");
    EXPECT_EQ(game.path() + "later.png", files()->fullPathForFilename("later.png"));

    // Absolute names pass through untouched, present or not.
    EXPECT_EQ("/no/such/file.png", files()->fullPathForFilename("/no/such/file.png"));
}

TEST_F(CCFileUtilsTest, CacheIsKeyedByTheNameAsAskedAndStaleUntilCleared)
{
    game.write("old/x.png", "old");
    game.write("new/x.png", "new");
    files()->setSearchPaths({"old/"});
    // This lookup puts old/x.png into the cache, which the stale answer below depends on; hence
    // ASSERT rather than EXPECT.
    ASSERT_EQ(game.path() + "old/x.png", files()->fullPathForFilename("x.png"));

    // Adding a search path does not empty the cache: the old answer stays even once the
    // file has moved to the new path.
    unlink((game.path() + "old/x.png").c_str());
    files()->addSearchPath("new/");
    EXPECT_EQ(game.path() + "old/x.png", files()->fullPathForFilename("x.png"));
    // With the cache empty the paths are walked again: old/ no longer holds the file, so new/
    // answers.
    files()->purgeCachedEntries();
    EXPECT_EQ(game.path() + "new/x.png", files()->fullPathForFilename("x.png"));

    // The renaming dictionary: the cache keeps the result under the asked name, and
    // setting a dictionary empties the cache.
    game.write("new/b.png", "b");
    files()->setFilenameLookupDictionary(lookup("a.png", "b.png"));
    EXPECT_EQ(game.path() + "new/b.png", files()->fullPathForFilename("a.png"));
    EXPECT_EQ("b", readAll("a.png"));
    // Removing the dictionary has to drop the cached result for a.png too. No file of that name
    // exists, so the name then comes back unchanged.
    files()->setFilenameLookupDictionary(nullptr);
    EXPECT_EQ("a.png", files()->fullPathForFilename("a.png"));
}

TEST_F(CCFileUtilsTest, SearchRootAndResolutionListsAreNormalised)
{
    // The root is passed without a closing slash, yet the paths below come out as root/res/x.png
    // and not rootres/x.png.
    files()->setSearchRootPath((game.path() + "root").c_str());
    files()->addSearchPath("res/");
    game.write("root/res/x.png", "x");
    game.write("root/y.png", "y");
    EXPECT_EQ(game.path() + "root/res/x.png", files()->fullPathForFilename("x.png"));
    // addSearchPath extends the list instead of replacing it: y.png lies directly in the root,
    // outside res/, and is still found.
    EXPECT_EQ(game.path() + "root/y.png", files()->fullPathForFilename("y.png"));

    // Each name ends in exactly one slash afterwards, and the list holds one empty entry for the
    // plain directory, appended only when the caller gave none. So {"hd", "sd"} becomes three
    // entries, while {"hd", ""} stays at two.
    const struct { std::vector<std::string> in; std::vector<std::string> out; } orders[] = {
        {{"hd", "sd"}, {"hd/", "sd/", ""}},
        {{"hd", ""}, {"hd/", ""}},
        {{"hd/"}, {"hd/", ""}},
    };
    for (const auto& order : orders) {
        files()->setSearchResolutionsOrder(order.in);
        EXPECT_EQ(order.out, files()->getSearchResolutionsOrder());
    }
}

TEST_F(CCFileUtilsTest, DirectoriesAreJoinedAsPassedIn)
{
    // Under an absolute search path a resolution directory without "/" runs into the file
    // name; inside the bundle it is still a subdirectory.
    game.write("abs/hdx.png", "joined");
    game.write("hd/z.png", "bundle");
    files()->setSearchPaths({game.path() + "abs/"});
    // Unlike setSearchResolutionsOrder, this call adds no slash, so the pieces join as "abs/" +
    // "hd" + "x.png", which is abs/hdx.png.
    files()->addSearchResolutionsOrder("hd");
    EXPECT_EQ(game.path() + "abs/hdx.png", files()->fullPathForFilename("x.png"));

    files()->setSearchPaths({""});
    // Discards the "hd" added above, so the second half starts from a fresh list.
    files()->setSearchResolutionsOrder({});
    files()->addSearchResolutionsOrder("hd");
    EXPECT_EQ(game.path() + "hd/z.png", files()->fullPathForFilename("z.png"));
}

TEST_F(CCFileUtilsTest, WholeFileReadsRefuseWhatIsNotARegularFile)
{
    // The length is passed because a string made from the literal alone would stop at the zero
    // byte after one character.
    game.write("data.bin", std::string("a\0b", 3));
    game.write("empty.txt", "");
    game.makeDirectory("folder");
    // Nobody writes to this pipe. A plain blocking open for reading would wait for a writer, and
    // the test would hang instead of failing.
    ASSERT_EQ(0, mkfifo((game.path() + "pipe").c_str(), 0600));
    game.write("secret.txt", "hidden");
    chmod((game.path() + "secret.txt").c_str(), 0);

    EXPECT_EQ(std::string("a\0b", 3), readAll("data.bin"));

    bool found = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ("", readAll("empty.txt", &found));
    EXPECT_TRUE(found) << "an empty file is a buffer of size 0";
    // No output at all: an empty file must not be reported as a failed read.
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    std::vector<std::string> refused = {"missing.txt", "folder", "pipe"};
    if (geteuid() != 0) {
        refused.push_back("secret.txt");  // root reads it regardless of its mode
    }
    for (const std::string& name : refused) {
        // Captured anew for each name, so a line logged for one file cannot satisfy the check for
        // another.
        testing::internal::CaptureStdout();
        readAll(name.c_str(), &found);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(found) << name;
        EXPECT_THAT(log, HasSubstr("Get data from file(" + name + ") failed!")) << name;
    }
}

TEST_F(CCFileUtilsTest, ZipEntriesOnDisk)
{
    std::string archive = game.path() + "pack.zip";
    fennec_test::writeZipArchive(archive, {{"scripts/Main.lua", "print(1)"}, {"empty", ""}});

    unsigned long size = 99;
    unsigned char* data = files()->getFileDataFromZip(archive.c_str(), "scripts/Main.lua", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("print(1)", std::string(reinterpret_cast<char*>(data), size));
    delete[] data;

    // An entry without content is still a success: a non-null buffer of size 0, which the caller
    // must delete like any other.
    data = files()->getFileDataFromZip(archive.c_str(), "empty", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, size);
    delete[] data;

    EXPECT_EQ(nullptr, files()->getFileDataFromZip(archive.c_str(), "scripts/main.lua", &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, files()->getFileDataFromZip("", "empty", &size));
    EXPECT_EQ(nullptr, files()->getFileDataFromZip((game.path() + "none.zip").c_str(), "empty", &size));

    // A pipe, a device or a folder at the archive's path is refused without waiting on it.
    const fennec_test::NotRegularFiles others = fennec_test::makeNotRegularFiles(game.path(), ".zip");
    fennec_test::PipeWatch watch({others.pipe}, game.path() + "watch");
    for (const std::string& path : others.all()) {
        // Set again on each pass, because the refusal before it left 0 behind and would hide a
        // call that does not touch the size.
        size = 99;
        EXPECT_EQ(nullptr, files()->getFileDataFromZip(path.c_str(), "empty", &size)) << path;
        watch.step();
        EXPECT_EQ(0u, size) << path;
    }
    EXPECT_FALSE(watch.waited()) << "an archive's open waited on a pipe";
}

TEST_F(CCFileUtilsTest, AnArchiveThatCannotBeReadIsSaidInOneLineWithWhy)
{
    const std::string good = game.path() + "pack.zip";
    fennec_test::writeZipArchive(good, {{"main.lua", "print(1)"}});
    const fennec_test::NotRegularFiles others = fennec_test::makeNotRegularFiles(game.path(), ".zip");
    const std::string damaged = game.write("damaged.zip", "PK not really");
    const struct
    {
        std::string path;
        // When true, the read runs while the process has no file descriptor left, so even an
        // intact archive cannot be opened.
        bool noDescriptorFree;
        // The text expected in the brackets of the log line. For the intact archive it is the
        // system's own message for EMFILE.
        std::string reason;
    } rows[] = {
        {game.path() + "missing.zip", false, "no such file"},
        {others.pipe, false, "not a regular file"},
        {others.zero, false, "not a regular file"},
        {others.folder, false, "not a regular file"},
        {damaged, false, "not a zip archive"},
        {good, true, strerror(EMFILE)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        unsigned long size = 99;
        // Capturing starts before the descriptors are used up, since it needs one for its own
        // temporary file.
        testing::internal::CaptureStdout();
        unsigned char* data = nullptr;
        {
            // Lives only in this inner block. The descriptors must be free again before the
            // captured output is read back and before the next row.
            std::unique_ptr<fennec_test::NoFreeDescriptor> exhausted(
                row.noDescriptorFree ? new fennec_test::NoFreeDescriptor() : nullptr);
            ASSERT_TRUE(exhausted == nullptr || exhausted->active());
            data = files()->getFileDataFromZip(row.path.c_str(), "main.lua", &size);
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(0u, size);
        // Compares the whole output, not a part of it, so a second line or a missing newline fails
        // as well.
        EXPECT_EQ(log, "Fennec: fennec: zip archive " + row.path + " cannot be read (" + row.reason + ")\n");
    }
    // The same archive reads once a descriptor is free.
    unsigned long size = 0;
    unsigned char* data = files()->getFileDataFromZip(good.c_str(), "main.lua", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("print(1)", std::string(reinterpret_cast<char*>(data), size));
    delete[] data;
}

TEST_F(CCFileUtilsTest, DamagedZipEntryGivesNull)
{
    std::string content(4096, 'q');
    // The payload has to sit in the archive uncompressed; otherwise the search below would not
    // find the run of 64 'q' characters.
    std::string bytes = fennec_test::writeZipArchive(game.path() + "ok.zip", {{"stored.txt", content, true}});
    // Flip a byte of the stored payload: the CRC no longer matches.
    size_t at = bytes.find(content.substr(0, 64));
    ASSERT_NE(std::string::npos, at);
    // Byte 100 of a 4096-byte payload lies well clear of the headers, so the archive still opens
    // and the damage shows up only when the entry is read.
    bytes[at + 100] = 'X';
    std::string damaged = game.write("damaged.zip", bytes);

    unsigned long size = 99;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, files()->getFileDataFromZip(damaged.c_str(), "stored.txt", &size));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("the file size is wrong"));
    EXPECT_EQ(0u, size);

    // Cut off the central directory: the archive does not open at all.
    std::string truncated = game.write("truncated.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(nullptr, files()->getFileDataFromZip(truncated.c_str(), "stored.txt", &size));
}

TEST_F(CCFileUtilsTest, LookupFileOfTheWrongVersionIsRefused)
{
    // A format string: %d takes the version, so the two files written from it differ in nothing
    // else.
    const char* plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>metadata</key><dict><key>version</key><integer>%d</integer></dict>"
        "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
        "</dict></plist>";
    char text[512];
    snprintf(text, sizeof(text), plist, 1);
    game.write("lookup.plist", text);
    snprintf(text, sizeof(text), plist, 2);
    game.write("lookup2.plist", text);
    game.write("b.png", "b");

    files()->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(game.path() + "b.png", files()->fullPathForFilename("a.png"));

    testing::internal::CaptureStdout();
    files()->loadFilenameLookupDictionaryFromFile("lookup2.plist");
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("fennec: ERROR: Invalid filenameLookup dictionary version: 2. Filename: lookup2.plist"));
    // Asks the dictionary directly. fullPathForFilename could answer a.png from its cache and
    // would then say nothing about the dictionary in use.
    EXPECT_EQ("b.png", files()->getNewFilename("a.png")) << "the old dictionary stays";

    game.write("broken.plist", "<plist><dict><key>metadata</key>");
    files()->loadFilenameLookupDictionaryFromFile("broken.plist");
    files()->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ("b.png", files()->getNewFilename("a.png")) << "unreadable files change nothing";
}

TEST_F(CCFileUtilsTest, RelativeFileAndDefaults)
{
    // The folder part of the second argument is put before the first: "maps/" + "tiles.png". Where
    // the second has no slash, the name stays as it is. Neither file exists here.
    EXPECT_STREQ("maps/tiles.png", files()->fullPathFromRelativeFile("tiles.png", "maps/level.tmx"));
    EXPECT_STREQ("tiles.png", files()->fullPathFromRelativeFile("tiles.png", "level.tmx"));

    files()->setSearchPaths({"x/", "y/"});
    // The next files() call sees a service with default settings, whose search path list is one
    // empty entry.
    CCFileUtils::purgeFileUtils();
    EXPECT_EQ(std::vector<std::string>{""}, files()->getSearchPaths());
    EXPECT_FALSE(files()->isDirectoryExist("relative"));
    EXPECT_TRUE(files()->isDirectoryExist(game.path()));
    game.makeDirectory("dir");
    EXPECT_TRUE(files()->isFileExist("dir")) << "a directory counts as a file";

    // The type hash names the service's class, not the platform class behind it.
    EXPECT_EQ(static_cast<int>(getHashCodeByString("N6fennec11CCFileUtilsE")), files()->getClassTypeInfo());
}

TEST_F(CCFileUtilsTest, WorkerLookupsMeetSearchPathChangesSafely)
{
    game.write("a/x.png", "a");
    game.write("b/x.png", "b");
    // Fetched before the thread starts, so the worker uses this pointer and does not go through
    // the shared accessor itself.
    CCFileUtils* service = files();
    // The worker's first lookup must already meet one of the two layouts.
    service->setSearchPaths({"a/"});
    std::atomic<bool> stop(false);
    std::atomic<int> wrong(0);
    std::thread worker([&] {
        while (!stop) {
            std::string path = service->fullPathForFilename("x.png");
            // A lookup that saw a half-changed list could return the bare name "x.png" or another
            // path. Such answers are counted here and judged after the join.
            if (path != game.path() + "a/x.png" && path != game.path() + "b/x.png") {
                ++wrong;
            }
        }
    });
    // Even rounds set b/ and odd rounds a/, both of which hold x.png. The c/ path holds nothing;
    // adding it changes the list a second time per round without changing the valid answers.
    for (int i = 0; i < 2000; ++i) {
        service->setSearchPaths({i % 2 ? "a/" : "b/"});
        service->addSearchPath("c/");
    }
    // Must come before the join, since the worker loops until it sees this flag.
    stop = true;
    worker.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(CCFileUtilsTest, MisuseChecks)
{
    // A null name and a null size pointer are caller errors with their own messages, unlike a
    // missing file, which is an ordinary result.
    EXPECT_MISUSE(files()->fullPathForFilename(nullptr), "CCFileUtils: Invalid path");
    EXPECT_MISUSE(files()->getFileData("x", "rb", nullptr), "Invalid parameters.");
}

TEST_F(CCFileUtilsTest, WritableAndCacheDirectoriesExistAndEndInSlash)
{
    std::string writable = files()->getWritablePath();
    // The fixture only names this folder and does not create it. getWritablePath makes it, which
    // is why the existence check comes after the call.
    EXPECT_EQ(home.path() + "Documents/", writable);
    EXPECT_TRUE(files()->isDirectoryExist(writable));
    EXPECT_EQ(home.path() + "Caches/", files()->getCachePath());

    // A writable directory that cannot be made is refused with a log line.
    game.write("blocker", "a file, not a folder");
    // A regular file stands where a parent folder is needed, so creating Documents below it fails
    // even for root.
    platform::setWritableDirectory(game.path() + "blocker/Documents");
    testing::internal::CaptureStdout();
    EXPECT_EQ("", files()->getWritablePath());
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("cannot create the writable directory"));
}

} // namespace
