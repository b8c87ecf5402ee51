/*
 * Maps class names to loader objects and owns one reference to each loader it stores. Registration
 * takes that reference, and purge(true), which the destructor also runs, gives it back. A lookup
 * returns the stored pointer without retaining it, so a caller that outlives the library or a
 * purge must take its own reference.
 */
#include "CCNodeLoaderLibrary.h"

#include "CCBFileLoader.h"
#include "CCControlLoaders.h"
#include "CCLabelLoaders.h"
#include "CCLayerLoaders.h"
#include "CCMenuItemLoaders.h"
#include "CCNodeLoader.h"
#include "CCParticleSystemQuadLoader.h"
#include "CCScale9SpriteLoader.h"
#include "CCScrollViewLoader.h"
#include "CCSpriteLoader.h"

namespace fennec {
namespace extension {

CCNodeLoaderLibrary::~CCNodeLoaderLibrary()
{
    purge(true);
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::library()
{
    CCNodeLoaderLibrary* library = new CCNodeLoaderLibrary();
    library->autorelease();
    return library;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary()
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::library();
    library->registerDefaultCCNodeLoaders();
    return library;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()
{
    // The reference from new is kept for good, hence no autorelease. The language runs this
    // initialiser once even when threads race to it, but the map itself has no lock.
    static CCNodeLoaderLibrary* shared = [] {
        CCNodeLoaderLibrary* library = new CCNodeLoaderLibrary();
        library->registerDefaultCCNodeLoaders();
        return library;
    }();
    return shared;
}

void CCNodeLoaderLibrary::registerDefaultCCNodeLoaders()
{
    // The first registration of a name wins, so a custom loader for one of these names must be
    // registered before this runs or after a purge.
    registerCCNodeLoader("CCNode", CCNodeLoader::loader());
    registerCCNodeLoader("CCLayer", CCLayerLoader::loader());
    registerCCNodeLoader("CCLayerColor", CCLayerColorLoader::loader());
    registerCCNodeLoader("CCLayerGradient", CCLayerGradientLoader::loader());
    registerCCNodeLoader("CCSprite", CCSpriteLoader::loader());
    registerCCNodeLoader("CCLabelBMFont", CCLabelBMFontLoader::loader());
    registerCCNodeLoader("CCLabelTTF", CCLabelTTFLoader::loader());
    registerCCNodeLoader("CCScale9Sprite", CCScale9SpriteLoader::loader());
    registerCCNodeLoader("CCScrollView", CCScrollViewLoader::loader());
    registerCCNodeLoader("CCBFile", CCBFileLoader::loader());
    registerCCNodeLoader("CCMenu", CCMenuLoader::loader());
    registerCCNodeLoader("CCMenuItemImage", CCMenuItemImageLoader::loader());
    registerCCNodeLoader("CCControlButton", CCControlButtonLoader::loader());
    registerCCNodeLoader("CCParticleSystemQuad", CCParticleSystemQuadLoader::loader());
}

void CCNodeLoaderLibrary::registerCCNodeLoader(const char* pClassName, CCNodeLoader* pCCNodeLoader)
{
    if (pClassName == NULL || pCCNodeLoader == NULL)
        return;
    // second is false for a duplicate name. Retaining then would leak the rejected loader, since
    // purge releases only what the map holds.
    if (m_CCNodeLoaders.emplace(pClassName, pCCNodeLoader).second)
        pCCNodeLoader->retain();
}

CCNodeLoader* CCNodeLoaderLibrary::getCCNodeLoader(const char* pClassName)
{
    if (pClassName == NULL)
        return NULL;
    // find rather than operator[], which would insert a NULL entry for an unknown name and make
    // purge call release on it.
    auto found = m_CCNodeLoaders.find(pClassName);
    return found != m_CCNodeLoaders.end() ? found->second : NULL;
}

void CCNodeLoaderLibrary::purge(bool pReleaseCCNodeLoaders)
{
    // With false the entries go but their references stay, so the loaders live on until someone
    // else releases them.
    if (pReleaseCCNodeLoaders)
        for (auto& entry : m_CCNodeLoaders)
            entry.second->release();
    m_CCNodeLoaders.clear();
}

} // namespace extension
} // namespace fennec
