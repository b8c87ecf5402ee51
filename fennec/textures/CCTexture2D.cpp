// Texture creation from raw pixels and from decoded images, texture parameters and mipmaps.
#include "textures/CCTexture2D.h"

#include <memory>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/ios/CCImage.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccUtils.h"
#include "textures/CCTextureETC.h"
#include "textures/CCTexturePVR.h"

// Fills a texture object from raw pixels, a decoded image or a PVR or ETC container, and later
// changes how GL samples it. Images are checked against the size limit, converted to the chosen
// pixel format where needed and handed to initWithData, which makes the GL texture and resets the
// object's fields; callers that know more, such as premultiplication, set it afterwards. Container
// readers bring a finished GL texture, which takeOverLoadedTexture adopts. The alias and
// anti-alias setters pick their filter by m_bHasMipmaps, so generateMipmap has to come before
// them.
NS_FN_BEGIN

namespace {

// Shared by all textures and read when an image with alpha is converted, so a change affects later
// loads and not textures that already exist.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
bool PVRHaveAlphaPremultiplied_ = false;

// The format and type arguments of glTexImage2D; the format doubles as the internal format,
// because OpenGL ES 2 requires the two to match.
struct UploadFormat {
    GLenum format;
    GLenum type;
};

// Returns false and leaves *upload untouched for formats that cannot go up as plain pixels, the
// compressed PVRTC ones among them.
bool uploadFormatFor(CCTexture2DPixelFormat pixelFormat, UploadFormat* upload)
{
    switch (pixelFormat) {
    case kCCTexture2DPixelFormat_RGBA8888: *upload = {GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case kCCTexture2DPixelFormat_RGB888: *upload = {GL_RGB, GL_UNSIGNED_BYTE}; return true;
    case kCCTexture2DPixelFormat_RGB565: *upload = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case kCCTexture2DPixelFormat_A8: *upload = {GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case kCCTexture2DPixelFormat_I8: *upload = {GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case kCCTexture2DPixelFormat_AI88: *upload = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case kCCTexture2DPixelFormat_RGBA4444: *upload = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}; return true;
    case kCCTexture2DPixelFormat_RGB5A1: *upload = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}; return true;
    default: return false;
    }
}

// Whether every one of `count` texels has full alpha: formats without alpha always; RGBA8888
// pixels looked at (stopping in the first block of 256 that has a transparent one); no other
// format is looked at.
bool texelsOpaque(const void* data, CCTexture2DPixelFormat pixelFormat, size_t count)
{
    switch (pixelFormat) {
    case kCCTexture2DPixelFormat_RGB888:
    case kCCTexture2DPixelFormat_RGB565:
    case kCCTexture2DPixelFormat_I8:
        return true;
    case kCCTexture2DPixelFormat_RGBA8888:
        break;
    default:
        return false;
    }
    if (data == nullptr) {
        return false;
    }
    const unsigned char* alpha = static_cast<const unsigned char*>(data) + 3;
    // ANDing the alphas keeps 0xFF only while each one is 0xFF: a single 0xFE clears the lowest
    // bit for good. Testing the result once per 256 texels (at i = 255, 511 and so on) keeps the
    // loop cheap, and the final return covers a shorter last block.
    unsigned char all = 0xFF;
    for (size_t i = 0; i < count; ++i) {
        all &= alpha[i * 4];
        if ((i & 255) == 255 && all != 0xFF) {
            return false;
        }
    }
    return all == 0xFF;
}

bool isPowerOfTwo(unsigned int value)
{
    return value == ccNextPOT(value);
}

}  // namespace

// The configuration's GL facts, or the driver itself while those have not been gathered (no
// GL view yet).
unsigned int CCTexture2D::maxTextureSide()
{
    const int configured = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    if (configured > 0) {
        return static_cast<unsigned int>(configured);
    }
    // Starts at 0 so that a query that writes nothing gives a limit of 0, with which initWithImage
    // refuses any image that has a size.
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    return static_cast<unsigned int>(value);
}

CCTexture2D::CCTexture2D()
    : m_ePixelFormat(kCCTexture2DPixelFormat_Default)
    , m_uPixelsWide(0)
    , m_uPixelsHigh(0)
    , m_uName(0)
    , m_fMaxS(0.0f)
    , m_fMaxT(0.0f)
    , m_tContentSize(CCSizeZero)
    , m_bHasPremultipliedAlpha(false)
    , m_bHasMipmaps(false)
    , m_bOpaque(false)
    , m_pShaderProgram(nullptr)
    , m_bIsStringTexture(false)
{
}

CCTexture2D::~CCTexture2D()
{
    CC_SAFE_RELEASE(m_pShaderProgram);
    // Name 0 means that no GL texture is held, as after construction or a failed load.
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
    }
}

void CCTexture2D::setShaderProgram(CCGLProgram* program)
{
    // Retain comes before release: if the same program is set again and this texture holds its
    // last reference, the other order would destroy it before it is stored.
    CC_SAFE_RETAIN(program);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = program;
}

CCSize CCTexture2D::getContentSize()
{
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCSizeMake(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize)
{
    // Stays unset for an unknown format, so the return below must come before any use of it, even
    // where the assert does not stop the program.
    UploadFormat upload;
    const bool known = uploadFormatFor(pixelFormat, &upload);
    CCAssert(known, "NSInternalInconsistencyException");
    if (!known) {
        return false;
    }
    // RGB888 counts 32 bits per pixel elsewhere, but its rows are packed 3 bytes per pixel.
    const unsigned int bitsPerPixel =
        pixelFormat == kCCTexture2DPixelFormat_RGB888 ? 24 : bitsPerPixelForFormat(pixelFormat);
    // GL has to be told how rows are aligned. An RGB888 row 5 pixels wide is 15 bytes; under GL's
    // default alignment of 4 it would be read as 16, and each following row would start one byte
    // too far on.
    const size_t bytesPerRow = size_t(pixelsWide) * bitsPerPixel / 8;
    glPixelStorei(GL_UNPACK_ALIGNMENT, ccTextureUnpackAlignment(bytesPerRow));

    // A texture initialised twice gives up its first GL name.
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    // The new name must be bound before the calls below, which act on whatever texture is bound.
    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // GL's default minifying filter expects mipmaps, and a texture without them would then sample
    // as black. Clamping is likewise what OpenGL ES 2 demands of sides that are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL copies the pixels during this call, so the caller may free them afterwards. With null
    // data the storage is allocated but its contents are undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, upload.format, GLsizei(pixelsWide), GLsizei(pixelsHigh), 0, upload.format,
                 upload.type, data);

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // An empty texture reaches nowhere rather than dividing by zero.
    m_fMaxS = pixelsWide != 0 ? contentSize.width / float(pixelsWide) : 0.0f;
    // For example, content 96 pixels high in a texture 128 pixels high reaches to 0.75.
    m_fMaxT = pixelsHigh != 0 ? contentSize.height / float(pixelsHigh) : 0.0f;
    // The flags describe only this upload. Callers that know the pixels are premultiplied or are
    // rendered text must set those flags after this method returns, or they are lost here.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    m_bOpaque = texelsOpaque(data, pixelFormat, size_t(pixelsWide) * pixelsHigh);
    m_bIsStringTexture = false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

bool CCTexture2D::initWithImage(CCImage* uiImage)
{
    if (uiImage == nullptr) {
        CCLog("fennec: CCTexture2D. Can't create Texture. UIImage is nil");
        return false;
    }
    const unsigned int imageWidth = uiImage->getWidth();
    const unsigned int imageHeight = uiImage->getHeight();
    const unsigned int maxSide = maxTextureSide();
    // Checked before any conversion, since GL rejects a texture with a side beyond its limit.
    if (imageWidth > maxSide || imageHeight > maxSide) {
        CCLog("fennec: WARNING: Image (%u x %u) is bigger than the supported %u x %u", imageWidth, imageHeight,
              maxSide, maxSide);
        return false;
    }
    return initPremultipliedATextureWithImage(uiImage, imageWidth, imageHeight);
}

bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height)
{
    return initPremultipliedATextureWithPixels(image->getData(), width, height, image->hasAlpha(),
                                               image->getBitsPerComponent(), image->isPremultipliedAlpha());
}

bool CCTexture2D::initPremultipliedATextureWithPixels(const unsigned char* data, unsigned int width,
                                                      unsigned int height, bool hasAlpha, int bitsPerComponent,
                                                      bool premultipliedAlpha)
{
    if (data == nullptr || width == 0 || height == 0) {
        return false;
    }
    CCTexture2DPixelFormat pixelFormat;
    // Only images with alpha follow the default alpha format. Without alpha the component depth
    // decides: 8 bits or more give RGB888, fewer give RGB565.
    if (hasAlpha) {
        pixelFormat = g_defaultAlphaPixelFormat;
    } else {
        pixelFormat = bitsPerComponent >= 8 ? kCCTexture2DPixelFormat_RGB888 : kCCTexture2DPixelFormat_RGB565;
    }
    // Stays null when the source pixels can be uploaded as they are; otherwise it points to a new
    // array that this method owns.
    unsigned char* converted = nullptr;
    if (!ccConvertImagePixels(data, size_t(width) * height, hasAlpha, pixelFormat, &converted)) {
        return false;
    }
    // Frees the converted array on both returns below, which is early enough because the upload
    // has copied it by then.
    std::unique_ptr<unsigned char[]> owned(converted);
    const unsigned char* pixels = converted ? converted : data;
    if (!initWithData(pixels, pixelFormat, width, height, CCSizeMake(float(width), float(height)))) {
        return false;
    }
    // Has to follow initWithData, which sets the flag to false.
    m_bHasPremultipliedAlpha = premultipliedAlpha;
    return true;
}

bool CCTexture2D::initWithPVRFile(const char* file)
{
    // The reader lives for this load only; on failure it has already released itself.
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(file)) {
        CCLog("fennec: Couldn't load PVR image %s", file ? file : "");
        return false;
    }
    // The GL texture must outlive the reader: this object keeps the name after the release below.
    pvr->setRetainName(true);
    // The premultiplied setting is taken at load time, so it has to be right before the file is
    // loaded; changing it later leaves this texture as it is.
    takeOverLoadedTexture(pvr->getName(), pvr->getWidth(), pvr->getHeight(), PVRHaveAlphaPremultiplied_);
    // Format and mipmap state come from the container, as takeOverLoadedTexture does not set them.
    // A count of 1 is the base level alone and so does not count as having mipmaps.
    m_ePixelFormat = pvr->getFormat();
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    return true;
}

bool CCTexture2D::initWithETCFile(const char* file)
{
    CCTextureETC* etc = new CCTextureETC();
    if (!etc->initWithFile(file)) {
        CCLog("fennec: Couldn't load ETC image %s", file ? file : "");
        return false;
    }
    // ETC content is marked as premultiplied whatever the PVR setting says.
    takeOverLoadedTexture(etc->getName(), etc->getWidth(), etc->getHeight(), true);
    etc->release();
    return true;
}

void CCTexture2D::takeOverLoadedTexture(GLuint name, unsigned int pixelsWide, unsigned int pixelsHigh,
                                        bool premultipliedAlpha)
{
    // The comparison keeps the texture being adopted from being deleted when this object already
    // holds that same name.
    if (m_uName != 0 && m_uName != name) {
        ccGLDeleteTexture(m_uName);
    }
    m_uName = name;
    // The container's levels are the whole texture: the content reaches its edges.
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_tContentSize = CCSizeMake(float(pixelsWide), float(pixelsHigh));
    m_bHasPremultipliedAlpha = premultipliedAlpha;
    // The texels were not looked at here, so the texture cannot be reported as opaque.
    m_bOpaque = false;
    m_bIsStringTexture = false;
}

void CCTexture2D::generateMipmap()
{
    // OpenGL ES 2 cannot generate mipmaps for sides that are not powers of two: 256 x 128 passes,
    // 300 x 128 does not.
    CCAssert(isPowerOfTwo(m_uPixelsWide) && isPowerOfTwo(m_uPixelsHigh), "Mipmap texture only works in POT textures");
    ccGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    // The filter in force is not changed here; one of the filter setters has to be called
    // afterwards for the smaller levels to be used.
    m_bHasMipmaps = true;
}

// texParams must not be null. Pass a mipmap minFilter only for a texture that has mipmaps, since
// GL treats it as incomplete otherwise and samples black.
void CCTexture2D::setTexParameters(ccTexParams* texParams)
{
    CCAssert((isPowerOfTwo(m_uPixelsWide) || texParams->wrapS == GL_CLAMP_TO_EDGE) &&
                 (isPowerOfTwo(m_uPixelsHigh) || texParams->wrapT == GL_CLAMP_TO_EDGE),
             "GL_CLAMP_TO_EDGE should be used in NPOT dimensions");
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(texParams->wrapT));
}

void CCTexture2D::setAliasTexParameters()
{
    ccGLBindTexture2D(m_uName);
    // Picks the nearest texel, from the nearest level when there are mipmaps. Magnification has no
    // mipmap variants, so its filter is the same either way.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::setAntiAliasTexParameters()
{
    ccGLBindTexture2D(m_uName);
    // Blends texels within the single nearest mipmap level and does not blend between levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* CCTexture2D::stringForFormat()
{
    switch (m_ePixelFormat) {
    case kCCTexture2DPixelFormat_RGBA8888: return "RGBA8888";
    case kCCTexture2DPixelFormat_RGB888: return "RGB888";
    case kCCTexture2DPixelFormat_RGB565: return "RGB565";
    case kCCTexture2DPixelFormat_A8: return "A8";
    case kCCTexture2DPixelFormat_I8: return "I8";
    case kCCTexture2DPixelFormat_AI88: return "AI88";
    case kCCTexture2DPixelFormat_RGBA4444: return "RGBA4444";
    case kCCTexture2DPixelFormat_RGB5A1: return "RGB5A1";
    case kCCTexture2DPixelFormat_PVRTC4: return "PVRTC4";
    case kCCTexture2DPixelFormat_PVRTC2: return "PVRTC2";
    default:
        CCAssert(false, "unrecognized pixel format");
        return nullptr;
    }
}

// Answers for the format passed in and ignores the texture's own, which the overload without
// arguments uses.
unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format)
{
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888: return 32;
    case kCCTexture2DPixelFormat_RGB888: return 32;  // stored padded; the upload alone counts 24
    case kCCTexture2DPixelFormat_RGB565: return 16;
    case kCCTexture2DPixelFormat_A8: return 8;
    case kCCTexture2DPixelFormat_I8: return 8;
    case kCCTexture2DPixelFormat_AI88: return 16;
    case kCCTexture2DPixelFormat_RGBA4444: return 16;
    case kCCTexture2DPixelFormat_RGB5A1: return 16;
    case kCCTexture2DPixelFormat_PVRTC4: return 4;
    case kCCTexture2DPixelFormat_PVRTC2: return 2;
    default:
        CCAssert(false, "unrecognized pixel format");
        return 0;
    }
}

unsigned int CCTexture2D::bitsPerPixelForFormat()
{
    return bitsPerPixelForFormat(m_ePixelFormat);
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format)
{
    // Anything but RGBA8888 here also makes storeStringPixels build new storage for each new text
    // instead of reusing the old.
    g_defaultAlphaPixelFormat = format;
}

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat()
{
    return g_defaultAlphaPixelFormat;
}

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    PVRHaveAlphaPremultiplied_ = haveAlphaPremultiplied;
}

bool CCTexture2D::PVRImagesHavePremultipliedAlpha()
{
    return PVRHaveAlphaPremultiplied_;
}

NS_FN_END
