// Builds menu items: the callback and enabled state every item has, and the three frames of an image item.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCMENUITEMLOADERS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCMENUITEMLOADERS_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Not registered: it makes no node of its own.
class CCMenuItemLoader : public CCNodeLoader
{
protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override = 0;
    void onHandlePropTypeBlock(CCNode* pNode, CCNode* pParent, const char* pPropertyName, BlockData* pBlockData, CCBReader* pCCBReader) override;
    void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck, CCBReader* pCCBReader) override;
};

class CCMenuItemImageLoader : public CCMenuItemLoader
{
public:
    static CCMenuItemImageLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
