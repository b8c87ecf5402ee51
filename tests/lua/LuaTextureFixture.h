// The Lua engine fixture with the headless GL surface, for scripts that load textures: the
// texture cache starts and ends empty, and writeQuadPng puts a 4 x 2 image of four colours
// into the game folder.
#ifndef FENNEC_TESTS_LUA_LUATEXTUREFIXTURE_H
#define FENNEC_TESTS_LUA_LUATEXTUREFIXTURE_H

#include <string>

#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "textures/CCTextureCache.h"

namespace fennec_test {

class LuaTextureFixture : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        fennec::ccGLInvalidateStateCache();
        fennec::CCTextureCache::purgeSharedTextureCache();
    }

    void TearDown() override
    {
        fennec::CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }

    void writeQuadPng(const std::string& name)
    {
        const uint32_t colours[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
        const Bytes png = encodePng(quadrantPixels(4, 2, 4, colours), 4, 2, 4);
        game.write(name, std::string(png.begin(), png.end()));
    }
};

} // namespace fennec_test

#endif
