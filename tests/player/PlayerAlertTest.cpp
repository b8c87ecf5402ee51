// Alerts, message boxes and the activity indicator drawn over a game by the player, headless:
// where they show, what a tap or the back key answers, and that the game under an alert
// hears no touch while it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <fstream>
#include <sstream>

#include "external/extra/native/NativeOverlay.h"
#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"

using fennec::CCRect;
using fennec::CCRectMake;
using fennec::extra::AlertLayout;
using fennec::extra::layOutAlert;
using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

const int kWidth = 960;
const int kHeight = 640;

// A green game that prints the touches and keys it hears, with `alert` run after it starts.
std::string gameWith(const std::string& alert)
{
    return R"(
local scene = CCScene:create()
local layer = CCLayerColor:create(ccc4(40, 160, 80, 255))
scene:addChild(layer)
layer:registerScriptTouchHandler(function(phase, x, y)
    print(string.format("GAME TOUCH %s %.0f %.0f", phase, x, y))
    return true
end, false, 0, true)
layer:setTouchEnabled(true)
layer:registerScriptKeypadHandler(function(key) print("GAME KEY " .. key) end)
layer:setKeypadEnabled(true)
CCDirector:sharedDirector():runWithScene(scene)
function listener(event) print("CLICKED " .. event.buttonIndex) end
)" + alert;
}

const char kThreeButtons[] = "CCNative:createAlert('Leave the game?', '', 'Stay')\n"
                             "CCNative:addAlertButton('Quit')\n"
                             "CCNative:addAlertButton('Later')\n"
                             "CCNative:showAlert(listener)\n";

// A tap in design points: down at a frame, up at the next.
std::string tap(int frame, float x, float y)
{
    std::ostringstream lines;
    lines << frame << " touch down 1 " << x << " " << y << "\n" << frame + 1 << " touch up 1 " << x << " " << y << "\n";
    return lines.str();
}

struct Shot
{
    fennec::platform_image::DecodedImage image;

    bool read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string data = bytes.str();
        return fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                                 image);
    }

    // The pixel at design point (x, y), origin bottom left (the frame is 960x640 at scale 1).
    const unsigned char* at(float x, float y) const
    {
        const int column = static_cast<int>(x);
        const int row = kHeight - 1 - static_cast<int>(y);
        return image.pixels.get() + (static_cast<size_t>(row) * image.width + column) * 4;
    }

    // "" when the pixel is within 6 of the colour.
    std::string expect(float x, float y, int r, int g, int b) const
    {
        const unsigned char* p = at(x, y);
        if (std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6)
            return "";
        std::ostringstream what;
        what << "at " << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " is not " << r
             << "," << g << "," << b;
        return what.str();
    }
};

// The game's green, the same under the 40% dimming of an alert, the panel and the buttons.
const int kGame[3] = { 40, 160, 80 };
const int kDimmed[3] = { 24, 96, 48 };
const int kPanel[3] = { 242, 242, 247 };
const int kButton[3] = { 255, 255, 255 };

std::string expectColour(const Shot& shot, float x, float y, const int (&rgb)[3])
{
    return shot.expect(x, y, rgb[0], rgb[1], rgb[2]);
}

// The layout of an alert without a message in the player's 960x640 window.
AlertLayout layoutOf(int buttons)
{
    return layOutAlert(CCRectMake(0, 0, kWidth, kHeight), 0.0f, buttons);
}

TEST(PlayerAlertTest, TheAlertIsDrawnWhereItsLayoutSaysAndGoesWhenAnswered)
{
    const AlertLayout layout = layoutOf(3);
    ASSERT_EQ(layout.columns, 1);
    ASSERT_EQ(layout.visibleRows, 3);
    const CCRect quit = layout.buttonRect(1, 0);
    GameFolder game;
    game.write("scripts/main.lua", gameWith(kThreeButtons));
    game.write("events.txt", tap(6, quit.getMidX(), quit.getMidY()));
    const std::string shown = game.scratch() + "shown.png";
    const std::string answered = game.scratch() + "answered.png";
    const PlayerRun showing = runGame(game, 4, { "--screenshot", shown });
    const PlayerRun run = runGame(game, 10, { "--events", game.path() + "events.txt", "--screenshot", answered });
    ASSERT_EQ(showing.status, 0) << showing.output;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("CLICKED 2\n")) << run.output;

    Shot shot;
    ASSERT_TRUE(shot.read(shown));
    const CCRect& panel = layout.panel;
    // Just inside the panel's corners and just outside them; each button's edges.
    EXPECT_EQ(expectColour(shot, panel.getMinX() + 3, panel.getMaxY() - 3, kPanel), "");
    EXPECT_EQ(expectColour(shot, panel.getMaxX() - 3, layout.buttons.getMaxY() + 3, kPanel), "");
    EXPECT_EQ(expectColour(shot, panel.getMinX() - 3, panel.getMaxY() + 3, kDimmed), "");
    EXPECT_EQ(expectColour(shot, panel.getMaxX() + 3, panel.getMinY() - 3, kDimmed), "");
    for (int i = 0; i < 3; ++i) {
        const CCRect button = layout.buttonRect(i, 0);
        EXPECT_EQ(expectColour(shot, button.getMinX() + 3, button.getMinY() + 3, kButton), "") << "button " << i;
        EXPECT_EQ(expectColour(shot, button.getMaxX() - 3, button.getMaxY() - 4, kButton), "") << "button " << i;
    }
    // The title, in black, inside its box.
    int dark = 0;
    for (float x = layout.title.getMinX(); x < layout.title.getMaxX(); x += 1)
        dark += shot.at(x, layout.title.getMidY())[0] < 100;
    EXPECT_GT(dark, 10) << "no title";

    Shot after;
    ASSERT_TRUE(after.read(answered));
    EXPECT_EQ(expectColour(after, panel.getMinX() + 3, panel.getMaxY() - 3, kGame), "");
    EXPECT_EQ(expectColour(after, quit.getMidX(), quit.getMidY(), kGame), "");
}

TEST(PlayerAlertTest, EachButtonReachesTheListenerAndTheGameHearsNothingMeanwhile)
{
    const AlertLayout layout = layoutOf(3);
    const struct {
        const char* alert;
        int button;  // -1: the back key
        const char* heard;
    } cases[] = {
        { kThreeButtons, 0, "CLICKED 1\n" },
        { kThreeButtons, 1, "CLICKED 2\n" },
        { kThreeButtons, 2, "CLICKED 3\n" },
        { kThreeButtons, -1, "CLICKED 1\n" },
        // Without a cancel button the back key is the alert's all the same, and chooses nothing.
        { "CCNative:createAlert('Go?', '')\nCCNative:addAlertButton('Yes')\nCCNative:showAlert(listener)\n", -1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alert) + " button " + std::to_string(c.button));
        GameFolder game;
        game.write("scripts/main.lua", gameWith(c.alert));
        std::string events = tap(3, 100, 100);
        if (c.button >= 0) {
            const CCRect button = layout.buttonRect(c.button, 0);
            events += tap(6, button.getMidX(), button.getMidY());
        } else {
            events += "6 key back\n";
        }
        events += tap(9, 50, 60);
        game.write("events.txt", events);
        const PlayerRun run = runGame(game, 12, { "--events", game.path() + "events.txt" });
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_FALSE(run.has("GAME TOUCH began 100 100")) << "a touch under the alert reached the game\n" << run.output;
        EXPECT_FALSE(run.has("GAME KEY")) << run.output;
        if (*c.heard == '\0') {
            EXPECT_FALSE(run.has("CLICKED")) << run.output;
            EXPECT_FALSE(run.has("GAME TOUCH")) << "the alert went away\n" << run.output;
            continue;
        }
        EXPECT_TRUE(run.has(c.heard)) << run.output;
        EXPECT_EQ(run.find("CLICKED", run.find("CLICKED") + 1), std::string::npos) << run.output;
        EXPECT_TRUE(run.has("GAME TOUCH began 50 60")) << "the game hears touches once the alert is gone\n"
                                                      << run.output;
    }
}

// An events line "alert N" finds no alert, or no button N: one line says so and the line is
// dropped, so it does not press the alert that shows later.
TEST(PlayerAlertTest, AnAlertLineWithoutItsAlertOrButtonIsSaidAndDropped)
{
    GameFolder game;
    game.write("scripts/main.lua", gameWith(std::string(R"(
local scheduler = CCDirector:sharedDirector():getScheduler()
local frames, entry = 0, nil
entry = scheduler:scheduleScriptFunc(function()
    frames = frames + 1
    if frames < 4 then return end
    scheduler:unscheduleScriptEntry(entry)
)") + kThreeButtons + "end, 0, false)\n"));
    game.write("events.txt", "2 alert 2\n8 alert 7\n10 alert 3\n");
    const PlayerRun run = runGame(game, 12, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("Fennec: fennec: events: no alert shows at frame 2; \"alert 2\" is dropped\n")) << run.output;
    EXPECT_TRUE(run.has("Fennec: fennec: events: the alert at frame 8 has no button 7; the line is dropped\n"))
        << run.output;
    EXPECT_TRUE(run.has("CLICKED 3\n")) << run.output;
    EXPECT_EQ(run.find("CLICKED", run.find("CLICKED") + 1), std::string::npos) << run.output;
}

// A thousand buttons stand in a column that scrolls, inside the window; a dragged column
// answers with the button that was dragged into sight.
TEST(PlayerAlertTest, AThousandButtonsScrollInsideTheWindow)
{
    const AlertLayout layout = layoutOf(1000);
    ASSERT_GT(layout.visibleRows, 2);
    ASSERT_LT(layout.visibleRows, 1000);
    GameFolder game;
    game.write("scripts/main.lua", gameWith("CCNative:createAlert('Pick one', '')\n"
                                            "for i = 1, 1000 do CCNative:addAlertButton('Button number ' .. i) end\n"
                                            "CCNative:showAlert(listener)\n"));
    // Drag the column up by two and a half rows from its top button, then tap its top one.
    const CCRect top = layout.buttonRect(0, 0);
    std::ostringstream events;
    events << "3 touch down 1 " << top.getMidX() << " " << top.getMidY() << "\n"
           << "4 touch move 1 " << top.getMidX() << " " << top.getMidY() + 1.2f * layout.buttonHeight << "\n"
           << "5 touch up 1 " << top.getMidX() << " " << top.getMidY() + 2.6f * layout.buttonHeight << "\n"
           << tap(7, top.getMidX(), top.getMidY());
    game.write("events.txt", events.str());
    const std::string shotPath = game.scratch() + "column.png";
    const PlayerRun run = runGame(game, 6, { "--events", game.path() + "events.txt", "--screenshot", shotPath });
    ASSERT_EQ(run.status, 0) << run.output;
    Shot shot;
    ASSERT_TRUE(shot.read(shotPath));
    EXPECT_EQ(expectColour(shot, layout.panel.getMinX() + 3, layout.panel.getMaxY() - 3, kPanel), "");
    EXPECT_EQ(expectColour(shot, layout.panel.getMidX(), kHeight - 3, kDimmed), "") << "the panel runs off the top";
    EXPECT_EQ(expectColour(shot, layout.panel.getMidX(), 3, kDimmed), "") << "the panel runs off the bottom";
    const CCRect last = layout.buttonRect(layout.visibleRows - 1, 0);
    EXPECT_EQ(expectColour(shot, last.getMinX() + 3, last.getMinY() + 3, kButton), "");

    const PlayerRun answered = runGame(game, 10, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(answered.status, 0) << answered.output;
    EXPECT_TRUE(answered.has("CLICKED 4\n")) << answered.output;
}

// A title and a message of 100 KB each, no line breaks: the panel stays inside the window
// and its buttons can still be tapped.
TEST(PlayerAlertTest, AHundredKilobyteMessageIsCutToTheWindow)
{
    GameFolder game;
    game.write("scripts/main.lua", gameWith("local long = string.rep('word ', 20480)\n"
                                            "CCNative:createAlert(long, long, 'Stay')\n"
                                            "CCNative:addAlertButton('Quit')\n"
                                            "CCNative:showAlert(listener)\n"));
    const std::string shotPath = game.scratch() + "long.png";
    const PlayerRun run = runGame(game, 3, { "--screenshot", shotPath });
    ASSERT_EQ(run.status, 0) << run.output;
    Shot shot;
    ASSERT_TRUE(shot.read(shotPath));
    // Down the panel's left padding: dim, then panel, then the white button row, then dim.
    const float x = layoutOf(2).panel.getMinX() + 3;
    float panelTop = -1;
    float buttonsBottom = -1;
    for (float y = kHeight - 1; y >= 0; y -= 1) {
        if (panelTop < 0 && expectColour(shot, x, y, kPanel).empty())
            panelTop = y;
        if (expectColour(shot, x, y, kButton).empty())
            buttonsBottom = y;
    }
    ASSERT_GT(panelTop, 0) << "no panel";
    ASSERT_GT(buttonsBottom, 0) << "no buttons";
    EXPECT_LT(panelTop, kHeight - 4) << "the panel runs off the top";
    EXPECT_GT(buttonsBottom, 4) << "the buttons run off the bottom";
    EXPECT_EQ(expectColour(shot, x, kHeight - 2, kDimmed), "");

    game.write("events.txt", tap(3, 700, buttonsBottom + 10));
    const PlayerRun answered = runGame(game, 6, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(answered.status, 0) << answered.output;
    EXPECT_TRUE(answered.has("CLICKED 2\n")) << answered.output;
}

// The columns of the title's box that hold ink (the title is black on the light panel), as
// first and last; {-1, -1} for none.
std::pair<int, int> titleInk(const std::string& title)
{
    GameFolder game;
    game.write("scripts/main.lua", gameWith("CCNative:createAlert('" + title + "', '', 'OK')\n"
                                            "CCNative:showAlert(listener)\n"));
    const std::string shotPath = game.scratch() + "title.png";
    const PlayerRun run = runGame(game, 3, { "--screenshot", shotPath });
    EXPECT_EQ(run.status, 0) << run.output;
    Shot shot;
    if (!shot.read(shotPath))
        return { -2, -2 };
    const CCRect box = layoutOf(1).title;
    std::pair<int, int> ink(-1, -1);
    for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x) {
        for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y) {
            if (shot.at(x, y)[0] < 128) {
                ink.first = ink.first < 0 ? x : ink.first;
                ink.second = x;
                break;
            }
        }
    }
    return ink;
}

// A title is first cut to as many characters as its width could ever hold (no glyph is
// narrower than a fifth of the font size, and those that take no room at all are not cut
// off); one of exactly that many shows whole, one more is cut with an ellipsis. Zero-width
// spaces make such titles that still fit.
TEST(PlayerAlertTest, ATitleOfExactlyTheLengthThatFitsShowsWhole)
{
    const AlertLayout layout = layoutOf(1);
    const size_t fitting =
        static_cast<size_t>(std::max(1.0f, layout.title.size.width / (0.2f * layout.titleFontSize))) + 1;
    std::string zeroWidth;
    for (size_t i = 0; i < fitting - 4; ++i)
        zeroWidth += "\xE2\x80\x8B";
    const std::pair<int, int> plain = titleInk("Quit");
    ASSERT_GE(plain.first, 0) << "no title";
    const std::pair<int, int> whole = titleInk("Quit" + zeroWidth);
    EXPECT_NEAR(whole.first, plain.first, 1) << "an ellipsis widened the title";
    EXPECT_NEAR(whole.second, plain.second, 1) << "an ellipsis widened the title";
    const std::pair<int, int> cut = titleInk("Quit" + zeroWidth + "\xE2\x80\x8B");
    EXPECT_GT(cut.second - cut.first, plain.second - plain.first + 8) << "no ellipsis on the longer title";
}

// Message boxes wait their turn behind the alert that shows, each with its one OK button.
TEST(PlayerAlertTest, MessageBoxesShowOneAfterAnother)
{
    GameFolder game;
    game.write("scripts/main.lua", gameWith("CCMessageBox('Saved', 'Game')\nCCMessageBox('Sent', 'Scores')\n"));
    const AlertLayout layout = layoutOf(1);
    const CCRect ok = layout.buttonRect(0, 0);
    // The message boxes have messages, so their OK sits lower than the layout without one; its
    // middle row is still on it.
    const float okY = layout.panel.getMidY() - 0.5f * layout.panel.size.height;
    game.write("events.txt", tap(3, ok.getMidX(), okY + 4) + tap(5, 100, 100) + "7 key back\n" + tap(9, 50, 60));
    const PlayerRun run = runGame(game, 12, { "--events", game.path() + "events.txt" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("Game: Saved\n")) << run.output;
    EXPECT_TRUE(run.has("Scores: Sent\n")) << run.output;
    EXPECT_FALSE(run.has("GAME TOUCH began 100 100")) << "the second box did not show\n" << run.output;
    EXPECT_FALSE(run.has("GAME KEY")) << run.output;
    EXPECT_TRUE(run.has("GAME TOUCH began 50 60")) << "the boxes did not go\n" << run.output;
}

// The indicator turns a twelfth of a turn every five frames (at 60 a second) and goes when
// hidden.
TEST(PlayerAlertTest, TheActivityIndicatorTurnsUntilHidden)
{
    GameFolder game;
    game.write("scripts/main.lua", gameWith("CCNative:showActivityIndicator()\n"
                                            "local frames = 0\n"
                                            "CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()\n"
                                            "    frames = frames + 1\n"
                                            "    if frames == 20 then CCNative:hideActivityIndicator() end\n"
                                            "end, 0, false)\n"));
    Shot shots[3];
    const int frames[3] = { 6, 11, 25 };
    for (int i = 0; i < 3; ++i) {
        const std::string path = game.scratch() + "indicator" + std::to_string(i) + ".png";
        const PlayerRun run = runGame(game, frames[i], { "--screenshot", path });
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(shots[i].read(path));
    }
    // Around the middle of the window: white spokes on a dark square while shown.
    int changed = 0;
    int bright = 0;
    for (int y = 300; y < 340; ++y) {
        for (int x = 460; x < 500; ++x) {
            const unsigned char* a = shots[0].at(x, y);
            const unsigned char* b = shots[1].at(x, y);
            changed += std::abs(a[0] - b[0]) > 40;
            bright += a[0] > 200 && a[1] > 200 && a[2] > 200;
        }
    }
    EXPECT_GT(bright, 10) << "no white spoke";
    EXPECT_GT(changed, 10) << "the indicator does not turn";
    for (const auto& point : { std::make_pair(480, 320), std::make_pair(470, 340) })
        EXPECT_EQ(expectColour(shots[2], point.first, point.second, kGame), "") << "the indicator stays";
}

} // namespace
