/*
 * Keeps, beside the ordinary child list, an array of records that pair a child with its ratio and
 * offset. addChild fills both lists, and the two remove methods drop the record before the base
 * class lets the child go, because a record does not retain its child. On each visit the node sums
 * its own and its ancestors' positions, and only when that sum has changed does it place the
 * children again before drawing them.
 */
#include "tilemap_parallax_nodes/CCParallaxNode.h"

#include "ccMacros.h"

NS_FN_BEGIN

CCPointObject* CCPointObject::pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset)
{
    CCPointObject* point = new CCPointObject();
    point->initWithCCPoint(ratio, offset);
    point->autorelease();
    return point;
}

bool CCPointObject::initWithCCPoint(const CCPoint& ratio, const CCPoint& offset)
{
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = nullptr;
    return true;
}

CCParallaxNode* CCParallaxNode::create()
{
    CCParallaxNode* node = new CCParallaxNode();
    node->autorelease();
    return node;
}

// The first visit repositions the children unless the node really is at (-100, -100).
CCParallaxNode::CCParallaxNode() : m_pParallaxArray(ccArrayNew(5)), m_tLastPosition(ccp(-100, -100)) {}

CCParallaxNode::~CCParallaxNode()
{
    if (m_pParallaxArray != nullptr) {
        ccArrayFree(m_pParallaxArray);
    }
}

void CCParallaxNode::addChild(CCNode* child, unsigned int zOrder, const CCPoint& ratio, const CCPoint& offset)
{
    CCAssert(child != nullptr, "Argument must be non-nil");
    if (child == nullptr || !acceptsSubtree(child)) {
        return;
    }
    CCPointObject* point = CCPointObject::pointWithCCPoint(ratio, offset);
    point->setChild(child);
    ccArrayAppendObjectWithResize(m_pParallaxArray, point);

    const CCPoint& own = getPosition();
    // Gives the child a place at once, before any visit has run.
    child->setPosition(ccp(own.x * ratio.x + offset.x, own.y * ratio.y + offset.y));
    CCNode::addChild(child, int(zOrder), child->getTag());
}

void CCParallaxNode::removeChild(CCNode* child, bool cleanup)
{
    for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
        CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
        if (point->getChild() == child) {
            // The true argument releases the record; the loop stops here because the indexes
            // behind it have moved.
            ccArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
            break;
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    ccArrayRemoveAllObjects(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

CCPoint CCParallaxNode::absolutePosition()
{
    CCPoint position = getPosition();
    // Only positions are added, so the scale and rotation of ancestors play no part.
    for (CCNode* node = getParent(); node != nullptr; node = node->getParent()) {
        const CCPoint& p = node->getPosition();
        position.x += p.x;
        position.y += p.y;
    }
    return position;
}

void CCParallaxNode::visit()
{
    const CCPoint position = absolutePosition();
    if (!position.equals(m_tLastPosition)) {
        for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
            CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
            const CCPoint& ratio = point->getRatio();
            const CCPoint& offset = point->getOffset();
            // Subtracting the position cancels the movement the child inherits. At x = 100, ratio
            // 0.5 and offset 10 the child gets -40, which shows at 100 - 40 = 60, that is 100 *
            // 0.5 + 10.
            point->getChild()->setPosition(ccp(-position.x + position.x * ratio.x + offset.x,
                                               -position.y + position.y * ratio.y + offset.y));
        }
        m_tLastPosition = position;
    }
    CCNode::visit();
}

NS_FN_END
