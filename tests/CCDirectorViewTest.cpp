// The director on a real (headless) GL view: projections and GL defaults, coordinate
// conversion, visible area per resolution policy, frames whose pixels show a node where its
// transform and camera put it, and the buffers every frame starts from cleared.
#include <algorithm>
#include <cmath>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "CCCamera.h"
#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/kazmath.h"
#include "platform/ios/CCImage.h"
#include "platform/ios/EAGLView.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/FrameFixture.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "touch_dispatcher/CCTouch.h"

using namespace fennec;
using fennec_test::FillNode;

namespace {

const uint8_t kRed[4] = { 255, 0, 0, 255 };
const uint8_t kBlack[4] = { 0, 0, 0, 255 };

class CCDirectorViewTest : public fennec_test::HeadlessViewTest
{
};

// The clip-space x, y of a world point under the current matrices.
CCPoint clipOf(float x, float y, float z)
{
    kmMat4 projection, modelview, both;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&both, &projection, &modelview);
    kmVec3 in = { x, y, z }, out;
    kmVec3TransformCoord(&out, &in, &both);
    return ccp(out.x, out.y);
}

} // namespace

TEST_F(CCDirectorViewTest, GLDefaultsAndTwoDimensionalProjection)
{
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    EXPECT_EQ(director()->getWinSize().width, 480);
    director()->setProjection(kCCDirectorProjection2D);

    kmMat4 projection, modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    EXPECT_FLOAT_EQ(projection.mat[0], 2.0f / 480);
    EXPECT_FLOAT_EQ(projection.mat[5], 2.0f / 320);
    EXPECT_FLOAT_EQ(projection.mat[10], -2.0f / 2048);
    EXPECT_FLOAT_EQ(projection.mat[12], -1);
    EXPECT_FLOAT_EQ(projection.mat[13], -1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(modelview.mat[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    EXPECT_EQ(director()->getProjection(), kCCDirectorProjection2D);

    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 1.0f);
    // The viewport covers the window in points, scaled to the frame.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);

    director()->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    director()->setDepthTest(false);
}

TEST_F(CCDirectorViewTest, ThreeDimensionalProjectionLooksAtTheWindowCentre)
{
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    director()->setProjection(kCCDirectorProjection3D);
    EXPECT_NEAR(director()->getZEye(), 276.67f, 0.01f);

    const CCPoint centre = clipOf(240, 160, 0);
    EXPECT_NEAR(centre.x, 0, 1e-5);
    EXPECT_NEAR(centre.y, 0, 1e-5);
    // On the z = 0 plane the 3D projection nearly matches the 2D one: the eye distance
    // divisor 1.1566 is a rounded 2 tan 30 degrees.
    const CCPoint corner = clipOf(480, 320, 0);
    EXPECT_NEAR(corner.x, 1, 0.002);
    EXPECT_NEAR(corner.y, 1, 0.002);

    kmMat4 projection;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    // Perspective: m[11] = -1, and the far plane at twice the eye distance.
    EXPECT_FLOAT_EQ(projection.mat[11], -1);
    const float zeye = director()->getZEye();
    const float far = 2 * zeye, near = 0.1f;
    EXPECT_NEAR(projection.mat[10], (far + near) / (near - far), 1e-5);
}

TEST_F(CCDirectorViewTest, ConvertToGLAndBackInBothProjections)
{
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    director()->setProjection(kCCDirectorProjection2D);
    const CCPoint gl = director()->convertToGL(ccp(10, 20));
    EXPECT_NEAR(gl.x, 10, 1e-3);
    EXPECT_NEAR(gl.y, 300, 1e-3);
    const CCPoint ui = director()->convertToUI(ccp(10, 300));
    EXPECT_NEAR(ui.x, 10, 1e-3);
    EXPECT_NEAR(ui.y, 20, 1e-3);

    // A touch reaches a node in GL coordinates, then in the node's own space.
    CCNode* node = CCNode::create();
    node->setContentSize(CCSizeMake(40, 20));
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    node->setPosition(ccp(100, 200));
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 105, 112);
    const CCPoint local = node->convertTouchToNodeSpace(touch);
    EXPECT_NEAR(local.x, 25, 1e-3);
    EXPECT_NEAR(local.y, 18, 1e-3);
    const CCPoint fromAnchor = node->convertTouchToNodeSpaceAR(touch);
    EXPECT_NEAR(fromAnchor.x, 5, 1e-3);
    EXPECT_NEAR(fromAnchor.y, 8, 1e-3);
    touch->release();
    EXPECT_TRUE(node->convertTouchToNodeSpace(NULL).equals(CCPointZero));

    director()->setProjection(kCCDirectorProjection3D);
    const CCPoint points[] = { ccp(10, 20), ccp(240, 160), ccp(470, 5) };
    for (const CCPoint& p : points) {
        const CCPoint there = director()->convertToGL(p);
        EXPECT_NEAR(there.x, p.x, 1.0f);
        EXPECT_NEAR(there.y, 320 - p.y, 1.0f);
        const CCPoint back = director()->convertToUI(there);
        // Single-precision inverses of a perspective leave a few hundredths of a point.
        EXPECT_NEAR(back.x, p.x, 0.05);
        EXPECT_NEAR(back.y, p.y, 0.05);
    }
    const CCPoint centre = director()->convertToGL(ccp(240, 160));
    EXPECT_NEAR(centre.x, 240, 0.05);
    EXPECT_NEAR(centre.y, 160, 0.05);
}

TEST_F(CCDirectorViewTest, VisibleAreaFollowsTheResolutionPolicy)
{
    struct Row {
        ResolutionPolicy policy;
        float width, height, originX, originY;
    } rows[] = {
        // Frame 64 x 64 for a 480 x 320 design.
        { kResolutionShowAll, 480, 320, 0, 0 },
        { kResolutionExactFit, 480, 320, 0, 0 },
        { kResolutionNoBorder, 320, 320, 80, 0 },
    };
    for (const Row& row : rows) {
        view->setDesignResolutionSize(480, 320, row.policy);
        EXPECT_NEAR(director()->getVisibleSize().width, row.width, 1e-3) << row.policy;
        EXPECT_NEAR(director()->getVisibleSize().height, row.height, 1e-3) << row.policy;
        EXPECT_NEAR(director()->getVisibleOrigin().x, row.originX, 1e-3) << row.policy;
        EXPECT_NEAR(director()->getVisibleOrigin().y, row.originY, 1e-3) << row.policy;
        EXPECT_EQ(director()->getWinSize().width, 480);
    }
    director()->setContentScaleFactor(2);
    EXPECT_EQ(director()->getWinSizeInPixels().width, 960);
    director()->setContentScaleFactor(1);
}

TEST_F(CCDirectorViewTest, ThreeFramesShowTheRectangleWhereTheTransformPutsIt)
{
    CCScene* scene = CCScene::create();
    FillNode* fill = FillNode::create(CCSizeMake(20, 10), kRed);
    fill->setPosition(ccp(30, 20));
    scene->addChild(fill);
    director()->runWithScene(scene);

    frames.tick(std::vector<double>{ 1.0 / 60, 1.0 / 60, 1.0 / 60 });
    EXPECT_EQ(director()->getTotalFrames(), 3u);

    const std::vector<uint8_t> pixels = readFrame();
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    EXPECT_EQ(probe(pixels, 31, 21, kRed), "");
    EXPECT_EQ(probe(pixels, 49, 29, kRed), "");
    EXPECT_EQ(probe(pixels, 29, 25, kBlack), "");
    EXPECT_EQ(probe(pixels, 51, 25, kBlack), "");
    EXPECT_EQ(probe(pixels, 40, 19, kBlack), "");
    EXPECT_EQ(probe(pixels, 40, 31, kBlack), "");

    // Rotated a quarter turn clockwise about its centre: 10 wide and 20 high.
    fill->setAnchorPoint(ccp(0.5f, 0.5f));
    fill->setPosition(ccp(40, 25));
    fill->setRotation(90);
    frames.tick();
    const std::vector<uint8_t> turned = readFrame();
    EXPECT_EQ(probe(turned, 36, 17, kRed), "");
    EXPECT_EQ(probe(turned, 44, 33, kRed), "");
    EXPECT_EQ(probe(turned, 33, 25, kBlack), "");
    EXPECT_EQ(probe(turned, 47, 25, kBlack), "");
}

namespace {

// A fill drawn with extra GL state around it: `Mark` leaves the stencil at 1 and the depth at
// the nearest wherever it draws; `Test` draws only where the stencil is 0 and the depth is
// farther than its own.
class StateFill : public FillNode
{
public:
    enum Kind { Mark, Test };

    static StateFill* create(Kind kind, const uint8_t rgba[4])
    {
        StateFill* node = new StateFill();
        node->kind = kind;
        node->init();
        node->setContentSize(CCSizeMake(64, 64));
        std::copy(rgba, rgba + 4, node->colour);
        node->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor));
        node->autorelease();
        return node;
    }

    void draw() override
    {
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        glEnable(GL_DEPTH_TEST);
        if (kind == Mark) {
            glStencilFunc(GL_ALWAYS, 1, 0xFF);
            glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
            glDepthRangef(0, 0);
        } else {
            glStencilFunc(GL_EQUAL, 0, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_FALSE);
        }
        FillNode::draw();
        glDepthRangef(0, 1);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
    }

    Kind kind = Mark;
};

} // namespace

TEST_F(CCDirectorViewTest, EveryFrameStartsWithTheStencilAndDepthOfTheLastOneCleared)
{
    CCScene* scene = CCScene::create();
    StateFill* mark = StateFill::create(StateFill::Mark, kBlack);
    scene->addChild(mark);
    director()->runWithScene(scene);
    frames.tick();

    // Marked everywhere by the last frame, the window shows the test fill only if the frame
    // began with a clear stencil (0) and depth (the farthest).
    mark->removeFromParent();
    scene->addChild(StateFill::create(StateFill::Test, kRed));
    frames.tick();
    const std::vector<uint8_t> pixels = readFrame();
    for (const int xy : { 1, 32, 62 }) {
        EXPECT_EQ(probe(pixels, xy, xy, kRed), "") << xy;
    }
}

TEST_F(CCDirectorViewTest, ANodeWithAMovedCameraDrawsWhereTheLookAtPutsIt)
{
    CCScene* scene = CCScene::create();
    FillNode* fill = FillNode::create(CCSizeMake(20, 10), kRed);
    fill->setPosition(ccp(10, 20));
    scene->addChild(fill);
    // Looking from 15 points to the left moves what the node draws 15 points right.
    CCCamera* camera = fill->getCamera();
    camera->setEyeXYZ(-15, 0, 1);
    camera->setCenterXYZ(-15, 0, 0);
    director()->runWithScene(scene);
    frames.tick();
    EXPECT_FALSE(camera->isDirty());

    const std::vector<uint8_t> pixels = readFrame();
    EXPECT_EQ(probe(pixels, 26, 25, kRed), "");
    EXPECT_EQ(probe(pixels, 44, 25, kRed), "");
    EXPECT_EQ(probe(pixels, 12, 25, kBlack), "");
    EXPECT_EQ(probe(pixels, 46, 25, kBlack), "");

    camera->restore();
    frames.tick();
    const std::vector<uint8_t> restored = readFrame();
    EXPECT_EQ(probe(restored, 12, 25, kRed), "");
    EXPECT_EQ(probe(restored, 32, 25, kBlack), "");
}

TEST_F(CCDirectorViewTest, AScenesCoversTheWindowAndALayoutDrawsAFrameWithoutDrainingThePool)
{
    view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    CCScene* scene = CCScene::create();
    EXPECT_EQ(scene->getContentSize().width, 480);
    EXPECT_EQ(scene->getContentSize().height, 320);
    const CCAffineTransform t = scene->nodeToParentTransform();
    EXPECT_EQ(t.tx, 0);
    EXPECT_EQ(t.ty, 0);
    director()->runWithScene(scene);
    frames.tick();
    const unsigned int drawn = director()->getTotalFrames();

    CCNode* autoreleased = CCNode::create();
    autoreleased->retain();
    EAGLView::sharedEGLView()->layoutSubviews();
    EXPECT_EQ(director()->getTotalFrames(), drawn + 1);
    // Still in the pool: one release from the pool and ours are left.
    EXPECT_EQ(autoreleased->retainCount(), 2u);
    frames.tick();
    EXPECT_EQ(autoreleased->retainCount(), 1u);
    autoreleased->release();
}

TEST_F(CCDirectorViewTest, PurgingCachedDataDropsTexturesNoOneUses)
{
    unsigned char pixels[2 * 2 * 4] = {};
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageData(pixels, sizeof(pixels), CCImage::kFmtRawData, 2, 2, 8));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* kept = cache->addUIImage(image, "kept");
    ASSERT_NE(kept, nullptr);
    kept->retain();
    ASSERT_NE(cache->addUIImage(image, "unused"), nullptr);
    image->release();
    // The frame's end drains the pool: only the cache holds the unused texture then.
    CCPoolManager::sharedPoolManager()->pop();

    director()->purgeCachedData();
    EXPECT_EQ(cache->textureForKey("unused"), nullptr);
    EXPECT_EQ(cache->textureForKey("kept"), kept);
    kept->release();
    CCTextureCache::purgeSharedTextureCache();
}
