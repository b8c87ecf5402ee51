// Set-up shared by the sprite and label tests: a game folder and file service, the headless GL
// context with a clean state cache, a 2D projection over a 64 x 64 frame, and the content
// scale factor put back after each test.
#ifndef TESTS_SPRITE_NODES_SPRITETESTSUPPORT_H
#define TESTS_SPRITE_NODES_SPRITETESTSUPPORT_H

#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCGL.h"
#include "platform/FileServiceFixture.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

#include <vector>

namespace fennec_test {

class SpriteFixture : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        fennec::ccGLInvalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {
        }
        m_fScale = fennec::CCDirector::sharedDirector()->getContentScaleFactor();
    }

    void TearDown() override
    {
        fennec::CCDirector::sharedDirector()->setContentScaleFactor(m_fScale);
        fennec::CCTextureCache::purgeSharedTextureCache();
        FileServiceFixture::TearDown();
    }

    static void setContentScale(float scale) { fennec::CCDirector::sharedDirector()->setContentScaleFactor(scale); }

    // An uninitialised-content RGBA texture of the given pixel size, autoreleased.
    static fennec::CCTexture2D* blankTexture(unsigned w, unsigned h)
    {
        std::vector<unsigned char> zeros(size_t(w) * h * 4, 0);
        fennec::CCTexture2D* t = new fennec::CCTexture2D();
        t->initWithData(zeros.data(), fennec::kCCTexture2DPixelFormat_RGBA8888, w, h, fennec::CCSizeMake(w, h));
        t->autorelease();
        return t;
    }

    // Points map to pixels of a size x size frame, origin bottom-left.
    static void project2D(int size)
    {
        kmMat4 ortho;
        kmMat4OrthographicProjection(&ortho, 0, float(size), 0, float(size), -1024, 1024);
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmGLMultMatrix(&ortho);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        glViewport(0, 0, size, size);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    float m_fScale = 1.0f;
};

} // namespace fennec_test

#endif
