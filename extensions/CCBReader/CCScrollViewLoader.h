// Builds scroll views; the container is the root of a nested scene file.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCSCROLLVIEWLOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCSCROLLVIEWLOADER_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

// One instance can serve many nodes, since it adds no fields and the node under construction comes
// in as a parameter. A new property goes into the handler for its value type, with a call to the
// CCNodeLoader version for names that do not match.
class CCScrollViewLoader : public CCNodeLoader
{
public:
    static CCScrollViewLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize, CCBReader* pCCBReader) override;
    void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pCCBFileNode, CCBReader* pCCBReader) override;
    void onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck, CCBReader* pCCBReader) override;
    void onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloat, CCBReader* pCCBReader) override;
    // The integer is the numeric value of CCScrollViewDirection, so the enum's numbering must stay
    // in step with the scene files.
    void onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int pIntegerLabeled, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
