// The UI utilities on the headless GL surface, natively and through their script functions:
// the label outline drawn into a render texture and read back, programs cached by key,
// labels and particles adjusted down a tree, copies made setting by setting, and re-parenting
// that keeps a node where it was on screen.
#include <memory>
#include <string>
#include <vector>

#include "external/luaproxy/ui/UIUtil.h"
#include "label_nodes/CCLabelTTF.h"
#include "lua/LuaDrawFrameTest.h"
#include "misc_nodes/CCRenderTexture.h"
#include "platform/ios/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

USING_NS_FN;

namespace fennec_test {
namespace {

// A headless view, so that render textures draw with the director's projection.
using UIUtilTest = LuaDrawFrameTest;

// A label that remembers where it was each time it was drawn.
class RecordingLabel : public CCLabelTTF
{
public:
    // The text is empty because the test supplies a texture of its own, which makes the label's
    // size independent of any font. The label is autoreleased, so a caller who wants it beyond the
    // pool's next drain has to retain it.
    static RecordingLabel* create()
    {
        RecordingLabel* label = new RecordingLabel();
        label->initWithString("", "Helvetica", 12);
        label->autorelease();
        return label;
    }
    // Notes the position first and then draws as usual, so one run yields both the path of the
    // label and real pixels to read back.
    void visit() override
    {
        drawnAt.push_back(getPosition());
        CCLabelTTF::visit();
    }
    // One entry for each visit, in drawing order, so the index is also the step on the circle.
    std::vector<CCPoint> drawnAt;
};

// A white opaque texture of this size.
CCTexture2D* whiteTexture(unsigned int w, unsigned int h)
{
    // Four bytes a pixel, all 255. White takes on the colour of the sprite unchanged, so a red
    // tint reads back as pure red. The buffer has to last just until initWithData has uploaded it.
    const std::vector<unsigned char> pixels(size_t(w) * h * 4, 255);
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSizeMake(w, h));
    texture->autorelease();
    return texture;
}

// Follows one label of known size through the whole drawing: the texture's size, the place of each
// pass, the state of the label afterwards and finally the pixels.
TEST_F(UIUtilTest, TheStrokeDrawsTheLabelRoundACircleIntoATextureOfItsSizePlusTheStroke)
{
    RecordingLabel* label = RecordingLabel::create();
    // Texture and rectangle are set by hand to give exactly 100 x 20. The position and the blue
    // colour differ from the defaults, so the checks below would notice if they were not put back.
    label->setTexture(whiteTexture(100, 20));
    label->setTextureRect(CCRectMake(0, 0, 100, 20));
    label->setPosition(ccp(300, 200));
    label->setColor(ccc3(0, 0, 255));

    CCRenderTexture* stroke = UIUtil::createStroke(label, 2, ccc3(255, 0, 0));
    ASSERT_NE(stroke, nullptr);
    // The stroke of 2 is added on both sides: 100 + 4 by 20 + 4.
    const CCSize size = stroke->getSprite()->getTexture()->getContentSize();
    EXPECT_EQ(size.width, 104);
    EXPECT_EQ(size.height, 24);
    // A full turn in 24 passes is one every 15 degrees, so entry 6 is at 90 degrees. The circle of
    // radius 2 is centred on 54,14, which is the middle of the texture, 52,12, moved by 2 both
    // ways. It starts at the top, at 54,16, and entry 6 is at the right, at 56,14. The y there is
    // compared with a tolerance because the cosine of 90 degrees does not come out as exactly 0.
    ASSERT_EQ(label->drawnAt.size(), 24u);
    EXPECT_FLOAT_EQ(label->drawnAt[0].x, 54);
    EXPECT_FLOAT_EQ(label->drawnAt[0].y, 16);
    EXPECT_FLOAT_EQ(label->drawnAt[6].x, 56) << "90 degrees";
    EXPECT_NEAR(label->drawnAt[6].y, 14, 1e-5);
    // The texture is larger than the label by the stroke, so its position is the label's less 2 on
    // both axes.
    EXPECT_TRUE(stroke->getPosition().equals(ccp(298, 198)));
    // The label is as it was.
    EXPECT_TRUE(label->getPosition().equals(ccp(300, 200)));
    // The passes are drawn in the stroke's colour, red, so the label's own blue has to be restored
    // afterwards, and its blending must be the usual one again.
    EXPECT_EQ(label->getColor().b, 255);
    EXPECT_EQ(label->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // The outline in the stroke colour where the label was drawn, nothing left of it.
    std::unique_ptr<CCImage> image(stroke->newCCImage(false));
    // newCCImage hands the image over to the caller, hence the unique_ptr above.
    ASSERT_TRUE(image);
    // Rows follow one another at four bytes a pixel. In an image 104 wide, the texel 54,12 starts
    // at byte (12 x 104 + 54) x 4 = 5208.
    auto texel = [&](int x, int y) {
        const unsigned char* p = image->getData() + (size_t(y) * image->getWidth() + x) * 4;
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    };
    // The first texel is covered by the label in every pass, so the middle is filled and not left
    // hollow. In the leftmost pass the label is centred on 52 and its edge is at 52 - 50 = 2, so
    // column 1 stays clear.
    EXPECT_EQ(texel(54, 12), "255,0,0,255");
    EXPECT_EQ(texel(1, 12), "0,0,0,0");

    // Without a width or without a label there is nothing to draw, and the result is null rather
    // than an empty texture.
    EXPECT_EQ(UIUtil::createStroke(label, 0, ccc3(1, 1, 1)), nullptr);
    EXPECT_EQ(UIUtil::createStroke(nullptr, 2, ccc3(1, 1, 1)), nullptr);
}

// The key alone identifies a program: sources matter the first time a key is asked for and are
// ignored once it is known.
TEST_F(UIUtilTest, ProgramsAreCachedByKeyAndBadSourcesGiveNone)
{
    const char* vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }\n";
    CCGLProgram* first = UIUtil::shaderForKey("uiutil.test.plain", vertex, fragment);
    ASSERT_NE(first, nullptr);
    // These sources could not compile, so getting the first program back proves that they were not
    // looked at.
    EXPECT_EQ(UIUtil::shaderForKey("uiutil.test.plain", "not glsl", "not glsl"), first);
    ::testing::internal::CaptureStdout();
    // The compiler's complaint is captured here to keep it out of the test's output.
    EXPECT_EQ(UIUtil::shaderForKey("uiutil.test.broken", "not glsl", fragment), nullptr);
    ::testing::internal::GetCapturedStdout();
    // With null sources an answer could come from the cache alone, so null shows that the failed
    // program was not stored under its key.
    EXPECT_EQ(UIUtil::shaderForKey("uiutil.test.broken", nullptr, nullptr), nullptr) << "nothing was cached";

    // Three levels, so that the check on the grandchild shows the whole tree is walked and not
    // just the direct children.
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    CCNode* grandchild = CCNode::create();
    parent->addChild(child);
    child->addChild(grandchild);
    UIUtil::setShaderWithChildren(parent, first);
    EXPECT_EQ(grandchild->getShaderProgram(), first);
    EXPECT_EQ(parent->getShaderProgram(), first);

    // The script may leave the sources out for a key already cached. An empty or nil key gives
    // nil, and a nil program is accepted by setShaderWithChildren without an error.
    EXPECT_EQ(runLua("local p = UIUtil:shaderForKey('uiutil.test.plain')\n"
                     "assert(tolua.type(p) == 'CCGLProgram')\n"
                     "assert(UIUtil:shaderForKey('') == nil and UIUtil:shaderForKey(nil) == nil)\n"
                     "local node = CCNode:create()\n"
                     "UIUtil:setShaderWithChildren(node, p)\n"
                     "UIUtil:setShaderWithChildren(node, nil)"),
              "");
}

// fixLabel multiplies the font size and the dimensions by the factor and sets the scale against
// it: 24 becomes 48 at scale 0.5, and a width of 100 becomes 200, while a height of 0 stays 0.
// Calls add up, since they start from the current size: the later factor 3 takes the same label
// from 48 to 144. That also shows the call on the root without recursion left it alone.
TEST_F(UIUtilTest, LabelsAndParticlesAreAdjustedDownTheTree)
{
    // For particles the fourth argument turns on the descent. Without it the call looks at `box`
    // alone, which is a plain node, so nothing changes. With it, systems nested in other systems
    // are reached as well and are set to remove themselves when finished. The handler variant
    // walks the same tree and calls the function for the two systems, parent before child, but not
    // for `box`.
    EXPECT_EQ(runLua("local root = CCNode:create()\n"
                     "local label = CCLabelTTF:create('a', 'Helvetica', 24, CCSize(100, 0), kCCTextAlignmentLeft)\n"
                     "local deep = CCLabelTTF:create('b', 'Helvetica', 10)\n"
                     "local holder = CCNode:create()\n"
                     "root:addChild(label) root:addChild(holder) holder:addChild(deep)\n"
                     "UIUtil:fixLabel(label, 2, false)\n"
                     "assert(label:getFontSize() == 48 and label:getScale() == 0.5)\n"
                     "local d = label:getDimensions()\n"
                     "assert(d.width == 200 and d.height == 0)\n"
                     "UIUtil:fixLabel(root, 2, false)\n"
                     "assert(deep:getFontSize() == 10, 'not recursive')\n"
                     "UIUtil:fixLabel(root, 3, true, 'Courier')\n"
                     "assert(deep:getFontSize() == 30 and deep:getFontName() == 'Courier')\n"
                     "assert(label:getFontSize() == 144)\n"
                     "\n"
                     "local particles = CCParticleSystemQuad:createWithTotalParticles(10)\n"
                     "local nested = CCParticleSystemQuad:createWithTotalParticles(10)\n"
                     "local box = CCNode:create() box:addChild(particles) particles:addChild(nested)\n"
                     "UIUtil:fixParticle(box, 3, 0.5)\n"
                     "assert(particles:getDuration() ~= 3, 'the plain node is not a particle system')\n"
                     "UIUtil:fixParticle(box, 3, 0.5, true)\n"
                     "assert(particles:getDuration() == 3 and particles:getLife() == 0.5)\n"
                     "assert(particles:isAutoRemoveOnFinish() and nested:getDuration() == 3)\n"
                     "local seen = {}\n"
                     "local handler = LuaEventHandler:create(function(sender) seen[#seen + 1] = sender end)\n"
                     "UIUtil:fixParticleWithHandler(box, handler, true)\n"
                     "assert(#seen == 2 and tolua.type(seen[1]) == 'CCParticleSystemQuad')\n"
                     "assert(rawequal(seen[1], particles) and rawequal(seen[2], nested))"),
              "");
}

// A copy is a new node with the settings of its kind carried over. What is left behind is part of
// the rule too: the text of labels, tags, z orders and the children of buttons.
TEST_F(UIUtilTest, CopiesCarryTheSettingsKindByKind)
{
    // The first child has order 5 and tag 7, so finding 0 and -1 on its copy shows that they are
    // dropped. A button is copied as a plain CCNode with its position. In duplicate the type name
    // chooses which settings are copied: 'CCSprite' asks for a sprite on the receiving side and
    // does nothing for a plain node, while an unknown name falls back to the settings that all
    // nodes share, such as position and rotation.
    EXPECT_EQ(runLua("local texture = CCRenderTexture:create(16, 16):getSprite():getTexture()\n"
                     "local frame = CCSpriteFrame:createWithTexture(texture, CCRect(2, 2, 8, 8))\n"
                     "local sprite = CCSprite:createWithSpriteFrame(frame)\n"
                     "sprite:setPosition(ccp(10, 20)) sprite:setRotation(30) sprite:setOpacity(100)\n"
                     "sprite:setFlipX(true)\n"
                     "sprite:addChild(CCLabelTTF:create('one', 'Helvetica', 11), 5, 7)\n"
                     "sprite:addChild(CCLabelTTF:create('two', 'Courier', 22))\n"
                     "local copy = tolua.cast(UIUtil:copyNode(sprite), 'CCSprite')\n"
                     "assert(copy and not rawequal(copy, sprite))\n"
                     "assert(copy:isFrameDisplayed(frame), 'the same frame')\n"
                     "assert(copy:getPositionX() == 10 and copy:getRotation() == 30 and copy:isFlipX())\n"
                     "assert(copy:getOpacity() == 100)\n"
                     "local children = copy:getChildren()\n"
                     "assert(children:count() == 2)\n"
                     "local first = tolua.cast(children:objectAtIndex(0), 'CCLabelTTF')\n"
                     "local second = tolua.cast(children:objectAtIndex(1), 'CCLabelTTF')\n"
                     "assert(first:getFontSize() == 11 and first:getFontName() == 'Helvetica')\n"
                     "assert(second:getFontSize() == 22 and second:getFontName() == 'Courier')\n"
                     "assert(first:getString() == '' and second:getString() == '', 'no text')\n"
                     "assert(first:getTag() == -1 and first:getZOrder() == 0, 'tags and orders are not copied')\n"
                     "assert(UIUtil:copyNode(sprite, false):getChildrenCount() == 0)\n"
                     "\n"
                     "local button = CCControlButton:create('go', 'Helvetica', 12)\n"
                     "button:addChild(CCNode:create(), 0, 77)\n"
                     "button:setPosition(ccp(5, 6))\n"
                     "local twin = UIUtil:copyNode(button)\n"
                     "assert(tolua.type(twin) == 'CCNode' and twin:getPositionY() == 6)\n"
                     "assert(twin:getChildByTag(77) == nil, 'a button copies no children')\n"
                     "\n"
                     "local target = CCNode:create()\n"
                     "UIUtil:duplicate(target, sprite, 'CCSprite')\n"
                     "assert(target:getPositionX() == 0, 'the target is not a sprite: nothing is copied')\n"
                     "UIUtil:duplicate(target, sprite, 'anything')\n"
                     "assert(target:getPositionX() == 10 and target:getRotation() == 30)\n"
                     "assert(UIUtil:copyNode(nil) == nil)"),
              "");
}

// The new position is found by going from the old parent to world coordinates and from there into
// the new parent's space, so the parents' positions and scales both count.
TEST_F(UIUtilTest, ANodeChangesParentWhereItWasOnScreen)
{
    // The node at 10,10 under a parent at 100,50 is at 110,60 in the world. Seen from `b`, at
    // 30,10 with scale 2, that is 80 / 2 = 40 and 50 / 2 = 25. The arguments after the new parent
    // are the z order and the tag; a tag of 0 leaves the node with -1, not with its old 5. A node
    // without a parent gives 0,0 and can still be placed under one, and a nil parent raises no
    // error.
    EXPECT_EQ(runLua("local a, b = CCNode:create(), CCNode:create()\n"
                     "a:setPosition(ccp(100, 50)) b:setPosition(ccp(30, 10)) b:setScale(2)\n"
                     "local node = CCNode:create()\n"
                     "node:setPosition(ccp(10, 10))\n"
                     "a:addChild(node, 0, 5)\n"
                     "local p = UIUtil:positionRelative(node, b)\n"
                     "assert(p.x == (110 - 30) / 2 and p.y == (60 - 10) / 2, p.x .. ',' .. p.y)\n"
                     "local moved = UIUtil:changeParent(node, b, 3, 0)\n"
                     "assert(rawequal(moved, node) and node:getParent() == b)\n"
                     "assert(node:getTag() == -1 and node:getZOrder() == 3)\n"
                     "assert(node:getPositionX() == 40 and node:getPositionY() == 25)\n"
                     "assert(a:getChildrenCount() == 0)\n"
                     "local loose = CCNode:create()\n"
                     "local q = UIUtil:positionRelative(loose, b)\n"
                     "assert(q.x == 0 and q.y == 0)\n"
                     "UIUtil:changeParent(loose, a)\n"
                     "assert(loose:getParent() == a and loose:getTag() == -1)\n"
                     "UIUtil:changeParent(a, nil)"),
              "");
    // `b` is already under `a`, so the move would close the tree into a loop. It is refused with
    // an error that the script can read.
    EXPECT_NE(runLua("local a = CCNode:create() local b = CCNode:create() a:addChild(b)\n"
                     "UIUtil:changeParent(a, b)")
                  .find("UIUtil.changeParent: a node cannot go under itself or its own children"),
              std::string::npos);
}

TEST_F(UIUtilTest, WrongArgumentsNameTheFunction)
{
    // The second row passes valid arguments but nil for self, which is refused here. The other
    // rows put a wrong type, a missing argument or one too many in the place being checked.
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        {"UIUtil:createStroke(CCNode:create(), 2)", "error in function 'UIUtil.createStroke'"},
        {"UIUtil.createStroke(nil, CCLabelTTF:create('a', 'Helvetica', 9), 2)", "UIUtil.createStroke"},
        {"UIUtil:shaderForKey({})", "UIUtil.shaderForKey"},
        {"UIUtil:fixLabel(CCNode:create(), 2, 'yes')", "UIUtil.fixLabel"},
        {"UIUtil:fixParticle(CCNode:create(), 1, 1, 'yes')", "UIUtil.fixParticle"},
        {"UIUtil:fixParticleWithHandler(CCNode:create(), CCNode:create())", "UIUtil.fixParticleWithHandler"},
        {"UIUtil:copyNode(CCNode:create(), true, 1)", "UIUtil.copyNode"},
        {"UIUtil:duplicate(CCNode:create(), CCNode:create(), {})", "UIUtil.duplicate"},
        {"UIUtil:changeParent(CCNode:create(), CCNode:create(), 'z')", "UIUtil.changeParent"},
        {"UIUtil:positionRelative(CCNode:create())", "UIUtil.positionRelative"},
    };
    for (const auto& c : cases) {
        const std::string error = runLua(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // The accepted forms, for contrast: the colour may be left out, a stroke of 0 gives nil, and a
    // stroke of 3 moves the result from 50,60 to 47,57.
    EXPECT_EQ(runLua("local label = CCLabelTTF:create('Hi', 'Helvetica', 20)\n"
                     "label:setPosition(ccp(50, 60))\n"
                     "assert(UIUtil:createStroke(label, 0) == nil)\n"
                     "local stroke = UIUtil:createStroke(label, 3)\n"
                     "assert(tolua.type(stroke) == 'CCRenderTexture')\n"
                     "assert(stroke:getPositionX() == 47 and stroke:getPositionY() == 57)"),
              "");
}

} // namespace
} // namespace fennec_test
