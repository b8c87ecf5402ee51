// Sprite-sheet property lists, formats 0 to 3 with aliases, read into the frame cache on a
// texture object that has no GL name (the frames keep only a reference to it), looked up by
// the seeds' frame and alias names, and removed again by file as a game unloading a level does.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

namespace {

fennec::CCTexture2D* s_texture = nullptr;

const char* const kFrameNames[] = {"a.png", "b.png", "c.png", "d.png", "alias_a", "alias_b"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::useDeviceFacts();
    s_texture = new fennec::CCTexture2D();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 128 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("sheet.plist", data, size);
    fennec::fuzz::runInScriptCall([] {
        fennec::CCSpriteFrameCache* cache = fennec::CCSpriteFrameCache::sharedSpriteFrameCache();
        cache->addSpriteFramesWithFile("sheet.plist", s_texture);
        volatile float sum = 0;
        for (const char* name : kFrameNames) {
            fennec::CCSpriteFrame* frame = cache->spriteFrameByName(name);
            if (frame != nullptr) {
                sum = sum + frame->getRect().size.width + frame->getOffset().x + frame->getOriginalSize().height +
                      (frame->isRotated() ? 1 : 0);
            }
        }
        cache->removeSpriteFramesFromFile("sheet.plist");
    });
    fennec::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    fennec::fuzz::endRun();
    return 0;
}
