// A node whose children draw only inside one rectangle, through the scissor test. Scissor
// clipping does not nest: an inner node replaces the outer rectangle and switches the test
// off when it is done.
#ifndef FENNEC_MISC_NODES_CCCLIPPINGREGIONNODE_H
#define FENNEC_MISC_NODES_CCCLIPPINGREGIONNODE_H

#include "base_nodes/CCNode.h"

NS_FN_BEGIN

class CCClippingRegionNode : public CCNode
{
public:
    static CCClippingRegionNode* create();
    static CCClippingRegionNode* create(const CCRect& clippingRegion);

    CCClippingRegionNode();
    virtual ~CCClippingRegionNode();

    CCRect getClippingRegion() const { return m_clippingRegion; }
    // In node coordinates; also the content size.
    void setClippingRegion(const CCRect& clippingRegion);
    bool isClippingEnabled() const { return m_clippingEnabled; }
    void setClippingEnabled(bool enabled) { m_clippingEnabled = enabled; }

    virtual void visit();

    // The scissor rectangle in points: the region's origin in world space, its size scaled
    // by the node's own scale.
    CCRect getScissorRect();

protected:
    CCRect m_clippingRegion;
    bool m_clippingEnabled;
};

NS_FN_END

#endif
