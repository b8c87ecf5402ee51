// The scissor clipping node.
#include "misc_nodes/CCClippingRegionNode.h"

#include "CCDirector.h"
#include "platform/ios/CCEGLView.h"
#include "shaders/ccGLStateCache.h"

NS_FN_BEGIN

CCClippingRegionNode::CCClippingRegionNode() : m_clippingRegion(CCRectZero), m_clippingEnabled(true) {}

CCClippingRegionNode::~CCClippingRegionNode() {}

CCClippingRegionNode* CCClippingRegionNode::create()
{
    CCClippingRegionNode* node = new CCClippingRegionNode();
    node->autorelease();
    return node;
}

CCClippingRegionNode* CCClippingRegionNode::create(const CCRect& clippingRegion)
{
    CCClippingRegionNode* node = new CCClippingRegionNode();
    node->setClippingRegion(clippingRegion);
    node->autorelease();
    return node;
}

void CCClippingRegionNode::setClippingRegion(const CCRect& clippingRegion)
{
    m_clippingRegion = clippingRegion;
    setContentSize(clippingRegion.size);
}

// A region 100 points wide on a node with an x scale of 2 gives a scissor rectangle 200 points
// wide.
CCRect CCClippingRegionNode::getScissorRect()
{
    const CCPoint origin = convertToWorldSpace(m_clippingRegion.origin);
    return CCRectMake(origin.x, origin.y, m_clippingRegion.size.width * m_fScaleX,
                      m_clippingRegion.size.height * m_fScaleY);
}

void CCClippingRegionNode::visit()
{
    CCEGLView* view = CCDirector::sharedDirector()->getOpenGLView();
    if (m_clippingEnabled && view) {
        // Draws still pending were issued before this node and must reach GL while the test is
        // off, or this node's rectangle would cut them.
        ccGLFlushPendingDraws();
        glEnable(GL_SCISSOR_TEST);
        const CCRect rect = getScissorRect();
        view->setScissorInPoints(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }
    // The rectangle applies to whatever the base visit draws, so it has to be in place by now.
    CCNode::visit();
    if (m_clippingEnabled) {
        // The reverse of the flush above: draws the children left pending must go out while the
        // test is still on, or they would escape the clipping.
        ccGLFlushPendingDraws();
        glDisable(GL_SCISSOR_TEST);
    }
}

NS_FN_END
