// TIFF through libtiff, read from memory. TIFFReadRGBAImage premultiplies unassociated alpha,
// which is what the system decoder gives for sources with alpha.
#include "platform_linux/image/ImageCodec.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <tiffio.h>

namespace fennec {
namespace platform_image {

namespace {

struct MemoryStream {
    const unsigned char* data;
    toff_t size;
    toff_t position;
};

tmsize_t readStream(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    if (count < 0) {
        return -1;
    }
    toff_t available = stream->position < stream->size ? stream->size - stream->position : 0;
    toff_t taken = toff_t(count) < available ? toff_t(count) : available;
    memcpy(buffer, stream->data + stream->position, taken);
    stream->position += taken;
    return static_cast<tmsize_t>(taken);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekStream(thandle_t handle, toff_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) {
        base = stream->position;
    } else if (whence == SEEK_END) {
        base = stream->size;
    }
    // Offsets arrive unsigned; a negative relative seek wraps, which the sum undoes.
    stream->position = base + offset;
    return stream->position;
}

int closeStream(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t handle)
{
    return static_cast<MemoryStream*>(handle)->size;
}

int noMapping(thandle_t, void**, toff_t*)
{
    return 0;
}

void noUnmapping(thandle_t, void*, toff_t) {}

// Errors and warnings are not printed; the last one is the reason a decode failed.
int stayQuiet(TIFF*, void*, const char*, const char* format, va_list arguments)
{
    char message[256] = {0};
    vsnprintf(message, sizeof(message), format, arguments);
    setDecodeFailure(message);
    return 1;
}

bool sourceHasAlpha(TIFF* tiff)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds)) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        if (kinds[i] == EXTRASAMPLE_ASSOCALPHA || kinds[i] == EXTRASAMPLE_UNASSALPHA) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool decodeTiff(const unsigned char* data, size_t size, DecodedImage& out)
{
    if (data == nullptr || size == 0) {
        return false;
    }
    MemoryStream stream{data, static_cast<toff_t>(size), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, stayQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, stayQuiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &stream, readStream, refuseWrite, seekStream, closeStream,
                                   streamSize, noMapping, noUnmapping, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (!isAcceptableImageSize(width, height)) {
        setDecodeFailure("image size out of range");
        TIFFClose(tiff);
        return false;
    }
    const size_t pixelCount = size_t(width) * height;
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[pixelCount]);
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[pixelCount * 4]);
    if (!raster || !pixels) {
        TIFFClose(tiff);
        return false;
    }
    const bool hasAlpha = sourceHasAlpha(tiff);
    const int read = TIFFReadRGBAImageOriented(tiff, width, height, raster.get(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (!read) {
        return false;
    }
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint32_t packed = raster[i];
        unsigned char* pixel = pixels.get() + i * 4;
        pixel[0] = static_cast<unsigned char>(TIFFGetR(packed));
        pixel[1] = static_cast<unsigned char>(TIFFGetG(packed));
        pixel[2] = static_cast<unsigned char>(TIFFGetB(packed));
        pixel[3] = hasAlpha ? static_cast<unsigned char>(TIFFGetA(packed)) : 255;
    }
    out.width = width;
    out.height = height;
    out.hasAlpha = hasAlpha;
    out.premultiplied = hasAlpha;
    out.pixels = std::move(pixels);
    return true;
}

}  // namespace platform_image
}  // namespace fennec
