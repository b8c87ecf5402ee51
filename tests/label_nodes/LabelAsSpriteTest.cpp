// A system-font label handed to whatever takes a sprite (a progress timer, a frame, a render
// texture, a grid, a clipping stencil, a menu item, a batch node, a motion streak) draws there
// exactly as the same label with a texture of its own does, whether its text lay in a texture
// shared with other labels (glyph by glyph, or a stroked text's slot) or not.
#include "label_nodes/CCLabelTTF.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "label_nodes/CCLabelTextPages.h"
#include "lua/LuaDrawFrameTest.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "misc_nodes/CCClippingNode.h"
#include "misc_nodes/CCMotionStreak.h"
#include "misc_nodes/CCProgressTimer.h"
#include "misc_nodes/CCRenderTexture.h"
#include "sprite_nodes/CCSpriteBatchNode.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/MisuseCheck.h"

USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t kWhite[4] = {255, 255, 255, 255};
const CCPoint kCentre = CCPointMake(32, 32);

// Pixels lit (not black), and those that differ by more than a colour step (a glyph's colour
// is applied to its vertices, the bitmap's to its texels).
struct Difference {
    int lit = 0;
    int differing = 0;
    std::string first;
};

Difference compare(const std::vector<uint8_t>& shown, const std::vector<uint8_t>& expected, int width)
{
    Difference result;
    for (size_t i = 0; i + 4 <= shown.size() && i + 4 <= expected.size(); i += 4) {
        result.lit += expected[i] + expected[i + 1] + expected[i + 2] != 0;
        int most = 0;
        for (size_t c = 0; c < 4; ++c) {
            most = std::max(most, std::abs(int(shown[i + c]) - int(expected[i + c])));
        }
        if (most > 1 && result.differing++ == 0) {
            const int p = int(i / 4);
            result.first = "first at (" + std::to_string(p % width) + ", " + std::to_string(p / width) + ")";
        }
    }
    return result;
}

class LabelAsSpriteTest : public DrawFrameTest
{
protected:
    // "Ab8" in the plain style lies glyph by glyph in the shared texture; stroked, it lies in
    // a slot of its own there.
    static CCLabelTTF* makeLabel(bool stroked)
    {
        CCLabelTTF* label = CCLabelTTF::create("Ab8", "DejaVu Sans", 18);
        if (stroked) {
            label->enableStroke(ccc3(255, 60, 0), 1.5f);
        }
        label->setPosition(kCentre);
        return label;
    }

    static bool inSharedTexture(CCLabelTTF* label)
    {
        return label->CCSprite::getTexture()->getPixelsWide() == CCLabelTextPages::kPageSide;
    }
};

// The node the frame shows, built around the label by one taker.
struct Taker {
    std::string name;
    std::function<CCNode*(CCLabelTTF*)> show;
    // Fewer lit pixels mean the taker showed little of the text; 0: it shows nothing.
    int leastLit;
};

CCNode* centred(CCNode* node)
{
    node->setPosition(kCentre);
    return node;
}

CCNode* progress(CCLabelTTF* label, CCProgressTimerType type, float percentage)
{
    CCProgressTimer* timer = CCProgressTimer::create(label);
    timer->setType(type);
    if (type == kCCProgressTimerTypeBar) {
        // Growing to the right: half the text at 50 %.
        timer->setMidpoint(ccp(0, 0));
        timer->setBarChangeRate(ccp(1, 0));
    }
    // Built at 100 first, so that 0 % shows a shape with nothing in it rather than no shape.
    timer->setPercentage(100);
    timer->setPercentage(percentage);
    return centred(timer);
}

std::vector<Taker> takers()
{
    std::vector<Taker> rows;
    const std::pair<CCProgressTimerType, const char*> types[] = {{kCCProgressTimerTypeBar, "bar"},
                                                                   {kCCProgressTimerTypeRadial, "radial"}};
    for (const auto& type : types) {
        for (float percentage : {0.0f, 50.0f, 100.0f}) {
            const CCProgressTimerType kind = type.first;
            rows.push_back({std::string("progress timer, ") + type.second + " at " +
                                std::to_string(int(percentage)) + " %",
                            [kind, percentage](CCLabelTTF* label) { return progress(label, kind, percentage); },
                            percentage == 0 ? 0 : 40});
        }
    }
    rows.push_back({"a sprite of the frame it gives",
                    [](CCLabelTTF* label) { return centred(CCSprite::createWithSpriteFrame(label->displayFrame())); },
                    80});
    // The rectangle read first, as a script reads it before it asks for the texture.
    rows.push_back({"a sprite of its rectangle in its texture",
                    [](CCLabelTTF* label) {
                        const CCRect rect = label->getTextureRect();
                        return centred(CCSprite::createWithTexture(label->getTexture(), rect));
                    },
                    80});
    rows.push_back({"a crop of the rectangle read from it",
                    [](CCLabelTTF* label) {
                        const CCRect rect = label->getTextureRect();
                        label->setTextureRect(CCRectMake(rect.origin.x, rect.origin.y, rect.size.width * 0.6f,
                                                         rect.size.height));
                        return label;
                    },
                    40});
    rows.push_back({"drawn into a render texture",
                    [](CCLabelTTF* label) {
                        CCRenderTexture* target = CCRenderTexture::create(64, 64);
                        target->beginWithClear(0, 0, 0, 0);
                        label->visit();
                        target->end();
                        return centred(target);
                    },
                    80});
    rows.push_back({"under a grid",
                    [](CCLabelTTF* label) {
                        CCGrid3D* grid = CCGrid3D::create(CCSizeMake(4, 4));
                        label->setGrid(grid);
                        grid->setActive(true);
                        return label;
                    },
                    80});
    rows.push_back({"a clipping stencil with an alpha threshold",
                    [](CCLabelTTF* label) {
                        CCClippingNode* clipper = CCClippingNode::create(label);
                        clipper->setAlphaThreshold(0.5f);
                        clipper->addChild(FillNode::create(CCSizeMake(64, 64), kWhite));
                        return clipper;
                    },
                    40});
    rows.push_back({"a menu item's picture",
                    [](CCLabelTTF* label) {
                        // Placed by the item, which the menu centres.
                        label->setPosition(CCPointZero);
                        return CCMenu::createWithItem(CCMenuItemSprite::create(label, NULL));
                    },
                    80});
    rows.push_back({"a label menu item",
                    [](CCLabelTTF* label) {
                        label->setPosition(CCPointZero);
                        return CCMenu::createWithItem(CCMenuItemLabel::create(label));
                    },
                    80});
    rows.push_back({"in a batch node of its texture",
                    [](CCLabelTTF* label) {
                        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(label->getTexture());
                        batch->addChild(label);
                        return batch;
                    },
                    80});
    rows.push_back({"showing another frame",
                    [](CCLabelTTF* label) {
                        CCTexture2D* pattern = patternTexture(40, 220, 90);
                        pattern->autorelease();
                        label->setDisplayFrame(CCSpriteFrame::createWithTexture(pattern, CCRectMake(2, 1, 5, 6)));
                        label->setScale(4);
                        return label;
                    },
                    300});
    rows.push_back({"a motion streak's texture",
                    [](CCLabelTTF* label) {
                        CCMotionStreak* streak = CCMotionStreak::create(1, 1, 20, ccc3(255, 255, 255),
                                                                        label->getTexture());
                        streak->setPosition(ccp(6, 32));
                        streak->update(0);
                        streak->setPosition(ccp(58, 32));
                        streak->update(0);
                        return streak;
                    },
                    80});
    // Drawn at the left under one parent, then moved by a node drawn after it to another
    // parent drawn later in the same frame, at the right.
    rows.push_back({"moved to another parent while the frame is drawn",
                    [](CCLabelTTF* label) {
                        CCNode* holder = CCNode::create();
                        CCNode* left = CCNode::create();
                        CCNode* right = CCNode::create();
                        left->setPosition(ccp(-14, 0));
                        right->setPosition(ccp(14, 0));
                        left->addChild(label);
                        holder->addChild(left);
                        holder->addChild(DrawHookNode::create([label, left, right] {
                            if (label->getParent() == left) {
                                label->retain();
                                label->removeFromParentAndCleanup(false);
                                right->addChild(label);
                                label->release();
                            }
                        }));
                        holder->addChild(right);
                        return holder;
                    },
                    80});
    return rows;
}

TEST_F(LabelAsSpriteTest, EveryTakerDrawsALabelAsTheSameLabelWithItsOwnTexture)
{
    for (bool stroked : {false, true}) {
        for (const Taker& taker : takers()) {
            const std::string row = taker.name + (stroked ? ", stroked" : ", plain");
            // Held here: a frame drains the labels not yet shown.
            CCLabelTTF* shared = makeLabel(stroked);
            CCLabelTTF* own = makeLabel(stroked);
            shared->retain();
            own->retain();
            own->getTexture();
            ASSERT_TRUE(inSharedTexture(shared)) << row;
            ASSERT_FALSE(inSharedTexture(own)) << row;

            const std::vector<uint8_t> expected = drawFrame(taker.show(own));
            const std::vector<uint8_t> shown = drawFrame(taker.show(shared));
            const Difference difference = compare(shown, expected, kPixels);
            EXPECT_EQ(difference.differing, 0) << row << ": " << difference.first;
            if (taker.leastLit == 0) {
                EXPECT_EQ(difference.lit, 0) << row;
            } else {
                EXPECT_GE(difference.lit, taker.leastLit) << row;
            }
            shared->release();
            own->release();
        }
    }
}

// A batch node takes only sprites of its own texture: a label whose text lies in the shared
// texture is no sprite of that texture, which the label never hands out.
TEST_F(LabelAsSpriteTest, ABatchNodeOnTheSharedTextureRefusesTheLabel)
{
    for (bool stroked : {false, true}) {
        CCLabelTTF* label = makeLabel(stroked);
        ASSERT_TRUE(inSharedTexture(label));
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(label->CCSprite::getTexture());
        EXPECT_MISUSE(batch->addChild(label), "CCSprite is not using the same texture id");
    }
}

using LabelAsSpriteLuaTest = LuaDrawFrameTest;

// As a script hands a label to a progress timer, with and without asking for its texture first.
TEST_F(LabelAsSpriteLuaTest, AProgressTimerOverALabelDrawsItsText)
{
    ASSERT_EQ(runLua("function showTimer(stroked, own)\n"
                     "  local label = CCLabelTTF:create('Ab8', 'DejaVu Sans', 18)\n"
                     "  if stroked then label:enableStroke(ccc3(255, 60, 0), 1.5) end\n"
                     "  if own then label:getTexture() end\n"
                     "  local timer = CCProgressTimer:create(label)\n"
                     "  timer:setType(kCCProgressTimerTypeBar)\n"
                     "  timer:setPercentage(100)\n"
                     "  timer:setPosition(ccp(32, 32))\n"
                     "  local scene = CCScene:create()\n"
                     "  scene:addChild(timer)\n"
                     "  local director = CCDirector:sharedDirector()\n"
                     "  if director:getRunningScene() then director:replaceScene(scene)\n"
                     "  else director:runWithScene(scene) end\n"
                     "end"),
              "");
    for (const char* stroked : {"false", "true"}) {
        ASSERT_EQ(runLua(std::string("showTimer(") + stroked + ", true)"), "");
        frames.tick();
        const std::vector<uint8_t> expected = readFrame();
        ASSERT_EQ(runLua(std::string("showTimer(") + stroked + ", false)"), "");
        frames.tick();
        const Difference difference = compare(readFrame(), expected, kPixels);
        EXPECT_EQ(difference.differing, 0) << "stroked " << stroked << ": " << difference.first;
        EXPECT_GE(difference.lit, 200) << "stroked " << stroked;
    }
}

} // namespace
} // namespace fennec_test
