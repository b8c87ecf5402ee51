// An off-screen target: a framebuffer whose colour attachment is a texture, shown by a sprite
// child. Draws between begin and end land in the texture; the pixels can be read back into
// an image and saved.
#ifndef FENNEC_MISC_NODES_CCRENDERTEXTURE_H
#define FENNEC_MISC_NODES_CCRENDERTEXTURE_H

#include "base_nodes/CCNode.h"
#include "platform/ios/CCImage.h"
#include "sprite_nodes/CCSprite.h"
#include "textures/CCTexture2D.h"

NS_FN_BEGIN

typedef enum eImageFormat
{
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
} tCCImageFormat;

class CCRenderTexture : public CCNode
{
public:
    // Width and height in points; NULL when the size in pixels is not a usable texture size.
    static CCRenderTexture* create(int w, int h);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);

    CCRenderTexture();
    virtual ~CCRenderTexture();

    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat eFormat, GLuint uDepthStencilFormat);

    // Begins do not nest: the framebuffer found by the last begin is the one end binds again.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void end();

    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // On whatever framebuffer is bound: between begin and end, the texture's stencil.
    void clearStencil(int stencilValue);

    // A new image (the caller's) of the texture's pixels; flipped, the top row comes first.
    CCImage* newCCImage(bool flipImage = true);
    // The path as given, alpha kept.
    bool saveToFile(const char* szFilePath);
    // The file name inside the writable directory, alpha dropped.
    bool saveToFile(const char* name, tCCImageFormat format);

    virtual void visit() override;
    virtual void draw() override;

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int uClearFlags) { m_uClearFlags = uClearFlags; }
    const ccColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const ccColor4F& clearColor) { m_sClearColor = clearColor; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float fClearDepth) { m_fClearDepth = fClearDepth; }
    int getClearStencil() const { return m_nClearStencil; }
    void setClearStencil(float fClearStencil) { m_nClearStencil = int(fClearStencil); }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool bAutoDraw) { m_bAutoDraw = bAutoDraw; }

    virtual CCSprite* getSprite() { return m_pSprite; }
    virtual void setSprite(CCSprite* pSprite);

private:
    void clearBuffers(GLbitfield flags, float r, float g, float b, float a, float depthValue, int stencilValue);
    CCTexture2D* newBlankTexture(const void* zeroes, unsigned int powW, unsigned int powH, int w, int h);

    GLuint m_uFBO;
    GLuint m_uDepthRenderBufffer;
    GLint m_nOldFBO;
    CCTexture2D* m_pTexture;
    CCTexture2D* m_pTextureCopy;
    CCSprite* m_pSprite;
    CCTexture2DPixelFormat m_ePixelFormat;
    GLbitfield m_uClearFlags;
    ccColor4F m_sClearColor;
    GLclampf m_fClearDepth;
    GLint m_nClearStencil;
    bool m_bAutoDraw;
};

NS_FN_END

#endif
