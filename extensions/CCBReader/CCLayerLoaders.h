// Loaders of the layer family: plain, colour and gradient layers, and menus.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCLAYERLOADERS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCLAYERLOADERS_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Base of the other loaders here, so a change to its check handler also reaches colour layers,
// gradients and menus.
class CCLayerLoader : public CCNodeLoader
{
public:
    // Static, so it is hidden and not overridden by the loader() of a subclass. A subclass without
    // its own would inherit this one and build plain layers.
    static CCLayerLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    // Casts the node to CCLayer, so a subclass must create nodes that derive from CCLayer.
    void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck, CCBReader* pCCBReader) override;
};

// Adds a single colour, an opacity and a blend function; the input switches are inherited.
class CCLayerColorLoader : public CCLayerLoader
{
public:
    static CCLayerColorLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
};

// Derives from CCLayerLoader directly, so "color" and "opacity" as handled for colour layers are
// not inherited.
class CCLayerGradientLoader : public CCLayerLoader
{
public:
    static CCLayerGradientLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    // Takes the gradient's direction; other points, such as a position, are forwarded.
    void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPoint, CCBReader* pCCBReader) override;
};

// Differs from CCLayerLoader just in the node it creates.
class CCMenuLoader : public CCLayerLoader
{
public:
    static CCMenuLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
