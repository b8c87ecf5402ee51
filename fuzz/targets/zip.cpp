// Zip archives held in memory, walked entry by entry and read whole as script archives are,
// then looked up by the first entry's name.
#include "fuzz/FuzzTarget.h"

#include "support/zip_support/CCZipFile.h"

#include <string>

namespace {

void touch(const unsigned char* bytes, unsigned long size)
{
    if (bytes != nullptr && size > 0) {
        volatile unsigned char last = bytes[size - 1];
        (void)last;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    fennec::CCZipFile* zip = fennec::CCZipFile::createWithBuffer(data, size);
    if (zip == nullptr) {
        fennec::fuzz::endRun();
        return 0;
    }
    // Entry count is bounded by the input's size; a walk that does not end is a finding.
    std::string first = zip->getFirstFilename();
    for (std::string name = first; !name.empty(); name = zip->getNextFilename()) {
        unz_file_info info;
        std::string current;
        zip->getCurrentFileInfo(&current, &info);
        unsigned long entrySize = 0;
        unsigned char* entry = zip->getCurrentFileData(&entrySize);
        touch(entry, entrySize);
        delete[] entry;
    }
    if (!first.empty()) {
        unsigned long entrySize = 0;
        unsigned char* entry = zip->getFileData(first.c_str(), &entrySize);
        touch(entry, entrySize);
        delete[] entry;
    }
    zip->close();
    fennec::fuzz::endRun();
    return 0;
}
