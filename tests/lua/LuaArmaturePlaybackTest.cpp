// Armature playback from scripts: the constants, creation errors, movements played with the
// script defaults, and the movement handler hearing (event type, movement name) as they happen.
#include <gtest/gtest.h>

#include "extensions/CCArmature/CCArmature.h"
#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "lua/LuaEngineFixture.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

USING_NS_FN;
using namespace fennec::extension;

namespace fennec_test {
namespace {

class LuaArmaturePlaybackTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // Armatures take the textured shader when made.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        CCArmatureDataManager::purgeArmatureSystem();
        // "hero": one bone, "stand" loops over 4 frames, "jump" (not looping) lasts 3.
        ASSERT_EQ(runLua(R"(
            local armature = CCArmatureData:create()
            armature.name = "hero"
            local body = CCBoneData:create()
            body.name = "body"
            armature:addBoneData(body)
            local animation = CCAnimationData:create()
            animation.name = "hero"
            local function movement(name, duration, loop)
                local m = CCMovementData:create()
                m.name = name
                m.duration = duration
                m.durationTween = duration
                m.loop = loop
                local track = CCMovementBoneData:create()
                track.name = "body"
                for i = 1, 2 do
                    local f = CCFrameData:create()
                    f.duration = duration / 2
                    f.displayIndex = -1
                    f.x = i * 10
                    track:addFrameData(f)
                end
                m:addMovementBoneData(track)
                animation:addMovement(m)
            end
            movement("stand", 4, true)
            movement("jump", 4, false)
            local manager = CCArmatureDataManager:sharedArmatureDataManager()
            manager:addArmatureData("hero", armature)
            manager:addAnimationData("hero", animation)
        )"),
                  "");
    }

    void TearDown() override
    {
        lua_pushnil(L);
        lua_setglobal(L, "hero");
        lua_gc(L, LUA_GCCOLLECT, 0);
        CCArmatureDataManager::purgeArmatureSystem();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        LuaEngineFixture::TearDown();
    }

    CCArmature* global(const char* name)
    {
        lua_getglobal(L, name);
        CCArmature* armature = static_cast<CCArmature*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        return armature;
    }
};

} // namespace

TEST_F(LuaArmaturePlaybackTest, ConstantsAndCreation)
{
    EXPECT_EQ(eval("START .. COMPLETE .. LOOP_COMPLETE .. ' ' .. SINGLE_FRAME .. ANIMATION_NO_LOOP .. "
                   "ANIMATION_TO_LOOP_FRONT .. ANIMATION_TO_LOOP_BACK .. ANIMATION_LOOP_FRONT .. "
                   "ANIMATION_LOOP_BACK .. ANIMATION_MAX"),
              "012 -4-3-2-1012");
    EXPECT_EQ(runLua(R"(
        local empty = CCArmature:create()
        assert(empty:getName() == "new_armature", empty:getName())
        assert(CCArmature:create("hero"):getAnimation():getMovementCount() == 2)
    )"),
              "");
    const std::string error = runLua(R"(__made = CCArmature:create("nobody"))");
    EXPECT_NE(error.find("CCAnimationData not exist! "), std::string::npos) << error;
    EXPECT_EQ(eval("__made"), "nil");
}

TEST_F(LuaArmaturePlaybackTest, TheHandlerHearsEventsWithTheMovementsOwnSettings)
{
    ASSERT_EQ(runLua(R"(
        heard = {}
        hero = CCArmature:create("hero")
        hero:connectMovementEventSignal(function(kind, name)
            heard[#heard + 1] = kind .. ":" .. name
            if kind == COMPLETE then hero:getAnimation():play("stand") end
        end)
        hero:getAnimation():play("jump")
    )"),
              "");
    CCArmature* hero = global("hero");
    ASSERT_NE(hero, nullptr);
    const float dt = static_cast<float>(CCDirector::sharedDirector()->getAnimationInterval());
    for (int i = 0; i < 6; ++i)
        hero->update(dt);
    // jump: no tween-in, then 3 frames of body; the replay from the handler starts stand at once.
    EXPECT_EQ(eval("table.concat(heard, ' ')"), "0:jump 1:jump 0:stand");

    EXPECT_EQ(runLua("hero:getAnimation():playByIndex(0)"), "");
    EXPECT_EQ(eval("hero:getAnimation():getIsComplete()"), "false");
    const std::string error = runLua("hero:getAnimation():playByIndex(2)");
    EXPECT_NE(error.find("animationIndex is out of range"), std::string::npos) << error;
    const std::string missing = runLua("hero:getAnimation():play('fly')");
    EXPECT_NE(missing.find("m_pMovementData can not be null"), std::string::npos) << missing;
    EXPECT_EQ(runLua("hero:disconnectMovementEventSignal()"), "");
}

// The shared clock's own play, which the armature animation hides behind its movement play,
// is reached through the base class.
TEST_F(LuaArmaturePlaybackTest, TheBaseClockPlaysFromAScript)
{
    EXPECT_EQ(runLua(R"(
        local animation = CCArmature:create("hero"):getAnimation()
        assert(animation:getIsComplete() and animation:getIsPause() and not animation:getIsPlaying())
        CCProcessBase.play(animation, nil, 5, 10, 1, 2)
        assert(animation:getIsPlaying() and not animation:getIsComplete() and not animation:getIsPause())
        assert(animation:getTweenEasing() == 2, animation:getTweenEasing())
        local ok, err = pcall(CCProcessBase.play, animation, nil, 5)
        assert(not ok and err:find("error in function 'play'", 1, true), err)
    )"),
              "");
}

} // namespace fennec_test
