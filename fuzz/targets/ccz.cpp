// CCZ files (plain, and enciphered under a test key) read through the file service, and gzip
// files, which the engine opens by path: an input with the gzip magic goes to a file in the
// process's private folder, any other input is served as the CCZ file.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"

#include "support/zip_support/ZipUtils.h"

#include <string>

namespace {

std::string s_gzipPath;

void touchAll(const unsigned char* bytes, int length)
{
    volatile unsigned char sum = 0;
    for (int i = 0; i < length; i += 64) {
        sum = sum + bytes[i];
    }
    if (length > 0) {
        sum = sum + bytes[length - 1];
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    // The test key the seed script enciphers with; never a key of a real game.
    fennec::ZipUtils::ccSetPvrEncryptionKey(0x5eed0001, 0x5eed0002, 0x5eed0003, 0x5eed0004);
    s_gzipPath = fennec::fuzz::privateFolder("ccz") + "input.gz";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    unsigned char* out = nullptr;
    int length = -1;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        fennec::fuzz::writeWholeFile(s_gzipPath, data, size);
        length = fennec::ZipUtils::ccInflateGZipFile(s_gzipPath.c_str(), &out);
    } else {
        fennec::fuzz::setMemoryFile("input.ccz", data, size);
        length = fennec::ZipUtils::ccInflateCCZFile("input.ccz", &out);
    }
    if (out != nullptr && length > 0) {
        touchAll(out, length);
    }
    delete[] out;
    fennec::fuzz::endRun();
    return 0;
}
