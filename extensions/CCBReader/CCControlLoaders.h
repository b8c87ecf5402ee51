// Builds controls: the state and callback every control has, and the per-state titles and backgrounds of buttons (a name ending in |1, |2 or |3 is for the normal, highlighted or disabled state).
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCCONTROLLOADERS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCCONTROLLOADERS_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Not registered: it makes no node of its own.
class CCControlLoader : public CCNodeLoader
{
protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override = 0;
    void onHandlePropTypeBlockCCControl(CCNode* pNode, CCNode* pParent, const char* pPropertyName, BlockCCControlData* pBlockCCControlData, CCBReader* pCCBReader) override;
    void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck, CCBReader* pCCBReader) override;
};

class CCControlButtonLoader : public CCControlLoader
{
public:
    static CCControlButtonLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck, CCBReader* pCCBReader) override;
    void onHandlePropTypeString(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pString, CCBReader* pCCBReader) override;
    void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontTTF, CCBReader* pCCBReader) override;
    void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloatScale, CCBReader* pCCBReader) override;
    void onHandlePropTypePoint(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint pPoint, CCBReader* pCCBReader) override;
    void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize, CCBReader* pCCBReader) override;
    void onHandlePropTypeSpriteFrame(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSpriteFrame* pCCSpriteFrame, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
