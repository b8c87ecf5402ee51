// Builds bitmap-font and TrueType labels.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCLABELLOADERS_H
#define FENNEC_EXTENSIONS_CCBREADER_CCLABELLOADERS_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// Handles what is special to bitmap-font labels and leaves shared node properties to CCNodeLoader.
// An override must forward names it does not know, or the base loader never sees them.
class CCLabelBMFontLoader : public CCNodeLoader
{
public:
    static CCLabelBMFontLoader* loader();

protected:
    // The node made here must be a CCLabelBMFont, since the handlers below cast to that class
    // without a check.
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    // The one handler that can refuse a value for its own property: a font that does not load
    // leaves the label unchanged.
    void onHandlePropTypeFntFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFntFile, CCBReader* pCCBReader) override;
    void onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText, CCBReader* pCCBReader) override;
};

// A sibling of the bitmap loader, not a subclass, so colour, opacity, blending and text are
// handled again for the other label class. A change to one of those may be needed in both.
class CCLabelTTFLoader : public CCNodeLoader
{
public:
    static CCLabelTTFLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeColor3(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B pCCColor3B, CCBReader* pCCBReader) override;
    void onHandlePropTypeByte(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char pByte, CCBReader* pCCBReader) override;
    void onHandlePropTypeBlendFunc(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccBlendFunc pCCBlendFunc, CCBReader* pCCBReader) override;
    // The font takes two properties here, a name through this handler and a size through
    // onHandlePropTypeFloatScale().
    void onHandlePropTypeFontTTF(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pFontTTF, CCBReader* pCCBReader) override;
    void onHandlePropTypeText(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText, CCBReader* pCCBReader) override;
    void onHandlePropTypeFloatScale(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloatScale, CCBReader* pCCBReader) override;
    // Carries both alignments as plain numbers; values outside 0 to 2 are logged and ignored.
    void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int pIntegerLabeled, CCBReader* pCCBReader) override;
    void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
