// A small reader of TGA files: uncompressed true-colour and greyscale, and run-length-encoded
// true-colour. Pixels come back as stored, blue and red swapped into RGB order, bottom row first.
#ifndef FENNEC_SUPPORT_IMAGE_SUPPORT_TGALIB_H
#define FENNEC_SUPPORT_IMAGE_SUPPORT_TGALIB_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

enum {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2,     // the file is shorter than its pixel data
    TGA_ERROR_INDEXED_COLOR = 3,    // colour-mapped images are not read
    TGA_ERROR_MEMORY = 4,           // header too short or unusable, or no memory
    TGA_ERROR_COMPRESSED_FILE = 5,  // image type or pixel depth not supported
};

struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    signed short width;
    signed short height;
    unsigned char* imageData;  // height x width x (pixelDepth / 8) bytes, owned
    int flipped;               // rows are stored top-down and still need flipping
};

// Reads and decodes a whole file. Null when the file cannot be read; otherwise a record whatever
// its status, released with tgaDestroy.
sImageTGA* tgaLoad(const char* filename);

// Decodes a TGA file held in memory; never null. Released with tgaDestroy.
sImageTGA* tgaLoadFromBuffer(const unsigned char* buffer, size_t size);

bool tgaLoadHeader(const unsigned char* buffer, size_t size, sImageTGA* info);
bool tgaLoadImageData(const unsigned char* buffer, size_t size, sImageTGA* info);
void tgaFlipImage(sImageTGA* info);
void tgaDestroy(sImageTGA* info);

// Why a record was not loaded, in words for a log line; info may be null (the file could not
// be read at all).
std::string tgaProblem(const sImageTGA* info);

NS_FN_END

#endif
