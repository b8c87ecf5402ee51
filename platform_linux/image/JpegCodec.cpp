// JPEG through libjpeg-turbo. Its errors leave through longjmp, so the functions that set the
// jump point hold only plain data across it; warnings (a truncated or corrupt stream that the
// library would fill with grey) leave the same way.
#include "platform_linux/image/ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace fennec {
namespace platform_image {

namespace {

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void leaveOnError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {0};
    info->err->format_message(info, message);
    setDecodeFailure(message);
    longjmp(reinterpret_cast<JpegErrorTrap*>(info->err)->jump, 1);
}

// The library prints to stderr by default; failures are reported through results only.
void stayQuiet(j_common_ptr) {}

// A warning means damaged data (a truncated stream would be padded with grey, row after row
// of a size the header may have made up): stop at the first one.
void leaveOnWarning(j_common_ptr info, int level)
{
    if (level < 0) {
        leaveOnError(info);
    }
}

void installTrap(JpegErrorTrap& trap)
{
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leaveOnError;
    trap.manager.emit_message = leaveOnWarning;
    trap.manager.output_message = stayQuiet;
}

// Decodes into a buffer the caller owns; returns false on any error or warning.
bool decodeInto(const unsigned char* data, size_t size, unsigned char** pixels, uint32_t* width,
                uint32_t* height)
{
    jpeg_decompress_struct info;
    JpegErrorTrap trap;
    installTrap(trap);
    info.err = &trap.manager;
    // Volatile: read after longjmp, so it must not live in a register.
    unsigned char* volatile buffer = nullptr;
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        delete[] buffer;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!isAcceptableImageSize(info.image_width, info.image_height)) {
        setDecodeFailure("image size out of range");
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    buffer = new (std::nothrow) unsigned char[stride * info.output_height];
    if (buffer == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = buffer + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    jpeg_destroy_decompress(&info);
    *pixels = buffer;
    return true;
}

// A destination that appends to a vector owned by the caller's frame, which a longjmp out of
// encodeInto never unwinds.
struct VectorDestination {
    jpeg_destination_mgr manager;
    std::vector<unsigned char>* bytes;
};

constexpr size_t kJpegChunk = 64 * 1024;

// Out of memory leaves through the library's error exit, never by an exception across C frames.
void resizeOrFail(j_compress_ptr info, std::vector<unsigned char>* bytes, size_t size)
{
    bool resized = false;
    try {
        bytes->resize(size);
        resized = true;
    } catch (const std::bad_alloc&) {
    }
    if (!resized) {
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
}

void startVector(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    resizeOrFail(info, destination->bytes, kJpegChunk);
    destination->manager.next_output_byte = destination->bytes->data();
    destination->manager.free_in_buffer = kJpegChunk;
}

boolean growVector(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    // The library calls this only when the whole buffer is full.
    const size_t used = destination->bytes->size();
    resizeOrFail(info, destination->bytes, used + kJpegChunk);
    destination->manager.next_output_byte = destination->bytes->data() + used;
    destination->manager.free_in_buffer = kJpegChunk;
    return TRUE;
}

void finishVector(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<VectorDestination*>(info->dest);
    destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}

bool encodeInto(const unsigned char* rgb, uint32_t width, uint32_t height, int quality,
                std::vector<unsigned char>* encoded)
{
    jpeg_compress_struct info;
    JpegErrorTrap trap;
    installTrap(trap);
    info.err = &trap.manager;
    VectorDestination destination;
    destination.manager.init_destination = startVector;
    destination.manager.empty_output_buffer = growVector;
    destination.manager.term_destination = finishVector;
    destination.bytes = encoded;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb) + stride * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

bool decodeJpeg(const unsigned char* data, size_t size, DecodedImage& out)
{
    if (data == nullptr || size == 0) {
        return false;
    }
    unsigned char* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!decodeInto(data, size, &pixels, &width, &height)) {
        return false;
    }
    out.width = width;
    out.height = height;
    out.hasAlpha = false;
    out.premultiplied = false;
    out.pixels.reset(pixels);
    return true;
}

bool writeJpegFile(const std::string& path, const unsigned char* rgb, uint32_t width, uint32_t height,
                   int quality)
{
    if (rgb == nullptr) {
        return imageNotSaved(path, "there are no pixels to save");
    }
    if (!isAcceptableImageSize(width, height)) {
        return imageNotSaved(path, "a JPEG of " + std::to_string(width) + " x " + std::to_string(height) +
                                       " pixels is past the image size bounds");
    }
    std::vector<unsigned char> encoded;
    if (!encodeInto(rgb, width, height, quality, &encoded)) {
        return imageNotSaved(path, "the JPEG encoder failed: " + lastDecodeFailure());
    }
    return saveEncodedImage(path, encoded.data(), encoded.size());
}

}  // namespace platform_image
}  // namespace fennec
