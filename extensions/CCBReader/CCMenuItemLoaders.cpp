/*
 * Applies parsed property values to menu items, taking over the few names a menu item knows and
 * passing the rest up the loader chain. The image loader handles sprite frames, its base handles
 * the callback and the enabled flag, and CCNodeLoader gets what neither recognises. Values arrive
 * already read, so a handler only matches the name and sets the item.
 */
#include "CCMenuItemLoaders.h"

#include <cstring>

#include "menu_nodes/CCMenuItem.h"

namespace fennec {
namespace extension {

void CCMenuItemLoader::onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                             BlockData* pBlockData, CCBReader* pCCBReader)
{
    // The block data is NULL when no callback was resolved, which includes scripts that bind it by
    // name later; the item then keeps the target it has.
    if (strcmp(pPropertyName, "block") != 0)
        CCNodeLoader::onHandlePropTypeBlock(pNode, pParent, pPropertyName, pBlockData, pCCBReader);
    else if (pBlockData != NULL)
        static_cast<CCMenuItem*>(pNode)->setTarget(pBlockData->target, pBlockData->handler);
}

void CCMenuItemLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                             CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "isEnabled") == 0)
        static_cast<CCMenuItem*>(pNode)->setEnabled(pCheck);
    else
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
}

CCMenuItemImageLoader* CCMenuItemImageLoader::loader()
{
    return newAutoreleasedLoader<CCMenuItemImageLoader>();
}

CCNode* CCMenuItemImageLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCMenuItemImage::create();
}

void CCMenuItemImageLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                        CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    CCMenuItemImage* item = static_cast<CCMenuItemImage*>(pNode);
    if (strcmp(pPropertyName, "normalSpriteFrame") == 0)
    {
        // A missing frame leaves the item's current image in place. The name still counts as
        // handled, so it is not passed on and logged as unexpected.
        if (pCCSpriteFrame != NULL)
            item->setNormalSpriteFrame(pCCSpriteFrame);
    }
    else if (strcmp(pPropertyName, "selectedSpriteFrame") == 0)
    {
        if (pCCSpriteFrame != NULL)
            item->setSelectedSpriteFrame(pCCSpriteFrame);
    }
    else if (strcmp(pPropertyName, "disabledSpriteFrame") == 0)
    {
        if (pCCSpriteFrame != NULL)
            item->setDisabledSpriteFrame(pCCSpriteFrame);
    }
    else
    {
        CCMenuItemLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
    }
}

} // namespace extension
} // namespace fennec
