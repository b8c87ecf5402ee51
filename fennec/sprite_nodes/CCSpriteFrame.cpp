// Sprite frames: the point values always follow from the pixel values and the content scale
// factor of the moment they were set.
#include "sprite_nodes/CCSpriteFrame.h"

#include "CCDirector.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Builds and edits sprite frames, keeping geometry in both points and pixels. The short create and
// init forms take points, convert them to pixels and pass them to the long forms, which store the
// pixels and derive the points by dividing by the director's content scale factor. A frame either
// retains a texture or keeps only a file name, which getTexture resolves through the shared
// texture cache on demand.
NS_FN_BEGIN

namespace {

float contentScale()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

} // namespace

CCRect ccRectPointsToPixels(const CCRect& r)
{
    const float s = contentScale();
    return CCRectMake(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

// Divides by the scale factor, so that factor must not be zero. At a factor of 2, a pixel rect of
// (20, 40, 60, 80) becomes (10, 20, 30, 40) in points.
CCRect ccRectPixelsToPoints(const CCRect& r)
{
    const float s = contentScale();
    return CCRectMake(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

CCPoint ccPointPointsToPixels(const CCPoint& p)
{
    const float s = contentScale();
    return ccp(p.x * s, p.y * s);
}

CCPoint ccPointPixelsToPoints(const CCPoint& p)
{
    const float s = contentScale();
    return ccp(p.x / s, p.y / s);
}

CCSize ccSizePointsToPixels(const CCSize& size)
{
    const float s = contentScale();
    return CCSizeMake(size.width * s, size.height * s);
}

CCSize ccSizePixelsToPoints(const CCSize& size)
{
    const float s = contentScale();
    return CCSizeMake(size.width / s, size.height / s);
}

// The texture pointer must start as NULL because both long init forms release whatever it holds
// before setting it.
CCSpriteFrame::CCSpriteFrame()
: m_obOffset(CCPointZero)
, m_obOriginalSize(CCSizeZero)
, m_obRectInPixels(CCRectZero)
, m_bRotated(false)
, m_obRect(CCRectZero)
, m_obOffsetInPixels(CCPointZero)
, m_obOriginalSizeInPixels(CCSizeZero)
, m_pobTexture(NULL)
{
}

CCSpriteFrame::~CCSpriteFrame()
{
    CC_SAFE_RELEASE(m_pobTexture);
}

// The rect is in points here. The caller gets an autoreleased frame and must retain it to keep it.
CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect)
{
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

// Unlike the two-argument form, this one takes the rect, offset and original size in pixels.
CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                     const CCSize& originalSize)
{
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(pobTexture, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize)
{
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(pobTexture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

// Describes an untrimmed, unrotated image: the offset is zero and the original size equals the
// rect's own size. At a scale factor of 2, a 30 x 40 point rect is stored as 60 x 80 pixels.
bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect)
{
    const CCRect rectInPixels = ccRectPointsToPixels(rect);
    return initWithTexture(pobTexture, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect)
{
    const CCRect rectInPixels = ccRectPointsToPixels(rect);
    return initWithTextureFilename(filename, rectInPixels, false, CCPointZero, rectInPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize)
{
    // Retaining before releasing keeps the texture alive when a frame is initialised again with
    // the texture it already holds, even if it has the last reference.
    CC_SAFE_RETAIN(pobTexture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = pobTexture;
    m_obRectInPixels = rect;
    m_obRect = ccRectPixelsToPoints(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = ccPointPixelsToPoints(offset);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = ccSizePixelsToPoints(originalSize);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize)
{
    // The pointer has to become NULL as well as released, since getTexture prefers a held texture
    // over the file name.
    CC_SAFE_RELEASE_NULL(m_pobTexture);
    // A NULL name is stored as an empty string, for which getTexture returns NULL unless a texture
    // is set later.
    m_strTextureFilename = filename ? filename : "";
    m_obRectInPixels = rect;
    m_obRect = ccRectPixelsToPoints(rect);
    m_obOffsetInPixels = offset;
    m_obOffset = ccPointPixelsToPoints(offset);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = ccSizePixelsToPoints(originalSize);
    m_bRotated = rotated;
    return true;
}

// Returns a new frame that is not autoreleased, so the caller owns one reference. The texture
// itself is shared, not duplicated.
CCObject* CCSpriteFrame::copyWithZone(CCZone* pZone)
{
    CC_UNUSED_PARAM(pZone);
    CCSpriteFrame* copy = new CCSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // Must follow the init call, which clears the texture. The source's pointer is passed
    // directly, so copying a frame that only has a file name loads nothing.
    copy->setTexture(m_pobTexture);
    return copy;
}

// The pixel rect is worked out once, with the current scale factor; a later change of that factor
// does not update it.
void CCSpriteFrame::setRect(const CCRect& rect)
{
    m_obRect = rect;
    m_obRectInPixels = ccRectPointsToPixels(rect);
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels)
{
    m_obRectInPixels = rectInPixels;
    m_obRect = ccRectPixelsToPoints(rectInPixels);
}

void CCSpriteFrame::setOffset(const CCPoint& offsets)
{
    m_obOffset = offsets;
    m_obOffsetInPixels = ccPointPointsToPixels(offsets);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels)
{
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = ccPointPixelsToPoints(offsetInPixels);
}

// Passing NULL drops the held texture, after which getTexture falls back to the file name if there
// is one.
void CCSpriteFrame::setTexture(CCTexture2D* texture)
{
    if (m_pobTexture == texture) {
        return;
    }
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
}

CCTexture2D* CCSpriteFrame::getTexture()
{
    if (m_pobTexture) {
        return m_pobTexture;
    }
    if (!m_strTextureFilename.empty()) {
        // The result is not stored or retained by the frame, so each call goes back to the cache
        // until setTexture supplies a texture.
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return NULL;
}

NS_FN_END
