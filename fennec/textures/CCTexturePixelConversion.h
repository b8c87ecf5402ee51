// Texture pixel formats and the conversion of decoded 8-bit RGBA (or RGB) pixels into them.
#ifndef FENNEC_TEXTURES_CCTEXTUREPIXELCONVERSION_H
#define FENNEC_TEXTURES_CCTEXTUREPIXELCONVERSION_H

#include <cstddef>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

typedef enum {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888,
    kCCTexture2DPixelFormat_RGB565,
    kCCTexture2DPixelFormat_A8,
    kCCTexture2DPixelFormat_I8,
    kCCTexture2DPixelFormat_AI88,
    kCCTexture2DPixelFormat_RGBA4444,
    kCCTexture2DPixelFormat_RGB5A1,
    kCCTexture2DPixelFormat_PVRTC4,
    kCCTexture2DPixelFormat_PVRTC2,

    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
} CCTexture2DPixelFormat;

// GL_UNPACK_ALIGNMENT for rows of this many bytes: the largest of 8, 4, 2, 1 dividing it.
int ccTextureUnpackAlignment(size_t bytesPerRow);

// Converts pixelCount pixels of 4 (hasAlpha) or 3 bytes into `format`. *converted receives a new
// buffer (array delete), or NULL when the source bytes are uploaded as they are (RGBA8888, and
// RGB888 from 3-byte pixels). False when memory ran out. 16-bit formats are stored in the
// machine's byte order, as GL expects for packed types.
bool ccConvertImagePixels(const unsigned char* pixels, size_t pixelCount, bool hasAlpha,
                          CCTexture2DPixelFormat format, unsigned char** converted);

NS_FN_END

#endif
