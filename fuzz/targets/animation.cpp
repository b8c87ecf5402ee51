// Animation property lists, versions 1 and 2, read into the animation cache and walked frame
// by frame as an animate action would. A fixed sprite sheet, loaded once on a texture object
// without a GL name, supplies the frames the seeds name; a version 2 file may name further
// sheets, which are looked for in memory only.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCTexture2D.h"

#include <string>

namespace {

const char* const kAnimationNames[] = {"walk", "jump", "idle"};

// Frames a.png to d.png on a 64 x 64 sheet, as the seed script's sheets lay them out.
const char kFrames[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>a.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
<key>b.png</key><dict><key>frame</key><string>{{16,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
<key>c.png</key><dict><key>frame</key><string>{{32,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><true/><key>sourceSize</key><string>{16,16}</string></dict>
<key>d.png</key><dict><key>frame</key><string>{{48,0},{16,16}}</string><key>offset</key><string>{1,1}</string><key>rotated</key><false/><key>sourceSize</key><string>{18,18}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>size</key><string>{64,64}</string></dict></dict></plist>
)";

void walk(fennec::CCAnimation* animation)
{
    volatile float sum = animation->getDelayPerUnit() + animation->getTotalDelayUnits();
    fennec::CCArray* frames = animation->getFrames();
    for (unsigned int i = 0; frames != nullptr && i < frames->count(); ++i) {
        auto* frame = static_cast<fennec::CCAnimationFrame*>(frames->objectAtIndex(i));
        sum = sum + frame->getDelayUnits();
        if (frame->getSpriteFrame() != nullptr) {
            sum = sum + frame->getSpriteFrame()->getRect().size.width;
        }
        if (frame->getUserInfo() != nullptr) {
            sum = sum + frame->getUserInfo()->count();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::useDeviceFacts();
    fennec::fuzz::setMemoryFile("frames.plist", std::string(kFrames));
    fennec::CCTexture2D* texture = new fennec::CCTexture2D();
    fennec::CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("frames.plist", texture);
    texture->release();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 128 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("animations.plist", data, size);
    fennec::fuzz::runInScriptCall([] {
        fennec::CCAnimationCache* cache = fennec::CCAnimationCache::sharedAnimationCache();
        cache->addAnimationsWithFile("animations.plist");
        for (const char* name : kAnimationNames) {
            fennec::CCAnimation* animation = cache->animationByName(name);
            if (animation != nullptr) {
                walk(animation);
            }
        }
    });
    fennec::CCAnimationCache::purgeSharedAnimationCache();
    fennec::fuzz::endRun();
    return 0;
}
