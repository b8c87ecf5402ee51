/*
 * Creates the layer nodes and menus of a scene and sets their properties. CCLayerLoader deals with
 * the input switches, and the colour, gradient and menu loaders build on it, so a name none of
 * them knows passes through it to CCNodeLoader. The gradient loader does not build on the colour
 * loader, which is why it has its own blend handler and its own colour and opacity names. Each
 * handler casts the node unchecked and depends on createCCNode() of the same loader having made
 * it.
 */
#include "CCLayerLoaders.h"

#include <cstring>

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "menu_nodes/CCMenu.h"
#include "platform/CCCommon.h"

namespace fennec {
namespace extension {

CCLayerLoader* CCLayerLoader::loader()
{
    return newAutoreleasedLoader<CCLayerLoader>();
}

CCNode* CCLayerLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCLayer::create();
}

void CCLayerLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                          CCBReader* pCCBReader)
{
    // The cast comes before the name is known, which is fine for the subclasses too because their
    // nodes are layers as well.
    CCLayer* layer = static_cast<CCLayer*>(pNode);
    // Four switches are recognised but just two have an effect. The mouse and keyboard names are
    // logged and end here, so they do not reach the base loader as unknown properties.
    if (strcmp(pPropertyName, "isTouchEnabled") == 0)
        layer->setTouchEnabled(pCheck);
    else if (strcmp(pPropertyName, "isAccelerometerEnabled") == 0)
        layer->setAccelerometerEnabled(pCheck);
    else if (strcmp(pPropertyName, "isMouseEnabled") == 0 || strcmp(pPropertyName, "isKeyboardEnabled") == 0)
        CCLog("The property '%s' is not supported!", pPropertyName);
    else
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
}

CCLayerColorLoader* CCLayerColorLoader::loader()
{
    return newAutoreleasedLoader<CCLayerColorLoader>();
}

CCNode* CCLayerColorLoader::createCCNode(CCNode*, CCBReader*)
{
    // Created without a colour or size; the colour and opacity come from the handlers below.
    return CCLayerColor::create();
}

void CCLayerColorLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // The fallback names CCLayerLoader, the direct base, even though that class does not override
    // this handler and the call lands in CCNodeLoader. If CCLayerLoader gains an override later,
    // it is then picked up without a change here.
    if (strcmp(pPropertyName, "color") == 0)
        static_cast<CCLayerColor*>(pNode)->setColor(pCCColor3B);
    else
        CCLayerLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCLayerColorLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              unsigned char pByte, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "opacity") == 0)
        static_cast<CCLayerColor*>(pNode)->setOpacity(pByte);
    else
        CCLayerLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCLayerColorLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCLayerColor*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCLayerLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

CCLayerGradientLoader* CCLayerGradientLoader::loader()
{
    return newAutoreleasedLoader<CCLayerGradientLoader>();
}

CCNode* CCLayerGradientLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCLayerGradient::create();
}

void CCLayerGradientLoader::onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                   ccColor3B pCCColor3B, CCBReader* pCCBReader)
{
    // A gradient has two ends, so two names are matched. A plain "color" is not one of them and
    // goes on to the base loader, as CCLayerColorLoader is not among this class's bases.
    CCLayerGradient* gradient = static_cast<CCLayerGradient*>(pNode);
    if (strcmp(pPropertyName, "startColor") == 0)
        gradient->setStartColor(pCCColor3B);
    else if (strcmp(pPropertyName, "endColor") == 0)
        gradient->setEndColor(pCCColor3B);
    else
        CCLayerLoader::onHandlePropTypeColor3(pNode, pParent, pPropertyName, pCCColor3B, pCCBReader);
}

void CCLayerGradientLoader::onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 unsigned char pByte, CCBReader* pCCBReader)
{
    // The opacity of each end is set apart from its colour: "startOpacity" with 0 and "endOpacity"
    // with 255 passes those two values to the two setters and leaves the colours to the handler
    // above.
    CCLayerGradient* gradient = static_cast<CCLayerGradient*>(pNode);
    if (strcmp(pPropertyName, "startOpacity") == 0)
        gradient->setStartOpacity(pByte);
    else if (strcmp(pPropertyName, "endOpacity") == 0)
        gradient->setEndOpacity(pByte);
    else
        CCLayerLoader::onHandlePropTypeByte(pNode, pParent, pPropertyName, pByte, pCCBReader);
}

void CCLayerGradientLoader::onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                      ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "blendFunc") == 0)
        static_cast<CCLayerGradient*>(pNode)->setBlendFunc(pCCBlendFunc);
    else
        CCLayerLoader::onHandlePropTypeBlendFunc(pNode, pParent, pPropertyName, pCCBlendFunc, pCCBReader);
}

void CCLayerGradientLoader::onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                  CCPoint pPoint, CCBReader* pCCBReader)
{
    // The gradient's direction is delivered as a point property, so its x and y are the components
    // of a vector and not a position. They are passed on as read, without normalising here.
    if (strcmp(pPropertyName, "vector") == 0)
        static_cast<CCLayerGradient*>(pNode)->setVector(pPoint);
    else
        CCLayerLoader::onHandlePropTypePoint(pNode, pParent, pPropertyName, pPoint, pCCBReader);
}

CCMenuLoader* CCMenuLoader::loader()
{
    return newAutoreleasedLoader<CCMenuLoader>();
}

CCNode* CCMenuLoader::createCCNode(CCNode*, CCBReader*)
{
    // The menu starts with no items. It has no property handlers of its own, so its flags are
    // handled by CCLayerLoader.
    return CCMenu::create();
}

} // namespace extension
} // namespace fennec
