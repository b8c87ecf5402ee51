// Particle emitters from scripts: the constants, the mode checks and damaged lists as Lua
// errors that pcall catches, and an emitter read from a list with its embedded texture.
#include "lua/LuaEngineFixture.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "textures/CCTextureCache.h"

// Builds emitters in Lua, keeps them alive with a retain and lists them in the global `emitters`,
// which the fixture walks at the end of the test to clean up and release. Expected failures are
// caught in the script with pcall and matched against the message, while failed asserts come back
// as the text of runLua. The texture cache is purged before and after each test, so the textures a
// script compares were loaded during that test.
USING_NS_FN;

namespace fennec_test {
namespace {

class LuaParticleBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // Stops the setup before the GL calls below if there is no headless surface to run them
        // on.
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // The cache remembers GL state set by earlier code; dropping it keeps a stale entry from
        // suppressing a call this test needs.
        ccGLInvalidateStateCache();
        CCTextureCache::purgeSharedTextureCache();
    }
    // `emitters or {}` covers a test that never filled the list. The release undoes the script's
    // own retain, so an entry must have been retained once before it is listed. ipairs stops at
    // the first nil, so the list must have no holes. The Lua state has to be alive for this, hence
    // the base teardown comes last.
    void TearDown() override
    {
        // Emitters the scripts made stay scheduled until they are cleaned up.
        EXPECT_EQ(runLua("for _, e in ipairs(emitters or {}) do e:cleanup() e:release() end"), "");
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }
};

TEST_F(LuaParticleBindingsTest, ConstantsAndTheModeGroups)
{
    // The speed of 7 set in gravity mode must outlast the switch to radius mode and the refused
    // setSpeed(1) there. For the emission check, 64 particles a second means one per 1/64 second,
    // and 0.0625 seconds is exactly four such intervals, yet three particles are expected. Both
    // values are exact in binary, so rounding cannot shift the count. The message is searched with
    // the plain flag, which turns off Lua pattern matching.
    EXPECT_EQ(runLua("assert(kCCParticleDurationInfinity == -1 and kCCParticleStartSizeEqualToEndSize == -1)\n"
                     "assert(kCCParticleStartRadiusEqualToEndRadius == -1)\n"
                     "assert(kParticleDurationInfinity == -1 and kParticleStartSizeEqualToEndSize == -1)\n"
                     "assert(kCCParticleModeGravity == 0 and kCCParticleModeRadius == 1)\n"
                     "assert(kCCPositionTypeFree == 0 and kCCPositionTypeRelative == 1)\n"
                     "assert(kCCPositionTypeGrouped == 2)\n"
                     "local e = CCParticleSystemQuad:create()\n"
                     "e:retain()\n"
                     "emitters = {e}\n"
                     "assert(e:getTotalParticles() == 150)\n"
                     "e:setSpeed(7)\n"
                     "e:setEmitterMode(kCCParticleModeRadius)\n"
                     "e:setEndRadius(kCCParticleStartRadiusEqualToEndRadius)\n"
                     "local ok, err = pcall(function() e:setSpeed(1) end)\n"
                     "assert(not ok)\n"
                     "assert(string.find(err, 'Particle Mode should be Gravity', 1, true), err)\n"
                     "assert(e:getEndRadius() == -1)\n"
                     "e:setEmitterMode(kCCParticleModeGravity)\n"
                     "assert(e:getSpeed() == 7)\n"
                     "e:setBlendAdditive(true)\n"
                     "assert(e:isBlendAdditive())\n"
                     "e:setStartColor(ccc4f(1, 0.5, 0, 1))\n"
                     "assert(e:getStartColor().g == 0.5)\n"
                     "e:setPositionType(kCCPositionTypeGrouped)\n"
                     "assert(e:getPositionType() == kCCPositionTypeGrouped)\n"
                     "e:setLife(1) e:setEmissionRate(64)\n"
                     "e:update(0.0625)\n"
                     "assert(e:getParticleCount() == 3, e:getParticleCount())\n"
                     "local t = CCParticleSystemQuad:createWithTotalParticles(3)\n"
                     "t:retain()\n"
                     "emitters[2] = t\n"
                     "assert(tolua.type(t) == 'CCParticleSystemQuad')"),
              "");
}

TEST_F(LuaParticleBindingsTest, ListsLoadAndDamagedOnesRaiseCatchableErrors)
{
    // The image travels inside the list and no image file is written, so the width of 4 read by
    // the script can only come from the embedded data.
    game.write("fx/spark.plist",
               basicParticleList().set("textureImageData", embeddedImage(flatPng(0xFF0000FF, 4, 4))).xml());
    // The mode constants checked above are 0 and 1, so 2 names no emitter mode.
    game.write("fx/bad.plist", basicParticleList().set("emitterType", 2).xml());
    // The list itself is well formed; only its image text cannot be decoded, and that must raise
    // an error instead of giving an emitter without a texture.
    game.write("fx/blank.plist", basicParticleList().set("textureImageData", "!!!!").xml());
    // absent.plist is deliberately not written above. The loop runs after a good load, and each
    // case must fail with its own message, so one failure does not get in the way of the next.
    EXPECT_EQ(runLua("local e = CCParticleSystemQuad:create('fx/spark.plist')\n"
                     "assert(e, 'the list loads')\n"
                     "e:retain()\n"
                     "emitters = {e}\n"
                     "assert(e:getTexture():getPixelsWide() == 4)\n"
                     "assert(e:getTotalParticles() == 50)\n"
                     "local cases = {\n"
                     "  {'fx/bad.plist', 'Invalid emitterType in config file'},\n"
                     "  {'fx/absent.plist', 'Particles: file not found'},\n"
                     "  {'fx/blank.plist', 'CCParticleSystem: error decoding textureImageData'},\n"
                     "}\n"
                     "for _, c in ipairs(cases) do\n"
                     "  local ok, err = pcall(function() return CCParticleSystemQuad:create(c[1]) end)\n"
                     "  assert(not ok, c[1])\n"
                     "  assert(string.find(err, c[2], 1, true), err)\n"
                     "end"),
              "");
}

}  // namespace
// Stands outside the unnamed namespace but can still use the fixture, because names declared there
// are visible in the enclosing namespace of the same source file.
TEST_F(LuaParticleBindingsTest, EveryPresetIsMadeFromScripts)
{
    // Classes are looked up in _G by name, so a preset that is not registered fails here. Each is
    // made with its default total and again with 20, and both emitters must share one texture. The
    // explosion's rate of 1000 a second puts its 100 particles out within 0.1 second.
    EXPECT_EQ(runLua("emitters = {}\n"
                     "local totals = {Fire = 250, Fireworks = 1500, Sun = 350, Galaxy = 200, Flower = 250,\n"
                     "  Meteor = 150, Spiral = 500, Explosion = 700, Smoke = 200, Snow = 700, Rain = 1000}\n"
                     "for name, total in pairs(totals) do\n"
                     "  local class = _G['CCParticle' .. name]\n"
                     "  local e = class:create()\n"
                     "  e:retain() emitters[#emitters + 1] = e\n"
                     "  assert(tolua.type(e) == 'CCParticle' .. name, tolua.type(e))\n"
                     "  assert(e:getTotalParticles() == total, name)\n"
                     "  local small = class:createWithTotalParticles(20)\n"
                     "  small:retain() emitters[#emitters + 1] = small\n"
                     "  assert(small:getTotalParticles() == 20, name)\n"
                     "  assert(small:getTexture() == e:getTexture())\n"
                     "end\n"
                     "local x = CCParticleExplosion:createWithTotalParticles(100)\n"
                     "x:retain() emitters[#emitters + 1] = x\n"
                     "assert(x:getEmissionRate() == 1000)"),
              "");
}

// One batch node for several presets; children it cannot take and quads outside its atlas
// are Lua errors that pcall catches, and the batch keeps working after them.
TEST_F(LuaParticleBindingsTest, BatchNodeTakesPresetsAndRefusesMisfitsAsLuaErrors)
{
    // Fire takes quads 0 to 99 when added alone; sun, with the lower z order of -1, goes in front
    // with its 50, which moves fire to 50. Together they use 150 quads, so indices 150 and 151 are
    // refused. Growing sun to 80 pushes fire to 80, and removing sun brings it back to 0. Smoke
    // passes a different blend function and plain a different texture, and neither may leave a
    // trace in the batch. A missing image file still gives a batch node, only without a texture.
    EXPECT_EQ(runLua("emitters = {}\n"
                     "local function keep(e) e:retain() emitters[#emitters + 1] = e return e end\n"
                     "local fire = keep(CCParticleFire:createWithTotalParticles(100))\n"
                     "local sun = keep(CCParticleSun:createWithTotalParticles(50))\n"
                     "local batch = keep(CCParticleBatchNode:createWithTexture(fire:getTexture()))\n"
                     "batch:addChild(fire)\n"
                     "batch:addChild(sun, -1)\n"
                     "assert(sun:getAtlasIndex() == 0 and fire:getAtlasIndex() == 50)\n"
                     "assert(fire:getBatchNode() == batch)\n"
                     "local function fails(f, message)\n"
                     "  local ok, err = pcall(f)\n"
                     "  assert(not ok, message)\n"
                     "  assert(string.find(err, message, 1, true), err)\n"
                     "end\n"
                     "fails(function() batch:addChild(CCNode:create()) end,\n"
                     "  'CCParticleBatchNode only supports CCQuadParticleSystems as children')\n"
                     "local smoke = keep(CCParticleSmoke:createWithTotalParticles(10))\n"
                     "fails(function() batch:addChild(smoke) end,\n"
                     "  \"Can't add a PaticleSystem that uses a different blending function\")\n"
                     "local plain = keep(CCParticleSystemQuad:createWithTotalParticles(10))\n"
                     "fails(function() batch:addChild(plain) end, 'CCParticleSystem is not using the same texture id')\n"
                     "fails(function() batch:disableParticle(150) end,\n"
                     "  'CCParticleBatchNode::disableParticle() - index out of range')\n"
                     "fails(function() batch:insertChild(smoke, 151) end,\n"
                     "  'CCParticleBatchNode::insertChild() - atlas index out of range')\n"
                     "assert(batch:getChildrenCount() == 2 and smoke:getParent() == nil)\n"
                     "sun:setTotalParticles(80)\n"
                     "assert(fire:getAtlasIndex() == 80, fire:getAtlasIndex())\n"
                     "batch:removeChild(sun, true)\n"
                     "assert(fire:getAtlasIndex() == 0 and sun:getBatchNode() == nil)\n"
                     "local byFile = CCParticleBatchNode:create('no-such-image.png')\n"
                     "assert(byFile and byFile:getTexture() == nil)"),
              "");
}

}  // namespace fennec_test
