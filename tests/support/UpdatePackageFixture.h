// Update packages made by the tests: zip archives with ordinary and hostile entries (links,
// forged sizes, bombs), and the Ed25519 key that signs packages served over plain HTTP.
#ifndef FENNEC_TESTS_SUPPORT_UPDATEPACKAGEFIXTURE_H
#define FENNEC_TESTS_SUPPORT_UPDATEPACKAGEFIXTURE_H

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ZipFixture.h"

namespace fennec_test {

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An entry a Unix archiver would write for a symbolic link to `target`.
inline std::string writeZipWithSymlink(const std::string& path, const std::string& name, const std::string& target)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info = {};
    info.external_fa = static_cast<uLong>(S_IFLNK | 0777) << 16;
    zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, -MAX_WBITS,
                            DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0);
    zipWriteInFileInZip(zip, target.data(), static_cast<unsigned int>(target.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    return readWholeFile(path);
}

// One entry of `megabytes` MiB of zero bytes, deflated honestly: 1 MiB blocks compressed
// once with a full flush are independent, so the stream is that block repeated.
inline std::string writeZipBomb(const std::string& path, const std::string& name, unsigned int megabytes)
{
    const std::string zeros(1024 * 1024, '\0');
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string block(deflateBound(&stream, zeros.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(&block[0]);
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    char tail[64];
    stream.next_out = reinterpret_cast<Bytef*>(tail);
    stream.avail_out = sizeof(tail);
    deflate(&stream, Z_FINISH);
    const std::string end(tail, sizeof(tail) - stream.avail_out);
    deflateEnd(&stream);

    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = 0;
    for (unsigned int i = 0; i < megabytes; ++i)
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(zeros.size()));

    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info = {};
    zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_BEST_COMPRESSION, 1, 1);
    for (unsigned int i = 0; i < megabytes; ++i)
        zipWriteInFileInZip(zip, block.data(), static_cast<unsigned int>(block.size()));
    zipWriteInFileInZip(zip, end.data(), static_cast<unsigned int>(end.size()));
    zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(megabytes) * zeros.size(), crc);
    zipClose(zip, nullptr);
    return readWholeFile(path);
}

// A one-entry stored archive whose local and central headers both claim `declared` bytes.
inline std::string writeZipWithDeclaredSize(const std::string& path, const std::string& name,
                                            const std::string& content, uint32_t declared)
{
    std::string bytes = writeZipArchive(path, { { name, content, true } });
    auto patch = [&](size_t offset) { memcpy(&bytes[offset], &declared, sizeof(declared)); };
    patch(22);  // local header: uncompressed size
    const size_t central = bytes.find(std::string("PK\x01\x02", 4));
    patch(central + 24);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return bytes;
}

// An Ed25519 key pair made for the test.
class SigningKey
{
public:
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The raw public key as Base64 text, the configuration's form.
    std::string publicKeyBase64() const
    {
        unsigned char raw[32];
        size_t length = sizeof(raw);
        EVP_PKEY_get_raw_public_key(m_key, raw, &length);
        unsigned char text[64] = {};
        EVP_EncodeBlock(text, raw, static_cast<int>(length));
        return reinterpret_cast<const char*>(text);
    }

    // The 64 signature bytes of the data.
    std::string sign(const std::string& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        std::string signature(64, '\0');
        size_t length = signature.size();
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(&signature[0]), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(context);
        signature.resize(length);
        return signature;
    }

private:
    EVP_PKEY* m_key = nullptr;
};

} // namespace fennec_test

#endif
