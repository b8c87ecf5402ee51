// Image decoding and saving over the platform codecs (platform_linux/image): the system decoder
// path for PNG, JPEG and TIFF, raw pixels, and PNG or JPEG output.
#include "platform/ios/CCImage.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CCConfiguration.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/image/ImageCodec.h"

NS_FN_BEGIN

namespace codec = platform_image;

namespace {

// Saving hands the system encoder 32-bit pixels as premultiplied, so a PNG with alpha stores
// them divided back by alpha.
void unpremultiplyInto(const unsigned char* source, unsigned char* target, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, source += 4, target += 4) {
        const unsigned alpha = source[3];
        for (int c = 0; c < 3; ++c) {
            unsigned value = 0;
            if (alpha != 0) {
                value = (source[c] * 255u + alpha / 2) / alpha;
            }
            target[c] = static_cast<unsigned char>(value > 255 ? 255 : value);
        }
        target[3] = static_cast<unsigned char>(alpha);
    }
}

void packRgbInto(const unsigned char* source, unsigned char* target, size_t pixelCount)
{
    for (size_t i = 0; i < pixelCount; ++i, source += 4, target += 3) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
}

}  // namespace

CCImage::CCImage()
    : m_nWidth(0)
    , m_nHeight(0)
    , m_nBitsPerComponent(0)
    , m_pData(nullptr)
    , m_bHasAlpha(false)
    , m_bPreMulti(false)
{
}

CCImage::~CCImage()
{
    CC_SAFE_DELETE_ARRAY(m_pData);
}

bool CCImage::takeImageInfo(tImageInfo& info)
{
    if (info.data == nullptr || !codec::isAcceptableImageSize(info.width, info.height)) {
        CC_SAFE_DELETE_ARRAY(info.data);
        return false;
    }
    delete[] m_pData;
    m_pData = info.data;
    info.data = nullptr;
    m_nWidth = static_cast<unsigned short>(info.width);
    m_nHeight = static_cast<unsigned short>(info.height);
    m_nBitsPerComponent = info.bitsPerComponent;
    m_bHasAlpha = info.hasAlpha;
    m_bPreMulti = info.isPremultipliedAlpha;
    return true;
}

unsigned long CCImage::maxTextureFileSize()
{
    // Only the configuration is asked, never the driver: a file may be read before the GL is
    // current.
    const unsigned long largestSide = 16384;
    static_assert(largestSide * largestSide == codec::kMaxImagePixels, "the decoders' largest image is a square");
    const int configured = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    const unsigned long side = configured > 0 && static_cast<unsigned long>(configured) < largestSide
                                   ? static_cast<unsigned long>(configured)
                                   : largestSide;
    return 6 * side * side;
}

bool CCImage::initWithImageFile(const char* strPath, EImageFormat imageType)
{
    if (strPath == nullptr) {
        return false;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(strPath);
    return initWithImageFileThreadSafe(fullPath.c_str(), imageType);
}

bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType)
{
    return initWithImageFileThreadSafe(fullpath, imageType, maxTextureFileSize());
}

bool CCImage::initWithImageFileThreadSafe(const char* fullpath, EImageFormat imageType, unsigned long maxFileBytes)
{
    if (fullpath == nullptr) {
        return false;
    }
    // An absolute path goes through the file service without touching its cache, which is
    // what makes this safe on the loader thread.
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileDataWithLimit(fullpath, "rb", &size, maxFileBytes);
    if (data == nullptr || size == 0 || size > 0x7FFFFFFFul) {
        delete[] data;
        return false;
    }
    const bool decoded = initWithImageData(data, static_cast<int>(size), imageType, 0, 0, 8);
    delete[] data;
    if (!decoded) {
        // A missing file has been logged by the file service; a damaged one is logged here.
        const std::string& reason = codec::lastDecodeFailure();
        CCLog("fennec: cannot decode image %s: %s", fullpath,
              reason.empty() ? "damaged or unsupported data" : reason.c_str());
    }
    return decoded;
}

bool CCImage::initWithImageData(void* pData, int nDataLen, EImageFormat eFmt, int nWidth, int nHeight,
                                int nBitsPerComponent)
{
    if (pData == nullptr || nDataLen <= 0) {
        return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(pData);
    switch (eFmt) {
    case kFmtRawData:
        return _initWithRawData(bytes, nDataLen, nWidth, nHeight, nBitsPerComponent);
    case kFmtWebp:
        return _initWithWebpData(bytes, nDataLen);
    default:
        // The announced format is not checked: the decoder recognises the bytes themselves.
        return _initWithSystemImageData(bytes, nDataLen);
    }
}

bool CCImage::initWithImageDataNoLargerThan(void* pData, int nDataLen, int nMaxSide)
{
    if (nMaxSide <= 0) {
        return false;
    }
    codec::ScopedImageSideLimit limit(static_cast<uint32_t>(nMaxSide));
    return initWithImageData(pData, nDataLen);
}

bool CCImage::_initWithSystemImageData(const unsigned char* pData, int nDataLen)
{
    codec::DecodedImage decoded;
    if (!codec::decodeSystemImage(pData, static_cast<size_t>(nDataLen), decoded)) {
        return false;
    }
    tImageInfo info = {};
    info.width = decoded.width;
    info.height = decoded.height;
    info.bitsPerComponent = 8;
    // Every decoded image has four bytes per pixel, so it reports alpha; only sources that
    // really had alpha are premultiplied.
    info.hasAlpha = true;
    info.isPremultipliedAlpha = decoded.premultiplied;
    info.data = decoded.pixels.release();
    return takeImageInfo(info);
}

bool CCImage::_initWithRawData(const unsigned char* pData, int nDataLen, int nWidth, int nHeight,
                               int nBitsPerComponent)
{
    if (nWidth <= 0 || nHeight <= 0 || !codec::isAcceptableImageSize(unsigned(nWidth), unsigned(nHeight))) {
        return false;
    }
    const size_t size = size_t(nWidth) * size_t(nHeight) * 4;
    // Never read past the caller's buffer: too little data is a failure.
    if (size_t(nDataLen) < size) {
        return false;
    }
    unsigned char* pixels = new (std::nothrow) unsigned char[size];
    if (pixels == nullptr) {
        return false;
    }
    memcpy(pixels, pData, size);
    tImageInfo info = {};
    info.width = unsigned(nWidth);
    info.height = unsigned(nHeight);
    info.bitsPerComponent = nBitsPerComponent;
    info.hasAlpha = true;
    // Raw data says nothing about premultiplication: the flag stays as it was.
    info.isPremultipliedAlpha = m_bPreMulti;
    info.data = pixels;
    return takeImageInfo(info);
}

bool CCImage::saveToFile(const char* pszFilePath, bool bIsToRGB)
{
    if (pszFilePath == nullptr) {
        return codec::imageNotSaved("(no path)", "no file name");
    }
    const std::string path(pszFilePath);
    if (m_pData == nullptr || m_nWidth == 0 || m_nHeight == 0) {
        return codec::imageNotSaved(path, "the image holds no pixels");
    }
    const bool png = path.find(".png") != std::string::npos;
    const bool keepAlpha = png && m_bHasAlpha && !bIsToRGB;
    const size_t pixelCount = size_t(m_nWidth) * m_nHeight;

    std::vector<unsigned char> pixels;
    try {
        pixels.resize(pixelCount * (keepAlpha ? 4 : 3));
    } catch (const std::bad_alloc&) {
        return codec::imageNotSaved(path, "not enough memory for its pixels");
    }
    if (keepAlpha) {
        unpremultiplyInto(m_pData, pixels.data(), pixelCount);
        return codec::writePngFile(path, pixels.data(), m_nWidth, m_nHeight, 4);
    }
    packRgbInto(m_pData, pixels.data(), pixelCount);
    if (png) {
        return codec::writePngFile(path, pixels.data(), m_nWidth, m_nHeight, 3);
    }
    return codec::writeJpegFile(path, pixels.data(), m_nWidth, m_nHeight, 100);
}

NS_FN_END
