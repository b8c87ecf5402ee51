// A decoded bitmap: 8-bit RGBA pixels, top row first, with the flags that say whether the source
// had alpha and whether the colours are already multiplied by it.
#ifndef FENNEC_PLATFORM_IOS_CCIMAGE_H
#define FENNEC_PLATFORM_IOS_CCIMAGE_H

#include "cocoa/CCObject.h"

#include <string>

NS_FN_BEGIN

// The record through which an image and its platform helpers (decoding, text) exchange sizes,
// flags, text settings and the pixel buffer. Every use starts from an all-zero record.
struct tImageInfo
{
    unsigned int height;
    unsigned int width;
    int bitsPerComponent;
    bool hasAlpha;
    bool isPremultipliedAlpha;
    bool hasShadow;
    float shadowOffset[2];
    float shadowBlur;
    float shadowOpacity;
    bool hasStroke;
    float strokeColorR;
    float strokeColorG;
    float strokeColorB;
    float strokeSize;
    float tintColorR;
    float tintColorG;
    float tintColorB;
    unsigned char* data;  // handed over to the image on success (array delete)
};

class CCImage : public CCObject
{
public:
    enum EImageFormat
    {
        kFmtJpg = 0,
        kFmtPng,
        kFmtTiff,
        kFmtWebp,
        kFmtRawData,
        kFmtUnKnown
    };

    // Where text sits in its box: high nibble vertical (1 top, 2 bottom, 3 centre), low nibble
    // horizontal (1 left, 2 right, 3 centre).
    enum ETextAlign
    {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    CCImage();
    virtual ~CCImage();

    // The largest image or texture file read: six bytes for each pixel of the largest texture
    // the GL takes (GL_MAX_TEXTURE_SIZE squared, no more than the decoders' 16384 x 16384).
    // That holds its widest form, four bytes a pixel, with a full chain of mipmaps (a third
    // more) and the file's own headers; compressed forms need less. 1.5 GiB until the GL facts
    // are gathered.
    static unsigned long maxTextureFileSize();

    // Resolves the path through the file service, reads and decodes the whole file. A file
    // larger than maxTextureFileSize() is refused unread, with one log line.
    bool initWithImageFile(const char* strPath, EImageFormat imageType = kFmtPng);
    // The same for a path already resolved.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType = kFmtPng);
    // The same with the bound given, for the texture loader thread: the main thread takes
    // maxTextureFileSize() from the configuration when it queues the file.
    bool initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType, unsigned long maxFileBytes);
    // Encoded bytes (the encoding is recognised from the bytes, WebP only when announced), or
    // raw RGBA pixels of nWidth x nHeight with kFmtRawData.
    bool initWithImageData(void* pData, int nDataLen, EImageFormat eFmt = kFmtUnKnown, int nWidth = 0,
                           int nHeight = 0, int nBitsPerComponent = 8);
    // Encoded bytes from outside input (the encoding recognised from the bytes): an image wider
    // or higher than nMaxSide is refused before its pixels are allocated.
    bool initWithImageDataNoLargerThan(void* pData, int nDataLen, int nMaxSide);
    // PNG when the path contains ".png", otherwise JPEG at full quality; alpha is kept only in
    // a PNG of an image with alpha when bIsToRGB is false. False when nothing was written.
    // Renders UTF-8 text (wrapped and aligned in a box of nWidth x nHeight pixels; 0 means no
    // limit) into premultiplied RGBA. False, with the image unchanged, for NULL text or font
    // name, when no font exists at all, or when the bitmap would be unreasonably large.
    bool initWithString(const char* pText, int nWidth = 0, int nHeight = 0, ETextAlign eAlignMask = kAlignCenter,
                        const char* pFontName = 0, int nSize = 0);
    bool initWithStringShadowStroke(const char* pText, int nWidth = 0, int nHeight = 0,
                                    ETextAlign eAlignMask = kAlignCenter, const char* pFontName = 0, int nSize = 0,
                                    float textTintR = 1, float textTintG = 1, float textTintB = 1,
                                    bool shadow = false, float shadowOffsetX = 0.0, float shadowOffsetY = 0.0,
                                    float shadowOpacity = 0.0, float shadowBlur = 0.0, bool stroke = false,
                                    float strokeR = 1, float strokeG = 1, float strokeB = 1, float strokeSize = 1);
    // The font file a game ships, for a font named by its file ("fonts/Title.ttf"): its full
    // path through the search paths; "" when the name is no font file or the game has none.
    static std::string shippedFontFile(const char* fontName);

    bool saveToFile(const char* pszFilePath, bool bIsToRGB = true);

    virtual unsigned short getWidth() const { return m_nWidth; }
    virtual unsigned short getHeight() const { return m_nHeight; }
    virtual int getBitsPerComponent() const { return m_nBitsPerComponent; }

    unsigned char* getData() { return m_pData; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }

    // Takes over the record's pixels and sizes; false (the record's data freed) when the sizes
    // do not fit the image's 16-bit fields.
    bool takeImageInfo(tImageInfo& info);

protected:
    bool _initWithSystemImageData(const unsigned char* pData, int nDataLen);
    bool _initWithWebpData(const unsigned char* pData, int nDataLen);
    bool _initWithRawData(const unsigned char* pData, int nDataLen, int nWidth, int nHeight,
                          int nBitsPerComponent);

    unsigned short m_nWidth;
    unsigned short m_nHeight;
    int m_nBitsPerComponent;
    unsigned char* m_pData;
    bool m_bHasAlpha;
    bool m_bPreMulti;
};

NS_FN_END

#endif
