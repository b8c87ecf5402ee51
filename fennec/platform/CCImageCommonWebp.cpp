// The WebP path of CCImage, kept apart from the system decoder as WebP goes through libwebp.
#include "platform/ios/CCImage.h"

#include "platform_linux/image/ImageCodec.h"

NS_FN_BEGIN

bool CCImage::_initWithWebpData(const unsigned char* pData, int nDataLen)
{
    platform_image::DecodedImage decoded;
    if (!platform_image::decodeWebp(pData, static_cast<size_t>(nDataLen), decoded)) {
        return false;
    }
    tImageInfo info = {};
    info.width = decoded.width;
    info.height = decoded.height;
    info.bitsPerComponent = 8;
    // Reported with alpha whatever the bitstream says; straight alpha, so the premultiplied
    // flag keeps its value.
    info.hasAlpha = true;
    info.isPremultipliedAlpha = m_bPreMulti;
    info.data = decoded.pixels.release();
    return takeImageInfo(info);
}

NS_FN_END
