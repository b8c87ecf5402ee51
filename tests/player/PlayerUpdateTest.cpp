// Games run by the real player that update themselves from a server the test starts (plain
// HTTP, packages signed with a key named in the game's configuration): a module from the
// package replaces the bundled one at the next start (also with a relative writable path),
// and a player killed at any moment of an update leaves the old install or the new one,
// whole, which the next start completes. Each kill moment is a test case of its own, so
// that a parallel test run spreads them.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/PlayerProcess.h"
#include "support/UpdatePackageFixture.h"
#include "support/network/TestHttpServer.h"

namespace fennec_test {
namespace {

const int kMarkers = 60;

const char kMain[] = R"(
local files = CCFileUtils:sharedFileUtils()
CCConfiguration:sharedConfiguration():loadConfigFile("config.plist")
local function resource(name)
    local f = io.open(files:fullPathForFilename(name), "rb")
    local text = f:read("*a")
    f:close()
    return text
end
local storage = files:getWritablePath() .. "updates/"
manager = AssetsManager:new(resource("package-url.txt"), resource("version-url.txt"), storage)
local seen = {}
for i = 1, MARKERS do
    local f = io.open(storage .. "m" .. i .. ".txt", "rb")
    seen[#seen + 1] = f and f:read(1) or "-"
    if f then f:close() end
end
print("MARKERS " .. table.concat(seen))
manager:registerScriptHandler(function(event)
    if event == "success" or event:find("^error") then
        print("UPDATE " .. event)
        package.loaded["scripts.greeting"] = nil
        print("MODULE " .. require("scripts.greeting"))
        -- From inside its own event: the manager goes, the handler runs to its end.
        manager:delete()
        CCDirector:sharedDirector():endToLua()
    end
end)
manager:update()
CCDirector:sharedDirector():runWithScene(CCScene:create())
)";

// Marker files whose first byte is the version, the rest noise that does not compress, so
// unpacking takes long enough to be interrupted.
std::string marker(char version, std::mt19937& random)
{
    std::string bytes(32 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    bytes[0] = version;
    return bytes;
}

class PlayerUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::mt19937 random(11);
        std::vector<ZipEntry> entries = { { "scripts/greeting.lua", "return 'from the package'" } };
        for (int i = 1; i <= kMarkers; ++i)
            entries.push_back({ "m" + std::to_string(i) + ".txt", marker('2', random), true });
        package = writeZipArchive(scratch.path() + "package.zip", entries);
        signature = key.sign(package);
        server.reset(new TestHttpServer([this](const RecordedRequest& request) {
            TestResponse response;
            if (request.target == "/version") {
                response.body = "2";
            } else if (request.target == "/package.zip") {
                response.body = package;
                // Held back until the server stops: the player is surely killed in the middle
                // of the download, however slow the machine.
                if (holdPackage)
                    response.bodyDelayMilliseconds = 600000;
            } else if (request.target == "/package.zip.sig") {
                response.body = signature;
            } else {
                response.status = 404;
            }
            return response;
        }));
    }

    // A game at version "1": the bundled module and an install of markers "1".
    void makeGame(GameFolder& game)
    {
        std::string main = kMain;
        main.replace(main.find("MARKERS do"), 7, std::to_string(kMarkers));
        game.write("scripts/main.lua", main);
        game.write("scripts/greeting.lua", "return 'bundled'");
        game.write("res/version-url.txt", server->url("/version"));
        game.write("res/package-url.txt", server->url("/package.zip"));
        game.write("res/config.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
                   "<key>data</key><dict><key>fennec.updater.public_key</key><string>" +
                       key.publicKeyBase64() + "</string></dict></dict></plist>");
        std::mt19937 random(5);
        for (int i = 1; i <= kMarkers; ++i)
            game.write("../writable/updates/m" + std::to_string(i) + ".txt", marker('1', random));
    }

    static std::string markersLine(const PlayerRun& run)
    {
        const size_t at = run.find("MARKERS ");
        return at == std::string::npos ? std::string() : run.output.substr(at + 8, kMarkers);
    }

    static bool whole(const std::string& markers)
    {
        return markers == std::string(kMarkers, '1') || markers == std::string(kMarkers, '2');
    }

    TemporaryDirectory scratch;
    std::atomic<bool> holdPackage{ false };
    SigningKey key;
    std::string package;
    std::string signature;
    std::unique_ptr<TestHttpServer> server;
};

// The writable path as given on the command line: absolute, or relative to the folder the
// player starts in.
class PlayerUpdateWritablePathTest : public PlayerUpdateTest, public ::testing::WithParamInterface<bool>
{
protected:
    PlayerRun run(const GameFolder& game)
    {
        if (!GetParam())
            return runGame(game, 1000000);
        return runProgram({ "/usr/bin/env", "-C", game.scratch(), FENNEC_PLAYER_PATH, "--headless", "--fixed-dt",
                            "--frames", "1000000", "--writable", "writable", game.path() });
    }
};

TEST_P(PlayerUpdateWritablePathTest, PackageModuleReplacesTheBundledOneAtTheNextStart)
{
    GameFolder game;
    makeGame(game);
    const PlayerRun first = run(game);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(markersLine(first), std::string(kMarkers, '1'));
    EXPECT_TRUE(first.has("UPDATE success\n")) << first.output;

    const PlayerRun next = run(game);
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(markersLine(next), std::string(kMarkers, '2'));
    EXPECT_TRUE(next.has("UPDATE errorNoNewVersion\n")) << next.output;
    EXPECT_TRUE(next.has("MODULE from the package\n")) << next.output;
}

INSTANTIATE_TEST_SUITE_P(Writable, PlayerUpdateWritablePathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Relative" : "Absolute");
                         });

// A kill point: a line the update prints, then a delay in milliseconds. Until the package has
// arrived the server holds it back, so the player is surely alive; later points may come
// after the game ended by itself, and the next start must be right either way.
struct KillPoint
{
    const char* name;
    const char* after;
    int delay;
    bool duringDownload;
};

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << point.name;
}

class PlayerUpdateKillTest : public PlayerUpdateTest, public ::testing::WithParamInterface<KillPoint>
{
};

TEST_P(PlayerUpdateKillTest, TheNextStartFindsOneWholeVersionAndCompletes)
{
    const KillPoint& point = GetParam();
    GameFolder game;
    makeGame(game);
    holdPackage = point.duringDownload;
    std::chrono::steady_clock::time_point seen{};
    bool killed = false;
    const PlayerRun interrupted = runPlayer(
        { "--headless", "--fixed-dt", "--frames", "1000000", "--writable", game.writable(), game.path() }, {},
        [&](pid_t pid, const std::string& output) {
            if (killed || output.find(point.after) == std::string::npos)
                return;
            const auto now = std::chrono::steady_clock::now();
            if (seen == std::chrono::steady_clock::time_point{})
                seen = now;
            if (now - seen >= std::chrono::milliseconds(point.delay)) {
                kill(pid, SIGKILL);
                killed = true;
            }
        });
    holdPackage = false;
    if (point.duringDownload)
        EXPECT_EQ(interrupted.signal, SIGKILL) << interrupted.output;
    const PlayerRun next = runGame(game, 1000000);
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(whole(markersLine(next))) << markersLine(next);
    EXPECT_TRUE(next.has("UPDATE success\n") || next.has("UPDATE errorNoNewVersion\n")) << next.output;
    const PlayerRun after = runGame(game, 1000000);
    EXPECT_EQ(markersLine(after), std::string(kMarkers, '2'));
    EXPECT_TRUE(after.has("MODULE from the package\n")) << after.output;
    // What the killed run left was removed at a later start: one install, no more.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(game.writable() + ".updates.fennec-update"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0].compare(0, 8, "install-"), 0) << left[0];
    EXPECT_EQ(left[1], "lock");
    EXPECT_FALSE(std::filesystem::is_symlink(game.writable() + ".updates.fennec-link"));
}

INSTANTIATE_TEST_SUITE_P(KillMoments, PlayerUpdateKillTest,
                         ::testing::Values(KillPoint{ "AfterTheVersionCheck", "there is a new version", 0, true },
                                           KillPoint{ "DuringTheDownload", "downloading...", 0, true },
                                           KillPoint{ "AfterTheDownload", "succeed downloading", 0, false },
                                           KillPoint{ "AtTheUnpackingsStart", "start uncompressing", 0, false },
                                           KillPoint{ "EarlyInTheUnpacking", "start uncompressing", 15, false },
                                           KillPoint{ "LateInTheUnpacking", "start uncompressing", 40, false },
                                           KillPoint{ "AtTheSwitch", "end uncompressing", 0, false },
                                           KillPoint{ "JustAfterTheSwitch", "end uncompressing", 5, false },
                                           KillPoint{ "AtTheSuccessEvent", "UPDATE success", 0, false }),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

TEST(PlayerUpdateLifetimeTest, ManagerCollectedAfterTheDirectorEndedLeavesQuietly)
{
    GameFolder game;
    game.write("scripts/main.lua", R"(
keeper = AssetsManager("http://127.0.0.1:9/p.zip", "http://127.0.0.1:9/v", CCFileUtils:sharedFileUtils():getWritablePath() .. "u")
keeper:registerScriptHandler(function(event) print("EVENT " .. event) end)
local frames = 0
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 3 then CCDirector:sharedDirector():endToLua() end
end, 0, false)
CCDirector:sharedDirector():runWithScene(CCScene:create())
)");
    const PlayerRun run = runGame(game, 100);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.find("alloc CCDirector", run.find("deallocing CCDirector")), std::string::npos) << run.output;
}

} // namespace
} // namespace fennec_test
