#include "CCBFileLoader.h"

#include <cstring>

#include "CCBReader.h"

namespace fennec {
namespace extension {

CCBFileLoader* CCBFileLoader::loader()
{
    return newAutoreleasedLoader<CCBFileLoader>();
}

CCNode* CCBFileLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCBFile::create();
}

void CCBFileLoader::onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCNode* pCCBFileNode, CCBReader* pCCBReader)
{
    // Overrides for a nested root come through this loader too, so the node may be that root.
    CCBFile* placeholder = dynamic_cast<CCBFile*>(pNode);
    if (strcmp(pPropertyName, "ccbFile") == 0 && placeholder != NULL)
        placeholder->setCCBFileNode(pCCBFileNode);
    else
        CCNodeLoader::onHandlePropTypeCCBFile(pNode, pParent, pPropertyName, pCCBFileNode, pCCBReader);
}

} // namespace extension
} // namespace fennec
