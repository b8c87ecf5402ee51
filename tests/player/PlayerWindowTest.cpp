// The player in a real X window (Xvfb through xvfb-run): a window resized from outside lays the
// view out again under the game's resolution policy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform_linux/image/ImageCodec.h"
#include "support/ImageFixtures.h"
#include "player/PlayerProcess.h"

#ifdef FENNEC_TEST_HAS_X11
#include <X11/Xlib.h>
#endif

using fennec_test::GameFolder;
using fennec_test::PlayerRun;

namespace {

const char* const kXvfbRun = "/usr/bin/xvfb-run";
const char* const kXvfb = "/usr/bin/Xvfb";

#ifdef FENNEC_TEST_HAS_X11
// Gives the top-level window with this title a new size, as a window manager would.
bool resizeWindowNamed(const std::string& display, const std::string& title, int width, int height)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return false;
    }
    Window root = DefaultRootWindow(connection);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool resized = false;
    if (XQueryTree(connection, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !resized; ++i) {
            char* name = nullptr;
            if (XFetchName(connection, children[i], &name) != 0 && name != nullptr) {
                if (title == name) {
                    XResizeWindow(connection, children[i], static_cast<unsigned int>(width),
                                  static_cast<unsigned int>(height));
                    resized = true;
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XSync(connection, False);
    XCloseDisplay(connection);
    return resized;
}
#endif

TEST(PlayerWindowTest, AResizedWindowLaysTheViewOutAgain)
{
#ifndef FENNEC_TEST_HAS_X11
    GTEST_SKIP() << "built without the X11 client library";
#else
    if (access(kXvfbRun, X_OK) != 0 || access(kXvfb, X_OK) != 0) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    // A 40x40 red node at the design centre, on a green backdrop that fills the design area.
    GameFolder game;
    for (const auto& square : { std::make_pair("green.png", 0x00A000FFu), std::make_pair("red.png", 0xA00000FFu) }) {
        const uint32_t colours[4] = { square.second, square.second, square.second, square.second };
        const fennec_test::Bytes png = fennec_test::encodePng(fennec_test::quadrantPixels(4, 4, 4, colours), 4, 4, 4);
        game.write(std::string("res/") + square.first, std::string(png.begin(), png.end()));
    }
    game.write("scripts/main.lua", R"(
local view = CCEGLView:sharedOpenGLView()
view:setDesignResolutionSize(960, 640, kResolutionShowAll)
local director = CCDirector:sharedDirector()
local scene = CCScene:create()
local backdrop = CCSprite:create("green.png")
backdrop:setScaleX(240)
backdrop:setScaleY(160)
backdrop:setPosition(ccp(480, 320))
scene:addChild(backdrop)
-- Hit-tested by its bounding box: only a tap inside it reaches it.
local target = CCSprite:create("red.png")
target:setScale(10)
target:setPosition(ccp(480, 320))
scene:addChild(target)
target:registerScriptTouchHandler(function(phase, x, y)
    if phase == "began" then print(string.format("HIT %.0f %.0f", x, y)) end
    return true
end)
target:setTouchEnabled(true)
local shown = ""
scene:scheduleUpdateWithPriorityLua(function()
    local frame = view:getFrameSize()
    local win = director:getWinSize()
    local viewport = view:getViewPortRect()
    local text = string.format("FRAME %dx%d win %dx%d scale %.3f viewport %d,%d %dx%d", frame.width, frame.height,
                               win.width, win.height, view:getScaleX(), viewport.origin.x, viewport.origin.y,
                               viewport.size.width, viewport.size.height)
    if text ~= shown then
        shown = text
        print(text)
    end
end, 0)
director:runWithScene(scene)
)");
    // The tap comes long after the resize (frames run at the display's pace): at the centre
    // of the resized window, in its pixels.
    game.write("events.txt", "200 touch down 1 400 200 px\n"
                             "202 touch up 1 400 200 px\n");
    const std::string shot = game.scratch() + "shot.png";
    bool resized = false;
    const PlayerRun run = fennec_test::runProgram(
        { kXvfbRun, "-a", "-s", "-screen 0 1280x1024x24 -ac", "/bin/sh", "-c",
          "echo \"XVFB DISPLAY $DISPLAY\"; exec \"$0\" \"$@\"", FENNEC_PLAYER_PATH, "--frames", "220",
          "--writable", game.writable(), "--events", game.path() + "events.txt", "--screenshot", shot, game.path() },
        { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" },
        [&](pid_t, const std::string& output) {
            const size_t at = output.find("XVFB DISPLAY ");
            if (resized || at == std::string::npos || output.find("FRAME 960x640") == std::string::npos) {
                return;
            }
            const size_t from = at + 13;
            const std::string display = output.substr(from, output.find('\n', from) - from);
            resized = resizeWindowNamed(display, "Fennec - game", 800, 400);
        });
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(resized) << run.output;
    EXPECT_TRUE(run.has("FRAME 960x640 win 960x640 scale 1.000 viewport 0,0 960x640\n")) << run.output;
    EXPECT_TRUE(run.has("fennec: window resized to 800x400\n")) << run.output;
    // Shown whole: scaled by 400/640 and centred across the width.
    EXPECT_TRUE(run.has("FRAME 800x400 win 960x640 scale 0.625 viewport 100,0 600x400\n")) << run.output;
    EXPECT_TRUE(run.has("HIT 480 320\n")) << run.output;
    EXPECT_FALSE(run.has("LUA ERROR")) << run.output;

    fennec::platform_image::DecodedImage image;
    const std::string png = game.read("shot.png");
    ASSERT_TRUE(fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(),
                                                  image));
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 400u);
    const struct {
        int x;
        int yFromTop;
        unsigned char r, g;
    } probes[] = {
        { 50, 200, 0, 0 }, { 750, 200, 0, 0 }, { 150, 50, 0, 160 }, { 650, 350, 0, 160 }, { 400, 200, 160, 0 },
    };
    for (const auto& probe : probes) {
        const unsigned char* p = image.pixels.get() + (size_t(probe.yFromTop) * image.width + probe.x) * 4;
        EXPECT_NEAR(p[0], probe.r, 2) << "at " << probe.x << "," << probe.yFromTop;
        EXPECT_NEAR(p[1], probe.g, 2) << "at " << probe.x << "," << probe.yFromTop;
    }
#endif
}

} // namespace
