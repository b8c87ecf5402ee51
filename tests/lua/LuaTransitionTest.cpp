// Scene transitions driven from scripts: the node events both scenes hear, the hand-over by
// replace and by push, touches ignored while a transition runs, scene state at chosen times
// of the moving and flipping kinds, and frames read back in the middle of fades, cross-fades
// and progress wipes.
#include <gtest/gtest.h>

#include "lua/LuaDrawFrameTest.h"
#include "platform/ios/CCEGLView.h"

USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kBlue[4] = {0, 0, 255, 255};
const uint8_t kGreen[4] = {0, 255, 0, 255};
const uint8_t kBlack[4] = {0, 0, 0, 255};
const uint8_t kRed[4] = {255, 0, 0, 255};

class LuaTransitionTest : public LuaDrawFrameTest
{
protected:
    void SetUp() override
    {
        LuaDrawFrameTest::SetUp();
        CCEGLViewProtocol::releaseAllTouches();
        // A is the running scene, all blue; B waits, all green. Both log their node events
        // and the touches their layers get into `log`.
        ASSERT_EQ(runLua("log = {}\n"
                         "function watch(name, node)\n"
                         "  node:registerScriptHandler(function(event) log[#log + 1] = name .. ':' .. event end)\n"
                         "end\n"
                         "function logged() local text = table.concat(log, ' ') log = {} return text end\n"
                         "function sceneOf(name, r, g, b)\n"
                         "  local scene = CCScene:create()\n"
                         "  local layer = CCLayerColor:create(ccc4(r, g, b, 255))\n"
                         "  layer:registerScriptTouchHandler(function(phase)\n"
                         "    log[#log + 1] = name .. ':' .. phase return true end)\n"
                         "  layer:setTouchEnabled(true)\n"
                         "  scene:addChild(layer)\n"
                         "  watch(name, scene)\n"
                         "  scene:retain()\n"
                         "  return scene\n"
                         "end\n"
                         "A = sceneOf('A', 0, 0, 255)\n"
                         "B = sceneOf('B', 0, 255, 0)\n"
                         "director = CCDirector:sharedDirector()\n"
                         "director:runWithScene(A)"),
                  "");
        frames.tick();
        ASSERT_EQ(runLua("logged()"), "");
    }

    void TearDown() override
    {
        CCEGLViewProtocol::releaseAllTouches();
        EXPECT_EQ(runLua("A:release() B:release() if T then T:release() end"), "");
        LuaDrawFrameTest::TearDown();
    }

    // Hands the transition made by the expression to the director and runs the frame in
    // which it starts; its actions advance from the next frame on, the first one at time 0.
    void start(const std::string& transition, const char* change = "replaceScene")
    {
        // Kept past its hand-over so that tests can look at it afterwards.
        ASSERT_EQ(runLua(std::string("if T then T:release() end\nT = ") + transition + "\nT:retain()\ndirector:" +
                         change + "(T)"),
                  "");
        frames.tick();
        elapsed = -1;
    }

    // Ticks until the transition has run the given number of sixtieths of a second.
    void runUntil(int sixtieths)
    {
        for (; elapsed < sixtieths; ++elapsed) {
            frames.tick();
        }
    }

    // A runs again, after whatever transition ran before.
    void backToA()
    {
        ASSERT_EQ(runLua("if director:getRunningScene() ~= A then director:replaceScene(A) end"), "");
        frames.tick();
        frames.tick();
        logged();
    }

    std::string logged() { return eval("logged()"); }

    std::string eval(const std::string& expression)
    {
        EXPECT_EQ(runLua("__evaluated = tostring(" + expression + ")"), "");
        lua_getglobal(L, "__evaluated");
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
        lua_pop(L, 1);
        return value;
    }

    void touch(void (CCEGLViewProtocol::*handler)(int, int*, float*, float*), float x, float y)
    {
        int id = 1;
        (view->*handler)(1, &id, &x, &y);
    }

    int elapsed = -1;
};

TEST_F(LuaTransitionTest, AReplacingFadeGivesEachSceneItsEventsOnce)
{
    start("CCTransitionFade:create(1, B)");
    EXPECT_EQ(logged(), "A:exitTransitionStart B:enter");
    EXPECT_EQ(eval("director:getRunningScene() == T"), "true");
    runUntil(60);
    frames.tick();
    EXPECT_EQ(logged(), "A:exit B:enterTransitionFinish A:cleanup");
    EXPECT_EQ(eval("director:getRunningScene() == B"), "true");
    EXPECT_EQ(runLua("for _, s in ipairs({A, B}) do\n"
                     "  assert(s:getPositionX() == 0 and s:getPositionY() == 0 and s:getScale() == 1 and s:getRotation() == 0)\n"
                     "  assert(s:isVisible())\n"
                     "end\n"
                     "assert(T:getChildrenCount() == 0, 'the cover is gone')"),
              "");
    frames.tick();
    EXPECT_EQ(logged(), "");
}

TEST_F(LuaTransitionTest, APushedFlipLeavesTheOutgoingSceneUncleanedWithItsCameraRestored)
{
    start("CCTransitionFlipX:create(0.5, B)", "pushScene");
    runUntil(30);
    frames.tick();
    EXPECT_EQ(logged(), "A:exitTransitionStart B:enter A:exit B:enterTransitionFinish");
    EXPECT_EQ(runLua("for _, s in ipairs({A, B}) do\n"
                     "  local x, y, z = s:getCamera():getEyeXYZ()\n"
                     "  assert(x == 0 and y == 0 and z == CCCamera:getZEye(), x .. ',' .. y .. ',' .. z)\n"
                     "end\n"
                     "director:popScene()"),
              "");
    frames.tick();
    EXPECT_EQ(logged(), "B:exitTransitionStart B:exit B:cleanup A:enter A:enterTransitionFinish");
}

TEST_F(LuaTransitionTest, MisuseRaisesScriptErrors)
{
    EXPECT_NE(runLua("CCTransitionFade:create(1, nil)").find("Argument scene must be non-nil"), std::string::npos);
    EXPECT_NE(runLua("CCTransitionCrossFade:create(1, A)").find("Incoming scene must be different from the outgoing scene"),
              std::string::npos);
    EXPECT_NE(runLua("CCTransitionFlipX:create(1)").find("error in function 'create'"), std::string::npos);
}

TEST_F(LuaTransitionTest, TouchesReachNoHandlerWhileATransitionRuns)
{
    start("CCTransitionMoveInL:create(0.5, B)");
    logged();
    EXPECT_EQ(eval("director:getTouchDispatcher():isDispatchEvents()"), "false");
    touch(&CCEGLViewProtocol::handleTouchesBegin, 32, 32);
    touch(&CCEGLViewProtocol::handleTouchesEnd, 32, 32);
    runUntil(30);
    EXPECT_EQ(logged(), "");
    frames.tick();
    EXPECT_EQ(logged(), "A:exit B:enterTransitionFinish A:cleanup");
    touch(&CCEGLViewProtocol::handleTouchesBegin, 32, 32);
    touch(&CCEGLViewProtocol::handleTouchesEnd, 32, 32);
    EXPECT_EQ(logged(), "B:began B:ended");
}

TEST_F(LuaTransitionTest, ARotoZoomShrinksAndTurnsTheOutgoingSceneInTheFirstHalf)
{
    start("CCTransitionRotoZoom:create(2, B)");
    runUntil(60);
    EXPECT_EQ(runLua("assert(math.abs(A:getScale() - 0.001) < 1e-4, A:getScale())\n"
                     "assert(math.abs(A:getRotation() - 720) < 1e-3, A:getRotation())\n"
                     "assert(math.abs(B:getScale() - 0.001) < 1e-4, B:getScale())"),
              "");
    runUntil(90);
    EXPECT_EQ(runLua("assert(B:getScale() > 0.3 and B:getScale() < 0.7, B:getScale())\n"
                     "assert(math.abs(B:getRotation() + 360) < 1, B:getRotation())"),
              "");
    runUntil(120);
    EXPECT_EQ(runLua("assert(math.abs(B:getScale() - 1) < 1e-4, B:getScale())"), "");
}

TEST_F(LuaTransitionTest, AJumpZoomGoesByQuarters)
{
    start("CCTransitionJumpZoom:create(1, B)");
    runUntil(15);
    // Sixtieths add up to a hair over each quarter: the next stage has just begun.
    EXPECT_EQ(runLua("function near(a, b) assert(math.abs(a - b) < 0.05, a .. ' is not ' .. b) end\n"
                     "near(A:getScale(), 0.5) near(A:getPositionX(), 0)\n"
                     "near(B:getPositionX(), 64) near(B:getScale(), 0.5)"),
              "");
    runUntil(30);
    EXPECT_EQ(runLua("near(A:getPositionX(), -64) near(B:getPositionX(), 64)"), "");
    runUntil(45);
    EXPECT_EQ(runLua("near(B:getPositionX(), 0) near(B:getScale(), 0.5)"), "");
    runUntil(60);
    EXPECT_EQ(runLua("near(B:getScale(), 1)"), "");
}

TEST_F(LuaTransitionTest, MovingInFromTheTopEasesDownToTheOrigin)
{
    start("CCTransitionMoveInT:create(1, B)");
    runUntil(0);
    EXPECT_EQ(eval("B:getPositionY()"), "64");
    runUntil(30);
    // Eased out at rate 2: half the time covers sqrt(0.5) of the way.
    EXPECT_EQ(runLua("local y = B:getPositionY()\n"
                     "assert(math.abs(y - 64 * (1 - math.sqrt(0.5))) < 0.01, y)"),
              "");
    runUntil(60);
    EXPECT_EQ(eval("B:getPositionY()"), "0");
}

TEST_F(LuaTransitionTest, FlipsTurnBothScenesTheWayTheirOrientationSays)
{
    // Eye x of the outgoing scene a quarter in, and of the incoming scene just after half way:
    // left-over turns by -90 (the incoming scene from 90), right-over by +90 (from 270).
    const struct {
        const char* transition;
        const char* outSign;
        const char* inSign;
    } cases[] = {
        {"CCTransitionFlipX:create(1, B, kCCTransitionOrientationLeftOver)", "-1", "1"},
        {"CCTransitionFlipX:create(1, B, kCCTransitionOrientationRightOver)", "1", "-1"},
        {"CCTransitionZoomFlipX:create(1, B)", "1", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        backToA();
        start(c.transition);
        runUntil(15);
        EXPECT_EQ(eval("B:isVisible()"), "false");
        EXPECT_EQ(eval("A:isVisible()"), "true");
        EXPECT_EQ(eval("(function() local x = A:getCamera():getEyeXYZ() return x > 0 and 1 or -1 end)()"), c.outSign);
        runUntil(31);
        EXPECT_EQ(eval("A:isVisible()"), "false");
        EXPECT_EQ(eval("B:isVisible()"), "true");
        EXPECT_EQ(eval("(function() local x = B:getCamera():getEyeXYZ() return x > 0 and 1 or -1 end)()"), c.inSign);
        runUntil(61);
        frames.tick();
        EXPECT_EQ(eval("director:getRunningScene() == B"), "true");
    }
}

TEST_F(LuaTransitionTest, AFadeThroughBlackIsBlackHalfWay)
{
    start("CCTransitionFade:create(1, B)");
    runUntil(30);
    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_EQ(probe(pixels, 32, 32, kBlack), "");
    runUntil(60);
    frames.tick();
    EXPECT_EQ(probe(readFrame(), 32, 32, kGreen), "");
}

TEST_F(LuaTransitionTest, ARedFadeCoversAndUncovers)
{
    start("CCTransitionFade:create(1, B, ccc3(255, 0, 0))");
    // The blended cover leaves alpha below 255 in the frame; only the colour is seen.
    const uint8_t halfRedOverBlue[4] = {128, 0, 127, 191};
    const uint8_t halfRedOverGreen[4] = {128, 127, 0, 191};
    runUntil(15);
    EXPECT_EQ(probe(readFrame(), 32, 32, halfRedOverBlue), "");
    runUntil(30);
    EXPECT_EQ(probe(readFrame(), 32, 32, kRed), "");
    runUntil(45);
    EXPECT_EQ(probe(readFrame(), 32, 32, halfRedOverGreen), "");
    runUntil(61);
    frames.tick();
    EXPECT_EQ(eval("director:getRunningScene() == B"), "true");
}

TEST_F(LuaTransitionTest, ACrossFadeShowsTheOutgoingPictureAtHalfOpacityHalfWay)
{
    start("CCTransitionCrossFade:create(2, B)");
    runUntil(60);
    const std::vector<uint8_t> pixels = readFrame();
    // The blended picture leaves alpha below 255 in the frame; only the colour is seen.
    const uint8_t half[4] = {0, 128, 127, 191};
    EXPECT_EQ(probe(pixels, 32, 32, half), "") << pixelAt(pixels, 32, 32);
    runUntil(120);
    frames.tick();
    EXPECT_EQ(probe(readFrame(), 32, 32, kGreen), "");
    EXPECT_EQ(eval("T:getChildrenCount()"), "0");
}

TEST_F(LuaTransitionTest, WipesStandAtFiftyHalfWay)
{
    const char* kinds[] = {"CCTransitionProgressHorizontal", "CCTransitionProgressVertical"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        backToA();
        start(std::string(kind) + ":create(1, B)");
        runUntil(30);
        EXPECT_EQ(eval("math.floor(tolua.cast(T:getChildByTag(0xC001), 'CCProgressTimer'):getPercentage() + 0.5)"),
                  "50");
        runUntil(61);
        frames.tick();
    }
}

TEST_F(LuaTransitionTest, ProgressPicturesAreHalfGoneHalfWay)
{
    // The anticlockwise sweep has eaten the left half of the outgoing picture; the in-out box
    // of the incoming picture covers the middle but not the corners.
    const struct {
        const char* transition;
        int x, y;
        const uint8_t* colour;
    } probes[] = {
        {"CCTransitionProgressRadialCCW:create(1, B)", 48, 32, kBlue},
        {"CCTransitionProgressRadialCCW:create(1, B)", 16, 32, kGreen},
        {"CCTransitionProgressInOut:create(1, B)", 32, 32, kGreen},
        {"CCTransitionProgressInOut:create(1, B)", 2, 2, kBlue},
        {"CCTransitionProgressInOut:create(1, B)", 61, 61, kBlue},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.transition);
        backToA();
        start(p.transition);
        runUntil(30);
        const std::vector<uint8_t> pixels = readFrame();
        EXPECT_EQ(probe(pixels, p.x, p.y, p.colour), "") << pixelAt(pixels, p.x, p.y);
        runUntil(61);
        frames.tick();
        EXPECT_EQ(eval("T:getChildByTag(0xC001) == nil"), "true");
    }
}

} // namespace
} // namespace fennec_test
