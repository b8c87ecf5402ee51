// Inflating zlib and gzip data, and reading the engine's CCZ container (plain or enciphered).
#ifndef FENNEC_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H
#define FENNEC_SUPPORT_ZIP_SUPPORT_ZIPUTILS_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Every inflating operation hands back a new[] array owned by the caller (release it with
// delete[]); on failure *out is NULL and nothing stays allocated.
class ZipUtils
{
public:
    // Inflates zlib- or gzip-wrapped data (the wrapper is detected). Returns the inflated
    // length, or 0 after logging the reason.
    static int ccInflateMemory(unsigned char* in, unsigned int inLength, unsigned char** out);
    static int ccInflateMemoryWithHint(unsigned char* in, unsigned int inLength, unsigned char** out,
                                       unsigned int outLengthHint);
    // The same for data from outside: output that does not end within outLengthLimit bytes is
    // refused (0, logged) instead of growing the buffer further.
    static int ccInflateMemoryWithLimit(unsigned char* in, unsigned int inLength, unsigned char** out,
                                        unsigned int outLengthLimit);

    // Reads a whole gzip file (path used as given). Returns its inflated length or -1.
    static int ccInflateGZipFile(const char* path, unsigned char** out);

    // Reads a CCZ file through the file service. Returns the payload length or -1.
    static int ccInflateCCZFile(const char* path, unsigned char** out);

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
                                       unsigned int outLengthLimit = 0xFFFFFFFFu);

private:
    static bool isKeyComplete(int* missingPart);

    static unsigned int s_uEncryptedPvrKeyParts[4];
    static unsigned int s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

NS_FN_END

#endif
