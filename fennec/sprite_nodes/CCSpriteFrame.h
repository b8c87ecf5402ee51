// One image inside a texture: its rectangle, whether it is stored turned by 90 degrees, the
// offset of its trimmed pixels and its untrimmed size, each held in points and in pixels.
#ifndef FENNEC_SPRITE_NODES_CCSPRITEFRAME_H
#define FENNEC_SPRITE_NODES_CCSPRITEFRAME_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

#include <string>

NS_FN_BEGIN

class CCTexture2D;

class CCSpriteFrame : public CCObject
{
public:
    CCSpriteFrame();
    virtual ~CCSpriteFrame();
    virtual CCObject* copyWithZone(CCZone* pZone);

    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);

    // The short forms take the rect in points; the long forms take pixels.
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* pobTexture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    const CCRect& getRectInPixels() { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    bool isRotated() { return m_bRotated; }
    void setRotated(bool bRotated) { m_bRotated = bRotated; }
    const CCRect& getRect() { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCPoint& getOffsetInPixels() { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    const CCSize& getOriginalSizeInPixels() { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& sizeInPixels) { m_obOriginalSizeInPixels = sizeInPixels; }
    const CCSize& getOriginalSize() { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& sizeInPoints) { m_obOriginalSize = sizeInPoints; }
    const CCPoint& getOffset() { return m_obOffset; }
    void setOffset(const CCPoint& offsets);

    // The held texture; a frame that only names its file asks the texture cache each time.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* pobTexture);

protected:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
};

// Conversions by the director's content scale factor, read anew at every call.
CCRect ccRectPointsToPixels(const CCRect& rect);
CCRect ccRectPixelsToPoints(const CCRect& rect);
CCPoint ccPointPointsToPixels(const CCPoint& point);
CCPoint ccPointPixelsToPoints(const CCPoint& point);
CCSize ccSizePointsToPixels(const CCSize& size);
CCSize ccSizePixelsToPoints(const CCSize& size);

NS_FN_END

#endif
