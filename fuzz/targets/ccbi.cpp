// Scene files (".ccbi") read into node trees: header, string cache, timelines, node records
// and every property type. Every class name builds a plain node (sprites and labels need
// GL), except the nested-file placeholder, so nested names reach the file service too.
#include "fuzz/FuzzTarget.h"

#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "extensions/CCBReader/CCBFileLoader.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "platform/CCCommon.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

CCNodeLoaderLibrary* plainLibrary()
{
    static CCNodeLoaderLibrary* library = [] {
        CCNodeLoaderLibrary* made = new CCNodeLoaderLibrary();
        for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont",
                                 "CCLabelTTF", "CCScale9Sprite", "CCScrollView", "CCMenu", "CCMenuItemImage",
                                 "CCControlButton", "CCParticleSystemQuad"})
            made->registerCCNodeLoader(name, CCNodeLoader::loader());
        made->registerCCNodeLoader("CCBFile", CCBFileLoader::loader());
        return made;
    }();
    return library;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    CCDirector::sharedDirector();
    plainLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    CCData* bytes = new CCData(data, size);
    CCBReader* reader = new CCBReader(plainLibrary());
    CCNode* root = reader->readNodeGraphFromData(bytes, NULL, CCSize(480, 320));
    // As when a scene goes: its timelines stop, so the run leaves nothing playing.
    if (root != NULL) {
        root->cleanup();
    }
    reader->release();
    bytes->release();
    fennec::fuzz::endRun();
    return 0;
}
