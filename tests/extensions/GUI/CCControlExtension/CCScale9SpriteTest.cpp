// The nine-slice sprite: how a region is cut, where the slices go and how they stretch at a
// size, what survives a re-slicing, rotated frames, the misuse checks and a read-back that
// shows unscaled corners drawn in one call.
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

#include <cmath>
#include <string>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/ImageFixtures.h"
#include "support/MisuseCheck.h"
#include "support/TemporaryDirectory.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Tags of the slices in the batch node.
enum { kCentre = 0, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

// A 30 x 30 image in 10-pixel thirds, each third the colour (0xRRGGBB) given for its column
// and row (row 0 at the top of the image).
template <typename ColourOf>
std::string writeThirdsImage(const fennec_test::TemporaryDirectory& dir, ColourOf colourOf)
{
    fennec_test::Bytes pixels(30 * 30 * 4);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const uint32_t rgb = colourOf(x / 10, y / 10);
            // Rows are stored from the top with four bytes a pixel, so the pixel at (10, 0) starts
            // at byte 40 and the one at (0, 1) at byte 120.
            unsigned char* p = &pixels[(size_t(y) * 30 + x) * 4];
            p[0] = rgb >> 16;
            p[1] = (rgb >> 8) & 255;
            p[2] = rgb & 255;
            p[3] = 255;
        }
    }
    const std::string path = dir.path() + "nine.png";
    fennec_test::writeFileBytes(path, fennec_test::encodePng(pixels, 30, 30, 4));
    return path;
}

// Red corners, green edges, a blue centre.
std::string writeNineColourImage(const fennec_test::TemporaryDirectory& dir)
{
    return writeThirdsImage(dir, [](int column, int row) -> uint32_t {
        // Counts on how many axes the cell is the middle one: 0 for a corner, 1 for an edge, 2 for
        // the centre.
        const int edges = (column == 1) + (row == 1);
        return edges == 0 ? 0xFF0000 : edges == 1 ? 0x00FF00 : 0x0000FF;
    });
}

class Scale9SpriteTest : public fennec_test::ControlPixelTest
{
protected:
    // The batch node is taken to be child 0 and the slices to be its tagged children, so this
    // needs a sprite that has already been given a frame or a file. One from the plain create()
    // has no children to look in.
    static CCSprite* slice(CCScale9Sprite* sprite, int tag)
    {
        CCNode* batch = static_cast<CCNode*>(sprite->getChildren()->objectAtIndex(0));
        return static_cast<CCSprite*>(batch->getChildByTag(tag));
    }
    // Places the slices the way a frame does.
    static void place(CCScale9Sprite* sprite) { sprite->visit(); }

    fennec_test::TemporaryDirectory dir;
};

TEST_F(Scale9SpriteTest, AtALargerSizeTheCentreAndEdgesStretchAndTheCornersMove)
{
    CCScale9Sprite* sprite = CCScale9Sprite::create(writeNineColourImage(dir).c_str());
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getOriginalSize().equals(CCSizeMake(30, 30)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(ccp(0.5f, 0.5f)));
    sprite->setPreferredSize(CCSizeMake(100, 40));
    place(sprite);

    // The corners keep their 10 points, so the centre has 100 - 10 - 10 = 80 across and 40 - 10 -
    // 10 = 20 up. Divided by its own 10 points that gives scales of 8 and 2.
    EXPECT_FLOAT_EQ(slice(sprite, kCentre)->getScaleX(), 8);
    EXPECT_FLOAT_EQ(slice(sprite, kCentre)->getScaleY(), 2);
    // A slice is positioned by its lower left corner: the right column starts at 100 - 10 = 90 and
    // the top row at 40 - 10 = 30.
    EXPECT_TRUE(slice(sprite, kBottomRight)->getPosition().equals(ccp(90, 0)));
    EXPECT_TRUE(slice(sprite, kTopLeft)->getPosition().equals(ccp(0, 30)));
    EXPECT_TRUE(slice(sprite, kTopRight)->getPosition().equals(ccp(90, 30)));
    // An edge stretches along its own direction only: the top one across by 8, the left one up by
    // 2.
    EXPECT_FLOAT_EQ(slice(sprite, kTop)->getScaleX(), 8);
    EXPECT_FLOAT_EQ(slice(sprite, kTop)->getScaleY(), 1);
    EXPECT_FLOAT_EQ(slice(sprite, kLeft)->getScaleY(), 2);
    EXPECT_FLOAT_EQ(slice(sprite, kTopLeft)->getScaleX(), 1);

    // At the source size everything is unscaled and the slices tile the region.
    sprite->setContentSize(CCSizeMake(30, 30));
    // Slices are placed while the sprite is visited, so a changed size has to be followed by
    // another visit before positions and scales are read.
    place(sprite);
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        EXPECT_FLOAT_EQ(slice(sprite, tag)->getScaleX(), 1) << "slice " << tag;
        EXPECT_FLOAT_EQ(slice(sprite, tag)->getScaleY(), 1) << "slice " << tag;
        EXPECT_TRUE(slice(sprite, tag)->getContentSize().equals(CCSizeMake(10, 10))) << "slice " << tag;
    }
    EXPECT_TRUE(slice(sprite, kCentre)->getPosition().equals(ccp(10, 10)));
    EXPECT_TRUE(slice(sprite, kTopRight)->getPosition().equals(ccp(20, 20)));
}

TEST_F(Scale9SpriteTest, InsetsCutTheRegionAndZeroInsetsGoBackToThirds)
{
    CCScale9Sprite* sprite = CCScale9Sprite::create(writeNineColourImage(dir).c_str());
    sprite->setPreferredSize(CCSizeMake(60, 60));
    sprite->setInsetLeft(4);
    sprite->setInsetRight(6);
    // The insets are held as the centre's rectangle: x is the left inset 4 and the width 30 - 4 -
    // 6 = 20. With no top or bottom inset it keeps the full height of 30, which is why the side
    // slices below are 30 high.
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectMake(4, 0, 20, 30)));
    // The content size survives the re-slicing.
    EXPECT_TRUE(sprite->getContentSize().equals(CCSizeMake(60, 60)));
    EXPECT_TRUE(slice(sprite, kLeft)->getContentSize().equals(CCSizeMake(4, 30)));
    EXPECT_TRUE(slice(sprite, kRight)->getContentSize().equals(CCSizeMake(6, 30)));

    sprite->setInsetLeft(0);
    sprite->setInsetRight(0);
    // With all insets back at 0 the rectangle reads as CCRectZero and not as the whole region (0,
    // 0, 30, 30). That zero value is what selects the cut into thirds.
    EXPECT_TRUE(sprite->getCapInsets().equals(CCRectZero));
    EXPECT_TRUE(slice(sprite, kLeft)->getContentSize().equals(CCSizeMake(10, 10)));
}

TEST_F(Scale9SpriteTest, ACentreOfNoWidthStretchesToNothing)
{
    // The centre starts at (15, 10) and has no size, so the side columns take 15 points each and
    // the rows 10 and 20. At 50 x 50 that leaves 20 points each way to be filled from a width and
    // height of 0, and the scale must come out as 0 instead of the result of a division by zero.
    CCScale9Sprite* sprite =
        CCScale9Sprite::create(writeNineColourImage(dir).c_str(), CCRectZero, CCRectMake(15, 10, 0, 0));
    sprite->setContentSize(CCSizeMake(50, 50));
    place(sprite);
    EXPECT_EQ(slice(sprite, kCentre)->getScaleX(), 0.0f);
    EXPECT_EQ(slice(sprite, kCentre)->getScaleY(), 0.0f);
    EXPECT_TRUE(std::isfinite(slice(sprite, kTopRight)->getPosition().x));

    // A width that is not a number is expected to read back as 0, so that it cannot spread into
    // the scales and positions of the slices.
    sprite->setPreferredSize(CCSizeMake(NAN, 40));
    place(sprite);
    EXPECT_EQ(sprite->getContentSize().width, 0.0f);
    EXPECT_TRUE(std::isfinite(slice(sprite, kCentre)->getScaleX()));
}

TEST_F(Scale9SpriteTest, ColourAndOpacitySurviveARe_slicingButAUsersChildDoesNot)
{
    CCScale9Sprite* sprite = CCScale9Sprite::create(writeNineColourImage(dir).c_str());
    sprite->setColor(ccc3(10, 20, 30));
    sprite->setOpacity(99);
    CCNode* extra = CCNode::create();
    sprite->addChild(extra);
    // New insets rebuild the slices, and that drops all children of the sprite, the added one
    // included. The node is autoreleased and no frame has run since, so its pointer can still be
    // asked for its parent.
    sprite->setCapInsets(CCRectMake(5, 5, 20, 20));
    EXPECT_EQ(sprite->getOpacity(), 99);
    EXPECT_EQ(sprite->getColor().g, 20);
    EXPECT_EQ(extra->getParent(), nullptr);
    // Cascading carries them down to the slices.
    EXPECT_EQ(slice(sprite, kCentre)->getDisplayedOpacity(), 99);
    // The slices looked at here were made after the colour was set, so the rebuild must have
    // handed colour and opacity on to them.
    EXPECT_EQ(slice(sprite, kCentre)->getDisplayedColor().b, 30);
}

TEST_F(Scale9SpriteTest, ARotatedFrameCutsTurnedRectsAndIsPlacedLikeAnUnrotatedOne)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    CCTexture2D* texture = fennec_test::solidTexture(64, 64, white);
    // The stored rectangle covers x 10..40 and y 5..35 of the texture, and the flag says that the
    // picture lies in it turned by a quarter.
    CCSpriteFrame* rotated =
        CCSpriteFrame::createWithTexture(texture, CCRectMake(10, 5, 30, 30), true, CCPointZero, CCSizeMake(30, 30));
    CCSpriteFrame* plain = CCSpriteFrame::createWithTexture(texture, CCRectMake(10, 5, 30, 30));
    CCScale9Sprite* turned = CCScale9Sprite::createWithSpriteFrame(rotated);
    CCScale9Sprite* straight = CCScale9Sprite::createWithSpriteFrame(plain);

    // The top-left slice of the displayed region sits at the right of the stored one.
    EXPECT_TRUE(slice(turned, kTopLeft)->isTextureRectRotated());
    // The slice is the stored region's upper right tenth-point square: x = 10 + 30 - 10 = 30 at
    // the top row y = 5. The displayed bottom right lies at the stored lower left, x = 10 and y =
    // 5 + 30 - 10 = 25.
    EXPECT_TRUE(slice(turned, kTopLeft)->getTextureRect().equals(CCRectMake(30, 5, 10, 10)));
    EXPECT_TRUE(slice(turned, kBottomRight)->getTextureRect().equals(CCRectMake(10, 25, 10, 10)));
    EXPECT_TRUE(slice(straight, kTopLeft)->getTextureRect().equals(CCRectMake(10, 5, 10, 10)));

    turned->setContentSize(CCSizeMake(100, 40));
    straight->setContentSize(CCSizeMake(100, 40));
    place(turned);
    place(straight);
    // Turning concerns the texture rectangles alone. On the screen both sprites must agree slice
    // by slice, in position and in both scales.
    for (int tag = kCentre; tag <= kBottomLeft; ++tag) {
        EXPECT_TRUE(slice(turned, tag)->getPosition().equals(slice(straight, tag)->getPosition())) << tag;
        EXPECT_FLOAT_EQ(slice(turned, tag)->getScaleX(), slice(straight, tag)->getScaleX()) << tag;
        EXPECT_FLOAT_EQ(slice(turned, tag)->getScaleY(), slice(straight, tag)->getScaleY()) << tag;
    }
}

TEST_F(Scale9SpriteTest, SetSpriteFrameResetsTheSizesAndInsetsButNotTheAnchor)
{
    const uint8_t white[4] = {255, 255, 255, 255};
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    // The plain create() leaves the anchor at (0, 0), unlike creation from a file, which gives
    // (0.5, 0.5). Setting a frame later keeps whichever anchor is there.
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPointZero));

    CCTexture2D* texture = fennec_test::solidTexture(64, 64, white);
    sprite->setSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 24, 12)));
    sprite->setPreferredSize(CCSizeMake(80, 80));
    sprite->setInsetTop(3);
    // The second frame has another size than the first, so the checks can tell a real reset to 48
    // x 36 from the leftover 80 x 80 or the first frame's 24 x 12.
    sprite->setSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRectMake(0, 0, 48, 36)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSizeMake(48, 36)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(CCSizeMake(48, 36)));
    EXPECT_EQ(sprite->getInsetTop(), 0);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPointZero));

    // A copy with other insets draws from the same texture through a batch node of its own.
    CCScale9Sprite* copy = sprite->resizableSpriteWithCapInsets(CCRectMake(4, 4, 40, 28));
    ASSERT_NE(copy, nullptr);
    // The insets leave 48 - 4 - 40 = 4 points at the sides and 36 - 4 - 28 = 4 at the top and
    // bottom. The original size is still that of the whole frame.
    EXPECT_TRUE(copy->getOriginalSize().equals(CCSizeMake(48, 36)));
    EXPECT_EQ(slice(copy, kCentre)->getTexture(), texture);
}

TEST_F(Scale9SpriteTest, AReadBackShowsUnscaledCornersDrawnInOneCall)
{
    CCScale9Sprite* sprite = CCScale9Sprite::create(writeNineColourImage(dir).c_str());
    sprite->setAnchorPoint(CCPointZero);
    sprite->setPosition(ccp(2, 2));
    sprite->setPreferredSize(CCSizeMake(60, 40));
    scene->addChild(sprite);
    // The counter is compared with its value just before the tick, so draws of earlier frames do
    // not count. The sprite is the scene's only child here, and its nine slices must share one
    // draw.
    const unsigned int before = g_uNumberOfDraws;
    frames.tick();
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);

    const std::vector<uint8_t> pixels = readFrame();
    struct Probe
    {
        int x, y;
        uint32_t rgb;
    };
    // Points of the sprite, which sits at (2, 2).
    const Probe probes[] = {
        {5, 5, 0xFF0000},  {13, 5, 0x00FF00},  {55, 35, 0xFF0000}, {46, 35, 0x00FF00},
        {30, 20, 0x0000FF}, {5, 20, 0x00FF00}, {55, 5, 0xFF0000},  {5, 33, 0xFF0000},
    };
    // The points next to a border tell the cases apart: x = 13 is green because the corner stays
    // 10 wide, while a plain stretch of the image to 60 would make it 20 wide and the point red.
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(at(pixels, p.x + 2, p.y + 2), p.rgb)) << "at " << p.x << "," << p.y;
    }
}

// Each slice in a colour of its own: stretched to 60 x 40, every slice fills exactly its cell of
// the 10 / 40 / 10 columns and 10 / 20 / 10 rows, seen at the four inner corners of that cell.
TEST_F(Scale9SpriteTest, EverySliceFillsItsStretchedCell)
{
    // The table is indexed by row first, but writeThirdsImage calls back with the column first, so
    // the lambda below swaps the two.
    const uint32_t colours[3][3] = {// [row from the top][column]
                                    {0xFF0000, 0x00FF00, 0x0000FF},
                                    {0xFFFF00, 0x00FFFF, 0xFF00FF},
                                    {0xFFFFFF, 0x808000, 0x008080}};
    CCScale9Sprite* sprite =
        CCScale9Sprite::create(writeThirdsImage(dir, [&](int column, int row) { return colours[row][column]; }).c_str());
    sprite->setAnchorPoint(CCPointZero);
    sprite->setPosition(ccp(2, 2));
    sprite->setPreferredSize(CCSizeMake(60, 40));
    scene->addChild(sprite);
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();

    struct Cell
    {
        const char* slice;
        int left, bottom, right, top; // in points of the sprite
        uint32_t rgb;
    };
    // Cells are given from the bottom left while the colour rows count from the top, so colours[0]
    // belongs to the cells with y from 30 to 40.
    const Cell cells[] = {
        {"top-left", 0, 30, 10, 40, colours[0][0]},   {"top", 10, 30, 50, 40, colours[0][1]},
        {"top-right", 50, 30, 60, 40, colours[0][2]}, {"left", 0, 10, 10, 30, colours[1][0]},
        {"centre", 10, 10, 50, 30, colours[1][1]},    {"right", 50, 10, 60, 30, colours[1][2]},
        {"bottom-left", 0, 0, 10, 10, colours[2][0]}, {"bottom", 10, 0, 50, 10, colours[2][1]},
        {"bottom-right", 50, 0, 60, 10, colours[2][2]},
    };
    const int inset = 3; // clear of the filtering at the cell's border
    for (const Cell& c : cells) {
        // Right and top are exclusive, hence the extra 1: the top edge's cell 10..50 by 30..40 is
        // probed at x 13 and 46 and at y 33 and 36.
        for (int x : {c.left + inset, c.right - 1 - inset}) {
            for (int y : {c.bottom + inset, c.top - 1 - inset}) {
                const uint8_t* p = at(pixels, x + 2, y + 2);
                EXPECT_TRUE(near(p, c.rgb)) << c.slice << " at " << x << "," << y << ": " << int(p[0]) << " "
                                            << int(p[1]) << " " << int(p[2]);
            }
        }
    }
}

using Scale9SpriteDeathTest = Scale9SpriteTest;

// The fixture is reused under a second name because GoogleTest runs suites whose names end in
// DeathTest ahead of the others.
TEST_F(Scale9SpriteDeathTest, AMissingFrameOrFileIsAMisuse)
{
    EXPECT_MISUSE(CCScale9Sprite::createWithSpriteFrameName("no-such-frame.png"), "CCSpriteFrame must be non-NULL");
    EXPECT_MISUSE(CCScale9Sprite::createWithSpriteFrame(NULL), "Invalid spriteFrame for sprite");
    // The cast gives the null the type of a path, so overload resolution takes the variant that
    // loads a file.
    EXPECT_MISUSE(CCScale9Sprite::create(static_cast<const char*>(NULL)), "Invalid file for sprite");
}

} // namespace
