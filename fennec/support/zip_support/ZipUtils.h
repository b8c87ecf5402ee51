// Inflating zlib and gzip data, and reading the engine's CCZ container (plain or enciphered).
#ifndef FENNEC_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H
#define FENNEC_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H

#include "platform/CCFileUtils.h"
#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Every inflating operation hands back a new[] array owned by the caller (release it with
// delete[]); on failure *out is NULL and nothing stays allocated. No operation inflates past
// its limit: CCFileUtils::kMaxFileDataBytes unless the caller gives one. The buffer is sized
// from the length the format states where it states one, and otherwise grows by doubling up
// to the limit, never past it.
class ZipUtils
{
public:
    // Inflates zlib- or gzip-wrapped data (the wrapper is detected). Returns the inflated
    // length, or 0 after logging the reason.
    static int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);
    // The same with a limit of the caller's: output that does not end within outLengthLimit
    // bytes is refused (0, logged) instead of growing the buffer further.
    static int ccInflateMemoryWithLimit(unsigned char* in, unsigned int inLength, unsigned char** out,
                                        unsigned int outLengthLimit);

    // Reads a whole gzip file (path used as given). Returns its inflated length or -1. A file
    // larger than the limit, or one that says or turns out to inflate to more, is refused with
    // one log line naming it and the limit.
    static int ccInflateGZipFile(const char* path, unsigned char** out);
    static int ccInflateGZipFile(const char* path, unsigned char** out, unsigned int limit);

    // Reads a CCZ file through the file service. Returns the payload length or -1. A file, or a
    // payload, larger than the limit is refused with one log line naming it and the limit.
    static int ccInflateCCZFile(const char* path, unsigned char** out);
    static int ccInflateCCZFile(const char* path, unsigned char** out, unsigned int limit);

    // The 128-bit key of enciphered CCZ files, set by the application from its configuration.
    static void ccSetPvrEncryptionKeyPart(int index, unsigned int value);
    static void ccSetPvrEncryptionKey(unsigned int keyPart1, unsigned int keyPart2,
                                      unsigned int keyPart3, unsigned int keyPart4);

    // Deciphers (or enciphers: the operation is its own inverse) count words in place.
    // Every key part must be set.
    static void ccDecodeEncodedPvr(unsigned int* data, int count);
    static unsigned int ccChecksumPvr(const unsigned int* data, int count);

    // zlib's status code; *outLength is the inflated size on success. Z_BUF_ERROR when the
    // output does not end within outLengthLimit bytes.
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int* outLength, unsigned int outLengthHint,
                                       unsigned int outLengthLimit = CCFileUtils::kMaxFileDataBytes);

private:
    static bool isKeyComplete(int* missingPart);

    static unsigned int s_uEncryptedPvrKeyParts[4];
    static unsigned int s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

NS_FN_END

#endif
