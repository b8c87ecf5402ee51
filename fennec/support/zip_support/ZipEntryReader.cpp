// Whole-entry reads that distrust the archive's own size fields.
#include "support/zip_support/ZipEntryReader.h"

#include "platform/CCCommon.h"

#include <cstring>
#include <new>

NS_FN_BEGIN

namespace {

const unsigned int kFirstReadSize = 64 * 1024;

} // namespace

unsigned char* readCurrentZipEntry(unzFile zip, const char* archiveName, unsigned long bound, unsigned long* pSize)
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
    const ZPOS64_T claimable = info.compression_method == 0 ? info.compressed_size
                                                            : info.compressed_size * 1032 + 1024;
    if (info.uncompressed_size > claimable || info.uncompressed_size > 0x7fffffffu) {
        CCLog("fennec: zip entry %s of %s: the file size is wrong", name, archiveName);
        return nullptr;
    }
    // Checked on the stated size, before anything is inflated: the buffer below grows only up
    // to it, so no entry costs more than the bound.
    if (info.uncompressed_size > bound) {
        CCLog("fennec: zip entry %s of %s: larger than %lu bytes; not read", name, archiveName, bound);
        return nullptr;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return nullptr;
    }
    // The compressed size is a claim too: a few bytes may say a gigabyte. The buffer grows
    // with what the entry actually yields, so a forged size costs no more than real data.
    const unsigned int size = static_cast<unsigned int>(info.uncompressed_size);
    unsigned int capacity = size < kFirstReadSize ? size : kFirstReadSize;
    unsigned char* buffer = new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1];
    if (buffer == nullptr) {
        CCLog("fennec: zip entry %s of %s: not enough memory; not read", name, archiveName);
        unzCloseCurrentFile(zip);
        return nullptr;
    }
    unsigned int done = 0;
    bool intact = true;
    while (intact && done < size) {
        if (done == capacity) {
            const unsigned int grown = capacity > size / 2 ? size : capacity * 2;
            unsigned char* larger = new (std::nothrow) unsigned char[grown];
            if (larger == nullptr) {
                CCLog("fennec: zip entry %s of %s: not enough memory; not read", name, archiveName);
                unzCloseCurrentFile(zip);
                delete[] buffer;
                return nullptr;
            }
            memcpy(larger, buffer, done);
            delete[] buffer;
            buffer = larger;
            capacity = grown;
        }
        const int read = unzReadCurrentFile(zip, buffer + done, capacity - done);
        if (read <= 0) {
            intact = false;
            break;
        }
        done += static_cast<unsigned int>(read);
    }
    unsigned char extra;
    intact = intact && unzReadCurrentFile(zip, &extra, 1) == 0;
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
