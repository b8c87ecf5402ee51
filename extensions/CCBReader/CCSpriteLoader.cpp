/*
 * Fills a CCSprite from the properties of a sprite node in a CCB scene. createCCNode supplies an
 * empty sprite, and one handler per value type then sets its colour, opacity, blending, frame or
 * flip. Each handler knows a single property name and hands other names to CCNodeLoader. No
 * handler depends on what another has set in the loader, which keeps no state.
 */
#include "CCSpriteLoader.h"

#include <cstring>

#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"

namespace fennec {
namespace extension {

CCSpriteLoader* CCSpriteLoader::loader()
{
    return newAutoreleasedLoader<CCSpriteLoader>();
}

// Must give a CCSprite or a subclass, because the handlers cast pNode to it unchecked.
CCNode* CCSpriteLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCSprite::create();
}

void CCSpriteLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "color") == 0)
        static_cast<CCSprite*>(pNode)->setColor(pCCColor3B);
    else
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCSpriteLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                          unsigned char pByte, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "opacity") == 0)
        static_cast<CCSprite*>(pNode)->setOpacity(pByte);
    else
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCSpriteLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCSprite*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCSpriteLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "displayFrame") != 0)
    {
        CCNodeLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
        return;
    }
    // A frame that could not be found arrives as NULL. The sprite then keeps what it shows, and
    // loading goes on after the log line.
    if (pCCSpriteFrame != NULL)
        static_cast<CCSprite*>(pNode)->setDisplayFrame(pCCSpriteFrame);
    else
        CCLog("ERROR: SpriteFrame NULL");
}

void CCSpriteLoader::onHandlePropTypeFlip(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* pFlip,
                                          CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "flip") == 0)
    {
        // pFlip must point to two values, horizontal first: {true, false} mirrors the sprite left
        // to right only.
        static_cast<CCSprite*>(pNode)->setFlipX(pFlip[0]);
        static_cast<CCSprite*>(pNode)->setFlipY(pFlip[1]);
    }
    else
    {
        CCNodeLoader::onHandlePropTypeFlip(pNode, pParent, pPropertyName, pFlip, pCCBReader);
    }
}

} // namespace extension
} // namespace fennec
