// zlib/gzip inflating into growing buffers and the CCZ container: a 16-byte big-endian
// header, optionally enciphered with an XXTEA-derived key stream, then one zlib stream.
#include "support/zip_support/ZipUtils.h"

#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/files/RegularFile.h"
#include "support/xxtea.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

NS_FN_BEGIN

unsigned int ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
unsigned int ZipUtils::s_uEncryptionKey[1024];
bool ZipUtils::s_bEncryptionKeyIsValid = false;

namespace {

const unsigned int kDefaultInflateHint = 256 * 1024;
const unsigned int kGZipFirstRead = 512 * 1024;
// gzread takes an int-sized count; no one read asks for more.
const unsigned int kGZipLargestRead = 256 * 1024 * 1024;
// A gzip header and trailer with nothing between them.
const unsigned long long kGZipSmallestFile = 18;
const unsigned long kCCZHeaderSize = 16;
// Deflate never expands by more than about 1032:1; a header claiming more cannot be true.
const unsigned long long kDeflateMaxRatio = 1032;

// Copies the first `used` bytes into a new buffer of newSize bytes; NULL when memory is out.
unsigned char* growBuffer(unsigned char* buffer, size_t used, size_t newSize)
{
    unsigned char* grown = new (std::nothrow) unsigned char[newSize];
    if (grown == nullptr) {
        return nullptr;
    }
    memcpy(grown, buffer, used);
    delete[] buffer;
    return grown;
}

unsigned int readBigEndian32(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) << 24 | static_cast<unsigned int>(p[1]) << 16 |
           static_cast<unsigned int>(p[2]) << 8 | static_cast<unsigned int>(p[3]);
}

unsigned int readBigEndian16(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) << 8 | static_cast<unsigned int>(p[1]);
}

void logInflateFailure(int err)
{
    switch (err) {
    case Z_MEM_ERROR:
        CCLog("fennec: ZipUtils: Out of memory while decompressing map data!");
        break;
    case Z_VERSION_ERROR:
        CCLog("fennec: ZipUtils: Incompatible zlib version!");
        break;
    case Z_DATA_ERROR:
        CCLog("fennec: ZipUtils: Incorrect zlib compressed data!");
        break;
    default:
        CCLog("fennec: ZipUtils: Unknown error while decompressing map data!");
        break;
    }
}

// Deciphers the enciphered area of a "CCZp" file in place (little-endian words from offset
// 12) and checks it against the header's checksum.
bool decipherCCZ(unsigned char* data, unsigned long length)
{
    const unsigned long count = (length - 12) / 4;
    std::vector<unsigned int> words(count);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned char* p = data + 12 + 4 * i;
        words[i] = static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
                   static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
    }
    ZipUtils::ccDecodeEncodedPvr(words.data(), static_cast<int>(count));
    unsigned int checksum = ZipUtils::ccChecksumPvr(words.data(), static_cast<int>(count));
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char* p = data + 12 + 4 * i;
        p[0] = static_cast<unsigned char>(words[i]);
        p[1] = static_cast<unsigned char>(words[i] >> 8);
        p[2] = static_cast<unsigned char>(words[i] >> 16);
        p[3] = static_cast<unsigned char>(words[i] >> 24);
    }
    return checksum == readBigEndian32(data + 8);
}

// Checks the header; logs and returns false when the file is not a CCZ file we can read.
bool checkCCZHeader(const unsigned char* data, bool* enciphered)
{
    const unsigned int compression = readBigEndian16(data + 4);
    const unsigned int version = readBigEndian16(data + 6);
    if (memcmp(data, "CCZ!", 4) == 0) {
        if (version > 2) {
            CCLog("fennec: Unsupported CCZ header format");
            return false;
        }
        if (compression != 0) {
            CCLog("fennec: CCZ Unsupported compression method");
            return false;
        }
        *enciphered = false;
        return true;
    }
    if (memcmp(data, "CCZp", 4) != 0) {
        CCLog("fennec: Invalid CCZ file");
        return false;
    }
    if (version != 0) {
        CCLog("fennec: Unsupported CCZ header format");
        return false;
    }
    if (compression != 0) {
        CCLog("fennec: CCZ Unsupported compression method");
        return false;
    }
    *enciphered = true;
    return true;
}

// The caller-facing inflating: the inflated length, or 0 after one log line.
int inflateLogged(unsigned char* in, unsigned int inLength, unsigned char** out, unsigned int hint,
                  unsigned int limit)
{
    unsigned int outLength = 0;
    const int err = ZipUtils::ccInflateMemoryWithHint(in, inLength, out, &outLength, hint, limit);
    if (err == Z_OK && *out != nullptr && outLength <= static_cast<unsigned int>(INT_MAX)) {
        return static_cast<int>(outLength);
    }
    // With no room to start from, Z_BUF_ERROR is the caller's slip, not a limit reached.
    if (err == Z_BUF_ERROR && hint != 0 && limit != 0) {
        CCLog("fennec: ZipUtils: inflated data exceeds the limit of %u bytes", limit);
    } else {
        logInflateFailure(err == Z_OK ? Z_MEM_ERROR : err);
    }
    delete[] *out;
    *out = nullptr;
    return 0;
}

// What a gzip file says of its inflated size: its last four bytes hold the length of its last
// member, modulo 4 GiB, which for the usual single member is the whole. 0 when the file does
// not start as gzip (zlib then reads it as it is), is too short to hold a trailer, or says more
// than deflate can expand its bytes to: the end of a file cut short is no trailer.
unsigned int statedGZipLength(int fd, unsigned long long fileSize)
{
    unsigned char head[2];
    unsigned char tail[4];
    size_t done = 0;
    if (fileSize < kGZipSmallestFile || !platform::readAt(fd, 0, head, sizeof(head), &done) || done != sizeof(head) ||
        head[0] != 0x1f || head[1] != 0x8b) {
        return 0;
    }
    if (!platform::readAt(fd, fileSize - sizeof(tail), tail, sizeof(tail), &done) || done != sizeof(tail)) {
        return 0;
    }
    const unsigned int stated = static_cast<unsigned int>(tail[0]) | static_cast<unsigned int>(tail[1]) << 8 |
                                static_cast<unsigned int>(tail[2]) << 16 | static_cast<unsigned int>(tail[3]) << 24;
    return stated <= fileSize * kDeflateMaxRatio ? stated : 0;
}

} // namespace

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int* outLength, unsigned int outLengthHint,
                                      unsigned int outLengthLimit)
{
    *out = nullptr;
    *outLength = 0;
    // With no room at all the buffer could never grow; treat it as the caller's error.
    if (outLengthHint == 0 || outLengthLimit == 0) {
        return Z_BUF_ERROR;
    }

    size_t bufferSize = outLengthHint < outLengthLimit ? outLengthHint : outLengthLimit;
    unsigned char* buffer = new (std::nothrow) unsigned char[bufferSize];
    if (buffer == nullptr) {
        CCLog("fennec: ZipUtils: realloc failed");
        return Z_MEM_ERROR;
    }

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_in = in;
    stream.avail_in = inLength;
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 + 32: the largest window, with zlib and gzip headers both detected.
    int err = inflateInit2(&stream, 15 + 32);
    if (err != Z_OK) {
        delete[] buffer;
        return err;
    }

    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            break;
        }
        if (err == Z_NEED_DICT) {
            err = Z_DATA_ERROR;
        }
        if (err == Z_DATA_ERROR || err == Z_MEM_ERROR) {
            inflateEnd(&stream);
            delete[] buffer;
            return err;
        }
        // Inflate only stops short of the stream's end with room left when the input ran
        // out: the data is truncated, and growing the buffer would not help.
        if (stream.avail_out != 0) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_DATA_ERROR;
        }
        if (bufferSize >= outLengthLimit) {
            inflateEnd(&stream);
            delete[] buffer;
            return Z_BUF_ERROR;
        }
        if (bufferSize > UINT_MAX / 2) {
            CCLog("fennec: ZipUtils: realloc failed");
            inflateEnd(&stream);
            delete[] buffer;
            return Z_MEM_ERROR;
        }
        const size_t grownSize = bufferSize * 2 < outLengthLimit ? bufferSize * 2 : outLengthLimit;
        unsigned char* grown = growBuffer(buffer, bufferSize, grownSize);
        if (grown == nullptr) {
            CCLog("fennec: ZipUtils: realloc failed");
            inflateEnd(&stream);
            delete[] buffer;
            return Z_MEM_ERROR;
        }
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(grownSize - bufferSize);
        bufferSize = grownSize;
    }

    *outLength = static_cast<unsigned int>(bufferSize - stream.avail_out);
    *out = buffer;
    return inflateEnd(&stream);
}

int ZipUtils::ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                      unsigned int outLengthHint)
{
    return inflateLogged(in, inLength, out, outLengthHint, CCFileUtils::kMaxFileDataBytes);
}

int ZipUtils::ccInflateMemoryWithLimit(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthLimit)
{
    return inflateLogged(in, inLength, out, kDefaultInflateHint, outLengthLimit);
}

int ZipUtils::ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out)
{
    return ccInflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out)
{
    return ccInflateGZipFile(path, out, CCFileUtils::kMaxFileDataBytes);
}

int ZipUtils::ccInflateGZipFile(const char* path, unsigned char** out, unsigned int limit)
{
    CCAssert(out, "");
    *out = nullptr;
    // The length comes back as an int.
    limit = limit < static_cast<unsigned int>(INT_MAX) ? limit : static_cast<unsigned int>(INT_MAX);

    // Opened once without blocking and checked to be a regular file: zlib's own open of the
    // name would wait for ever on a pipe put there. zlib then reads that descriptor.
    platform::RegularFile source;
    if (path == nullptr || !source.open(path)) {
        CCLog("fennec: ZipUtils: error open gzip file: %s", path != nullptr ? path : "(null)");
        return -1;
    }
    // A file past the limit, or one that says it inflates past it, is refused before a byte
    // of it is inflated.
    if (!source.fitsWithin(limit)) {
        CCLog("fennec: ZipUtils: gzip file %s is %s; not read", path, source.reason().c_str());
        return -1;
    }
    const unsigned int stated =
        statedGZipLength(source.descriptor(), static_cast<unsigned long long>(source.status().st_size));
    if (stated > limit) {
        CCLog("fennec: ZipUtils: gzip file %s says it inflates to %u bytes, larger than %u bytes; not read", path,
              stated, limit);
        return -1;
    }
    gzFile file = gzdopen(source.descriptor(), "rb");
    if (file == nullptr) {
        CCLog("fennec: ZipUtils: error open gzip file: %s", path);
        return -1;
    }
    // gzclose closes the descriptor from here on.
    source.release();

    // Sized from the trailer: an honest file is inflated into one buffer, never grown.
    size_t capacity = stated > 0 ? stated : std::min(kGZipFirstRead, limit);
    size_t offset = 0;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1];
    if (buffer == nullptr) {
        CCLog("fennec: ZipUtils: out of memory");
        gzclose(file);
        return -1;
    }

    for (;;) {
        if (offset == capacity) {
            // Full: one byte more tells the end from more data before anything grows.
            unsigned char extra = 0;
            const int count = gzread(file, &extra, 1);
            if (count < 0) {
                CCLog("fennec: ZipUtils: error in gzread");
                delete[] buffer;
                gzclose(file);
                return -1;
            }
            if (count == 0) {
                break;
            }
            if (capacity >= limit) {
                CCLog("fennec: ZipUtils: gzip file %s inflates to more than %u bytes; not read", path, limit);
                delete[] buffer;
                gzclose(file);
                return -1;
            }
            const size_t grownSize = std::min<size_t>(std::max<size_t>(capacity * 2, kGZipFirstRead), limit);
            unsigned char* grown = growBuffer(buffer, offset, grownSize);
            if (grown == nullptr) {
                CCLog("fennec: ZipUtils: out of memory");
                delete[] buffer;
                gzclose(file);
                return -1;
            }
            buffer = grown;
            capacity = grownSize;
            buffer[offset++] = extra;
            continue;
        }
        const unsigned int want = static_cast<unsigned int>(std::min<size_t>(capacity - offset, kGZipLargestRead));
        const int count = gzread(file, buffer + offset, want);
        if (count < 0) {
            CCLog("fennec: ZipUtils: error in gzread");
            delete[] buffer;
            gzclose(file);
            return -1;
        }
        if (count == 0) {
            break;
        }
        offset += static_cast<size_t>(count);
    }

    // A stream that ends early still hands out what it had; only the error state tells.
    int errnum = Z_OK;
    gzerror(file, &errnum);
    if (errnum != Z_OK) {
        CCLog("fennec: ZipUtils: error in gzread");
        delete[] buffer;
        gzclose(file);
        return -1;
    }
    if (gzclose(file) != Z_OK) {
        CCLog("fennec: ZipUtils: gzclose failed");
    }
    *out = buffer;
    return static_cast<int>(offset);
}

bool ZipUtils::isKeyComplete(int* missingPart)
{
    for (int i = 0; i < 4; ++i) {
        if (s_uEncryptedPvrKeyParts[i] == 0) {
            *missingPart = i;
            return false;
        }
    }
    return true;
}

int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out)
{
    return ccInflateCCZFile(path, out, CCFileUtils::kMaxFileDataBytes);
}

int ZipUtils::ccInflateCCZFile(const char* path, unsigned char** out, unsigned int limit)
{
    CCAssert(out, "");
    *out = nullptr;
    limit = limit < static_cast<unsigned int>(INT_MAX) ? limit : static_cast<unsigned int>(INT_MAX);

    unsigned long fileLength = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileDataWithLimit(path, "rb", &fileLength, limit);
    if (data == nullptr || fileLength == 0) {
        CCLog("fennec: Error loading CCZ compressed file");
        delete[] data;
        return -1;
    }
    if (fileLength < kCCZHeaderSize) {
        CCLog("fennec: CCZ file is shorter than its header: %s", path);
        delete[] data;
        return -1;
    }
    if (fileLength > static_cast<unsigned long>(INT_MAX)) {
        CCLog("fennec: CCZ file is too large: %s", path);
        delete[] data;
        return -1;
    }

    bool enciphered = false;
    if (!checkCCZHeader(data, &enciphered)) {
        delete[] data;
        return -1;
    }
    if (enciphered) {
        int missingPart = 0;
        if (!isKeyComplete(&missingPart)) {
            CCLog("fennec: CCZ file is encrypted but key part %d is not set. Did you call "
                  "ZipUtils::ccSetPvrEncryptionKeyPart(...)?", missingPart);
            delete[] data;
            return -1;
        }
        if (!decipherCCZ(data, fileLength)) {
            CCLog("fennec: Can't decrypt image file. Is the decryption key valid?");
            delete[] data;
            return -1;
        }
    }

    const unsigned int length = readBigEndian32(data + 12);
    const unsigned long payloadLength = fileLength - kCCZHeaderSize;
    if (length > static_cast<unsigned int>(INT_MAX) ||
        length > payloadLength * kDeflateMaxRatio + 64) {
        CCLog("fennec: CCZ: Failed to uncompress data");
        delete[] data;
        return -1;
    }
    // The header states the payload's length exactly: past the limit, nothing is allocated.
    if (length > limit) {
        CCLog("fennec: CCZ file %s inflates to %u bytes, larger than %u bytes; not read", path, length, limit);
        delete[] data;
        return -1;
    }

    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (buffer == nullptr) {
        CCLog("fennec: CCZ: Failed to allocate memory for texture");
        delete[] data;
        return -1;
    }

    // The payload must fill exactly the stated length: less would hand out unset bytes.
    uLongf inflated = length;
    int err = uncompress(buffer, &inflated, data + kCCZHeaderSize, payloadLength);
    delete[] data;
    if (err != Z_OK || inflated != length) {
        CCLog("fennec: CCZ: Failed to uncompress data");
        delete[] buffer;
        return -1;
    }

    *out = buffer;
    return static_cast<int>(length);
}

void ZipUtils::ccSetPvrEncryptionKeyPart(int index, unsigned int value)
{
    CCAssert(index >= 0, "Fennec: key part index cannot be less than 0");
    CCAssert(index <= 3, "Fennec: key part index cannot be greater than 3");
    if (index < 0 || index > 3) {
        return;
    }
    if (s_uEncryptedPvrKeyParts[index] != value) {
        s_uEncryptedPvrKeyParts[index] = value;
        s_bEncryptionKeyIsValid = false;
    }
}

void ZipUtils::ccSetPvrEncryptionKey(unsigned int keyPart1, unsigned int keyPart2,
                                     unsigned int keyPart3, unsigned int keyPart4)
{
    ccSetPvrEncryptionKeyPart(0, keyPart1);
    ccSetPvrEncryptionKeyPart(1, keyPart2);
    ccSetPvrEncryptionKeyPart(2, keyPart3);
    ccSetPvrEncryptionKeyPart(3, keyPart4);
}

void ZipUtils::ccDecodeEncodedPvr(unsigned int* data, int count)
{
    CCAssert(s_uEncryptedPvrKeyParts[0] != 0, "Fennec: CCZ file is encrypted but key part 0 is not set. Did you call ZipUtils::ccSetPvrEncryptionKeyPart(...)?");
    CCAssert(s_uEncryptedPvrKeyParts[1] != 0, "Fennec: CCZ file is encrypted but key part 1 is not set. Did you call ZipUtils::ccSetPvrEncryptionKeyPart(...)?");
    CCAssert(s_uEncryptedPvrKeyParts[2] != 0, "Fennec: CCZ file is encrypted but key part 2 is not set. Did you call ZipUtils::ccSetPvrEncryptionKeyPart(...)?");
    CCAssert(s_uEncryptedPvrKeyParts[3] != 0, "Fennec: CCZ file is encrypted but key part 3 is not set. Did you call ZipUtils::ccSetPvrEncryptionKeyPart(...)?");

    const int streamLength = 1024;
    // The first 512 words are fully enciphered, then only one word in 64: enough to make
    // the file unusable without the key at a fraction of the cost.
    const int fullyEnciphered = 512;
    const int stride = 64;

    if (!s_bEncryptionKeyIsValid) {
        memset(s_uEncryptionKey, 0, sizeof(s_uEncryptionKey));
        xxteaEncipherWords(s_uEncryptionKey, streamLength, s_uEncryptedPvrKeyParts);
        s_bEncryptionKeyIsValid = true;
    }

    int streamIndex = 0;
    int i = 0;
    for (; i < count && i < fullyEnciphered; ++i) {
        data[i] ^= s_uEncryptionKey[streamIndex++];
        if (streamIndex >= streamLength) {
            streamIndex = 0;
        }
    }
    for (; i < count; i += stride) {
        data[i] ^= s_uEncryptionKey[streamIndex++];
        if (streamIndex >= streamLength) {
            streamIndex = 0;
        }
    }
}

unsigned int ZipUtils::ccChecksumPvr(const unsigned int* data, int count)
{
    unsigned int checksum = 0;
    for (int i = 0; i < count && i < 128; ++i) {
        checksum ^= data[i];
    }
    return checksum;
}

NS_FN_END
