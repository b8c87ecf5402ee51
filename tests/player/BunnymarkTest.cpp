// The bunnymark's game runs under the player in both modes and both image sizes with a few
// sprites, so the benchmark cannot rot unnoticed between hand runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "player/PlayerProcess.h"
#include "support/ImageFixtures.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One player start per mode and bunny size, so that a parallel test run spreads them.
class BunnymarkTest : public ::testing::TestWithParam<std::tuple<std::string, int>>
{
};

TEST_P(BunnymarkTest, TheGameRunsBatchedAndUnbatched)
{
    const std::string bench = std::string(FENNEC_TEST_SOURCE_DIR) + "/../bench/";
    const std::string script = readText(bench + "bunnymark/game/scripts/main.lua");
    // The module every benchmark game shares, copied in beside it as the bench scripts do.
    const std::string shared = readText(bench + "sidebyside/benchmark_game.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(shared.empty());
    const std::string mode = std::get<0>(GetParam());
    const int size = std::get<1>(GetParam());
    GameFolder game;
    game.write("scripts/main.lua", script);
    game.write("scripts/benchmark_game.lua", shared);
    const uint32_t colours[4] = {0xF0C8A0FF, 0xF0C8A0FF, 0xF0C8A0FF, 0xF0C8A0FF};
    const fennec_test::Bytes png = fennec_test::encodePng(
        fennec_test::quadrantPixels(uint32_t(size), uint32_t(size), 4, colours), uint32_t(size), uint32_t(size), 4);
    game.write("res/bunny" + std::to_string(size) + ".png", std::string(png.begin(), png.end()));
    game.write("bunnymark.txt", "count 300\nsize " + std::to_string(size) + "\nmode " + mode + "\n");
    const PlayerRun run = runGame(game, 5);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;
    EXPECT_TRUE(run.has("bunnymark: 300 sprites of " + std::to_string(size) + " pixels, " + mode)) << run.output;
    // 300 sprites grow nothing: the batch was made with room for all of them.
    EXPECT_FALSE(run.has("resizing TextureAtlas")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(ModesAndSizes, BunnymarkTest,
                         ::testing::Combine(::testing::Values(std::string("batch"), std::string("scene")), ::testing::Values(2, 32)),
                         [](const ::testing::TestParamInfo<std::tuple<std::string, int>>& info) {
                             return std::get<0>(info.param) + std::to_string(std::get<1>(info.param));
                         });

} // namespace
