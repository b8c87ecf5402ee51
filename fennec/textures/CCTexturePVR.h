// The PVR texture container (versions 2 and 3), plain or wrapped in gzip or CCZ: its pixel
// format, every mipmap level found in the file, and their upload into one GL texture.
#ifndef FENNEC_TEXTURES_CCTEXTUREPVR_H
#define FENNEC_TEXTURES_CCTEXTUREPVR_H

#include "cocoa/CCObject.h"
#include "platform/CCGL.h"
#include "textures/CCTexturePixelConversion.h"

NS_FN_BEGIN

// One level's bytes inside the file data; valid only while that data is held (during a load).
struct ccPVRMipmap {
    unsigned char* address;
    unsigned int len;
};

// One row of the container's pixel formats: how GL takes it and what the engine calls it.
struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    unsigned int bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

enum {
    CC_PVRMIPMAP_MAX = 16,
};

class CCTexturePVR : public CCObject
{
public:
    CCTexturePVR();
    virtual ~CCTexturePVR();

    // Reads, parses and uploads the file. On failure the reader has released itself.
    bool initWithContentsOfFile(const char* path);

    // Parse a container held in memory and fill the level table; nothing is uploaded.
    bool unpackPVRv2Data(unsigned char* data, unsigned int len);
    bool unpackPVRv3Data(unsigned char* data, unsigned int len);
    // Uploads the levels found into a new GL texture.
    bool createGLTexture();

    void setRetainName(bool retainName) { m_bRetainName = retainName; }
    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    // The level's place in the data last parsed ({NULL, 0} past the levels found).
    ccPVRMipmap getMipmap(unsigned int level) const;

private:
    void reset();
    // Cuts the next level of w x h pixels at `offset`; false (logged) when the level cannot be
    // taken: BGRA without support, or fewer bytes left than the level holds.
    bool addLevel(unsigned char* data, unsigned int end, unsigned int* offset, unsigned int w, unsigned int h,
                  bool bgra);

    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
    GLuint m_uName;
    bool m_bRetainName;
    CCTexture2DPixelFormat m_eFormat;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo;
};

NS_FN_END

#endif
