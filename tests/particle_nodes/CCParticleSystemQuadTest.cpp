// CCParticleSystemQuad on real GL: texture coordinates, the quads the step writes, one draw and
// one upload per frame with and without vertex array objects, capacity changes, the index
// limit, and a whole effect read from a list drawn for 60 frames by the director.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "support/FrameFixture.h"
#include "support/GLFactsOverride.h"
#include "support/GLCallCounter.h"
#include "support/TemporaryDirectory.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"

// Runs CCParticleSystemQuad on a real GL context and checks the quads in memory, the GL calls made
// and the pixels drawn. The unit tests step an emitter by hand: stillEmitter() makes one whose
// particles stay put, update() writes their quads and visit() draws them into a scratch
// framebuffer. Some tests replace process-wide GL facts or entry points for a while, and an
// emitter settles its drawing path by what it finds when it is created. The final test leaves
// stepping and drawing to the director.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCParticleSystemQuadTest : public ParticleGLTest
{
protected:
    // Opaque white, four bytes a pixel, so a quad shows its particle's colour unchanged. The cast
    // comes before the multiplication so that the product is computed in size_t. The texture is
    // autoreleased: it lasts only if an emitter takes it before the pool is drained.
    CCTexture2D* whiteTexture(unsigned int wide, unsigned int high)
    {
        std::vector<unsigned char> pixels(size_t(wide) * high * 4, 255);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, wide, high, CCSizeMake(wide, high));
        texture->autorelease();
        return texture;
    }

    // One still particle at the emitter's origin plus the source position, drawn where it is.
    CCParticleSystemQuad* stillEmitter(unsigned int total, const CCPoint& at, float size)
    {
        // The caller owns this reference and gives it up through discard(). No speed is set, so
        // the default of 0 keeps the particles still. At 1000 births a second even a step of 0.01
        // s has ten due, enough to fill the small emitters used here.
        CCParticleSystemQuad* emitter = new CCParticleSystemQuad();
        EXPECT_TRUE(emitter->initWithTotalParticles(total));
        emitter->setPositionType(kCCPositionTypeGrouped);
        emitter->setSourcePosition(at);
        emitter->setLife(100);
        emitter->setEmissionRate(1000);
        emitter->setDuration(kCCParticleDurationInfinity);
        emitter->setStartSize(size);
        emitter->setEndSize(kCCParticleStartSizeEqualToEndSize);
        emitter->setStartColor(ccc4f(1, 1, 1, 1));
        emitter->setEndColor(ccc4f(1, 1, 1, 1));
        return emitter;
    }

    // Identity projection: node coordinates are normalised device coordinates.
    void prepareToDraw(ScratchFramebuffer& frame)
    {
        ASSERT_TRUE(frame.complete());
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glViewport(0, 0, frame.width(), frame.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(CCParticleSystemQuadTest, CreateGives150SlotsAndNoTexture)
{
    CCParticleSystemQuad* emitter = CCParticleSystemQuad::create();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getTotalParticles(), 150u);
    EXPECT_EQ(emitter->getTexture(), nullptr);
    const unsigned int draws = g_uNumberOfDraws;
    emitter->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws) << "nothing to draw without a texture";
    emitter->cleanup();
}

TEST_F(CCParticleSystemQuadTest, TextureRectanglesBecomeTextureCoordinates)
{
    CCParticleSystemQuad* emitter = CCParticleSystemQuad::createWithTotalParticles(3);
    CCTexture2D* texture = whiteTexture(64, 32);
    emitter->setTexture(texture);
    const ccV3F_C4B_T2F_Quad* quads = emitter->getQuads();
    // The last of the three quads is checked because setting a texture has to reach quads that
    // have no particle yet.
    EXPECT_EQ(quads[2].tl.texCoords.u, 0);
    EXPECT_EQ(quads[2].tl.texCoords.v, 0);
    EXPECT_EQ(quads[2].br.texCoords.u, 1);
    EXPECT_EQ(quads[2].br.texCoords.v, 1);

    // Against 64 by 32 the rectangle gives u from 16 / 64 = 0.25 to 32 / 64 = 0.5, and v from 0 to
    // 16 / 32 = 0.5. The top corners take the smaller v.
    emitter->setTextureWithRect(texture, CCRectMake(16, 0, 16, 16));
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].tl.texCoords.u, 0.25f);
        EXPECT_EQ(quads[i].bl.texCoords.u, 0.25f);
        EXPECT_EQ(quads[i].tr.texCoords.u, 0.5f);
        EXPECT_EQ(quads[i].br.texCoords.u, 0.5f);
        EXPECT_EQ(quads[i].tl.texCoords.v, 0.0f);
        EXPECT_EQ(quads[i].tr.texCoords.v, 0.0f);
        EXPECT_EQ(quads[i].bl.texCoords.v, 0.5f);
        EXPECT_EQ(quads[i].br.texCoords.v, 0.5f);
    }

    // Growing keeps the rectangle, for the quads there were and the new ones.
    emitter->setTotalParticles(8);
    // Growing may move the array, so the pointer taken before must not be used again.
    quads = emitter->getQuads();
    EXPECT_EQ(quads[0].tr.texCoords.u, 0.5f);
    EXPECT_EQ(quads[7].tl.texCoords.u, 0.25f);
    EXPECT_EQ(quads[7].br.texCoords.v, 0.5f);
    emitter->cleanup();
}

TEST_F(CCParticleSystemQuadTest, TheStepWritesCornersRotationAndColour)
{
    struct Case {
        const char* name;
        float spin;
        bool opacityModifiesRGB;
        ccColor4F colour;
        float blX, blY, trX, trY;
        ccColor4B bytes;
    };
    // The particle sits at (10, 10) with half size 1, so upright corners lie at 9 and 11. Turned
    // 90 degrees clockwise, the bottom left offset (-1, -1) becomes (-1, 1), which is (9, 11).
    // Colours are multiplied by 255 and cut, not rounded: 0.5 gives 127. When opacity modifies
    // RGB, alpha is multiplied in first: green 0.5 * 0.5 * 255 = 63.75 gives 63.
    const Case cases[] = {
        {"upright", 0, false, {1, 1, 1, 1}, 9, 9, 11, 11, {255, 255, 255, 255}},
        {"turned 90 degrees clockwise", 90, false, {1, 1, 1, 1}, 9, 11, 11, 9, {255, 255, 255, 255}},
        {"premultiplied colour", 0, true, {1, 0.5f, 0, 0.5f}, 9, 9, 11, 11, {127, 63, 0, 127}},
        {"plain colour", 0, false, {1, 0.5f, 0, 0.5f}, 9, 9, 11, 11, {255, 127, 0, 127}},
    };
    for (const Case& c : cases) {
        CCParticleSystemQuad* emitter = stillEmitter(1, ccp(10, 10), 2);
        // Equal start and end values mean no change over time, so the particle's age does not
        // alter the corners or the bytes.
        emitter->setStartSpin(c.spin);
        emitter->setEndSpin(c.spin);
        emitter->setStartColor(c.colour);
        emitter->setEndColor(c.colour);
        emitter->setOpacityModifyRGB(c.opacityModifiesRGB);
        emitter->update(0.01f);
        const ccV3F_C4B_T2F_Quad& quad = emitter->getQuads()[0];
        EXPECT_NEAR(quad.bl.vertices.x, c.blX, 1e-4) << c.name;
        EXPECT_NEAR(quad.bl.vertices.y, c.blY, 1e-4) << c.name;
        EXPECT_NEAR(quad.tr.vertices.x, c.trX, 1e-4) << c.name;
        EXPECT_NEAR(quad.tr.vertices.y, c.trY, 1e-4) << c.name;
        if (c.spin == 0) {
            EXPECT_EQ(quad.br.vertices.x, 11) << c.name;
            EXPECT_EQ(quad.br.vertices.y, 9) << c.name;
            EXPECT_EQ(quad.tl.vertices.x, 9) << c.name;
            EXPECT_EQ(quad.tl.vertices.y, 11) << c.name;
        }
        const ccColor4B& bytes = quad.tr.colors;
        EXPECT_EQ(std::vector<int>({bytes.r, bytes.g, bytes.b, bytes.a}),
                  std::vector<int>({c.bytes.r, c.bytes.g, c.bytes.b, c.bytes.a}))
            << c.name;
        discard(emitter);
    }
}

TEST_F(CCParticleSystemQuadTest, OneDrawAndOneUploadPerFrameWithAndWithoutVertexArrays)
{
    // Puts the driver's entry points back however the test ends.
    struct RestoreEntryPoints {
        CCGLExtensionEntryPoints saved = g_ccGLExtensions;
        ~RestoreEntryPoints() { g_ccGLExtensions = saved; }
    } restore;
    const bool vertexArrays[] = {true, false};
    for (bool useVertexArrays : vertexArrays) {
        // The entry points are cleared before the emitter is made, because it has its vertex
        // array, or none, as soon as it is initialised.
        if (!useVertexArrays) {
            g_ccGLExtensions.genVertexArrays = nullptr;
            g_ccGLExtensions.bindVertexArray = nullptr;
            g_ccGLExtensions.deleteVertexArrays = nullptr;
        }
        ScratchFramebuffer frame(64, 64);
        // A red square over the right half's middle: x 0..1, y -0.5..0.5.
        CCParticleSystemQuad* emitter = stillEmitter(4, ccp(0.5f, 0), 1);
        EXPECT_EQ(emitter->getVertexArrayName() != 0, useVertexArrays);
        emitter->setStartColor(ccc4f(1, 0, 0, 1));
        emitter->setEndColor(ccc4f(1, 0, 0, 1));
        emitter->setTexture(whiteTexture(2, 2));
        // Set after the texture, because setTexture() may change the blend function. GL_ONE with
        // GL_ZERO overwrites the target, so the probes see the plain colour.
        emitter->setBlendFunc({GL_ONE, GL_ZERO});
        emitter->setTotalParticles(1);

        prepareToDraw(frame);
        // Counting starts here, so uploads made while the emitter was set up are left out. The
        // frame itself may refresh the buffer through bufferSubData but must not allocate it
        // again.
        resetGLCallCounts();
        const unsigned int draws = g_uNumberOfDraws;
        emitter->update(0.01f);
        emitter->visit();
        EXPECT_EQ(g_uNumberOfDraws, draws + 1);
        EXPECT_EQ(glCallCounts().drawElements, 1);
        EXPECT_EQ(glCallCounts().bufferSubData, 1);
        EXPECT_EQ(glCallCounts().bufferData, 0);

        const std::vector<uint8_t> pixels = frame.read();
        const uint8_t red[4] = {255, 0, 0, 255};
        const uint8_t black[4] = {0, 0, 0, 255};
        const char* path = useVertexArrays ? "with vertex arrays" : "without vertex arrays";
        // In the 64 pixel frame the square covers x 32 to 64 and y 16 to 48. (48, 32) is its
        // centre, (16, 32) lies to its left and (48, 4) beyond its edge in y.
        EXPECT_EQ(probePixel(pixels, 64, 48, 32, red, 0), "") << path;
        EXPECT_EQ(probePixel(pixels, 64, 16, 32, black, 0), "") << path;
        EXPECT_EQ(probePixel(pixels, 64, 48, 4, black, 0), "") << path;
        discard(emitter);
    }
}

TEST_F(CCParticleSystemQuadTest, CapacityShrinksInPlaceAndGrowsZeroedParticles)
{
    CCParticleSystemQuad* emitter = stillEmitter(8, CCPointZero, 1);
    emitter->update(0.1f);
    ASSERT_EQ(emitter->getParticleCount(), 8u);
    const ccV3F_C4B_T2F_Quad* quads = emitter->getQuads();
    const GLuint buffer = emitter->getVertexBufferName();

    resetGLCallCounts();
    // The allocation made for 8 is kept while the total drops to 2, so going back to 8 needs
    // neither a new array nor a new buffer.
    emitter->setTotalParticles(2);
    emitter->setTotalParticles(8);
    EXPECT_EQ(emitter->getQuads(), quads) << "within the allocation nothing is reallocated";
    EXPECT_EQ(emitter->getVertexBufferName(), buffer);
    EXPECT_EQ(glCallCounts().bufferData, 0);
    EXPECT_TRUE(emitter->isActive());
    // A step of no time creates nothing, so a count of 0 shows that the capacity change ended the
    // particles that were alive.
    emitter->update(0.0f);
    EXPECT_EQ(emitter->getParticleCount(), 0u) << "a capacity change restarts the run";

    emitter->setTotalParticles(20);
    EXPECT_EQ(emitter->getTotalParticles(), 20u);
    emitter->update(0.1f);
    EXPECT_EQ(emitter->getParticleCount(), 20u);
    discard(emitter);
}

// A quad has four vertices, so 16384 quads use 65536 of them, numbered 0 to 65535, the largest
// value a 16-bit index can hold. One more quad would need index 65539.
TEST_F(CCParticleSystemQuadTest, WithoutThirtyTwoBitIndicesTotalsStopAt16384)
{
    CCParticleSystemQuad* tooMany = nullptr;
    CCParticleSystemQuad* most = nullptr;
    std::string text;
    {
        // GL_OES_element_index_uint is absent from this list, which is what holds the emitters to
        // 16-bit indices.
        GLFactsOverride without32BitIndices(4096, "GL_OES_vertex_array_object GL_OES_mapbuffer");
        CapturedLog log;
        tooMany = CCParticleSystemQuad::createWithTotalParticles(16385);
        most = CCParticleSystemQuad::createWithTotalParticles(16384);
        if (most != nullptr) {
            // Refused growth has to leave the emitter at its old total, as checked below.
            most->setTotalParticles(20000);
        }
        text = log.text();
    }
    ASSERT_NE(most, nullptr);

    EXPECT_EQ(tooMany, nullptr);
    EXPECT_NE(text.find("fennec: CCParticleSystemQuad: 16385 particles are beyond the 16384 that one emitter draws"),
              std::string::npos);
    EXPECT_NE(text.find("20000 particles are beyond the 16384"), std::string::npos);
    // The override has ended by now, yet this emitter stays with short indices: the type was
    // settled when it was created.
    EXPECT_EQ(most->getIndexType(), GLenum(GL_UNSIGNED_SHORT));
    EXPECT_EQ(most->getTotalParticles(), 16384u);
    most->cleanup();

    CCParticleSystemQuad* wide = CCParticleSystemQuad::createWithTotalParticles(20000);
    ASSERT_NE(wide, nullptr) << "Mesa reads 32-bit indices";
    EXPECT_EQ(wide->getIndexType(), GLenum(GL_UNSIGNED_INT));
    wide->cleanup();
}

// ---------------------------------------------------------------- a whole effect, on screen

class CCParticleSystemQuadSceneTest : public HeadlessViewTest
{
protected:
    void TearDown() override
    {
        CCTextureCache::purgeSharedTextureCache();
        HeadlessViewTest::TearDown();
    }
    TemporaryDirectory folder;
};

// With the 50 particles of the basic list and a life of 0.5 s, 100 are born each second and about
// 50 are alive once the first ones begin to die. An angle variance of 180 sends them in all
// directions.
TEST_F(CCParticleSystemQuadSceneTest, AListWithAnEmbeddedTextureLightsPixelsAroundTheEmitterOnly)
{
    ParticleList list = basicParticleList();
    list.set("textureImageData", embeddedImage(flatPng(0xFFFFFFFF, 8, 8)))
        .set("sourcePositionx", 16)
        .set("sourcePositiony", 16)
        .set("speed", 8)
        .set("angleVariance", 180)
        .set("particleLifespan", 0.5);
    const std::string path = folder.write("effect.plist", list.xml());

    CCScene* scene = CCScene::create();
    CCParticleSystemQuad* emitter = CCParticleSystemQuad::create(path.c_str());
    ASSERT_NE(emitter, nullptr);
    scene->addChild(emitter);
    director()->runWithScene(scene);
    for (int frame = 0; frame < 60; ++frame) {
        frames.tick();
    }
    EXPECT_GT(emitter->getParticleCount(), 10u);

    const std::vector<uint8_t> pixels = readFrame();
    int litNear = 0;
    int litFar = 0;
    for (int y = 0; y < kPixels; ++y) {
        for (int x = 0; x < kPixels; ++x) {
            // y counts upward as node coordinates do, while the rows of the frame start at the
            // top, so y 0 reads the last row.
            const uint8_t* p = &pixels[(size_t(kPixels - 1 - y) * kPixels + x) * 4];
            if (p[0] <= 32 && p[1] <= 32 && p[2] <= 32) {
                continue;
            }
            // Particles live half a second at 8 points per second: within 4 points of the
            // source, plus half their size of 8.
            const bool near = std::abs(x - 16) <= 10 && std::abs(y - 16) <= 10;
            // By the sum above a particle reaches 4 + 4 = 8 points from the source, so the bound
            // of 10 leaves a margin of 2.
            ++(near ? litNear : litFar);
        }
    }
    EXPECT_GT(litNear, 20);
    EXPECT_EQ(litFar, 0);
}

}  // namespace
