// Labels from scripts: character-map labels over a digits image, and a nil text, which a
// script sees as its own error instead of a crash.
#include "lua/LuaEngineFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "support/ImageFixtures.h"
#include "textures/CCTextureCache.h"

USING_NS_FN;

namespace fennec_test {
namespace {

class LuaLabelBindingsTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        CCTextureCache::purgeSharedTextureCache();
        // Ten 16 x 32 cells, '0' to '9'.
        const Bytes png = encodePng(Bytes(size_t(160) * 32 * 4, 0xFF), 160, 32, 4);
        game.write("digits.png", std::string(png.begin(), png.end()));
    }
    void TearDown() override
    {
        CCTextureCache::purgeSharedTextureCache();
        LuaEngineFixture::TearDown();
    }
};

TEST_F(LuaLabelBindingsTest, CharacterMapLabelsAndTheirBadSizes)
{
    EXPECT_EQ(runLua("local label = CCLabelAtlas:create('12', 'digits.png', 16, 32, 48)\n"
                     "assert(label:getString() == '12')\n"
                     "local size = label:getContentSize()\n"
                     "assert(size.width == 32 and size.height == 32, size.width .. 'x' .. size.height)\n"
                     "label:setString('')\n"
                     "assert(label:getContentSize().width == 0)\n"
                     "assert(CCLabelAtlas:create('12', 'digits.png', 0, 32, 48) == nil)\n"
                     "assert(CCLabelAtlas:create('12', 'digits.png', 200, 32, 48) == nil)\n"
                     "local node = CCAtlasNode:create('digits.png', 16, 32, 4)\n"
                     "assert(node:getQuadsToDraw() == 4)"),
              "");
}

TEST_F(LuaLabelBindingsTest, NilTextIsAScriptErrorAndTheLabelKeepsItsText)
{
    // The binding refuses nil before the engine's own "Invalid string" check could abort.
    for (const char* make : {"CCLabelTTF:create('kept', 'Helvetica', 12)",
                             "CCLabelAtlas:create('12', 'digits.png', 16, 32, 48)"}) {
        const std::string error = runLua(std::string("label = ") + make + "\nlabel:retain()\nlabel:setString(nil)");
        EXPECT_NE(error.find("setString"), std::string::npos) << make << ": " << error;
        EXPECT_EQ(runLua("local text = label:getString()\nlabel:release()\nassert(text == 'kept' or text == '12', text)"), "")
            << make;
    }
}

} // namespace
} // namespace fennec_test
