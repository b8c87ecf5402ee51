// Whole-entry reads that distrust the archive's own size fields.
#include "support/zip_support/ZipEntryReader.h"

#include "platform/CCCommon.h"

#include <new>

NS_FN_BEGIN

unsigned char* readCurrentZipEntry(unzFile zip, const char* archiveName, unsigned long* pSize)
{
    *pSize = 0;
    // One byte more than the longest name kept, so a longer name is cut, never unterminated.
    char name[1025] = {0};
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    // Stored data is exactly as long as its payload and deflate expands by at most about
    // 1032:1, so a header claiming more is forged; refuse it before allocating.
    const ZPOS64_T limit = info.compression_method == 0 ? info.compressed_size
                                                        : info.compressed_size * 1032 + 1024;
    if (info.uncompressed_size > limit || info.uncompressed_size > 0x7fffffffu) {
        CCLog("fennec: zip entry %s of %s: the file size is wrong", name, archiveName);
        return nullptr;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return nullptr;
    }
    const unsigned int size = static_cast<unsigned int>(info.uncompressed_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[size > 0 ? size : 1];
    if (buffer == nullptr) {
        unzCloseCurrentFile(zip);
        return nullptr;
    }
    int read = size > 0 ? unzReadCurrentFile(zip, buffer, size) : 0;
    unsigned char extra;
    bool intact = read == static_cast<int>(size) && unzReadCurrentFile(zip, &extra, 1) == 0;
    // Closing verifies the CRC once the entry was read to its end.
    intact = unzCloseCurrentFile(zip) == UNZ_OK && intact;
    if (!intact) {
        CCLog("fennec: zip entry %s of %s: the file size is wrong", name, archiveName);
        delete[] buffer;
        return nullptr;
    }
    *pSize = size;
    return buffer;
}

bool isSafeZipEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

NS_FN_END
