// A node that moves its registered children at their own rates as it (or any ancestor)
// moves, to fake depth: small ratios scroll slowly like a far background, large ones fast.
#ifndef FENNEC_TILEMAP_PARALLAX_NODES_CCPARALLAXNODE_H
#define FENNEC_TILEMAP_PARALLAX_NODES_CCPARALLAXNODE_H

#include "base_nodes/CCNode.h"
#include "support/data_support/ccCArray.h"

NS_FN_BEGIN

// One registered child with its ratio and offset; the child is held by the parallax node as
// an ordinary node child, so it is not retained here.
class CCPointObject : public CCObject
{
public:
    static CCPointObject* pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset);
    bool initWithCCPoint(const CCPoint& ratio, const CCPoint& offset);

    virtual const CCPoint& getRatio() { return m_tRatio; }
    virtual void setRatio(const CCPoint& ratio) { m_tRatio = ratio; }
    virtual const CCPoint& getOffset() { return m_tOffset; }
    virtual void setOffset(const CCPoint& offset) { m_tOffset = offset; }
    virtual CCNode* getChild() { return m_pChild; }
    virtual void setChild(CCNode* child) { m_pChild = child; }

private:
    CCPoint m_tRatio;
    CCPoint m_tOffset;
    CCNode* m_pChild = nullptr;
};

class CCParallaxNode : public CCNode
{
public:
    static CCParallaxNode* create();
    CCParallaxNode();
    virtual ~CCParallaxNode();

    using CCNode::addChild;
    // Registers the child: it sits at position * ratio + offset in the node's space.
    virtual void addChild(CCNode* child, unsigned int zOrder, const CCPoint& ratio, const CCPoint& offset);
    using CCNode::removeChild;
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void visit();

    virtual ccArray* getParallaxArray() { return m_pParallaxArray; }
    virtual void setParallaxArray(ccArray* array) { m_pParallaxArray = array; }

    // The node's position plus the positions of all its ancestors.
    CCPoint absolutePosition();

private:
    ccArray* m_pParallaxArray;
    CCPoint m_tLastPosition;
};

NS_FN_END

#endif
