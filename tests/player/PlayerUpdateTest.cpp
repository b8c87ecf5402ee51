// Games run by the real player that update themselves from a server the test starts (plain
// HTTP, packages signed with a key named in the game's configuration): a module from the
// package replaces the bundled one at the next start, and a player killed at any moment of
// an update leaves the old install or the new one, whole, which the next start completes.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
                // Room to be killed in the middle of the download.
                response.bodyDelayMilliseconds = 150;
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
    SigningKey key;
    std::string package;
    std::string signature;
    std::unique_ptr<TestHttpServer> server;
};

TEST_F(PlayerUpdateTest, PackageModuleReplacesTheBundledOneAtTheNextStart)
{
    GameFolder game;
    makeGame(game);
    const PlayerRun first = runGame(game, 1000000);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(markersLine(first), std::string(kMarkers, '1'));
    EXPECT_TRUE(first.has("UPDATE success\n")) << first.output;

    const PlayerRun next = runGame(game, 1000000);
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(markersLine(next), std::string(kMarkers, '2'));
    EXPECT_TRUE(next.has("UPDATE errorNoNewVersion\n")) << next.output;
    EXPECT_TRUE(next.has("MODULE from the package\n")) << next.output;
}

TEST_F(PlayerUpdateTest, KilledAtAnyMomentTheNextStartFindsOneWholeVersionAndCompletes)
{
    // Kill points: a line the update prints, then a delay in milliseconds. Until the package
    // has arrived the server's pause keeps the player alive; later points may come after the
    // game ended by itself.
    const struct
    {
        const char* after;
        int delay;
        bool surelyAlive;
    } points[] = {
        { "there is a new version", 0, true }, { "downloading...", 0, true },
        { "succeed downloading", 0, false },   { "start uncompressing", 0, false },
        { "start uncompressing", 15, false },  { "start uncompressing", 40, false },
        { "end uncompressing", 0, false },     { "end uncompressing", 5, false },
        { "UPDATE success", 0, false },
    };
    for (const auto& point : points) {
        SCOPED_TRACE(std::string(point.after) + " +" + std::to_string(point.delay) + " ms");
        GameFolder game;
        makeGame(game);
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
        if (point.surelyAlive)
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
}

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
