// Builds the placeholder of a nested scene file and hands it the file's root.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBFILELOADER_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBFILELOADER_H

#include "CCNodeLoader.h"

namespace fennec {
namespace extension {

class CCBFileLoader : public CCNodeLoader
{
public:
    static CCBFileLoader* loader();

protected:
    CCNode* createCCNode(CCNode* pParent, CCBReader* pCCBReader) override;
    void onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pCCBFileNode, CCBReader* pCCBReader) override;
};

} // namespace extension
} // namespace fennec

#endif
