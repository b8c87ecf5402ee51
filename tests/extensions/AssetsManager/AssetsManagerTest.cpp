// The updater against HTTPS and HTTP servers on 127.0.0.1 started by each test, with zip
// packages the tests build: the version check, download with progress, unpacking into a new
// install and the switch, resumption after a failed unpacking, signatures over plain HTTP,
// and hostile archives that must leave the install in use untouched.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCString.h"
#include "extensions/AssetsManager/AssetsManager.h"
#include "extensions/AssetsManager/PackageArchive.h"
#include "platform/FileServiceFixture.h"
#include "platform_linux/plist/UserDefaultsStore.h"
#include "support/RecordingScriptEngine.h"
#include "support/ScopedEnvironment.h"
#include "support/UpdatePackageFixture.h"
#include "support/WorkCost.h"
#include "support/network/TestCertificates.h"
#include "support/network/TestHttpServer.h"
#include "support/user_default/CCUserDefault.h"

using fennec::CCUserDefault;
using fennec::extension::AssetsManager;

namespace fennec_test {
namespace {

// Drives the updater from end to end: a test server answers on its own thread, the updater works
// in the background, and its events reach a recording script engine as the test steps the
// scheduler. Most tests publish a version and a package, run frames until the last event is a
// success or an error, and then check the installed files, the recorded versions, the log and the
// requests the server saw. Two recorded values steer an update: the version in use, and the
// version of a package already downloaded but not yet unpacked. The recorded events pile up, so
// they are cleared before an update is run again in the same test.
const int kHandler = 7;

// What the test server answers, by path; changed by the test while the server runs.
class Routes
{
public:
    // Replaces any earlier answer for the path. The lock is needed because the server asks for
    // answers while the test sets them.
    void set(const std::string& path, const TestResponse& response)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = response;
    }
    // Returns a copy made under the lock, so a later set cannot alter a response that is being
    // sent. The whole request target is the key, and a path that was not set gets a 404, which is
    // how a test leaves out a signature, for example.
    TestResponse answer(const RecordedRequest& request)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_routes.find(request.target);
        if (found != m_routes.end())
            return found->second;
        TestResponse missing;
        missing.status = 404;
        return missing;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, TestResponse> m_routes;
};

TestResponse ok(const std::string& body)
{
    TestResponse response;
    response.body = body;
    return response;
}

// Bytes that deflate cannot shrink, so that a package is as large as its content.
std::string noise(size_t size)
{
    // The constant seed makes the bytes the same on every call of the same size, so a test can
    // call this again to get the expected content of an installed file.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// A disk of its own for a folder, with the given bytes free: a tmpfs of that size mounted by
// the test where it may mount one, else the updater's free-space query answering for it.
// Unmounted, or the real query put back, when it goes.
class DiskWithFreeSpace
{
public:
    // The folder is made here, one level deep, so its parent has to exist. Storage paths that
    // should live on this disk are set by the test afterwards.
    DiskWithFreeSpace(const std::string& folder, unsigned long long freeBytes) : m_folder(folder)
    {
        mkdir(folder.c_str(), 0755);
        const std::string options = "size=" + std::to_string(freeBytes);
        // Mounting needs privileges that a test run often lacks. A failure is therefore expected
        // and just selects the other way of limiting the space.
        m_mounted = mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        // The number is captured by value because the query is called after the constructor has
        // returned. It gives the same answer for any path and does not shrink as files are
        // written.
        if (!m_mounted)
            AssetsManager::setFreeSpaceQuery([freeBytes](const std::string&, unsigned long long* bytes) {
                *bytes = freeBytes;
                return true;
            });
    }
    ~DiskWithFreeSpace()
    {
        // The lazy unmount detaches the folder at once, even if a file on it is still open.
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
        else
            AssetsManager::setFreeSpaceQuery(nullptr);
    }
    // A copy would unmount the folder, or put the real query back, a second time.
    DiskWithFreeSpace(const DiskWithFreeSpace&) = delete;
    DiskWithFreeSpace& operator=(const DiskWithFreeSpace&) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

class AssetsManagerTest : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        // The director is created before the base class sets up, and the user defaults are dropped
        // after it, so that values kept in memory from an earlier test do not carry over into this
        // one.
        fennec::CCDirector::sharedDirector();
        FileServiceFixture::SetUp();
        fennec::CCUserDefault::purgeSharedUserDefault();
        fennec::platform::UserDefaultsStore::resetStandard();
        script = new RecordingScriptEngine();
        fennec::CCScriptEngineManager::sharedManager()->setScriptEngine(script);
        mkdir((home.path() + "Documents").c_str(), 0755);
        storage = home.path() + "Documents/updates/";
        // The updater's own folder stands beside the storage folder and takes its name from it:
        // "updates" gives ".updates.fennec-update". It holds the downloaded package, the lock and
        // the installs. A test that moves the storage has to move this path too if it looks
        // inside.
        work = home.path() + "Documents/.updates.fennec-update/";
        // A file next to the storage folder but outside it. An archive entry or link that reaches
        // one level up could touch it, so its content shows whether anything got out.
        canary = home.path() + "Documents/canary.txt";
        std::ofstream(canary) << "canary";
        // The install in use: version "1" with two files.
        mkdir(storage.c_str(), 0755);
        std::ofstream(storage + "marker.txt") << "v1";
        std::ofstream(storage + "kept.txt") << "kept";
        // The recorded version is what the server's text is compared with, so the "2" of publish
        // counts as new.
        defaults()->setStringForKey("current-version-code", "1");
    }

    void TearDown() override
    {
        fennec::CCScriptEngineManager::sharedManager()->removeScriptEngine();
        fennec::CCUserDefault::purgeSharedUserDefault();
        fennec::platform::UserDefaultsStore::resetStandard();
        FileServiceFixture::TearDown();
    }

    CCUserDefault* defaults() { return CCUserDefault::sharedUserDefault(); }

    // The server's callback reads routes through this object and the server uses identity by plain
    // pointer. Both members are declared before the server, so they are destroyed after it.
    // Calling with false gives plain HTTP as long as identity was not set earlier in the same
    // test.
    void startServer(bool tls = true)
    {
        if (tls)
            identity = TestCertificateAuthority::shared().issueForLocalHost();
        server.reset(new TestHttpServer([this](const RecordedRequest& r) { return routes.answer(r); }, identity.get()));
    }

    // Reads the server's address and the storage path at the time of the call: a test that changes
    // the storage does so before making the manager, and a restarted server needs a new manager.
    std::unique_ptr<AssetsManager> makeManager(const std::string& packagePath = "/package.zip")
    {
        std::unique_ptr<AssetsManager> manager(
            new AssetsManager(server->url(packagePath).c_str(), server->url("/version").c_str(), storage.c_str()));
        manager->registerScriptHandler(kHandler);
        return manager;
    }

    // Serves version "2" and a package of the entries.
    void publish(const std::vector<ZipEntry>& entries)
    {
        routes.set("/version", ok("2"));
        // The archive is also left on disk as built.zip, where tests read it back to cut it, sign
        // it or plant it as an earlier download.
        routes.set("/package.zip", ok(writeZipArchive(home.path() + "built.zip", entries)));
    }

    // Keeps the order in which the events arrived: progress numbers first, then the outcome. Other
    // calls to the script engine are passed over, and an event sent to another handler fails the
    // test here.
    std::vector<std::string> events() const
    {
        std::vector<std::string> texts;
        for (const ScriptCall& call : script->calls)
            if (call.name == "executeEvent") {
                EXPECT_EQ(call.handler, kHandler);
                texts.push_back(call.text);
            }
        return texts;
    }

    // One step of 1/60 s. Events come out during such steps, on the test's thread, so without them
    // an update would appear to send none.
    void frame() { fennec::CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60.0f); }

    // Runs frames until the update ends with "success" or an error event (20 s at most).
    std::string runUntilDone()
    {
        // Looks at the last recorded event, wherever it came from. If an earlier update's
        // "success" is still recorded, the loop returns after one frame without waiting for the
        // new update, which is why tests clear the calls first.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            const std::vector<std::string> texts = events();
            if (!texts.empty() && (texts.back() == "success" || texts.back().compare(0, 5, "error") == 0))
                return texts.back();
            // Gives the background work and the server time to run instead of spinning through
            // frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Matches no outcome a test expects, so a timeout shows up as a readable mismatch.
        return "<no end>";
    }

    // Runs the update until it ends, as runUntilDone, with the log it writes meanwhile.
    std::string updateCapturingLog(AssetsManager& manager, std::string* log)
    {
        // The capture is opened and closed within this function, so an assertion that ends the
        // test early cannot leave standard output captured.
        testing::internal::CaptureStdout();
        manager.update();
        const std::string outcome = runUntilDone();
        *log = testing::internal::GetCapturedStdout();
        return outcome;
    }

    // Counts requests whose target is exactly the path: a request for "/package.zip.sig" does not
    // count as one for "/package.zip". The count runs from the start of the present server.
    int hits(const std::string& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : server->requests())
            count += request.target == path;
        return count;
    }

    // Reads through the storage path, as the game would, so it sees whichever install is in use at
    // that moment.
    std::string installed(const std::string& name) { return readWholeFile(storage + name); }

    bool exists(const std::string& path)
    {
        struct stat info;
        // lstat looks at the link itself, so a symbolic link that points nowhere still counts as
        // existing.
        return lstat(path.c_str(), &info) == 0;
    }

    RecordingScriptEngine* script = nullptr;
    std::string storage;
    std::string work;
    std::string canary;
    Routes routes;
    std::unique_ptr<TlsIdentity> identity;
    std::unique_ptr<TestHttpServer> server;
};

TEST_F(AssetsManagerTest, NewVersionIsDownloadedUnpackedAndPutFirst)
{
    startServer();
    // No directory entries: the folders are made on the way.
    publish({ { "marker.txt", "v2" }, { "scripts/game/module.lua", "return 2" } });
    // Opened before the update and read after it. The stream follows the file it opened, not the
    // name, so it tells replacing a file from writing over it.
    std::ifstream oldMarker(storage + "marker.txt");
    auto manager = makeManager();

    manager->update();
    ASSERT_EQ(runUntilDone(), "success");

    const std::vector<std::string> texts = events();
    ASSERT_GE(texts.size(), 2u);
    // Leaves out the last text, the outcome. Converting to a number and back accepts "42" but not
    // "042", "42%" or an error name.
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        EXPECT_EQ(texts[i], std::to_string(atoi(texts[i].c_str()))) << "progress event " << i;
    EXPECT_EQ(texts[texts.size() - 2], "100");
    EXPECT_EQ(files()->getSearchPaths().front(), storage);
    EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "2");
    // The record of a downloaded package is emptied once it is installed; otherwise the next
    // update would go by a file that is gone.
    EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
    EXPECT_EQ(manager->getVersion(), "2");
    EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
    EXPECT_EQ(installed("marker.txt"), "v2");
    EXPECT_EQ(installed("scripts/game/module.lua"), "return 2");
    EXPECT_EQ(installed("kept.txt"), "kept");
    EXPECT_EQ(files()->fullPathForFilename("scripts/game/module.lua"), storage + "scripts/game/module.lua");
    // The file the old install held open was replaced, never written through.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldMarker), std::istreambuf_iterator<char>()), "v1");
    EXPECT_EQ(readWholeFile(canary), "canary");
    EXPECT_EQ(hits("/package.zip"), 1);

    // The next package changes one file over an install that is now a switched one: the
    // others stay, and the install it replaces is gone.
    routes.set("/version", ok("3"));
    routes.set("/package.zip", ok(writeZipArchive(home.path() + "built.zip", { { "marker.txt", "v3" } })));
    // Without this the "success" of the first update would end the second wait at once.
    script->calls.clear();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    EXPECT_EQ(installed("marker.txt"), "v3");
    EXPECT_EQ(installed("scripts/game/module.lua"), "return 2");
    EXPECT_EQ(installed("kept.txt"), "kept");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(work))
        left.push_back(entry.path().filename().string());
    // A directory is listed in no particular order. Sorted, the install comes before "lock".
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u) << testing::PrintToString(left);
    EXPECT_EQ(left[0].compare(0, 8, "install-"), 0) << left[0];
    EXPECT_EQ(left[1], "lock");
}

// Calls checkUpdate alone, without an update. A true result means there is something to download
// and sends no event; a false one sends exactly one event that says why.
TEST_F(AssetsManagerTest, VersionCheckOutcomes)
{
    startServer();
    struct Case
    {
        const char* name;
        TestResponse response;
        bool expected;
        const char* event;
    };
    // The body is a valid new version, so the status 500 is the sole reason for refusing it.
    TestResponse failing = ok("2");
    failing.status = 500;
    // The version is compared as exact text, so "1" with a newline differs from "1". The last body
    // is 4097 bytes, one past the 4096 allowed.
    const std::vector<Case> cases = {
        { "same version", ok("1"), false, "errorNoNewVersion" },
        { "trailing newline counts as new", ok("1\n"), true, nullptr },
        { "server error", failing, false, "errorNetwork" },
        { "longer than 4 KiB", ok(std::string(4097, '9')), false, "errorNetwork" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script->calls.clear();
        // Emptied for each case, so that a storage folder put first by the case before cannot pass
        // for this one's.
        files()->setSearchPaths({});
        routes.set("/version", c.response);
        auto manager = makeManager();
        EXPECT_EQ(manager->checkUpdate(), c.expected);
        // Events arrive in a later frame, the search path at once.
        EXPECT_TRUE(events().empty());
        // The storage goes to the front of the search paths when the installed version is already
        // the newest. A new version does not do that yet, and neither does a failed check.
        const bool first = !files()->getSearchPaths().empty() && files()->getSearchPaths().front() == storage;
        EXPECT_EQ(first, c.event != nullptr && std::string(c.event) == "errorNoNewVersion");
        frame();
        frame();
        if (c.event)
            EXPECT_EQ(events(), std::vector<std::string>{ c.event });
        else
            EXPECT_TRUE(events().empty());
    }
}

TEST_F(AssetsManagerTest, PackageUrlWithoutZipIsRefusedWithoutEvent)
{
    // The server offers a complete update, so the ending of the package address is the one thing
    // that can stop this.
    startServer();
    publish({ { "marker.txt", "v2" } });
    auto manager = makeManager("/package.tar");
    testing::internal::CaptureStdout();
    manager->update();
    frame();
    frame();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no version file url, or no package url, or the package is not a zip file"), std::string::npos);
    EXPECT_TRUE(events().empty());
    // Refused before the version is even asked for. The outcome is a log line alone, so the test
    // steps two frames rather than waiting for an event.
    EXPECT_TRUE(server->requests().empty());
}

// Without a length there is no total to take a percentage of, so progress stays at 0 up to the
// end, even though the update succeeds.
TEST_F(AssetsManagerTest, UnannouncedSizeReportsZeroProgress)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    TestResponse package = ok(readWholeFile(home.path() + "built.zip"));
    package.unannouncedLength = true;
    routes.set("/package.zip", package);
    auto manager = makeManager();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    std::vector<std::string> texts = events();
    // Drops the closing "success", which leaves the progress events.
    texts.pop_back();
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts)
        EXPECT_EQ(text, "0");
}

TEST_F(AssetsManagerTest, UnwritableStorageGivesErrorCreateFile)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    // A plain file where the storage folder's parent should be: nothing can be made there,
    // not even by root.
    std::ofstream(home.path() + "blocker") << "x";
    // Changed before the manager is made, since the path is handed to its constructor.
    storage = home.path() + "blocker/updates/";
    auto manager = makeManager();
    manager->update();
    EXPECT_EQ(runUntilDone(), "errorCreateFile");
    EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
}

TEST_F(AssetsManagerTest, ADamagedDownloadIsDeletedAndTheNextUpdateDownloadsAgain)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    // Kept aside to derive the cut version from it, and to serve it whole at the end.
    const std::string good = readWholeFile(home.path() + "built.zip");
    struct Case
    {
        const char* name;
        std::string package;
        const char* reason;
    } cases[] = {
        { "cut short", good.substr(0, good.size() / 2), "it is not a zip archive" },
        { "not a zip at all", "<html>503 Service Unavailable</html>", "it is not a zip archive" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.set("/package.zip", ok(c.package));
        script->calls.clear();
        auto manager = makeManager();
        std::string log;
        const std::string outcome = updateCapturingLog(*manager, &log);
        ASSERT_EQ(outcome, "errorUncompress");
        frame();
        // One line names the file, where it came from and why it was refused.
        const std::string line = "AssetsManager: the package " + work + "fennec-update-temp-package.zip (from " +
                                 server->url("/package.zip") + ") is not installed: ";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        // Cuts the log down to the one line that starts with the package's name, so the reason and
        // the promise to download again must both stand in it and not elsewhere in the log.
        const std::string rest = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(rest.find(c.reason), std::string::npos) << rest;
        EXPECT_NE(rest.find("it is deleted, the next update downloads it again"), std::string::npos) << rest;
        EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        // With this record empty the next update downloads the package instead of unpacking what
        // it thinks is there. The version in use stays "1", so the server's "2" remains new.
        EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
        EXPECT_EQ(installed("marker.txt"), "v1");
        EXPECT_EQ(installed("kept.txt"), "kept");
    }

    // The server mends the package under the same version text: the next update fetches it.
    routes.set("/package.zip", ok(good));
    script->calls.clear();
    auto manager = makeManager();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    // One download for each of the two damaged packages and one for the good one: no failed file
    // was used again.
    EXPECT_EQ(hits("/package.zip"), 3);
    EXPECT_EQ(installed("marker.txt"), "v2");
}

TEST_F(AssetsManagerTest, AFirstRunOnAnEmptyWritableFolderSucceeds)
{
    startServer();
    publish({ { "scripts/module.lua", "return 2" } });
    // An empty version stands for nothing installed yet, so whatever the server names is new.
    defaults()->setStringForKey("current-version-code", "");
    // Neither the storage folder nor its parents exist yet.
    storage = home.path() + "Documents/fresh/tmpdir/res/";
    auto manager = makeManager();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    EXPECT_EQ(installed("scripts/module.lua"), "return 2");
    EXPECT_EQ(files()->fullPathForFilename("scripts/module.lua"), storage + "scripts/module.lua");
}

// The install is switched as a whole folder, so a storage path equal to the writable folder, or
// above it, would put the player's other files at stake. The cases name that folder directly,
// without its slash, through "..", by its parent and through a symbolic link.
TEST_F(AssetsManagerTest, AStoragePathThatIsOrHoldsTheWritableFolderIsRefused)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    const std::string documents = home.path() + "Documents/";
    symlink(documents.c_str(), (home.path() + "documents-link").c_str());
    const std::string refused[] = {
        documents,
        home.path() + "Documents",
        home.path() + "Documents/updates/..",
        home.path(),
        home.path() + "documents-link/",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        script->calls.clear();
        storage = path;
        testing::internal::CaptureStdout();
        auto manager = makeManager();
        manager->update();
        const std::string outcome = runUntilDone();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(outcome, "errorCreateFile");
        // The log shows the path with a closing slash even where the caller left it out, so
        // "Documents/updates/.." is expected as "Documents/updates/../".
        const std::string kept = path.back() == '/' ? path : path + "/";
        EXPECT_NE(log.find("AssetsManager: refusing the storage path " + kept + " is or holds the writable folder " +
                           documents),
                  std::string::npos)
            << log;
        // The refusal comes before any request, the version check included.
        EXPECT_TRUE(server->requests().empty());
        EXPECT_EQ(readWholeFile(canary), "canary");
        EXPECT_FALSE(std::filesystem::is_symlink(home.path() + "Documents"));
        // Where the updater's working folder would stand if Documents itself were the storage, by
        // the same naming as for "updates".
        EXPECT_FALSE(exists(home.path() + ".Documents.fennec-update"));
    }
}

// Each archive arrives intact over HTTPS, so the refusal has to come from unpacking. The same
// three things are checked after every one: the error event, the old files with their old content,
// and nothing written outside.
TEST_F(AssetsManagerTest, HostileArchivesAreRefusedAndTheInstallStaysInUse)
{
    startServer();
    const std::string built = home.path() + "built.zip";
    // An absolute path within the test's own home folder, so that an entry that did escape would
    // be cleaned up with it.
    const std::string outside = home.path() + "abs-target.txt";
    struct Case
    {
        const char* name;
        std::function<std::string()> make;
    };
    // The cases fall into three groups: names and links that lead outside, amounts that would
    // exhaust memory or disk, and archives whose own figures contradict their content. In the
    // first case a harmless entry comes before the bad one, so a partly unpacked archive must not
    // take effect either.
    const std::vector<Case> cases = {
        { "parent folder", [&] { return writeZipArchive(built, { { "ok.txt", "x" }, { "../x", "escaped" } }); } },
        { "absolute path", [&] { return writeZipArchive(built, { { outside, "escaped" } }); } },
        { "climbing through a folder", [&] { return writeZipArchive(built, { { "a/../../b", "escaped" } }); } },
        { "symbolic link", [&] { return writeZipWithSymlink(built, "marker.txt", "../canary.txt"); } },
        { "600-byte name", [&] { return writeZipArchive(built, { { std::string(600, 'n'), "x" } }); } },
        { "100,000 entries",
          [&] {
              std::vector<ZipEntry> many;
              for (int i = 0; i < 100000; ++i)
                  many.push_back({ "f" + std::to_string(i), "", true });
              return writeZipArchive(built, many);
          } },
        { "1 GB entry compressed to 1 MB", [&] { return writeZipBomb(built, "bomb.bin", 1024); } },
        { "64 MB entry compressed 1000:1", [&] { return writeZipBomb(built, "bomb.bin", 64); } },
        { "declared size too large", [&] { return writeZipWithDeclaredSize(built, "marker.txt", "v2", 5); } },
        { "declared size too small", [&] { return writeZipWithDeclaredSize(built, "marker.txt", "v2v2v2", 2); } },
        { "truncated archive",
          [&] {
              const std::string whole = writeZipArchive(built, { { "marker.txt", std::string(5000, 'v') } });
              // The end record of a zip archive without a comment is 22 bytes, so cutting 30
              // removes it together with the tail of the entry list before it.
              return whole.substr(0, whole.size() - 30);
          } },
    };
    // One manager serves all cases, so each also shows that the refusal before it did not stop the
    // next update.
    auto manager = makeManager();
    routes.set("/version", ok("2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous archive, so that each case builds its own from nothing.
        remove(built.c_str());
        routes.set("/package.zip", ok(c.make()));
        script->calls.clear();
        // Makes the update download this case's package rather than take one recorded as
        // downloaded.
        defaults()->setStringForKey("downloaded-version-code", "");
        manager->update();
        EXPECT_EQ(runUntilDone(), "errorUncompress");
        EXPECT_EQ(installed("marker.txt"), "v1");
        EXPECT_EQ(installed("kept.txt"), "kept");
        EXPECT_EQ(readWholeFile(canary), "canary");
        EXPECT_FALSE(exists(home.path() + "Documents/x"));
        EXPECT_FALSE(exists(home.path() + "b"));
        EXPECT_FALSE(exists(outside));
        EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
    }
    // No staged install is left behind.
    manager.reset();
    for (const auto& entry : std::filesystem::directory_iterator(work))
        EXPECT_NE(entry.path().filename().string().compare(0, 8, "install-"), 0) << entry.path();
}

TEST_F(AssetsManagerTest, PlainHttpPackagesNeedAValidSignature)
{
    // Over plain HTTP the connection proves nothing about the sender, so the package needs a
    // signature that matches the configured public key.
    startServer(false);
    SigningKey key;
    SigningKey otherKey;
    publish({ { "marker.txt", "v2" } });
    const std::string package = readWholeFile(home.path() + "built.zip");
    fennec::CCConfiguration* configuration = fennec::CCConfiguration::sharedConfiguration();

    // No key: refused before anything is downloaded.
    auto manager = makeManager();
    testing::internal::CaptureStdout();
    manager->update();
    EXPECT_EQ(runUntilDone(), "errorNetwork");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("needs the public key \"fennec.updater.public_key\""),
              std::string::npos);
    // The version was read, but without a key no package could be accepted, so it is not fetched.
    EXPECT_EQ(hits("/package.zip"), 0);

    // The configuration is shared by the whole process. The last line of the test empties the
    // entry again so that later tests start without a key.
    configuration->setObject(AssetsManager::kPublicKeyConfigurationKey,
                             fennec::CCString::create(key.publicKeyBase64()));
    struct Case
    {
        const char* name;
        TestResponse signature;
        const char* event;
    };
    TestResponse missing;
    missing.status = 404;
    // The valid signature comes last because its success changes the installed files; the cases
    // before it check that "v1" is still in use. The second case signs the package with one space
    // added, so a single extra byte must be enough to fail.
    const std::vector<Case> cases = {
        { "signed by another key", ok(otherKey.sign(package)), "errorNetwork" },
        { "signature of other bytes", ok(key.sign(package + " ")), "errorNetwork" },
        { "no signature", missing, "errorNetwork" },
        { "signed", ok(key.sign(package)), "success" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The signature is fetched from the package's own address with ".sig" added.
        routes.set("/package.zip.sig", c.signature);
        script->calls.clear();
        manager->update();
        EXPECT_EQ(runUntilDone(), c.event);
        frame();
        if (std::string(c.event) != "success") {
            EXPECT_EQ(installed("marker.txt"), "v1");
            EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
            // A package that failed its check is not kept, so a correct signature published later
            // goes with a new download.
            EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        }
    }
    EXPECT_EQ(installed("marker.txt"), "v2");
    configuration->setObject(AssetsManager::kPublicKeyConfigurationKey, fennec::CCString::create(""));
}

// Another program cuts the package while the updater reads it, for its signature check (over
// plain HTTP) or for unpacking (over HTTPS). The cut lands where it always can: the package open
// and its size known, nothing of it read yet. It is refused with a line, deleted and downloaded
// again by the next update; a mapping of it would have ended the game with SIGBUS.
TEST_F(AssetsManagerTest, APackageCutWhileItIsReadIsRefusedDeletedAndDownloadedAgain)
{
    SigningKey key;
    fennec::CCConfiguration* configuration = fennec::CCConfiguration::sharedConfiguration();
    const struct
    {
        const char* name;
        bool tls;
        const char* event;
        const char* refusal;
    } cases[] = {
        { "during its signature check", false, "errorNetwork",
          ") is not checked: it was cut short while it was read (%zu of %zu bytes); it is discarded, the next "
          "update downloads it again" },
        { "during unpacking", true, "errorUncompress",
          ") is not installed: it was cut short while it was read (%zu of %zu bytes); it is deleted, the next "
          "update downloads it again" },
    };
    // Every case starts its own server, so the request counts begin at zero. The plain one comes
    // first, while identity is still unset, and the key is emptied for the HTTPS case, where it is
    // not needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startServer(c.tls);
        // Noise larger than a page, so that pages past the cut hold no file at all.
        publish({ { "marker.txt", c.name }, { "noise.bin", noise(100000) } });
        const std::string package = readWholeFile(home.path() + "built.zip");
        routes.set("/package.zip.sig", ok(key.sign(package)));
        configuration->setObject(AssetsManager::kPublicKeyConfigurationKey,
                                 fennec::CCString::create(c.tls ? "" : key.publicKeyBase64()));
        defaults()->setStringForKey("current-version-code", "1");
        // Not always "v1": the second case starts from what the first one installed. The recorded
        // version is put back to "1" so that "2" is new again.
        const std::string before = installed("marker.txt");
        int cuts = 0;
        // The hook gets the path of the package just opened and cuts it to half. The counter
        // limits this to the first opening, so that later ones read the file as it is.
        fennec::extension::PackageArchive::setOpenedHook([&](const std::string& path) {
            if (cuts++ == 0)
                EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(package.size() / 2)), 0);
        });
        script->calls.clear();
        auto manager = makeManager();
        std::string log;
        const std::string outcome = updateCapturingLog(*manager, &log);
        frame();
        // The hook refers to local variables of this loop pass, so it has to be removed before
        // they go.
        fennec::extension::PackageArchive::setOpenedHook(nullptr);
        EXPECT_EQ(outcome, c.event);
        char refusal[256];
        // The expected text names the bytes present and the size known at opening: a package of
        // 100400 bytes would read "50200 of 100400 bytes".
        snprintf(refusal, sizeof(refusal), c.refusal, package.size() / 2, package.size());
        const std::string line = "AssetsManager: the package " + work + "fennec-update-temp-package.zip (from " +
                                 server->url("/package.zip") + refusal;
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
        EXPECT_EQ(installed("marker.txt"), before);

        script->calls.clear();
        manager->update();
        ASSERT_EQ(runUntilDone(), "success");
        // The cut package and its replacement, both from this case's server.
        EXPECT_EQ(hits("/package.zip"), 2);
        EXPECT_EQ(installed("marker.txt"), c.name);
        EXPECT_EQ(installed("noise.bin"), noise(100000));
    }
    configuration->setObject(AssetsManager::kPublicKeyConfigurationKey, fennec::CCString::create(""));
}

// What stands at the package's place when an update goes to unpack it, left by another build or
// put there since: one larger than any download takes, or a pipe. Refused before a byte of it is
// read, deleted, and downloaded again.
TEST_F(AssetsManagerTest, ALeftPackagePast512MiBOrAPipeIsRefusedUnreadAndDownloadedAgain)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    // The updater's folder normally comes into being during an update; here it has to exist
    // beforehand to hold the planted file.
    mkdir(work.c_str(), 0755);
    const std::string package = work + "fennec-update-temp-package.zip";
    const struct
    {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        { "past 512 MiB",
          [&] {
              std::ofstream(package).close();
              // Extending an empty file this way leaves a hole, so it has a size one byte past the
              // limit while taking almost no disk space.
              ASSERT_EQ(truncate(package.c_str(), static_cast<off_t>(AssetsManager::kMaxPackageBytes + 1)), 0);
          },
          "it is larger than 536870912 bytes" },
        { "a pipe", [&] { ASSERT_EQ(mkfifo(package.c_str(), 0600), 0); }, "it cannot be read (not a regular file)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        defaults()->setStringForKey("current-version-code", "1");
        // Recording the server's version as downloaded sends the update straight to unpacking the
        // planted file. The version in use goes back to "1" because the previous case ended with
        // "2" installed.
        defaults()->setStringForKey("downloaded-version-code", "2");
        script->calls.clear();
        // The server is shared by both cases, so downloads are counted from here.
        const int downloads = hits("/package.zip");
        auto manager = makeManager();
        // Measures from this point on. Reading the large file even in part, or loading it into
        // memory, would pass the limits of 1 MiB read and 32 MiB more at the peak.
        const WorkCost cost;
        std::string log;
        EXPECT_EQ(updateCapturingLog(*manager, &log), "errorUncompress");
        EXPECT_LT(cost.bytesRead(), 1 << 20);
        EXPECT_LT(cost.peakKilobytes(), 32 * 1024) << "kB more at the peak";
        EXPECT_NE(log.find("AssetsManager: the package " + package + " (from " + server->url("/package.zip") +
                           ") is not installed: " + c.reason +
                           "; it is deleted, the next update downloads it again"),
                  std::string::npos)
            << log;
        frame();
        EXPECT_FALSE(exists(package));
        // Refusing the planted file does not start a download in the same update; that happens in
        // the next one, which then adds exactly one request.
        EXPECT_EQ(hits("/package.zip"), downloads);

        script->calls.clear();
        manager->update();
        ASSERT_EQ(runUntilDone(), "success");
        EXPECT_EQ(hits("/package.zip"), downloads + 1);
        EXPECT_EQ(installed("marker.txt"), "v2");
    }
}

TEST_F(AssetsManagerTest, DestroyedDuringDownloadStopsItsWorker)
{
    startServer();
    publish({ { "marker.txt", std::string(100000, 'v') } });
    // The body is held back until the server stops: only a worker that gives up the
    // download lets the destruction end before that.
    TestResponse held = ok(readWholeFile(home.path() + "built.zip"));
    // Ten minutes, far beyond the 60 s that the test waits for the destruction.
    held.bodyDelayMilliseconds = 600000;
    routes.set("/package.zip", held);
    auto manager = makeManager();
    // Nor may the transfer's own stall limit end it.
    manager->setTransferTimeout(3600);
    manager->update();
    // The manager is to be destroyed in the middle of a transfer, so the test waits until the
    // request has reached the server.
    while (hits("/package.zip") == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Destroying on another thread lets the test give up waiting and report a failure, where a
    // direct call would hang with the download.
    std::future<void> destroyed = std::async(std::launch::async, [&manager] { manager.reset(); });
    const bool stopped = destroyed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!stopped)
        server->stop(); // lets the stuck download, and the destruction, end
    // The other thread refers to the local manager, so it has to be finished before the test goes
    // on or ends.
    destroyed.wait();
    EXPECT_TRUE(stopped) << "the destruction waited for the download to finish";
    // Anything the destroyed manager had left in the scheduler would run in these frames.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(installed("marker.txt"), "v1");
    server->stop();
}

TEST_F(AssetsManagerTest, HugeOrSilentVersionFilesAreNetworkErrors)
{
    startServer();
    TestResponse silent;
    // The connection is accepted but no answer follows, so nothing but a time limit can end the
    // check.
    silent.silent = true;
    const std::string versionUrl = server->url("/version");
    // Each case fails for one known reason. The first meets the size limit; the second must stop
    // at the 1 s connection limit although 60 s are allowed for the transfer; the third has 1 s
    // for the transfer and no connection limit given.
    const struct
    {
        TestResponse response;
        std::string logged;
        unsigned int connectionTimeout;
        unsigned int transferTimeout;
    } cases[] = {
        // The test server takes its time to start sending so much.
        { ok(std::string(100 * 1024 * 1024, '7')), "the version file is longer than 4096 bytes", 0, 60 },
        // A server that accepts and never answers holds the check no longer than the
        // connection time-out, whatever the transfer time-out says.
        { silent,
          "can not get version file content, error code is 28 (time-out: " + versionUrl +
              " gave no version text within 1 s",
          1, 60 },
        { silent, "can not get version file content, error code is 28 (time-out: " + versionUrl, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        script->calls.clear();
        routes.set("/version", c.response);
        auto manager = makeManager();
        manager->setConnectionTimeout(c.connectionTimeout);
        manager->setTransferTimeout(c.transferTimeout);
        // The logged reason shows which limit ended the transfer (28 is the transfer
        // library's time-out); a limit not applied would leave the check waiting.
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(manager->checkUpdate());
        // Measures the check alone, without building the manager or reading the log.
        const auto waited = std::chrono::steady_clock::now() - start;
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Twenty times the 1 s limit, for a busy machine, and a third of the 60 s one that
        // must not apply.
        if (c.response.silent) {
            EXPECT_LT(waited, std::chrono::seconds(20)) << std::chrono::duration<double>(waited).count() << " s";
        }
        frame();
        EXPECT_EQ(events(), std::vector<std::string>{ "errorNetwork" });
    }
    server->stop();
}

TEST_F(AssetsManagerTest, OversizedOrCutShortDownloadsAreStoppedAndLeaveNoFile)
{
    startServer();
    publish({ { "marker.txt", "v2" } });
    const std::string good = readWholeFile(home.path() + "built.zip");
    const std::string packageUrl = server->url("/package.zip");
    // The server repeats these 64 KiB without end and without giving a length, so the limit has to
    // be noticed while the bytes come in.
    TestResponse endless = ok(std::string(64 * 1024, 'z'));
    endless.endless = true;
    TestResponse announced = ok(std::string(2 * 1024 * 1024, 'z'));
    TestResponse cut = ok(good);
    // Announces 1000 bytes more than it sends, which gives the "1000 bytes remaining" of the
    // expected message. The body itself is a good package, so the missing length alone makes it
    // fail.
    cut.announcedLength = static_cast<long long>(good.size()) + 1000;
    const std::string tooLarge = "AssetsManager: the package " + packageUrl +
                                 " is larger than 1048576 bytes; the download is stopped and the partial file deleted";
    const struct
    {
        const char* name;
        TestResponse package;
        std::string logged;
    } cases[] = {
        { "endless body of no announced length", endless, tooLarge },
        { "announced length above the limit", announced, tooLarge },
        { "body cut short", cut,
          "error when download package " + packageUrl + " (transfer closed with 1000 bytes remaining to read)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routes.set("/package.zip", c.package);
        script->calls.clear();
        auto manager = makeManager();
        // 1024 * 1024 = 1048576, the number in the expected line. The announced body of 2 MiB is
        // above it; the short one is far below and fails for another reason.
        manager->setMaxPackageSize(1024 * 1024);
        std::string log;
        const std::string outcome = updateCapturingLog(*manager, &log);
        EXPECT_EQ(outcome, "errorNetwork");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (c.package.body.size() > 1024 * 1024 && !c.package.endless) {
            // Refused on its announced length, before any of its body counts as progress.
            std::vector<std::string> texts = events();
            // The last text is the error itself; those before it are progress.
            texts.pop_back();
            for (const std::string& text : texts)
                EXPECT_EQ(text, "0");
        }
        EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(installed("marker.txt"), "v1");
    }
    server->stop();
}

TEST_F(AssetsManagerTest, ADownloadThatWouldLeaveLessThan64MiBFreeIsStoppedAndDeleted)
{
    startServer();
    // Room for 2 MiB above the 64 MiB the disk keeps free.
    const std::string disk = home.path() + "Documents/disk/";
    const unsigned long long room = 2ull << 20;
    // 64 MiB to be kept free plus 2 MiB of room. It is declared before the managers in this test,
    // so they are gone when the disk is unmounted.
    DiskWithFreeSpace small(disk, AssetsManager::kDiskReserveBytes + room);
    SCOPED_TRACE(small.mounted() ? "on a tmpfs of its own" : "on a disk the free-space query stands in for");
    // Both paths are moved onto the small disk; the working folder matters most, since the package
    // is downloaded into it.
    storage = disk + "updates/";
    work = disk + ".updates.fennec-update/";
    routes.set("/version", ok("2"));
    const std::string packageUrl = server->url("/package.zip");
    // Noise of 3 MiB cannot be compressed, so the package stays larger than the 2 MiB of room.
    const std::string tooLarge = writeZipArchive(home.path() + "large.zip", { { "big.bin", noise(room * 3 / 2) } });
    TestResponse unannounced = ok(tooLarge);
    unannounced.unannouncedLength = true;
    const struct
    {
        const char* name;
        TestResponse package;
    } cases[] = {
        { "announced length", ok(tooLarge) },
        // Written until it reaches the room, then deleted.
        { "no announced length", unannounced },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routes.set("/package.zip", c.package);
        script->calls.clear();
        auto manager = makeManager();
        std::string log;
        const std::string outcome = updateCapturingLog(*manager, &log);
        EXPECT_EQ(outcome, "errorCreateFile");
        // The line gives the room: what the disk had free less the 64 MiB it keeps.
        const std::string start = "AssetsManager: the package " + packageUrl + " is larger than the ";
        const std::string end = " bytes the disk of " + work +
                                " can take and keep 64 MiB free; the download is stopped and the partial file deleted";
        const size_t at = log.find(start);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        // Checked first because the next line subtracts the length of the ending; on a shorter
        // line that would wrap around.
        ASSERT_GT(line.size(), start.size() + end.size()) << line;
        EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
        // Conversion stops at the first character that is no digit, so it reads the number between
        // the two known parts of the line.
        const unsigned long long allowed = std::stoull(line.substr(start.size()));
        EXPECT_LE(allowed, room) << line;
        // The updater's own folders and files may take a little of the disk before the room is
        // worked out, so up to 64 KiB less than 2 MiB is accepted.
        EXPECT_GT(allowed, room - 64 * 1024) << line;
        EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "");
        EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
    }

    // A package that fits the room is taken.
    const std::string content = noise(room * 3 / 4);
    routes.set("/package.zip", ok(writeZipArchive(home.path() + "fits.zip", { { "big.bin", content } })));
    script->calls.clear();
    auto manager = makeManager();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    EXPECT_EQ(installed("big.bin"), content);
}

// The largest package is the limit set, itself at most 512 MiB; a package of exactly the
// limit is taken, whether its length is announced or found while it comes.
TEST_F(AssetsManagerTest, APackageOfExactlyTheLimitIsTakenAndNoLimitPasses512MiB)
{
    startServer();
    // Room for more than the largest limit.
    const std::string disk = home.path() + "Documents/disk/";
    // 1 GiB, so that the limit on the package size decides here and not the free space.
    DiskWithFreeSpace roomy(disk, 1ull << 30);
    storage = disk + "updates/";
    work = disk + ".updates.fennec-update/";
    routes.set("/version", ok("2"));
    const std::string package = writeZipArchive(home.path() + "built.zip", { { "marker.txt", "v2" } });
    const std::string packageUrl = server->url("/package.zip");
    TestResponse announced = ok(package);
    TestResponse unannounced = ok(package);
    unannounced.unannouncedLength = true;
    // Only the length is sent: refused before its body, or the body is found cut short.
    TestResponse pastTheMost = ok("PK");
    // One byte past the largest size allowed, announced without being sent: the body is two bytes
    // long.
    pastTheMost.announcedLength = static_cast<long long>(AssetsManager::kMaxPackageBytes) + 1;
    const unsigned long long size = package.size();
    // Builds the expected line from the limit that should be in force, which in the last case is
    // not the one that was set.
    const auto refusal = [&](unsigned long long limit) {
        return "AssetsManager: the package " + packageUrl + " is larger than " + std::to_string(limit) +
               " bytes; the download is stopped and the partial file deleted";
    };
    const struct
    {
        const char* name;
        TestResponse response;
        unsigned long long limit;
        std::string outcome;
        std::string logged;
    } cases[] = {
        { "exactly the limit, announced", announced, size, "success", "succeed downloading package " + packageUrl },
        { "exactly the limit, found", unannounced, size, "success", "succeed downloading package " + packageUrl },
        { "a byte more, announced", announced, size - 1, "errorNetwork", refusal(size - 1) },
        { "a byte more, found", unannounced, size - 1, "errorNetwork", refusal(size - 1) },
        { "a limit set past 512 MiB", pastTheMost, 1ull << 40, "errorNetwork", refusal(512ull * 1024 * 1024) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        routes.set("/package.zip", c.response);
        // A successful case leaves "2" recorded, which would make the next check find nothing new.
        defaults()->setStringForKey("current-version-code", "1");
        script->calls.clear();
        auto manager = makeManager();
        manager->setMaxPackageSize(c.limit);
        std::string log;
        const std::string outcome = updateCapturingLog(*manager, &log);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Holds for both outcomes: an installed package is deleted, as is a refused one.
        EXPECT_FALSE(exists(work + "fennec-update-temp-package.zip"));
        EXPECT_EQ(defaults()->getStringForKey("current-version-code"), c.outcome == "success" ? "2" : "1");
    }
    EXPECT_EQ(installed("marker.txt"), "v2");
}

TEST_F(AssetsManagerTest, StoppingMidUnpackKeepsThePackageAndTheRecordedVersion)
{
    startServer();
    // Hundreds of folders before the one file: a stop lands between entries.
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({ "d" + std::to_string(i) + "/", "", true });
    entries.push_back({ "marker.txt", "v2" });
    // Used here to build the archive and to offer version "2". The package is also on the server,
    // so a needless download would succeed and be seen in the count at the end.
    publish(entries);
    // A download completed by an earlier run: the update goes straight to unpacking it.
    mkdir(work.c_str(), 0755);
    const std::string package = work + "fennec-update-temp-package.zip";
    std::ofstream(package, std::ios::binary) << readWholeFile(home.path() + "built.zip");
    // Matches the version the server names, which is what marks the planted file as the package to
    // unpack.
    defaults()->setStringForKey("downloaded-version-code", "2");

    auto manager = makeManager();
    manager->update();
    // Destroying the manager right after the start stops the work wherever it has got to. The
    // checks below hold whether unpacking had begun or not, since an install takes effect as a
    // whole.
    manager.reset();

    EXPECT_TRUE(exists(package)) << "a stopped unpacking is no fault of the package";
    EXPECT_EQ(defaults()->getStringForKey("downloaded-version-code"), "2");
    EXPECT_EQ(defaults()->getStringForKey("current-version-code"), "1");
    EXPECT_EQ(installed("marker.txt"), "v1");

    // The next run unpacks what is there, without downloading it again.
    script->calls.clear();
    manager = makeManager();
    manager->update();
    ASSERT_EQ(runUntilDone(), "success");
    EXPECT_EQ(installed("marker.txt"), "v2");
    // Neither the stopped run nor the resumed one asked for the package.
    EXPECT_EQ(hits("/package.zip"), 0);
}

TEST_F(AssetsManagerTest, APrivateAuthorityIsTrustedWhenSslCertFileNamesIt)
{
    // Not the authority the test binary trusts by itself: only the environment vouches for it.
    const TestCertificateAuthority authority("Fennec Private CA");
    // Done by hand instead of with startServer, which would take the certificate from the shared
    // test authority.
    identity = authority.issueForLocalHost();
    server.reset(new TestHttpServer([this](const RecordedRequest& r) { return routes.answer(r); }, identity.get()));
    publish({ { "marker.txt", "v2" } });
    const std::string pem = home.path() + "private-ca.pem";
    authority.writePemFile(pem);
    auto manager = makeManager();
    // Both variables are cleared for the whole test, so that a setting from the machine running it
    // cannot change which authorities are accepted.
    ScopedEnvironment noBundle("CURL_CA_BUNDLE"), noFile("SSL_CERT_FILE");

    // Verification is on: without the authority the version check fails.
    EXPECT_FALSE(manager->checkUpdate());
    frame();
    EXPECT_EQ(events(), std::vector<std::string>{ "errorNetwork" });

    script->calls.clear();
    {
        // Stays set until the update has ended, because the version and the package are fetched in
        // separate transfers and both need the private authority.
        ScopedEnvironment trusted("SSL_CERT_FILE", pem);
        manager->update();
        ASSERT_EQ(runUntilDone(), "success");
    }
    EXPECT_EQ(installed("marker.txt"), "v2");
    // The failed check before it asked for no package.
    EXPECT_EQ(hits("/package.zip"), 1);
}

} // namespace
} // namespace fennec_test
