// The end of a game run by the real player: the scripts' collectors run once the scenes have
// left, while labels, sprites and misuse checks still work, and the player ends with status 0
// whatever they do.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

struct Collector
{
    const char* name;
    // The body of a collector that runs when the game ends.
    std::string body;
    // True: the object stays reachable, so its collector runs only as the state closes.
    // False: it is garbage the automatic collector was kept from taking.
    bool reachable;
    // In this order, after the scene's exit.
    std::vector<std::string> expectedOutput;
    std::string absentOutput;
};

void PrintTo(const Collector& collector, std::ostream* out)
{
    *out << collector.name;
}

std::string gameWith(const Collector& collector)
{
    std::string script = "collectgarbage('stop')\n"
                         "local scene = CCScene:create()\n"
                         "scene:registerScriptHandler(function(event)\n"
                         "  if event == 'exit' then print('CHECK the scene exits') end\n"
                         "end)\n"
                         "CCDirector:sharedDirector():runWithScene(scene)\n"
                         "local proxy = newproxy(true)\n"
                         "getmetatable(proxy).__gc = function()\n" +
                         collector.body + "\nend\n";
    if (collector.reachable)
        script += "_G.keptToTheEnd = proxy\n";
    return script;
}

class PlayerGameEndTest : public ::testing::TestWithParam<Collector>
{
};

TEST_P(PlayerGameEndTest, TheCollectorRunsWhileTheEngineStandsAndThePlayerEndsWithStatusZero)
{
    const Collector& collector = GetParam();
    GameFolder game;
    game.write("scripts/main.lua", gameWith(collector));
    const PlayerRun run = runGame(game, 3);
    EXPECT_EQ(run.status, 0) << run.output;
    size_t at = run.find("CHECK the scene exits");
    ASSERT_NE(at, std::string::npos) << run.output;
    for (const std::string& expected : collector.expectedOutput) {
        at = run.find(expected, at);
        ASSERT_NE(at, std::string::npos) << expected << "\n" << run.output;
    }
    if (!collector.absentOutput.empty())
        EXPECT_FALSE(run.has(collector.absentOutput)) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Collectors, PlayerGameEndTest,
    ::testing::Values(
        Collector{"MakesALabelAndASprite",
                  "local label = CCLabelTTF:create('the end', 'Arial', 24)\n"
                  "local sprite = CCSprite:createWithTexture(label:getTexture())\n"
                  "sprite:addChild(label)\n"
                  "print(string.format('CHECK made at the end: label %s, sprite %s',\n"
                  "  tostring(label:getContentSize().width > 0),\n"
                  "  tostring(sprite:getContentSize().width == label:getContentSize().width)))",
                  true,
                  {"CHECK made at the end: label true, sprite true"},
                  "Assert failed"},
        Collector{"OfGarbageRaisesAnError",
                  "print('CHECK the collector runs')\n"
                  "error('the collector gives up')",
                  false,
                  {"CHECK the collector runs", "[LUA ERROR]", "the collector gives up"},
                  ""},
        Collector{"FailsAMisuseCheck",
                  "print('CHECK the collector runs')\n"
                  "CCArray:create():objectAtIndex(3)\n"
                  "print('CHECK after the misuse')",
                  true,
                  {"CHECK the collector runs"},
                  "CHECK after the misuse"}),
    [](const ::testing::TestParamInfo<Collector>& info) { return std::string(info.param.name); });

} // namespace
