// Zip archives written by the tests themselves with minizip's writer, and deflated streams.
#ifndef FENNEC_TESTS_SUPPORT_ZIPFIXTURE_H
#define FENNEC_TESTS_SUPPORT_ZIPFIXTURE_H

#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fennec_test {

// windowBits 15: zlib wrapper; 31: gzip wrapper.
inline std::string deflateBytes(const std::string& data, int windowBits)
{
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for this stream, and 32 bytes of slack follow, so the
    // single Z_FINISH call below has room to end the stream.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out counts the bytes really produced, so this cuts off the unused zero padding; it has
    // to be read before deflateEnd.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Plain aggregate, so callers can write { name, content, true } in place or leave the last value
// out to get deflate.
struct ZipEntry {
    std::string name;
    std::string content;
    bool stored = false;  // true: no compression
};

// Writes the archive to path and returns its bytes ("" when minizip failed).
inline std::string writeZipArchive(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return std::string();
    }
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0);
        // An entry with empty content is still opened and closed, so it appears in the archive
        // with size zero.
        if (!entry.content.empty()) {
            zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned int>(entry.content.size()));
        }
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, so the file is complete only after this and must not
    // be read back earlier.
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fennec_test

#endif
