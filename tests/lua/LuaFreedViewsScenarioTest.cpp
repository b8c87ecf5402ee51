// A game that keeps a table view and a scroll view only in Lua variables and calls their
// hand-written methods after the autorelease pool freed them, run by the real player: each
// call is a logged script error and the game runs to its last frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

std::string sourceFile(const std::string& path)
{
    std::ifstream in(std::string(FENNEC_TEST_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(LuaFreedViewsScenarioTest, CallsOnFreedViewsAreScriptErrorsAndTheGameGoesOn)
{
    GameFolder game;
    const std::string script = sourceFile("lua/freed_views/scripts/main.lua");
    ASSERT_FALSE(script.empty());
    game.write("scripts/main.lua", script);
    const PlayerRun run = runGame(game, 12);
    ASSERT_EQ(run.signal, 0) << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    const char* const expected[] = {
        "CHECK both views freed: true\n",
        "[LUA ERROR] ",
        "invalid 'self' in function 'setDataSource'",
        "[LUA ERROR] ",
        "invalid 'self' in function 'registerScriptHandler'",
        "[LUA ERROR] ",
        "invalid 'self' in function 'registerScriptHandler'",
        "CHECK the game goes on after the calls\n",
    };
    size_t from = 0;
    for (const char* text : expected) {
        const size_t at = run.find(text, from);
        ASSERT_NE(at, std::string::npos) << "missing, in order: " << text << "\n" << run.output;
        from = at + 1;
    }
}

} // namespace
