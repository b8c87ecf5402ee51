// Container-relative positions and resolution-scaled scales, and the reader's path helpers.
#include <gtest/gtest.h>

#include "base_nodes/CCNode.h"
#include "cocoa/CCAutoreleasePool.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBRelativePositioning.h"
#include "support/MisuseCheck.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// One row of the table: a stored position, the type that says how to read it, the container it is
// relative to, and the point expected.
struct PositionCase
{
    int type;
    CCPoint in;
    CCSize container;
    CCPoint out;
};

TEST(CCBRelativePositioningTest, PositionsByType)
{
    // The scale is shared by all readers, so it goes back to 1 at the end. At 3, the type 5 row
    // turns (10, 20) into (30, 60).
    CCBReader::setResolutionScale(3.0f);
    // Type 1 measures y from the top (100 - 20 = 80), type 3 measures x from the right (200 - 10 =
    // 190), and type 2 does both. Type 4 takes percentages and truncates towards zero: 50% of 101
    // is 50, and -50% is -50. Type 6 is not a known type and gives the origin.
    const PositionCase cases[] = {
        {0, {10, 20}, {100, 100}, {10, 20}},  {1, {10, 20}, {200, 100}, {10, 80}},
        {2, {10, 20}, {200, 100}, {190, 80}}, {3, {10, 20}, {200, 100}, {190, 20}},
        {4, {50, 50}, {101, 99}, {50, 49}},   {4, {-50, 33}, {101, 10}, {-50, 3}},
        {5, {10, 20}, {1, 1}, {30, 60}},      {6, {10, 20}, {100, 100}, {0, 0}},
    };
    for (const PositionCase& c : cases)
    {
        CCPoint p = getAbsolutePosition(c.in, c.type, c.container, "position");
        EXPECT_FLOAT_EQ(p.x, c.out.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(p.y, c.out.y) << "type " << c.type;
    }
    CCBReader::setResolutionScale(1.0f);
}

TEST(CCBRelativePositioningTest, ScaleFollowsTheResolutionWhenAsked)
{
    CCPoolManager::sharedPoolManager()->push();
    CCNode* node = CCNode::create();
    CCBReader::setResolutionScale(2.0f);
    // With a resolution scale of 2, 1.5 and 0.5 become 3 and 1. The absolute type below takes 1.5
    // as it stands.
    setRelativeScale(node, 1.5f, 0.5f, kCCBScaleTypeMultiplyResolution, "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
    setRelativeScale(node, 1.5f, 0.5f, kCCBScaleTypeAbsolute, "scale");
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    CCBReader::setResolutionScale(1.0f);
    CCPoolManager::sharedPoolManager()->pop();

    EXPECT_MISUSE(setRelativeScale(NULL, 1.0f, 1.0f, 0, "scale"), "pNode should not be null");
}

TEST(CCBRelativePositioningTest, PathHelpers)
{
    EXPECT_TRUE(CCBReader::endsWith("menu.ccbi", ".ccbi"));
    EXPECT_TRUE(CCBReader::endsWith("", ""));
    EXPECT_FALSE(CCBReader::endsWith("menu.CCBI", ".ccbi")); // byte for byte
    EXPECT_FALSE(CCBReader::endsWith("bi", ".ccbi"));
    EXPECT_EQ(CCBReader::lastPathComponent("anims/level/run"), "run");
    EXPECT_EQ(CCBReader::lastPathComponent("run"), "run");
    EXPECT_EQ(CCBReader::lastPathComponent("dir/"), "");
    EXPECT_EQ(CCBReader::deletePathExtension("sub/panel.old.ccb"), "sub/panel.old");
    // The cut is made at the last dot even when that dot is in a folder name, so the file name
    // goes with it.
    EXPECT_EQ(CCBReader::deletePathExtension("lvl.2/panel"), "lvl");
    EXPECT_EQ(CCBReader::deletePathExtension("panel"), "panel");
}

} // namespace
