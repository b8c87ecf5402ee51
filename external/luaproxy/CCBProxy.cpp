// The scene-file proxy for scripts.
#include "external/luaproxy/CCBProxy.h"

#include "cocoa/CCString.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "script_support/CCScriptSupport.h"
#include "sprite_nodes/CCSprite.h"

// Lets scripts load scene files and work with the nodes in them. A script can make a proxy, take a
// reader from createCCBReader and hand it back to readCCBFromFile, then use getNodeTypeName to
// learn how to treat a node and setCallback to bind a function to it. The proxy keeps no state of
// its own between these calls, and the kind table serves only the type lookup.
NS_FN_BEGIN

using namespace extension;

namespace {

template <class T>
bool is(CCObject* object)
{
    return dynamic_cast<T*>(object) != NULL;
}

// Pairs a cast test with the script name to report; is<T> supplies a plain function pointer for
// each class.
struct KindName
{
    bool (*test)(CCObject*);
    const char* name;
};

// In this order: a kind derived from another listed below it is named as itself.
const KindName kKindNames[] = {
    {is<CCLabelTTF>, "CCLabelTTF"},
    {is<CCLabelBMFont>, "CCLabelBMFont"},
    {is<CCSprite>, "CCSprite"},
    {is<CCControlButton>, "CCControlButton"},
    {is<CCLayerGradient>, "CCLayerGradient"},
    {is<CCLayerColor>, "CCLayerColor"},
    {is<CCScale9Sprite>, "CCScale9Sprite"},
    {is<CCMenu>, "CCMenu"},
    {is<CCMenuItemAtlasFont>, "CCMenuItemAtlasFont"},
    {is<CCMenuItemFont>, "CCMenuItemFont"},
    {is<CCMenuItemLabel>, "CCMenuItemLabel"},
    {is<CCMenuItemImage>, "CCMenuItemImage"},
    {is<CCMenuItemToggle>, "CCMenuItemToggle"},
    {is<CCMenuItemSprite>, "CCMenuItemSprite"},
    {is<CCMenuItem>, "CCMenuItem"},
    {is<CCLayer>, "CCLayer"},
    {is<CCString>, "CCString"},
    {is<CCParticleSystemQuad>, "CCParticleSystemQuad"},
};

} // namespace

CCBProxy* CCBProxy::create()
{
    CCBProxy* proxy = new CCBProxy();
    if (!proxy->init()) {
        // Not yet in the autorelease pool, so a failed proxy has to be deleted here.
        delete proxy;
        return NULL;
    }
    proxy->autorelease();
    return proxy;
}

CCBReader* CCBProxy::createCCBReader()
{
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary(), NULL, NULL, NULL);
    reader->autorelease();
    return reader;
}

CCNode* CCBProxy::readCCBFromFile(const char* fileName, CCBReader* reader, bool setOwner)
{
    if (reader == NULL || fileName == NULL || fileName[0] == '\0')
        return NULL;
    // As owner, the proxy itself is passed to the reader; otherwise the reader gets the file name
    // alone.
    return setOwner ? reader->readNodeGraphFromFile(fileName, this) : reader->readNodeGraphFromFile(fileName);
}

const char* CCBProxy::getNodeTypeName(CCNode* node)
{
    if (node == NULL)
        return NULL;
    // The first match wins, so the broad kinds must stay below their subclasses. This proxy, a
    // plain CCLayer subclass, passes the earlier rows and comes out as "CCLayer".
    for (const KindName& kind : kKindNames) {
        if (kind.test(node))
            return kind.name;
    }
    return "No Support";
}

void CCBProxy::setCallback(CCNode* node, int handler, int controlEvents)
{
    bool taken = false;
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(node)) {
        item->registerScriptTapHandler(handler);
        taken = true;
    } else if (CCControl* control = dynamic_cast<CCControl*>(node)) {
        // Registers the function once per set bit among the lowest nine. A mask of 5 gives events
        // 1 and 4; a mask of 512 has only bit 9, so nothing takes the function and it is released
        // below.
        for (int bit = 0; bit < 9; ++bit) {
            const CCControlEvent event = 1u << bit;
            if (controlEvents & event) {
                control->addHandleOfControlEvent(handler, event);
                taken = true;
            }
        }
    }
    // A function nothing took would stay registered for good.
    if (!taken && handler > 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(handler);
    }
}

NS_FN_END
