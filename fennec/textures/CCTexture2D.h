// One OpenGL ES 2D texture with what drawing needs of it: pixel format, pixel size, the size of
// the content in it, how far the content reaches in texture coordinates, premultiplication.
#ifndef FENNEC_TEXTURES_CCTEXTURE2D_H
#define FENNEC_TEXTURES_CCTEXTURE2D_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCGL.h"
#include "textures/CCTexturePixelConversion.h"

NS_FN_BEGIN

class CCImage;
class CCGLProgram;
struct _ccFontDefinition;
namespace platform_text {
class GlyphStore;
struct GlyphLayout;
}

typedef struct _ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
} ccTexParams;

class CCTexture2D : public CCObject
{
public:
    CCTexture2D();
    virtual ~CCTexture2D();

    // Uploads pixels of `pixelFormat`; the content (in pixels) may be smaller than the texture.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    // Converts the image's pixels into the default alpha format (or RGB888) and uploads them.
    bool initWithImage(CCImage* uiImage);
    // Renders the text as the definition says (sizes already in pixels) and uploads it. Text too
    // large for a texture is refused with a log line naming its size and the limit.
    bool initWithString(const char* text, _ccFontDefinition* textDefinition);
    // Renders the text anew into this texture, made by initWithString: into the storage it has
    // when the text fits there (what the earlier text left beyond it is cleared), else into new
    // storage. For a texture that nothing but its one owner shows. False, with the texture
    // left empty, when nothing could be rendered.
    bool updateWithString(const char* text, _ccFontDefinition* textDefinition);
    // Renders the text as the definition says into pixels kept until the next text is rendered:
    // premultiplied RGBA8888, *width x *height. NULL, after one log line naming the size and
    // the limit, when the text is too large for a texture; NULL too when nothing renders.
    static const unsigned char* renderStringPixels(const char* text, _ccFontDefinition* textDefinition,
                                                   unsigned int* width, unsigned int* height);
    // Lays the text out as renderStringPixels would draw it, for drawing glyph by glyph from
    // `store` (see platform_text::placeGlyphs). False where the text needs a bitmap: then
    // renderStringPixels draws it (and says why, when it is too large).
    static bool placeStringGlyphs(const char* text, _ccFontDefinition* textDefinition,
                                  platform_text::GlyphStore& store, platform_text::GlyphLayout& layout);
    // Takes pixels that renderStringPixels gave as this texture's text, as updateWithString
    // does; NULL leaves the texture empty and returns false.
    bool updateWithStringPixels(const unsigned char* rgba, unsigned int width, unsigned int height);
    // Whether the texture is one for rendered text (made by initWithString or updateWithString).
    bool isStringTexture() const { return m_bIsStringTexture; }
    bool initWithPVRFile(const char* file);
    bool initWithETCFile(const char* file);

    void setTexParameters(ccTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool PVRImagesHavePremultipliedAlpha();

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // The content size in points: pixels divided by the director's content scale factor.
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() { return m_bHasMipmaps; }
    // Whether every texel has full alpha, as known from the pixels the texture was made with:
    // always for formats without alpha; false when its pixels were given later or not at all.
    bool isOpaque() const { return m_bOpaque; }

private:
    // Label text pages are made as premultiplied RGBA8888 storage of their own size.
    friend class CCLabelTextPages;
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned int pixelsWide, unsigned int pixelsHigh);
    // The same for 8-bit pixels (RGBA when `hasAlpha`, else RGB) that no image holds.
    bool initPremultipliedATextureWithPixels(const unsigned char* pixels, unsigned int pixelsWide,
                                             unsigned int pixelsHigh, bool hasAlpha, int bitsPerComponent,
                                             bool premultipliedAlpha);
    // Rendered text (premultiplied RGBA) into the storage the texture has, or new storage.
    bool storeStringPixels(const unsigned char* rgba, unsigned int width, unsigned int height);
    // Gives up the GL storage: the texture shows nothing.
    void makeEmpty();
    // The largest texture side the driver takes.
    static unsigned int maxTextureSide();
    // Takes the GL texture a container reader made, with its size.
    void takeOverLoadedTexture(GLuint name, unsigned int pixelsWide, unsigned int pixelsHigh, bool premultipliedAlpha);

    CCTexture2DPixelFormat m_ePixelFormat;
    unsigned int m_uPixelsWide;
    unsigned int m_uPixelsHigh;
    GLuint m_uName;
    GLfloat m_fMaxS;
    GLfloat m_fMaxT;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha;
    bool m_bHasMipmaps;
    bool m_bOpaque;
    CCGLProgram* m_pShaderProgram;
    bool m_bIsStringTexture;
};

NS_FN_END

#endif
