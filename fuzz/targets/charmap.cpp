// Character-map property lists: the label-atlas description (version, texture, cell size, first
// character) read by a label that then lays a string out over the texture's cells. One
// headless GL context serves the process; the seeds' texture, "atlas.png", is a small atlas
// made at set-up and kept in the texture cache for every run.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "label_nodes/CCLabelAtlas.h"
#include "platform/ios/CCImage.h"
#include "textures/CCTextureCache.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::useHeadlessGL();
    fennec::fuzz::useDeviceFacts();
    // Sixteen cells of 8 x 8 pixels in a 32 x 32 atlas.
    std::vector<unsigned char> pixels(32 * 32 * 4, 0xff);
    fennec::CCImage* image = new fennec::CCImage();
    image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), fennec::CCImage::kFmtRawData, 32, 32);
    fennec::CCTextureCache::sharedTextureCache()->addUIImage(image, "atlas.png");
    image->release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("charmap.plist", data, size);
    fennec::fuzz::runInScriptCall([] {
        fennec::CCLabelAtlas* label = fennec::CCLabelAtlas::create("0123", "charmap.plist");
        if (label != nullptr) {
            // Characters below and above the map's range, and a longer string than the first.
            label->setString("/09:AZ az~ 0123456789");
            label->setString("");
        }
    });
    fennec::fuzz::endRun();
    return 0;
}
