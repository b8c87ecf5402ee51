// PVR containers, versions 2 and 3, plain or wrapped in CCZ (plain or enciphered under the
// test key) or gzip, read up to the level table: every level found is touched at both ends,
// which is what the upload would read. The upload itself needs no file data.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "support/zip_support/ZipUtils.h"
#include "textures/CCTexturePVR.h"

#include <cstring>
#include <vector>

namespace {

// The container inside its wrapper, unwrapped as the texture reader does for ".ccz" and
// ".gz" names; the gzip file reader itself is fuzzed with the CCZ target.
bool unwrap(const uint8_t* data, size_t size, std::vector<unsigned char>* container)
{
    unsigned char* inflated = nullptr;
    int length = 0;
    if (size >= 3 && std::memcmp(data, "CCZ", 3) == 0) {
        fennec::fuzz::setMemoryFile("input.pvr.ccz", data, size);
        length = fennec::ZipUtils::ccInflateCCZFile("input.pvr.ccz", &inflated);
    } else if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) {
        std::vector<unsigned char> in(data, data + size);
        length = fennec::ZipUtils::ccInflateMemoryWithLimit(in.data(), static_cast<unsigned int>(in.size()),
                                                            &inflated, 16u << 20);
    } else {
        container->assign(data, data + size);
        return true;
    }
    if (inflated == nullptr || length <= 0) {
        delete[] inflated;
        return false;
    }
    container->assign(inflated, inflated + length);
    delete[] inflated;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::useDeviceFacts();
    // The seed script's test key.
    fennec::ZipUtils::ccSetPvrEncryptionKey(0x5eed0001, 0x5eed0002, 0x5eed0003, 0x5eed0004);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 256 * 1024)) {
        return 0;
    }
    std::vector<unsigned char> container;
    if (unwrap(data, size, &container) && !container.empty()) {
        fennec::CCTexturePVR* pvr = new fennec::CCTexturePVR();
        unsigned char* bytes = container.data();
        const unsigned int length = static_cast<unsigned int>(container.size());
        // A file with the version 2 tag is read as version 2 alone, as the reader does.
        const bool v2 = length >= 52 && std::memcmp(bytes + 44, "PVR!", 4) == 0;
        const bool unpacked = v2 ? pvr->unpackPVRv2Data(bytes, length) : pvr->unpackPVRv3Data(bytes, length);
        if (unpacked) {
            volatile unsigned char sum = 0;
            for (unsigned int level = 0; level < pvr->getNumberOfMipmaps(); ++level) {
                const fennec::ccPVRMipmap mipmap = pvr->getMipmap(level);
                if (mipmap.address != nullptr && mipmap.len > 0) {
                    sum = sum + mipmap.address[0] + mipmap.address[mipmap.len - 1];
                }
            }
        }
        pvr->release();
    }
    fennec::fuzz::endRun();
    return 0;
}
