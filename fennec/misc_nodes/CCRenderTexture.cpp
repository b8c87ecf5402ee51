/*
 * Redirects drawing into a texture and shows that texture through a sprite. Initialisation makes
 * the texture, a framebuffer around it and, if asked for, a depth buffer. Drawing goes into the
 * texture between begin and end: begin saves the matrices and the bound framebuffer, and end puts
 * them back, so the two must be paired. The saved framebuffer is a single member, so begin must
 * not be repeated on the same object before end; clear, clearDepth, newCCImage and the save
 * methods open and close their own pair and belong outside one.
 */
#include "misc_nodes/CCRenderTexture.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "platform/CCCommon.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/mat4.h"
#include "platform/CCFileUtils.h"
#include "support/ccUtils.h"
#include "shaders/ccGLStateCache.h"

NS_FN_BEGIN

namespace {

// Without any word from the driver, a size every supported device can hold.
const int kFallbackMaxTextureSize = 2048;

// A file name for the writable directory must stay inside it.
bool staysInside(const std::string& name)
{
    // An empty name names no file, and a leading slash makes the path absolute.
    if (name.empty() || name[0] == '/') {
        return false;
    }
    size_t start = 0;
    // Looks at each part between slashes by itself: a/../b is refused, while a..b/c passes. The
    // bound includes the size itself so that the empty part after a trailing slash is handled too;
    // start then becomes size + 1 and ends the loop.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) {
            slash = name.size();
        }
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

CCRenderTexture::CCRenderTexture()
: m_uFBO(0)
, m_uDepthRenderBufffer(0)
, m_nOldFBO(0)
, m_pTexture(NULL)
, m_pTextureCopy(NULL)
, m_pSprite(NULL)
, m_ePixelFormat(kCCTexture2DPixelFormat_RGBA8888)
, m_uClearFlags(0)
, m_sClearColor(ccc4f(0, 0, 0, 0))
, m_fClearDepth(0.0f)
, m_nClearStencil(0)
, m_bAutoDraw(false)
{
}

CCRenderTexture::~CCRenderTexture()
{
    // Initialisation can fail halfway and create then deletes the object, so any of these may
    // still be unset. The GL deletions need the context that made the objects to be current.
    CC_SAFE_RELEASE(m_pSprite);
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pTextureCopy);
    if (m_uFBO) {
        glDeleteFramebuffers(1, &m_uFBO);
    }
    if (m_uDepthRenderBufffer) {
        glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
    }
}

CCRenderTexture* CCRenderTexture::create(int w, int h)
{
    return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat)
{
    return create(w, h, eFormat, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat)
{
    CCRenderTexture* pRet = new CCRenderTexture();
    if (pRet->initWithWidthAndHeight(w, h, eFormat, uDepthStencilFormat)) {
        pRet->autorelease();
        return pRet;
    }
    delete pRet;
    return NULL;
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat)
{
    return initWithWidthAndHeight(w, h, eFormat, 0);
}

// The caller owns the returned reference. m_ePixelFormat must be set beforehand, and the buffer
// must cover the full powW by powH area, not just the w by h content.
CCTexture2D* CCRenderTexture::newBlankTexture(const void* zeroes, unsigned int powW, unsigned int powH, int w, int h)
{
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithData(zeroes, m_ePixelFormat, powW, powH, CCSizeMake(float(w), float(h)))) {
        texture->release();
        return NULL;
    }
    return texture;
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat)
{
    CCAssert(eFormat != kCCTexture2DPixelFormat_A8, "only RGB and RGBA formats are valid for a render texture");

    // Checked in floating point first: a size outside the texture limit must neither overflow
    // the zeroed buffer's byte count nor reach GL.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The size comes in points and is turned into pixels: 100 x 50 at a scale of 2 makes a 200 x
    // 100 texture.
    const double pixelsW = double(w) * scale;
    const double pixelsH = double(h) * scale;
    int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (maxSize <= 0) {
        // The configuration has not heard from the driver yet: ask it directly.
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    }
    if (maxSize <= 0) {
        maxSize = kFallbackMaxTextureSize;
    }
    // The negated test also catches values that are not numbers. The upper bound allows for the
    // truncation below: with a limit of 2048, 2048.5 passes and becomes 2048, while 2049 is
    // refused.
    if (!(pixelsW >= 1 && pixelsH >= 1) || pixelsW >= maxSize + 1.0 || pixelsH >= maxSize + 1.0) {
        CCLog("fennec: CCRenderTexture: invalid size %d x %d", w, h);
        return false;
    }
    w = int(pixelsW);
    h = int(pixelsH);

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    unsigned int powW = unsigned(w);
    unsigned int powH = unsigned(h);
    // Without support for other sizes the texture is padded to powers of two, 200 x 100 becoming
    // 256 x 128, while its content size stays as asked.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT()) {
        powW = ccNextPOT(powW);
        powH = ccNextPOT(powH);
    }
    // Padding can pass a limit that is not a power of two: with 3000, a width of 2500 gets through
    // the first check but grows to 4096.
    if (powW > unsigned(maxSize) || powH > unsigned(maxSize)) {
        CCLog("fennec: CCRenderTexture: %u x %u exceeds the maximum texture size", powW, powH);
        return false;
    }

    // Four bytes a pixel is the size of the RGBA8888 format. The zeroes make the new texture start
    // out blank instead of with undefined contents.
    void* zeroes = calloc(size_t(powW) * powH, 4);
    if (!zeroes) {
        return false;
    }
    m_ePixelFormat = eFormat;
    bool ok = false;
    // Runs once; a break leaves it early and still reaches the free below.
    do {
        m_pTexture = newBlankTexture(zeroes, powW, powH, w, h);
        if (!m_pTexture) {
            break;
        }
        // Remembered because the depth buffer setup changes this binding, which is put back at the
        // end.
        GLint oldRBO = 0;
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
        if (CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM")) {
            m_pTextureCopy = newBlankTexture(zeroes, powW, powH, w, h);
            if (!m_pTextureCopy) {
                // Dropping the main texture too leaves the object without any half-made pair.
                CC_SAFE_RELEASE_NULL(m_pTexture);
                break;
            }
        }

        // Queued draws must reach the framebuffer they were meant for before another one is bound.
        ccGLFlushPendingDraws();
        glGenFramebuffers(1, &m_uFBO);
        glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

        if (uDepthStencilFormat != 0) {
            glGenRenderbuffers(1, &m_uDepthRenderBufffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
            // The buffer takes the padded size so that it matches the texture attached beside it.
            glRenderbufferStorage(GL_RENDERBUFFER, uDepthStencilFormat, GLsizei(powW), GLsizei(powH));
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
            // This format packs depth and stencil together, so the same renderbuffer serves both
            // attachments.
            if (uDepthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
            }
        }

        CCAssert(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
                 "Could not attach texture to framebuffer");

        m_pTexture->setAliasTexParameters();
        // The texture keeps the reference it was made with: begin and end use it even after a
        // script replaced the sprite that shows it.
        setSprite(CCSprite::createWithTexture(m_pTexture));
        // GL stores the rendered image from the bottom row up, while a sprite reads its texture
        // from the top down; the flip shows it upright.
        m_pSprite->setScaleY(-1);
        // Treats the texture's colour as already multiplied by its alpha, so it is not multiplied
        // a second time when shown.
        ccBlendFunc blend = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        m_pSprite->setBlendFunc(blend);

        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRBO));
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nOldFBO));
        m_bAutoDraw = false;
        // The sprite becomes a child as well as a member, which is why draw has to skip it among
        // the children.
        addChild(m_pSprite);
        ok = true;
    } while (0);
    free(zeroes);
    return ok;
}

void CCRenderTexture::setSprite(CCSprite* pSprite)
{
    // Retaining first keeps the object alive when the sprite passed in is the current one.
    CC_SAFE_RETAIN(pSprite);
    CC_SAFE_RELEASE(m_pSprite);
    m_pSprite = pSprite;
}

void CCRenderTexture::begin()
{
    // What was drawn before belongs to the framebuffer bound until now.
    ccGLFlushPendingDraws();
    // Both stacks are saved because the projection is set anew below; end pops them in turn.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    CCDirector* director = CCDirector::sharedDirector();
    director->setProjection(director->getProjection());

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    const CCSize winSize = director->getWinSizeInPixels();
    // Scales drawing so that texture pixels match window pixels. For a window 800 wide and a
    // texture 400 wide the ratio is 2 and the projection spans -0.5 to 0.5, which doubles x: a
    // point at 400 lands at 800, the right edge.
    const float widthRatio = winSize.width / texSize.width;
    const float heightRatio = winSize.height / texSize.height;
    // The last argument is true when the texture has no padding around its content; 200 x 100
    // inside 256 x 128 gives false.
    ccGLViewport(0, 0, GLsizei(texSize.width), GLsizei(texSize.height),
                 m_pTexture->getPixelsWide() == unsigned(texSize.width) &&
                     m_pTexture->getPixelsHigh() == unsigned(texSize.height));
    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                 1.0f / heightRatio, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    // Read afresh each time, since the framebuffer bound now may differ from the one found at
    // initialisation.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    ccGLPushOffscreenTarget();

    // Some tiled GPUs keep the framebuffer's previous contents unless it is cleared; clearing a
    // scratch attachment drops them without clearing the texture.
    if (m_pTextureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        CHECK_GL_ERROR_DEBUG();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

void CCRenderTexture::clearBuffers(GLbitfield flags, float r, float g, float b, float a, float depthValue,
                                   int stencilValue)
{
    // Draws still queued must run before the clear, or they would appear on top of the cleared
    // buffers.
    ccGLFlushPendingDraws();
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    // For each buffer named in the flags, the current clear value is saved here and restored after
    // the clear, so the rest of the program keeps its own settings.
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(r, g, b, a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
    }
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    // The zero depth and stencil values are not used, as their flags are not set. The target stays
    // open after this, and the caller has to call end.
    clearBuffers(GL_COLOR_BUFFER_BIT, r, g, b, a, 0, 0);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    begin();
    clearBuffers(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, r, g, b, a, depthValue, 0);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    begin();
    clearBuffers(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, r, g, b, a, depthValue,
                 stencilValue);
}

void CCRenderTexture::end()
{
    // Queued draws belong to the texture, so they are flushed while its framebuffer is still
    // bound.
    ccGLFlushPendingDraws();
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(m_nOldFBO));
    ccGLPopOffscreenTarget();
    CCDirector::sharedDirector()->setViewport();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    // Popping the modelview stack last also leaves it as the current one for later drawing.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void CCRenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue)
{
    begin();
    clearBuffers(GL_DEPTH_BUFFER_BIT, 0, 0, 0, 0, depthValue, 0);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue)
{
    clearBuffers(GL_STENCIL_BUFFER_BIT, 0, 0, 0, 0, 0, stencilValue);
}

void CCRenderTexture::visit()
{
    if (!m_bVisible) {
        return;
    }
    kmGLPushMatrix();
    CCGridBase* grid = activeGridForVisit();
    transform();
    // The sprite is visited in place of the children, which reach the screen just through the
    // texture. As it is visited before draw, it shows the texture as it stood before this pass
    // renders into it.
    if (m_pSprite) {
        m_pSprite->visit();
    }
    draw();
    endGridVisit(grid);
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw()
{
    if (!m_bAutoDraw) {
        return;
    }
    begin();
    // With no flags set nothing is cleared, and new drawing adds to what the texture already
    // holds.
    if (m_uClearFlags) {
        clearBuffers(m_uClearFlags, m_sClearColor.r, m_sClearColor.g, m_sClearColor.b, m_sClearColor.a,
                     m_fClearDepth, m_nClearStencil);
    }
    sortAllChildren();
    if (m_pChildren) {
        ccArray* arrayData = m_pChildren->data;
        for (unsigned int i = 0; i < arrayData->num; i++) {
            CCNode* child = static_cast<CCNode*>(arrayData->arr[i]);
            // Drawing the sprite here would read the texture while it is being written, which GL
            // leaves undefined.
            if (child != m_pSprite) {
                child->visit();
            }
        }
    }
    end();
}

// The caller owns the returned image. Without a texture the result is NULL; if memory runs out it
// is an image that was given no pixels.
CCImage* CCRenderTexture::newCCImage(bool flipImage)
{
    CCAssert(m_ePixelFormat == kCCTexture2DPixelFormat_RGBA8888, "only RGBA8888 can be saved as image");
    if (!m_pTexture) {
        return NULL;
    }
    // The content size is used, so padding does not end up in the image.
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const int w = int(size.width);
    const int h = int(size.height);
    CCImage* image = new CCImage();
    const size_t bytes = size_t(w) * h * 4;
    GLubyte* buffer = static_cast<GLubyte*>(malloc(bytes));
    if (!buffer) {
        return image;
    }
    GLubyte* tempData = static_cast<GLubyte*>(malloc(bytes));
    if (!tempData) {
        free(buffer);
        return image;
    }

    // glReadPixels reads the bound framebuffer, so the texture's own has to be bound around it.
    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tempData);
    end();

    const GLubyte* rows = tempData;
    if (flipImage) {
        const size_t rowBytes = size_t(w) * 4;
        // The pixels arrive with the bottom row first. With three rows, output rows 0, 1 and 2
        // come from rows 2, 1 and 0.
        for (int i = 0; i < h; ++i) {
            memcpy(buffer + i * rowBytes, tempData + (h - 1 - i) * rowBytes, rowBytes);
        }
        rows = buffer;
    }
    image->initWithImageData(const_cast<GLubyte*>(rows), int(bytes), CCImage::kFmtRawData, w, h, 8);
    free(buffer);
    free(tempData);
    return image;
}

bool CCRenderTexture::saveToFile(const char* szFilePath)
{
    if (!szFilePath) {
        CCLog("fennec: CCRenderTexture: cannot save: no file name");
        return false;
    }
    // Flipped so that the file starts with the top row. The path is used as given, unlike in the
    // overload below, which puts the writable directory in front.
    CCImage* image = newCCImage(true);
    if (!image) {
        CCLog("fennec: CCRenderTexture: cannot save %s: there is no texture", szFilePath);
        return false;
    }
    const bool ok = image->saveToFile(szFilePath, false);
    image->release();
    return ok;
}

bool CCRenderTexture::saveToFile(const char* name, tCCImageFormat format)
{
    CCAssert(format == kCCImageFormatJPEG || format == kCCImageFormatPNG,
             "the image can only be saved as JPG or PNG format");
    // NULL is tested first because a std::string cannot be built from it.
    if (!name || !staysInside(name)) {
        CCLog("fennec: CCRenderTexture: refusing to save outside the writable directory: %s", name ? name : "(null)");
        return false;
    }
    CCImage* image = newCCImage(true);
    if (!image) {
        CCLog("fennec: CCRenderTexture: cannot save %s: there is no texture", name);
        return false;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->getWritablePath() + name;
    const bool ok = image->saveToFile(fullPath.c_str(), true);
    image->release();
    return ok;
}

NS_FN_END
