// Reading PVR containers. Sizes, offsets and lengths in the header are outside input: every
// level is checked against the bytes the file really holds before GL is handed a pointer.
#include "textures/CCTexturePVR.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "CCConfiguration.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/ios/CCImage.h"
#include "shaders/ccGLStateCache.h"
#include "support/ccUtils.h"
#include "support/zip_support/ZipUtils.h"

NS_FN_BEGIN

namespace {

const unsigned int kPVRv2HeaderLength = 52;
const unsigned int kPVRv3HeaderLength = 52;
const uint32_t kPVRv3Version = 0x03525650;  // "PVR" and 3, little-endian
const char gPVRTexIdentifier[4] = {'P', 'V', 'R', '!'};
const uint32_t kPVRv2FlipFlag = 0x10000;
const GLenum kNoGLEnum = 0xFFFFFFFF;

// Row 0 is handed to GL as BGRA on both sides: an OpenGL ES driver with the BGRA8888
// extension takes that pair only (the phone's driver also accepted RGBA inside).
const ccPVRTexturePixelFormatInfo PVRTableFormats[] = {
    {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false, kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true, kCCTexture2DPixelFormat_PVRTC2},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false, kCCTexture2DPixelFormat_PVRTC4},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true, kCCTexture2DPixelFormat_PVRTC4},
};

const unsigned int kBGRA8888Row = 0;
const unsigned int kUncompressedRows = 9;  // the rows searched on a device without PVRTC

struct PixelFormatHash {
    uint64_t key;
    unsigned int row;
};

const uint32_t kPVRv2BGRA8888 = 0x1A;

const PixelFormatHash v2_pixel_formathash[] = {
    {kPVRv2BGRA8888, 0}, {0x12, 1}, {0x10, 2}, {0x11, 3}, {0x13, 4}, {0x15, 5},
    {0x1B, 6}, {0x16, 7}, {0x17, 8}, {0x18, 10}, {0x19, 12},
};

// An uncompressed version 3 format: channel letters in the low word, bits per channel in the
// high word, byte for byte in the same order.
constexpr uint64_t channels(const char (&letters)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint64_t(uint8_t(letters[0])) | uint64_t(uint8_t(letters[1])) << 8 | uint64_t(uint8_t(letters[2])) << 16 |
           uint64_t(uint8_t(letters[3])) << 24 | uint64_t(b0) << 32 | uint64_t(b1) << 40 | uint64_t(b2) << 48 |
           uint64_t(b3) << 56;
}

const PixelFormatHash v3_pixel_formathash[] = {
    {channels("bgra", 8, 8, 8, 8), 0},
    {channels("rgba", 8, 8, 8, 8), 1},
    {channels("rgba", 4, 4, 4, 4), 2},
    {channels("rgba", 5, 5, 5, 1), 3},
    {channels("rgb\0", 5, 6, 5, 0), 4},
    {channels("rgb\0", 8, 8, 8, 0), 5},
    {channels("a\0\0\0", 8, 0, 0, 0), 6},
    {channels("l\0\0\0", 8, 0, 0, 0), 7},
    {channels("la\0\0", 8, 8, 0, 0), 8},
    {0, 9},
    {1, 10},
    {2, 11},
    {3, 12},
};

template <size_t N>
const ccPVRTexturePixelFormatInfo* lookUpFormat(const PixelFormatHash (&table)[N], uint64_t key)
{
    // PVRTC rows follow the uncompressed ones in both tables: a device without PVRTC never
    // reaches them, so such files are refused as unsupported formats.
    const size_t searched = CCConfiguration::sharedConfiguration()->supportsPVRTC() ? N : kUncompressedRows;
    for (size_t i = 0; i < searched; ++i) {
        if (table[i].key == key) {
            return &PVRTableFormats[table[i].row];
        }
    }
    return nullptr;
}

uint32_t readLittleEndian32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool isPowerOfTwo(unsigned int value)
{
    return value == ccNextPOT(value);
}

bool isPVRv2(const unsigned char* data, unsigned int len)
{
    return len >= kPVRv2HeaderLength && memcmp(data + 44, gPVRTexIdentifier, sizeof(gPVRTexIdentifier)) == 0;
}

// Bytes GL reads for one level. PVRTC counts whole blocks, never fewer than 2 x 2 of them; an
// uncompressed level is exactly its pixels (a 1-pixel-wide level is not padded to 2, or the
// levels after it would be cut at the wrong place). 64 bits and saturation: a forged size
// must not wrap into something small that the file seems to hold.
uint64_t levelSize(const ccPVRTexturePixelFormatInfo& info, unsigned int w, unsigned int h)
{
    if (info.compressed) {
        const bool twoBits = info.ccPixelFormat == kCCTexture2DPixelFormat_PVRTC2;
        const uint64_t blockSize = twoBits ? 32 : 16;
        const uint64_t widthBlocks = std::max<uint64_t>(twoBits ? w / 8 : w / 4, 2);
        const uint64_t heightBlocks = std::max<uint64_t>(h / 4, 2);
        return blockSize * info.bpp / 8 * widthBlocks * heightBlocks;
    }
    const uint64_t pixels = uint64_t(w) * h;
    const uint64_t bytesPerPixel = info.bpp / 8;
    if (pixels > std::numeric_limits<uint64_t>::max() / bytesPerPixel) {
        return std::numeric_limits<uint64_t>::max();
    }
    return pixels * bytesPerPixel;
}

std::string lowerCased(const char* text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return lower;
}

// The whole file, inflated when its name says it is wrapped. A negative length when a
// wrapper could not be undone; data is NULL when nothing was read. The file, and what it
// inflates to, may be as large as the largest texture needs and no larger.
long readContainer(const char* path, unsigned char** data)
{
    const unsigned long limit = CCImage::maxTextureFileSize();
    const std::string lower = lowerCased(path);
    if (lower.find(".ccz") != std::string::npos) {
        return ZipUtils::ccInflateCCZFile(path, data, static_cast<unsigned int>(limit));
    }
    if (lower.find(".gz") != std::string::npos) {
        return ZipUtils::ccInflateGZipFile(path, data, static_cast<unsigned int>(limit));
    }
    unsigned long size = 0;
    *data = CCFileUtils::sharedFileUtils()->getFileDataWithLimit(path, "rb", &size, limit);
    return *data != nullptr ? long(size) : 0;
}

}  // namespace

CCTexturePVR::CCTexturePVR()
    : m_uNumberOfMipmaps(0)
    , m_uWidth(0)
    , m_uHeight(0)
    , m_uName(0)
    , m_bRetainName(false)
    , m_eFormat(kCCTexture2DPixelFormat_Default)
    , m_pPixelFormatInfo(nullptr)
{
    memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
}

CCTexturePVR::~CCTexturePVR()
{
    if (m_uName != 0 && !m_bRetainName) {
        ccGLDeleteTexture(m_uName);
    }
}

void CCTexturePVR::reset()
{
    memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    m_uNumberOfMipmaps = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_pPixelFormatInfo = nullptr;
    m_eFormat = kCCTexture2DPixelFormat_Default;
}

ccPVRMipmap CCTexturePVR::getMipmap(unsigned int level) const
{
    if (level >= m_uNumberOfMipmaps || level >= CC_PVRMIPMAP_MAX) {
        return ccPVRMipmap{nullptr, 0};
    }
    return m_asMipmaps[level];
}

bool CCTexturePVR::initWithContentsOfFile(const char* path)
{
    unsigned char* data = nullptr;
    const long len = path != nullptr ? readContainer(path, &data) : -1;
    if (len < 0) {
        delete[] data;
        release();
        return false;
    }
    reset();
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }

    bool loaded = false;
    if (data != nullptr) {
        const unsigned int length = static_cast<unsigned int>(len);
        // A file with the version 2 tag is judged as version 2 alone, so that its own refusal
        // is the one logged.
        const bool unpacked = isPVRv2(data, length) ? unpackPVRv2Data(data, length) : unpackPVRv3Data(data, length);
        loaded = unpacked && createGLTexture();
    }
    delete[] data;
    // The levels pointed into the data just freed.
    memset(m_asMipmaps, 0, sizeof(m_asMipmaps));
    if (!loaded) {
        release();
    }
    return loaded;
}

bool CCTexturePVR::addLevel(unsigned char* data, unsigned int end, unsigned int* offset, unsigned int w,
                            unsigned int h, bool bgra)
{
    if (bgra && !CCConfiguration::sharedConfiguration()->supportsBGRA8888()) {
        CCLog("fennec: TexturePVR. BGRA8888 not supported on this device");
        return false;
    }
    const uint64_t size = levelSize(*m_pPixelFormatInfo, w, h);
    const unsigned int left = end - *offset;
    if (size > left) {
        CCLog("fennec: TexturePVR: Mipmap level %u needs %llu bytes but the file holds %u. The file is damaged",
              m_uNumberOfMipmaps, static_cast<unsigned long long>(size), left);
        return false;
    }
    m_asMipmaps[m_uNumberOfMipmaps].address = data + *offset;
    m_asMipmaps[m_uNumberOfMipmaps].len = static_cast<unsigned int>(size);
    *offset += static_cast<unsigned int>(size);
    ++m_uNumberOfMipmaps;
    return true;
}

bool CCTexturePVR::unpackPVRv2Data(unsigned char* data, unsigned int len)
{
    if (data == nullptr || !isPVRv2(data, len)) {
        return false;
    }
    const uint32_t flags = readLittleEndian32(data + 16);
    if ((flags & kPVRv2FlipFlag) != 0) {
        CCLog("fennec: WARNING: Image is flipped. Regenerate it using PVRTexTool");
    }
    const uint32_t height = readLittleEndian32(data + 4);
    const uint32_t width = readLittleEndian32(data + 8);
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        CCLog("fennec: ERROR: Loading an NPOT texture (%dx%d) but is not supported on this device", width, height);
        return false;
    }
    const uint32_t pixelType = flags & 0xFF;
    const ccPVRTexturePixelFormatInfo* info = lookUpFormat(v2_pixel_formathash, pixelType);
    if (info == nullptr) {
        CCLog("fennec: WARNING: Unsupported PVR Pixel Format: 0x%2x. Re-encode it with a OpenGL pixel format variant",
              pixelType);
        return false;
    }
    m_pPixelFormatInfo = info;
    m_eFormat = info->ccPixelFormat;
    m_uWidth = width;
    m_uHeight = height;
    m_uNumberOfMipmaps = 0;

    // The header's data length is believed only as far as the file reaches.
    const uint32_t dataLength = std::min(readLittleEndian32(data + 20), len - kPVRv2HeaderLength);
    const unsigned int end = kPVRv2HeaderLength + dataLength;
    unsigned int offset = kPVRv2HeaderLength;
    unsigned int w = width;
    unsigned int h = height;
    while (offset < end) {
        if (m_uNumberOfMipmaps == CC_PVRMIPMAP_MAX - 1) {
            CCLog("TexturePVR: Maximum number of mipmaps reached. Increase the CC_PVRMIPMAP_MAX value");
            return false;
        }
        if (!addLevel(data, end, &offset, w, h, pixelType == kPVRv2BGRA8888)) {
            return false;
        }
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::unpackPVRv3Data(unsigned char* data, unsigned int len)
{
    if (data == nullptr || len < kPVRv3HeaderLength) {
        return false;
    }
    if (readLittleEndian32(data) != kPVRv3Version) {
        CCLog("fennec: WARNING: pvr file version mismatch");
        return false;
    }
    const uint32_t formatLow = readLittleEndian32(data + 8);
    const uint64_t pixelFormat = uint64_t(readLittleEndian32(data + 12)) << 32 | formatLow;
    const ccPVRTexturePixelFormatInfo* info = lookUpFormat(v3_pixel_formathash, pixelFormat);
    if (info == nullptr) {
        CCLog("fennec: WARNING: unsupported pvr pixelformat: %lx", static_cast<unsigned long>(formatLow));
        return false;
    }
    m_pPixelFormatInfo = info;
    m_eFormat = info->ccPixelFormat;
    m_uHeight = readLittleEndian32(data + 24);
    m_uWidth = readLittleEndian32(data + 28);

    const uint32_t levels = readLittleEndian32(data + 44);
    if (levels > CC_PVRMIPMAP_MAX - 1) {
        CCLog("TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value");
        return false;
    }
    const uint64_t dataOffset = uint64_t(kPVRv3HeaderLength) + readLittleEndian32(data + 48);
    if (dataOffset > len) {
        CCLog("CCTexurePVR: Invalid lenght");
        return false;
    }
    m_uNumberOfMipmaps = 0;
    unsigned int offset = static_cast<unsigned int>(dataOffset);
    unsigned int w = m_uWidth;
    unsigned int h = m_uHeight;
    const bool bgra = info == &PVRTableFormats[kBGRA8888Row];
    for (uint32_t level = 0; level < levels; ++level) {
        if (!addLevel(data, len, &offset, w, h, bgra)) {
            return false;
        }
        w = std::max(w >> 1, 1u);
        h = std::max(h >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::createGLTexture()
{
    while (glGetError() != GL_NO_ERROR) {
    }
    // A container without levels would make no texture at all and still count as loaded.
    if (m_uNumberOfMipmaps == 0 || m_pPixelFormatInfo == nullptr) {
        CCLog("fennec: TexturePVR: The file holds no mipmap level");
        return false;
    }
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
        m_uName = 0;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    CHECK_GL_ERROR_DEBUG();

    const ccPVRTexturePixelFormatInfo& info = *m_pPixelFormatInfo;
    const bool supportsPVRTC = CCConfiguration::sharedConfiguration()->supportsPVRTC();
    unsigned int width = m_uWidth;
    unsigned int height = m_uHeight;
    for (unsigned int level = 0; level < m_uNumberOfMipmaps; ++level) {
        if (info.compressed && !supportsPVRTC) {
            CCLog("fennec: WARNING: PVRTC images are not supported");
            return false;
        }
        const ccPVRMipmap& mipmap = m_asMipmaps[level];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(level), info.internalFormat, GLsizei(width), GLsizei(height), 0,
                                   GLsizei(mipmap.len), mipmap.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(info.internalFormat), GLsizei(width), GLsizei(height), 0,
                         info.format, info.type, mipmap.address);
        }
        if (level > 0 && (width != height || !isPowerOfTwo(width))) {
            CCLog("fennec: TexturePVR. WARNING. Mipmap level %u is not squared. Texture won't render correctly. "
                  "width=%u != height=%u",
                  level, width, height);
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            CCLog("fennec: TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", level, error);
            return false;
        }
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return true;
}

NS_FN_END
