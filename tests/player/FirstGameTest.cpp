// The README's first game: the folder it shows runs headless, answers a tap, and the README
// shows the script the folder holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runPlayer;

namespace {

const std::string kRepository = std::string(FENNEC_TEST_SOURCE_DIR) + "/..";
const std::string kFirstGame = kRepository + "/samples/first_game";

std::string fileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The first ```lua block of a Markdown text.
std::string firstLuaBlock(const std::string& markdown)
{
    const std::string opening = "```lua\n";
    const size_t start = markdown.find(opening);
    if (start == std::string::npos) {
        return {};
    }
    const size_t body = start + opening.size();
    const size_t end = markdown.find("```", body);
    return end == std::string::npos ? std::string() : markdown.substr(body, end - body);
}

TEST(FirstGameTest, TheReadmeShowsTheFirstGamesScript)
{
    const std::string script = fileBytes(kFirstGame + "/scripts/main.lua");
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(firstLuaBlock(fileBytes(kRepository + "/README.md")), script);
}

// A tap at (200, 150) counts in the label and moves the fox there.
TEST(FirstGameTest, RunsHeadlessAndAnswersATap)
{
    GameFolder scratch;
    scratch.write("events.txt", "10 touch down 1 200 150\n11 touch up 1 200 150\n");
    const std::string shot = scratch.scratch() + "shot.png";
    const PlayerRun run = runPlayer({"--headless", "--fixed-dt", "--frames", "60", "--writable", scratch.writable(),
                                     "--events", scratch.path() + "events.txt", "--screenshot", shot, kFirstGame});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("tap 1 at 200, 150")) << run.output;
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;

    const std::string png = fileBytes(shot);
    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image));
    ASSERT_EQ(image.width, 960);
    ASSERT_EQ(image.height, 640);
    auto pixel = [&](int x, int yFromTop) { return image.pixels.get() + (static_cast<size_t>(yFromTop) * 960 + x) * 4; };
    // The fox's orange face where the tap was (origin bottom left), nothing in the middle.
    const unsigned char* fox = pixel(200 - 20, 640 - 150);
    EXPECT_GT(fox[0], 200);
    EXPECT_GT(fox[1], 90);
    EXPECT_LT(fox[1], 150);
    EXPECT_LT(fox[2], 60);
    const unsigned char* middle = pixel(480, 320);
    EXPECT_LT(middle[0] + middle[1] + middle[2], 30);
    // The label says so: white ink in its band at the top.
    int ink = 0;
    for (int y = 40; y < 80; ++y) {
        for (int x = 400; x < 560; ++x) {
            ink += pixel(x, y)[0] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 100);
}

} // namespace
