// The player in a real X window (Xvfb through xvfb-run): a window resized from outside lays the
// view out again under the game's resolution policy, and an alert is drawn in the window and
// answered with the mouse and the keyboard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "external/extra/native/NativeOverlay.h"
#include "platform_linux/image/ImageCodec.h"
#include "support/ImageFixtures.h"
#include "player/PlayerProcess.h"

#ifdef FENNEC_TEST_HAS_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using fennec_test::GameFolder;
using fennec_test::PlayerRun;

namespace {

const char* const kXvfbRun = "/usr/bin/xvfb-run";
const char* const kXvfb = "/usr/bin/Xvfb";

#ifdef FENNEC_TEST_HAS_X11
// The first top-level window with this title, or 0.
Window windowNamed(Display* connection, const std::string& title)
{
    Window root = DefaultRootWindow(connection);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(connection, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(connection, children[i], &name) != 0 && name != nullptr) {
                if (title == name) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// Does `act` to the top-level window with this title on the display; false when there is none.
bool withWindowNamed(const std::string& display, const std::string& title,
                     const std::function<void(Display*, Window)>& act)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) {
        return false;
    }
    const Window window = windowNamed(connection, title);
    if (window != 0) {
        act(connection, window);
    }
    XSync(connection, False);
    XCloseDisplay(connection);
    return window != 0;
}

// Gives the top-level window with this title a new size, as a window manager would.
bool resizeWindowNamed(const std::string& display, const std::string& title, int width, int height)
{
    return withWindowNamed(display, title, [&](Display* connection, Window window) {
        XResizeWindow(connection, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    });
}

// Escape pressed and released in the game's window, as the keyboard sends it.
bool pressEscape(const std::string& display)
{
    return withWindowNamed(display, "Fennec - game", [](Display* connection, Window window) {
        XKeyEvent key = {};
        key.display = connection;
        key.window = window;
        key.root = DefaultRootWindow(connection);
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(connection, XK_Escape);
        for (const int type : { KeyPress, KeyRelease }) {
            key.type = type;
            XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       reinterpret_cast<XEvent*>(&key));
        }
    });
}

// A left click at the window's pixel (x, y), origin top left.
bool clickAt(const std::string& display, int x, int y)
{
    return withWindowNamed(display, "Fennec - game", [&](Display* connection, Window window) {
        // The window system's mouse position is where the pointer last moved, not where a
        // button event says it is.
        XMotionEvent motion = {};
        motion.type = MotionNotify;
        motion.display = connection;
        motion.window = window;
        motion.root = DefaultRootWindow(connection);
        motion.same_screen = True;
        motion.x = x;
        motion.y = y;
        XSendEvent(connection, window, True, PointerMotionMask, reinterpret_cast<XEvent*>(&motion));
        XButtonEvent button = {};
        button.display = connection;
        button.window = window;
        button.root = DefaultRootWindow(connection);
        button.same_screen = True;
        button.button = Button1;
        button.x = x;
        button.y = y;
        for (const int type : { ButtonPress, ButtonRelease }) {
            button.type = type;
            button.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(connection, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                       reinterpret_cast<XEvent*>(&button));
        }
    });
}

// The player in a fresh Xvfb display with the options, then the game's folder; `whileRunning`
// is called every 10 ms, once the display is known, with its name and the output so far.
// Frames in a window run at the display's pace, which a sanitizer build on a busy machine
// slows a great deal: the test runner's own limit (two minutes) stays the outer bound.
PlayerRun runInXvfb(const GameFolder& game, const std::vector<std::string>& options,
                    const std::function<void(const std::string&, const std::string&)>& whileRunning,
                    const std::vector<std::string>& moreEnvironment = {})
{
    // xvfb-run -a looks for a free display from the number given; window tests run side by
    // side, so each starts its search from a number of its own, or two may take the same one.
    const std::string firstDisplay = std::to_string(100 + getpid() % 20000);
    std::vector<std::string> command = { kXvfbRun, "-a", "-n", firstDisplay, "-s", "-screen 0 1280x1024x24 -ac", "/bin/sh", "-c",
                                         "echo \"XVFB DISPLAY $DISPLAY\"; exec \"$0\" \"$@\"", FENNEC_PLAYER_PATH };
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(game.path());
    std::vector<std::string> environment = { "SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY=" };
    environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    return fennec_test::runProgram(command, environment,
                                   [&](pid_t, const std::string& output) {
                                       const size_t at = output.find("XVFB DISPLAY ");
                                       if (at == std::string::npos) {
                                           return;
                                       }
                                       const size_t from = at + 13;
                                       whileRunning(output.substr(from, output.find('\n', from) - from), output);
                                   },
                                   110);
}

// The screenshot the game's run wrote to shot.png in its scratch folder.
bool readShot(const GameFolder& game, fennec::platform_image::DecodedImage& image)
{
    const std::string png = game.read("shot.png");
    return fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image);
}
#endif

// Every test here needs an X server of its own: skipped where the build or the machine has none.
class PlayerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef FENNEC_TEST_HAS_X11
        GTEST_SKIP() << "built without the X11 client library";
#else
        if (access(kXvfbRun, X_OK) != 0 || access(kXvfb, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
#endif
    }
};

// In a window the alert is drawn over the game and answered with the mouse and the keyboard:
// a click on a button chooses that button, Escape is the cancel button.
TEST_F(PlayerWindowTest, AnAlertInTheWindowIsAnsweredByEscapeAndByAClick)
{
#ifdef FENNEC_TEST_HAS_X11
    GameFolder game;
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
scene:addChild(CCLayerColor:create(ccc4(40, 160, 80, 255)))
CCDirector:sharedDirector():runWithScene(scene)
local asked, answered = 0, 0
local function ask()
    asked = asked + 1
    CCNative:createAlert("Question " .. asked, "", "Stay")
    CCNative:addAlertButton("Quit")
    CCNative:addAlertButton("Later")
    CCNative:showAlert(function(event)
        answered = answered + 1
        print(string.format("ANSWER %d: %d", asked, event.buttonIndex))
    end)
    print("ASKING " .. asked)
end
-- The answered alert goes after its listener returns: the next question comes a frame later.
CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
    if answered == asked and asked < 3 then ask() end
end, 0, false)
)");
    // Later, the third button of the column, in window pixels.
    const fennec::extra::AlertLayout layout =
        fennec::extra::layOutAlert(fennec::CCRectMake(0, 0, 960, 640), 0.0f, 3);
    const fennec::CCRect later = layout.buttonRect(2, 0);
    const std::string shot = game.scratch() + "shot.png";
    bool escaped = false;
    bool clicked = false;
    const PlayerRun run =
        runInXvfb(game, { "--frames", "240", "--writable", game.writable(), "--screenshot", shot },
                  [&](const std::string& display, const std::string& output) {
                      if (!clicked && output.find("ASKING 1") != std::string::npos) {
                          clicked = clickAt(display, static_cast<int>(later.getMidX()),
                                            640 - static_cast<int>(later.getMidY()));
                      } else if (!escaped && output.find("ASKING 2") != std::string::npos) {
                          escaped = pressEscape(display);
                      }
                  });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("ANSWER 1: 3\n")) << run.output;
    EXPECT_TRUE(run.has("ANSWER 2: 1\n")) << run.output;
    EXPECT_FALSE(run.has("ANSWER 3")) << run.output;

    // The third question still shows in the window's last frame: its panel over the dimmed game.
    fennec::platform_image::DecodedImage image;
    ASSERT_TRUE(readShot(game, image));
    ASSERT_EQ(image.width, 960u);
    const auto pixel = [&](float x, float y) {
        return image.pixels.get() + (size_t(640 - 1 - int(y)) * image.width + int(x)) * 4;
    };
    const unsigned char* panel = pixel(layout.panel.getMinX() + 3, layout.panel.getMaxY() - 3);
    EXPECT_NEAR(panel[0], 242, 6);
    EXPECT_NEAR(panel[2], 247, 6);
    const unsigned char* dimmed = pixel(20, 20);
    EXPECT_NEAR(dimmed[1], 96, 6);
#endif
}

TEST_F(PlayerWindowTest, AResizedWindowLaysTheViewOutAgain)
{
#ifdef FENNEC_TEST_HAS_X11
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
    const PlayerRun run = runInXvfb(
        game, { "--frames", "220", "--writable", game.writable(), "--events", game.path() + "events.txt", "--screenshot", shot },
        [&](const std::string& display, const std::string& output) {
            if (!resized && output.find("FRAME 960x640") != std::string::npos) {
                resized = resizeWindowNamed(display, "Fennec - game", 800, 400);
            }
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
    ASSERT_TRUE(readShot(game, image));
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

// A window's frame is drawn straight into the window's own framebuffer, and the screenshot is
// read from it before the swap. Framebuffers of the game's own (a render texture drawn every
// frame, the grabber under a grid effect) give the drawing back to the window's framebuffer
// when they end: the frame in the window is the one a headless run draws into its framebuffer.
TEST_F(PlayerWindowTest, AWindowFrameIsTheFrameDrawnHeadless)
{
#ifdef FENNEC_TEST_HAS_X11
    GameFolder game;
    const uint32_t red[4] = { 0xC00000FFu, 0xC00000FFu, 0xC00000FFu, 0xC00000FFu };
    const fennec_test::Bytes png = fennec_test::encodePng(fennec_test::quadrantPixels(4, 4, 4, red), 4, 4, 4);
    game.write("res/red.png", std::string(png.begin(), png.end()));
    // Blue backdrop; left, a red square under a grid effect that moves nothing; right, a
    // render texture cleared green with a red square drawn into it every frame.
    game.write("scripts/main.lua", R"(
local scene = CCScene:create()
scene:addChild(CCLayerColor:create(ccc4(0, 0, 160, 255)))
local effect = CCLayer:create()
local square = CCSprite:create("red.png")
square:setScale(20)
square:setPosition(ccp(240, 320))
effect:addChild(square)
scene:addChild(effect)
effect:runAction(CCShaky3D:create(100, CCSizeMake(4, 4), 0, false))
local texture = CCRenderTexture:create(128, 128)
texture:setPosition(ccp(720, 320))
scene:addChild(texture)
-- The square drawn into the texture lives under a hidden node: kept alive, drawn only there.
local holder = CCNode:create()
holder:setVisible(false)
scene:addChild(holder)
local inner = CCSprite:create("red.png")
inner:setScale(8)
inner:setPosition(ccp(64, 64))
holder:addChild(inner)
scene:scheduleUpdateWithPriorityLua(function()
    texture:beginWithClear(0, 0.6, 0, 1)
    inner:visit()
    texture:endToLua()
end, 0)
CCDirector:sharedDirector():runWithScene(scene)
)");
    const std::string windowShot = game.scratch() + "window.png";
    const std::string headlessShot = game.scratch() + "headless.png";
    const PlayerRun windowRun =
        runInXvfb(game, { "--fixed-dt", "--frames", "4", "--writable", game.writable(), "--screenshot", windowShot },
                  [](const std::string&, const std::string&) {});
    ASSERT_EQ(windowRun.status, 0) << windowRun.output;
    const PlayerRun headlessRun = fennec_test::runGame(game, 4, { "--screenshot", headlessShot });
    ASSERT_EQ(headlessRun.status, 0) << headlessRun.output;

    fennec::platform_image::DecodedImage window, headless;
    const std::string windowPng = game.read("window.png");
    const std::string headlessPng = game.read("headless.png");
    ASSERT_TRUE(fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(windowPng.data()),
                                                  windowPng.size(), window));
    ASSERT_TRUE(fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(headlessPng.data()),
                                                  headlessPng.size(), headless));
    ASSERT_EQ(window.width, 960u);
    ASSERT_EQ(window.height, 640u);
    ASSERT_EQ(headless.width, window.width);
    ASSERT_EQ(headless.height, window.height);
    // What each part shows, probed at its centre (x, y from the top), in both frames.
    const struct {
        const char* what;
        int x, y;
        unsigned char r, g, b;
    } probes[] = {
        { "backdrop", 480, 60, 0, 0, 160 },
        { "square under the grid effect", 240, 320, 192, 0, 0 },
        { "render texture's clear", 680, 280, 0, 153, 0 },
        { "square in the render texture", 720, 320, 192, 0, 0 },
    };
    for (const auto& probe : probes) {
        for (const auto* image : { &window, &headless }) {
            const unsigned char* p = image->pixels.get() + (size_t(probe.y) * image->width + probe.x) * 4;
            const char* run = image == &window ? "window" : "headless";
            EXPECT_NEAR(p[0], probe.r, 3) << probe.what << " (" << run << ")";
            EXPECT_NEAR(p[1], probe.g, 3) << probe.what << " (" << run << ")";
            EXPECT_NEAR(p[2], probe.b, 3) << probe.what << " (" << run << ")";
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i < size_t(window.width) * window.height * 4; ++i) {
        differing += std::abs(int(window.pixels[i]) - int(headless.pixels[i])) > 2;
    }
    EXPECT_EQ(differing, 0u) << "colour values differing between the window's frame and the headless one";
#endif
}

// With no session bus to ask for an input method, a window's start must not have the bus
// library fork to launch one: a child forked from the player's threads could stay blocked on
// a lock before its exec, and the player hung before its first frame waiting for it. A
// dbus-launch of the test's own, first on the path, leaves a mark if it is ever run; the game
// sees the environment it was started with.
TEST_F(PlayerWindowTest, AStartWithNoSessionBusLaunchesNone)
{
#ifdef FENNEC_TEST_HAS_X11
    GameFolder game;
    game.write("scripts/main.lua", "print('BUS ' .. tostring(os.getenv('DBUS_SESSION_BUS_ADDRESS')))\n"
                                   "CCDirector:sharedDirector():runWithScene(CCScene:create())\n");
    const std::string bin = game.scratch() + "bin";
    const std::string mark = game.scratch() + "launched";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    FILE* launcher = fopen((bin + "/dbus-launch").c_str(), "w");
    ASSERT_NE(launcher, nullptr);
    fprintf(launcher, "#!/bin/sh\ntouch '%s'\nexit 1\n", mark.c_str());
    fclose(launcher);
    ASSERT_EQ(chmod((bin + "/dbus-launch").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    const PlayerRun run =
        runInXvfb(game, { "--frames", "3", "--writable", game.writable() }, [](const std::string&, const std::string&) {},
                  { "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("BUS nil\n")) << run.output;
    EXPECT_NE(access(mark.c_str(), F_OK), 0) << "dbus-launch was run\n" << run.output;
#endif
}

} // namespace
