/*
 * Turns the properties of a scroll view node in a CCB scene into calls on a CCScrollView.
 * createCCNode makes the empty view, and the handlers then receive that node as pNode, one
 * property per call. A handler compares the property name with those it knows, applies a match and
 * passes other names to CCNodeLoader, so the common node properties keep working. The loader holds
 * no state of its own; results go straight into the node.
 */
#include "CCScrollViewLoader.h"

#include <cstring>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "platform/CCCommon.h"

namespace fennec {
namespace extension {

CCScrollViewLoader* CCScrollViewLoader::loader()
{
    return newAutoreleasedLoader<CCScrollViewLoader>();
}

// The handlers below cast pNode to CCScrollView without a check, so an override must return that
// class or one derived from it.
CCNode* CCScrollViewLoader::createCCNode(CCNode*, CCBReader*)
{
    return CCScrollView::create();
}

void CCScrollViewLoader::onHandlePropTypeSize(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize pSize,
                                              CCBReader* pCCBReader)
{
    // The size in the scene file becomes the view size, the visible window, and is not passed on
    // as the node's content size.
    if (strcmp(pPropertyName, "contentSize") == 0)
        static_cast<CCScrollView*>(pNode)->setViewSize(pSize);
    else
        CCNodeLoader::onHandlePropTypeSize(pNode, pParent, pPropertyName, pSize, pCCBReader);
}

void CCScrollViewLoader::onHandlePropTypeCCBFile(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                 CCNode* pCCBFileNode, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "container") != 0)
    {
        CCNodeLoader::onHandlePropTypeCCBFile(pNode, pParent, pPropertyName, pCCBFileNode, pCCBReader);
        return;
    }
    // A missing container file leaves the view's own empty container.
    if (pCCBFileNode == NULL)
        return;
    CCScrollView* view = static_cast<CCScrollView*>(pNode);
    // The container is swapped first so that updateInset works on the new one.
    view->setContainer(pCCBFileNode);
    view->updateInset();
}

void CCScrollViewLoader::onHandlePropTypeCheck(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool pCheck,
                                               CCBReader* pCCBReader)
{
    CCScrollView* view = static_cast<CCScrollView*>(pNode);
    if (strcmp(pPropertyName, "clipsToBounds") == 0)
        view->setClippingToBounds(pCheck);
    else if (strcmp(pPropertyName, "bounces") == 0)
        view->setBounceable(pCheck);
    else
        CCNodeLoader::onHandlePropTypeCheck(pNode, pParent, pPropertyName, pCheck, pCCBReader);
}

void CCScrollViewLoader::onHandlePropTypeFloat(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float pFloat,
                                               CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "scale") == 0)
        pNode->setScale(pFloat);
    else
        CCNodeLoader::onHandlePropTypeFloat(pNode, pParent, pPropertyName, pFloat, pCCBReader);
}

void CCScrollViewLoader::onHandlePropTypeIntegerLabeled(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                                        int pIntegerLabeled, CCBReader* pCCBReader)
{
    if (strcmp(pPropertyName, "direction") != 0)
        CCNodeLoader::onHandlePropTypeIntegerLabeled(pNode, pParent, pPropertyName, pIntegerLabeled, pCCBReader);
    else if (pIntegerLabeled < kCCScrollViewDirectionNone || pIntegerLabeled > kCCScrollViewDirectionBoth)
        CCLog("CCBReader: scroll direction %d is ignored", pIntegerLabeled);
    else
        static_cast<CCScrollView*>(pNode)->setDirection(static_cast<CCScrollViewDirection>(pIntegerLabeled));
}

} // namespace extension
} // namespace fennec
