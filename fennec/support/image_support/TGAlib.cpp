// TGA decoding. Every read is checked against the buffer's size, and the pixel buffer is sized
// from the header only after the header has been checked for sane values.
#include "support/image_support/TGAlib.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/CCFileUtils.h"

NS_FN_BEGIN

namespace {

constexpr size_t kHeaderSize = 18;
constexpr int kDescriptorTopDown = 0x20;
// 8192 x 8192, the largest texture the GPUs we run on take: a run-length header that lies
// about its size can make a short file cost at most 256 MB before decoding fails.
constexpr size_t kMaxPixels = size_t(1) << 26;

size_t bytesPerPixel(const sImageTGA* info)
{
    return info->pixelDepth / 8;
}

size_t imageBytes(const sImageTGA* info)
{
    return size_t(info->width) * size_t(info->height) * bytesPerPixel(info);
}

// Stored B, G, R(, A); handed out R, G, B(, A). One- and two-byte pixels stay as stored.
void swapRedAndBlue(unsigned char* pixel, size_t pixelBytes)
{
    if (pixelBytes >= 3) {
        std::swap(pixel[0], pixel[2]);
    }
}

bool tgaLoadRLEImageData(const unsigned char* buffer, size_t size, sImageTGA* info)
{
    const size_t pixelBytes = bytesPerPixel(info);
    const size_t total = size_t(info->width) * size_t(info->height);
    unsigned char previous[4] = {0, 0, 0, 0};
    size_t position = kHeaderSize;
    unsigned pending = 0;
    bool repeating = false;

    for (size_t i = 0; i < total; ++i) {
        bool readPixel = true;
        if (pending > 0) {
            --pending;
            readPixel = !repeating;
        } else {
            if (position >= size) {
                break;  // data ends early: the rest of the image stays zero
            }
            const unsigned char packet = buffer[position++];
            repeating = (packet & 0x80) != 0;
            pending = repeating ? packet - 128u : packet;
        }
        if (readPixel) {
            if (position + pixelBytes > size) {
                break;
            }
            memcpy(previous, buffer + position, pixelBytes);
            position += pixelBytes;
            swapRedAndBlue(previous, pixelBytes);
        }
        memcpy(info->imageData + i * pixelBytes, previous, pixelBytes);
    }
    return true;
}

// Sizes and depths the reader can hold; anything else would make the allocation or the
// run-length decoder's one-pixel buffer unsafe.
int headerProblem(const sImageTGA* info)
{
    if (info->width <= 0 || info->height <= 0) {
        return TGA_ERROR_MEMORY;
    }
    if (info->pixelDepth < 8 || info->pixelDepth > 32) {
        return TGA_ERROR_COMPRESSED_FILE;
    }
    if (size_t(info->width) * size_t(info->height) > kMaxPixels) {
        return TGA_ERROR_MEMORY;
    }
    return TGA_OK;
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, size_t size, sImageTGA* info)
{
    if (buffer == nullptr || info == nullptr || size < kHeaderSize) {
        return false;
    }
    info->type = buffer[2];
    info->width = static_cast<signed short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<signed short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & kDescriptorTopDown) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, size_t size, sImageTGA* info)
{
    const size_t bytes = imageBytes(info);
    if (size < kHeaderSize || size - kHeaderSize < bytes) {
        return false;
    }
    memcpy(info->imageData, buffer + kHeaderSize, bytes);
    const size_t pixelBytes = bytesPerPixel(info);
    if (pixelBytes >= 3) {
        for (size_t i = 0; i < bytes; i += pixelBytes) {
            swapRedAndBlue(info->imageData + i, pixelBytes);
        }
    }
    return true;
}

void tgaFlipImage(sImageTGA* info)
{
    if (info == nullptr || info->imageData == nullptr || info->height <= 0) {
        return;
    }
    const size_t rowBytes = size_t(info->width) * bytesPerPixel(info);
    unsigned char* row = new (std::nothrow) unsigned char[rowBytes];
    if (row == nullptr) {
        return;  // stays marked flipped, which the loader reports
    }
    for (int i = 0; i < info->height / 2; ++i) {
        unsigned char* upper = info->imageData + size_t(i) * rowBytes;
        unsigned char* lower = info->imageData + size_t(info->height - 1 - i) * rowBytes;
        memcpy(row, upper, rowBytes);
        memcpy(upper, lower, rowBytes);
        memcpy(lower, row, rowBytes);
    }
    delete[] row;
    info->flipped = 0;
}

sImageTGA* tgaLoadFromBuffer(const unsigned char* buffer, size_t size)
{
    sImageTGA* info = new sImageTGA();
    if (!tgaLoadHeader(buffer, size, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    info->status = headerProblem(info);
    if (info->status != TGA_OK) {
        return info;
    }
    // A file too short for its raw pixels fails before the buffer is allocated.
    if (info->type != 10 && size - kHeaderSize < imageBytes(info)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    // Zero-filled, so pixels after run-length data that ends early are black and transparent.
    info->imageData = new (std::nothrow) unsigned char[imageBytes(info)]();
    if (info->imageData == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const bool read = info->type == 10 ? tgaLoadRLEImageData(buffer, size, info)
                                       : tgaLoadImageData(buffer, size, info);
    if (!read) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    info->status = TGA_OK;
    if (info->flipped) {
        tgaFlipImage(info);
        if (info->flipped) {
            info->status = TGA_ERROR_MEMORY;
        }
    }
    return info;
}

sImageTGA* tgaLoad(const char* filename)
{
    if (filename == nullptr) {
        return nullptr;
    }
    unsigned long size = 0;
    unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(filename, "rb", &size);
    if (buffer == nullptr) {
        return nullptr;
    }
    sImageTGA* info = tgaLoadFromBuffer(buffer, size);
    delete[] buffer;
    return info;
}

std::string tgaProblem(const sImageTGA* info)
{
    if (info == nullptr) {
        return "the file cannot be read";
    }
    // The header's fields as stored: a size of 65535 reads as -1 in the signed record.
    const unsigned width = static_cast<unsigned short>(info->width);
    const unsigned height = static_cast<unsigned short>(info->height);
    char text[160];
    switch (info->status) {
    case TGA_OK:
        return "";
    case TGA_ERROR_READING_FILE:
        snprintf(text, sizeof(text), "the file is shorter than its %u x %u pixels of %d bits", width, height,
                 int(info->pixelDepth));
        break;
    case TGA_ERROR_INDEXED_COLOR:
        return "colour-mapped images are not read";
    case TGA_ERROR_COMPRESSED_FILE:
        snprintf(text, sizeof(text), "image type %d with %d-bit pixels is not read", int(info->type),
                 int(info->pixelDepth));
        break;
    default:
        if (info->type == 0 && width == 0 && height == 0 && info->pixelDepth == 0) {
            return "the file is too short for its header";
        }
        if (headerProblem(info) != TGA_OK) {
            snprintf(text, sizeof(text), "the header gives an unusable size of %u x %u pixels", width, height);
        } else {
            snprintf(text, sizeof(text), "there is no memory for its %u x %u pixels", width, height);
        }
        break;
    }
    return text;
}

void tgaDestroy(sImageTGA* info)
{
    if (info == nullptr) {
        return;
    }
    delete[] info->imageData;
    delete info;
}

NS_FN_END
