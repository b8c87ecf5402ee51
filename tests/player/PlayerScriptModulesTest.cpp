// The preloaded modules in the real player: a game keeps its scores in an SQLite file and its
// settings as JSON in the writable directory, and finds both again after a restart.
#include <gtest/gtest.h>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

// One Lua script goes through the player twice with the same GameFolder, and each run is judged by
// its exit status and the CHECK lines it prints. The script inserts one score row and lists the
// whole table, then reads the run count from its settings, adds one and writes it back. When the
// settings file cannot be opened the count starts from zero, so the first run prints 1.
const char kScoreKeeper[] = R"lua(
local sqlite3 = require("lsqlite3")
local cjson = require("cjson")
local writable = CCFileUtils:sharedFileUtils():getWritablePath()

local db = sqlite3.open(writable .. "scores.db")
db:exec("CREATE TABLE IF NOT EXISTS scores (player TEXT, points INTEGER)")
local insert = db:prepare("INSERT INTO scores VALUES (?, ?)")
insert:bind_values("run", 100 + db:total_changes())
insert:step()
insert:finalize()
local rows = {}
for row in db:nrows("SELECT rowid, points FROM scores ORDER BY rowid") do
    rows[#rows + 1] = row.rowid .. ":" .. row.points
end
print("CHECK scores=" .. table.concat(rows, ","))
db:close()

local settingsPath = writable .. "settings.json"
local file = io.open(settingsPath, "rb")
local settings = file and cjson.decode(file:read("*a")) or {runs = 0}
if file then file:close() end
settings.runs = settings.runs + 1
file = io.open(settingsPath, "wb")
file:write(cjson.encode(settings))
file:close()
print("CHECK runs=" .. settings.runs)
print("CHECK socket=" .. type(require("socket").gettime()))
CCDirector:sharedDirector():runWithScene(CCScene:create())
)lua";

TEST(PlayerScriptModulesTest, ScoresAndSettingsSurviveARestart)
{
    GameFolder game;
    game.write("scripts/main.lua", kScoreKeeper);
    // Both runs must share this GameFolder, since the second one reads what the first left on
    // disk.
    const PlayerRun first = runGame(game, 2);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.has("CHECK scores=1:100\n")) << first.output;
    EXPECT_TRUE(first.has("CHECK runs=1\n")) << first.output;
    EXPECT_TRUE(first.has("CHECK socket=number\n")) << first.output;

    const PlayerRun second = runGame(game, 2);
    ASSERT_EQ(second.status, 0) << second.output;
    // total_changes() counts the changes made on the current connection, so it is 0 before the
    // insert in either run and both rows hold 100. Row ids 1 and 2 show that the second run added
    // to the first run's table.
    EXPECT_TRUE(second.has("CHECK scores=1:100,2:100\n")) << second.output;
    EXPECT_TRUE(second.has("CHECK runs=2\n")) << second.output;
    EXPECT_FALSE(second.has("[LUA ERROR]")) << second.output;
}

} // namespace
