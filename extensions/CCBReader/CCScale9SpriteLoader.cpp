/*
 * Applies scene file properties to a CCScale9Sprite: colour, opacity, frame, preferred size and
 * the four insets. createCCNode makes an empty sprite, and each handler then sets one property at
 * a time in the order the records arrive. Names that are not matched go on to CCNodeLoader. Two
 * names are matched only to be dropped, "blendFunc" and "contentSize", so that the base class
 * never sees them.
 */
#include "CCScale9SpriteLoader.h"

#include <cstring>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

namespace fennec {
namespace extension {

CCScale9SpriteLoader* CCScale9SpriteLoader::loader()
{
    return newAutoreleasedLoader<CCScale9SpriteLoader>();
}

CCNode* CCScale9SpriteLoader::createCCNode(CCNode*, CCBReader*)
{
    // Made without a frame; the picture arrives later through the "spriteFrame" property. The
    // handlers cast to this class unchecked.
    return CCScale9Sprite::create();
}

void CCScale9SpriteLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "color") == 0)
        static_cast<CCScale9Sprite*>(pNode)->setColor(pCCColor3B);
    else
        CCNodeLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCScale9SpriteLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                unsigned char pByte, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "opacity") == 0)
        static_cast<CCScale9Sprite*>(pNode)->setOpacity(pByte);
    else
        CCNodeLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCScale9SpriteLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                     ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    // Accepted: the nine slices keep their own blending.
    if (strcmp(pPropertyName, "blendFunc") != 0)
        CCNodeLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCScale9SpriteLoader::onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                       CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader)
{
    // A NULL frame under "spriteFrame" is dropped without a call to the base class, and the sprite
    // stays as it was.
    if (strcmp(pPropertyName, "spriteFrame") != 0)
        CCNodeLoader::onHandlePropTypeSpriteFrame(pNode, pParent, pPropertyName, pCCSpriteFrame, pCCBReader);
    else if (pCCSpriteFrame != NULL)
        static_cast<CCScale9Sprite*>(pNode)->setSpriteFrame(pCCSpriteFrame);
}

// The key "preferedSize" has a single r while the setter has two. The key must match the scene
// files, so changing its spelling here would send the size to the base class and leave the sprite
// without it.
void CCScale9SpriteLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                                CCBReader* pCCBReader)
{
    // "contentSize" is accepted and ignored: the size comes from "preferedSize".
    if (strcmp(pPropertyName, "preferedSize") == 0)
        static_cast<CCScale9Sprite*>(pNode)->setPreferredSize(pSize);
    else if (strcmp(pPropertyName, "contentSize") != 0)
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
}

void CCScale9SpriteLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 float pFloat, CCBReader* pCCBReader)
{
    CCScale9Sprite* sprite = static_cast<CCScale9Sprite*>(pNode);
    // Each inset is a property of its own, so a file may set some and leave the others at the
    // sprite's defaults.
    if (strcmp(pPropertyName, "insetLeft") == 0)
        sprite->setInsetLeft(pFloat);
    else if (strcmp(pPropertyName, "insetTop") == 0)
        sprite->setInsetTop(pFloat);
    else if (strcmp(pPropertyName, "insetRight") == 0)
        sprite->setInsetRight(pFloat);
    else if (strcmp(pPropertyName, "insetBottom") == 0)
        sprite->setInsetBottom(pFloat);
    else
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
}

} // namespace extension
} // namespace fennec
