// Grids on the headless GL surface: mesh layouts, the window texture and its coordinates,
// reuse, the accessors' checks, refused sizes, and what drawing through a grid does to the
// frame (pixels, framebuffer, clear colour, GL work per frame).
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "draw_nodes/DrawTestSupport.h"
#include "effects/CCGrid.h"
#include "effects/GridTestSupport.h"
#include "misc_nodes/CCRenderTexture.h"
#include "support/GLCallCounter.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"

// Builds plain and tiled grids over the square test window and checks their vertex, index and
// texture coordinate arrays directly, then draws nodes through active grids and checks pixels and
// GL state. In a plain grid neighbouring cells share vertices; in a tiled one every tile has four
// of its own, which is why their index layouts and size limits differ. Drawing goes through a
// texture: beforeDraw redirects the output into it, the node draws, and afterDraw puts the mesh on
// the screen. GL settings outlive a frame, so the tests compare values taken before and after.
USING_NS_FN;

namespace fennec_test {
namespace {

const uint8_t* kRed = kGridRed;
const uint8_t* kBlue = kGridBlue;

// Turns a vertex into text so that one expectation compares all three coordinates and a failure
// prints them. %g keeps six significant digits, enough for the whole and half sizes used here.
std::string text(const ccVertex3F& v)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "(%g, %g, %g)", v.x, v.y, v.z);
    return buffer;
}

class CCGridTest : public DrawFrameTest
{
protected:
    // The grid is attached first and then made active; a grid that is attached but inactive leaves
    // the node drawn directly, which the cost test uses as its baseline.
    CCGridBase* activeGrid(CCNode* node, CCGridBase* grid)
    {
        node->setGrid(grid);
        grid->setActive(true);
        return grid;
    }
};

TEST_F(CCGridTest, OneCellMeshIsStoredColumnByColumnWithIndicesInRowOrder)
{
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(1, 1));
    ASSERT_NE(grid, nullptr);
    const float s = kPixels;
    EXPECT_EQ(grid->getStep().x, s);
    const ccVertex3F* v = grid->getVertices();
    EXPECT_EQ(text(v[0]), text(vertex3(0, 0, 0)));
    EXPECT_EQ(text(v[1]), text(vertex3(0, s, 0)));
    EXPECT_EQ(text(v[2]), text(vertex3(s, 0, 0)));
    EXPECT_EQ(text(v[3]), text(vertex3(s, s, 0)));
    const GLushort* idx = grid->getIndices();
    // Vertices 0 to 3 are bottom left, top left, bottom right and top right, so the two triangles
    // are bottom left, bottom right, top left and then bottom right, top right, top left.
    EXPECT_THAT(std::vector<int>(idx, idx + 6), testing::ElementsAre(0, 2, 1, 2, 3, 1));

    // A 2 x 1 grid: cell (1, 0) comes second in the index array although columns come first
    // in the vertex array.
    CCGrid3D* wide = CCGrid3D::create(CCSizeMake(2, 1));
    ASSERT_NE(wide, nullptr);
    const GLushort* w = wide->getIndices();
    // Three columns of two vertices: cell (1, 0) has its left side at 2 and 3 and its right side
    // at 4 and 5. Six indices a cell put it at 6 to 11.
    EXPECT_THAT(std::vector<int>(w + 6, w + 12), testing::ElementsAre(2, 4, 3, 4, 5, 3));
}

TEST_F(CCGridTest, TileOneZeroOfATwoByTwoGridIsQuadTwo)
{
    CCTiledGrid3D* grid = CCTiledGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    const float s = kPixels / 2;
    const ccQuad3 tile = grid->originalTile(ccp(1, 0));
    // Tiles are stored column by column as well: x * rows + y = 1 * 2 + 0 = 2. Its four vertices
    // start at 2 * 4 = 8, in the order bottom left, bottom right, top left, top right.
    const ccQuad3& quad2 = grid->getVertices()[2];
    EXPECT_EQ(text(tile.bl), text(vertex3(s, 0, 0)));
    EXPECT_EQ(text(tile.tr), text(vertex3(2 * s, s, 0)));
    EXPECT_EQ(text(quad2.bl), text(tile.bl));
    EXPECT_EQ(text(quad2.tr), text(tile.tr));
    const GLushort* idx = grid->getIndices();
    EXPECT_THAT(std::vector<int>(idx + 12, idx + 18), testing::ElementsAre(8, 9, 10, 9, 10, 11));
}

TEST_F(CCGridTest, WindowTextureIsPowerOfTwoAndCoordinatesReachTheContent)
{
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(4, 2));
    ASSERT_NE(grid, nullptr);
    // 480 and 320 both round up to 512. The content therefore fills just part of the texture, and
    // the largest coordinates are 480 / 512 = 0.9375 and 320 / 512 = 0.625 instead of 1.
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 512u);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 512u);
    EXPECT_EQ(grid->getStep().x, 120.0f);
    EXPECT_EQ(grid->getStep().y, 160.0f);

    // Top-right vertex (4, 2) is element 4 * 3 + 2.
    const int topRight = 14;
    EXPECT_EQ(text(grid->getVertices()[topRight]), text(vertex3(480, 320, 0)));
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[topRight * 2], 0.9375f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[topRight * 2 + 1], 0.625f);

    CCGrid3D* flipped = CCGrid3D::create(CCSizeMake(4, 2), grid->getTexture(), true);
    ASSERT_NE(flipped, nullptr);
    // Flipping runs the vertical coordinate from 0.625 at the bottom vertex down to 0 at the top
    // one; the horizontal one is not concerned.
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[topRight * 2 + 1], 0.0f);
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[1], 0.625f) << "y = 0 reads the top of the content";

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(4, 2), grid->getTexture(), true);
    ASSERT_NE(tiles, nullptr);
    // Quad (0, 0): bottom-left then bottom-right, top-left, top-right, two floats each.
    EXPECT_FLOAT_EQ(tiles->getTexCoordinates()[1], 0.625f);
    // Float 5 is the vertical coordinate of the quad's top left corner at y = 160: (320 - 160) /
    // 512 = 0.3125.
    EXPECT_FLOAT_EQ(tiles->getTexCoordinates()[5], 0.3125f);
}

TEST_F(CCGridTest, ReuseCopiesTheDrawnMeshOnlyWhileTheCountLasts)
{
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(ccp(1, 1), vertex3(5, 6, 7));
    // Without a reuse count the call changes nothing: the original of the middle vertex stays at
    // half the window, (32, 32), although the drawn one was moved.
    grid->reuse();
    EXPECT_EQ(text(grid->originalVertex(ccp(1, 1))), text(vertex3(32, 32, 0)));

    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_EQ(text(grid->originalVertex(ccp(1, 1))), text(vertex3(5, 6, 7)));
    // One call uses up one of the two counts, and that call made the drawn mesh the new original.
    EXPECT_EQ(grid->getReuseGrid(), 1);

    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(tiles, nullptr);
    ccQuad3 moved = tiles->originalTile(ccp(1, 1));
    moved.tr.z = 9;
    tiles->setTile(ccp(1, 1), moved);
    tiles->reuse();
    EXPECT_EQ(tiles->originalTile(ccp(1, 1)).tr.z, 0.0f);
    tiles->setReuseGrid(1);
    tiles->reuse();
    EXPECT_EQ(tiles->originalTile(ccp(1, 1)).tr.z, 9.0f);
    EXPECT_EQ(tiles->getReuseGrid(), 0);
}

TEST_F(CCGridTest, SizesThatAreNotWholeOrOutgrowSixteenBitIndicesAreRefused)
{
    // NaN compares false with everything, so a check written as a plain lower or upper bound could
    // let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        bool tiled;
        float w, h;
        bool made;
    } cases[] = {
        {false, 0, 1, false},   {false, 1.5f, 2, false}, {false, -1, 1, false},   {false, nan, 1, false},
        {false, 255, 255, true}, {false, 255, 256, false}, {true, 1, 0, false},    {true, 2, 0.5f, false},
        {true, 128, 128, true},  {true, 128, 129, false},  {true, 1e9f, 1e9f, false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        CCGridBase* grid = c.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(CCSizeMake(c.w, c.h)))
                                   : static_cast<CCGridBase*>(CCGrid3D::create(CCSizeMake(c.w, c.h)));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(grid != nullptr, c.made) << (c.tiled ? "tiled " : "") << c.w << " x " << c.h;
        // A refusal must give both a null grid and a log line, and a grid that is made must log no
        // such line.
        EXPECT_EQ(log.find("fennec: CCGrid: invalid grid size") != std::string::npos, !c.made) << log;
    }
}

TEST_F(CCGridTest, AccessorsRefuseFractionalNegativeAndOutsidePositions)
{
    CCGrid3D* grid = CCGrid3D::create(CCSizeMake(1, 1));
    CCTiledGrid3D* tiles = CCTiledGrid3D::create(CCSizeMake(2, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tiles, nullptr);
    EXPECT_MISUSE(grid->originalVertex(ccp(0.5f, 0)), "Numbers must be integers");
    // A negative position is a whole number, yet it is reported with the message for fractions.
    EXPECT_MISUSE(grid->setVertex(ccp(-1, 0), vertex3(0, 0, 0)), "Numbers must be integers");
    EXPECT_MISUSE(tiles->originalTile(ccp(0, 0.5f)), "Numbers must be integers");
    // A 1 x 1 grid has vertices 0 and 1 along each side, so 2 is the first position outside. The 2
    // x 2 tiles likewise end at 1.
    EXPECT_MISUSE(grid->setVertex(ccp(2, 0), vertex3(0, 0, 0)), "Position must be inside the grid");
    EXPECT_MISUSE(grid->originalVertex(ccp(0, 2)), "Position must be inside the grid");
    EXPECT_MISUSE(tiles->setTile(ccp(2, 0), ccQuad3()), "Position must be inside the grid");
    // The last vertex and the last tile are inside.
    grid->setVertex(ccp(1, 1), vertex3(1, 2, 3));
    EXPECT_EQ(text(grid->vertex(ccp(1, 1))), text(vertex3(1, 2, 3)));
    EXPECT_EQ(tiles->tile(ccp(1, 1)).bl.x, 32.0f);
}

TEST_F(CCGridTest, AnUntouchedActiveGridShowsTheNodeAsItIs)
{
    CCNode* node = redLeftBlueRight(kPixels);
    activeGrid(node, CCGrid3D::create(CCSizeMake(4, 4)));
    std::vector<uint8_t> pixels = drawFrame(node);
    EXPECT_EQ(probe(pixels, 4, 32, kRed), "");
    EXPECT_EQ(probe(pixels, 60, 32, kBlue), "");

    // Replaces the node's grid with tiles whose 3 x 5 layout does not divide 64 evenly, so the
    // tile edges fall between pixels.
    activeGrid(node, CCTiledGrid3D::create(CCSizeMake(3, 5)));
    pixels = drawFrame(node);
    EXPECT_EQ(probe(pixels, 4, 60, kRed), "");
    EXPECT_EQ(probe(pixels, 60, 4, kBlue), "");
}

TEST_F(CCGridTest, TheGridTextureStartsTransparentAndTheFrameKeepsItsClearColour)
{
    CCNode* node = redLeftBlueRight(kPixels);
    activeGrid(node, CCGrid3D::create(CCSizeMake(2, 2)));
    // The first frame leaves red in the grid texture. Once the left half is hidden, red at (4, 32)
    // would mean that the texture was not cleared before being drawn into again.
    drawFrame(node);
    static_cast<CCNode*>(node->getChildren()->objectAtIndex(0))->setVisible(false);

    const uint8_t green[4] = {0, 255, 0, 255};
    glClearColor(0, 1, 0, 1);
    std::vector<uint8_t> pixels = drawFrame(node);
    EXPECT_EQ(probe(pixels, 4, 32, green), "") << "the hidden half must not linger in the grid texture";
    EXPECT_EQ(probe(pixels, 60, 32, kBlue), "");
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_THAT(std::vector<float>(clear, clear + 4), testing::ElementsAre(0, 1, 0, 1));
    // The clear colour is context state, so it is put back to GL's initial zeros.
    glClearColor(0, 0, 0, 0);
}

TEST_F(CCGridTest, TheFramebufferBoundBeforeDrawingIsBoundAgainAfter)
{
    CCRenderTexture* target = CCRenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    CCNode* node = CCNode::create();
    CCGridBase* grid = activeGrid(node, CCGrid3D::create(CCSizeMake(1, 1)));

    // Drawing starts inside a render texture, so a grid that bound the window's framebuffer
    // afterwards instead of the earlier one would show.
    target->begin();
    GLint before = 0, during = 0, after = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    grid->beforeDraw();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &during);
    grid->afterDraw(node);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    target->end();
    EXPECT_NE(during, before);
    EXPECT_EQ(after, before);
}

TEST_F(CCGridTest, EachGridCostsOneFramebufferSwitchOneClearAndOneDrawPerFrame)
{
    CCNode* node = redLeftBlueRight(kPixels);
    CCGridBase* grid = activeGrid(node, CCGrid3D::create(CCSizeMake(8, 8)));
    // One frame is drawn before counting, so that work done once for a new node stays out of both
    // measurements.
    drawFrame(node);

    grid->setActive(false);
    resetGLCallCounts();
    frames.tick();
    const GLCallCounts plain = glCallCounts();

    grid->setActive(true);
    resetGLCallCounts();
    frames.tick();
    const GLCallCounts through = glCallCounts();

    EXPECT_EQ(through.bindFramebuffer - plain.bindFramebuffer, 2) << "into the grid texture and back";
    EXPECT_EQ(through.clear - plain.clear, 1);
    EXPECT_EQ(through.drawElements - plain.drawElements, 1);
    EXPECT_EQ(through.drawArrays, plain.drawArrays);
    // The mesh causes no buffer uploads beyond those of the plain frame.
    EXPECT_EQ(through.bufferData + through.bufferSubData, plain.bufferData + plain.bufferSubData);
}

TEST_F(CCGridTest, SwitchingOffSetsTheDirectorsProjectionAgainEvenWhenAlreadyOff)
{
    CCGridBase* grid = CCGrid3D::create(CCSizeMake(1, 1));
    ASSERT_NE(grid, nullptr);
    // A deliberately wrong viewport: only a projection set anew by the call brings back the
    // window's size. The grid was never switched on.
    glViewport(0, 0, 1, 1);
    grid->setActive(false);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_THAT(std::vector<int>(viewport, viewport + 4), testing::ElementsAre(0, 0, int(kPixels), int(kPixels)));
}

TEST_F(CCGridTest, ANodeUnderAMovedParentLandsWhereItsParentPutsIt)
{
    CCNode* parent = CCNode::create();
    parent->setPosition(ccp(24, 24));
    CCNode* node = CCNode::create();
    node->addChild(FillNode::create(CCSizeMake(16, 16), kRed));
    parent->addChild(node);
    activeGrid(node, CCGrid3D::create(CCSizeMake(2, 2)));
    const uint8_t clear[4] = {0, 0, 0, 255};
    // The 16 x 16 square should cover 24 to 40 both ways. If the parent's position were lost it
    // would cover 0 to 16 and light (8, 8).
    std::vector<uint8_t> pixels = drawFrame(parent);
    EXPECT_EQ(probe(pixels, 32, 32, kRed), "");
    EXPECT_EQ(probe(pixels, 8, 8, clear), "");
}

} // namespace
} // namespace fennec_test
