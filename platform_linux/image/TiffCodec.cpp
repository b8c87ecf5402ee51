// TIFF through libtiff, read from memory. TIFFReadRGBAImage premultiplies unassociated alpha,
// which is what the system decoder gives for sources with alpha.
#include "platform_linux/image/ImageCodec.h"

#include <cstdio>
#include <cstring>
#include <new>

#include <tiffio.h>

#include <mutex>

#include "platform_linux/native/LoadedLibrary.h"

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

// libtiff, with the compression libraries it brings, is loaded with the first TIFF image.
struct TiffLibrary {
    decltype(&::TIFFGetField) GetField;
    decltype(&::TIFFOpenOptionsAlloc) OpenOptionsAlloc;
    decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
    decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
    decltype(&::TIFFClientOpenExt) ClientOpenExt;
    decltype(&::TIFFOpenOptionsFree) OpenOptionsFree;
    decltype(&::TIFFClose) Close;
    decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented;
    decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
    decltype(&::TIFFIsTiled) IsTiled;
    decltype(&::TIFFStripSize64) StripSize64;
    decltype(&::TIFFTileSize64) TileSize64;
    decltype(&::TIFFScanlineSize64) ScanlineSize64;
};

TiffLibrary s_tiff;
bool s_bTiffLoaded = false;
std::once_flag s_tiffOnce;

void loadTiff()
{
    TiffLibrary& l = s_tiff;
    s_bTiffLoaded = fennec::platform::openAndBind("libtiff.so.6", "TIFF images", [&l](auto bind) {
        return bind("TIFFGetField", l.GetField) && bind("TIFFOpenOptionsAlloc", l.OpenOptionsAlloc) &&
               bind("TIFFOpenOptionsSetErrorHandlerExtR", l.OpenOptionsSetErrorHandlerExtR) &&
               bind("TIFFOpenOptionsSetWarningHandlerExtR", l.OpenOptionsSetWarningHandlerExtR) &&
               bind("TIFFClientOpenExt", l.ClientOpenExt) && bind("TIFFOpenOptionsFree", l.OpenOptionsFree) &&
               bind("TIFFClose", l.Close) && bind("TIFFReadRGBAImageOriented", l.ReadRGBAImageOriented) &&
               bind("TIFFOpenOptionsSetMaxSingleMemAlloc", l.OpenOptionsSetMaxSingleMemAlloc) &&
               bind("TIFFIsTiled", l.IsTiled) && bind("TIFFStripSize64", l.StripSize64) &&
               bind("TIFFTileSize64", l.TileSize64) && bind("TIFFScanlineSize64", l.ScanlineSize64);
    });
}

// Only called once decodeTiff loaded the library.
const TiffLibrary& libtiff()
{
    return s_tiff;
}

// Errors and warnings are not printed; the last one is the reason a decode failed.
int stayQuiet(TIFF*, void*, const char*, const char* format, va_list arguments)
{
    char message[256] = {0};
    vsnprintf(message, sizeof(message), format, arguments);
    setDecodeFailure(message);
    return 1;
}

// The widest pixel the RGBA reader takes: four colour samples and extras, 16 bits each.
constexpr uint64_t kMaxBytesPerPixel = 16;
// Tiles may cover more than a small image: a 1024 x 1024 tile is always allowed.
constexpr uint64_t kTilePixelAllowance = 1024 * 1024;

// The most bytes one strip or tile buffer of a width x height image may take. A header can
// claim thousands of samples per pixel or a tile of gigabytes over a few bytes of data; the
// reader would allocate that much before finding the data missing.
uint64_t bufferBudget(uint64_t pixelCount)
{
    return (pixelCount > kTilePixelAllowance ? pixelCount : kTilePixelAllowance) * kMaxBytesPerPixel;
}

bool sourceHasAlpha(TIFF* tiff)
{
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!libtiff().GetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds)) {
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
    std::call_once(s_tiffOnce, loadTiff);
    if (!s_bTiffLoaded) {
        setDecodeFailure("libtiff cannot be loaded");
        return false;
    }
    MemoryStream stream{data, static_cast<toff_t>(size), 0};
    TIFFOpenOptions* options = libtiff().OpenOptionsAlloc();
    if (options == nullptr) {
        return false;
    }
    libtiff().OpenOptionsSetErrorHandlerExtR(options, stayQuiet, nullptr);
    libtiff().OpenOptionsSetWarningHandlerExtR(options, stayQuiet, nullptr);
    // Nothing libtiff allocates may exceed what the largest image allowed here needs.
    libtiff().OpenOptionsSetMaxSingleMemAlloc(options,
                                              static_cast<tmsize_t>(bufferBudget(maxAcceptableImagePixels())));
    TIFF* tiff = libtiff().ClientOpenExt("memory", "rm", &stream, readStream, refuseWrite, seekStream, closeStream,
                                   streamSize, noMapping, noUnmapping, options);
    libtiff().OpenOptionsFree(options);
    if (tiff == nullptr) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    libtiff().GetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    libtiff().GetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (!isAcceptableImageSize(width, height)) {
        setDecodeFailure("image size out of range");
        libtiff().Close(tiff);
        return false;
    }
    const size_t pixelCount = size_t(width) * height;
    const uint64_t row = libtiff().ScanlineSize64(tiff);
    const uint64_t buffer = libtiff().IsTiled(tiff) ? libtiff().TileSize64(tiff) : libtiff().StripSize64(tiff);
    const char* refusal = nullptr;
    if (row == 0 || row > uint64_t(width) * kMaxBytesPerPixel) {
        refusal = "TIFF pixels wider than 16 bytes";
    } else if (buffer == 0 || buffer > bufferBudget(pixelCount)) {
        refusal = "TIFF strips or tiles larger than the image";
    }
    if (refusal != nullptr) {
        setDecodeFailure(refusal);
        libtiff().Close(tiff);
        return false;
    }
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[pixelCount]);
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[pixelCount * 4]);
    if (!raster || !pixels) {
        libtiff().Close(tiff);
        return false;
    }
    const bool hasAlpha = sourceHasAlpha(tiff);
    const int read = libtiff().ReadRGBAImageOriented(tiff, width, height, raster.get(), ORIENTATION_TOPLEFT, 1);
    libtiff().Close(tiff);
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
