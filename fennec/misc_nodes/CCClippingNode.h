// A node that draws its children only where its stencil node drew (or, inverted, only where
// it did not), through one bit of the stencil buffer per nesting level.
#ifndef FENNEC_MISC_NODES_CCCLIPPINGNODE_H
#define FENNEC_MISC_NODES_CCCLIPPINGNODE_H

#include "base_nodes/CCNode.h"

NS_FN_BEGIN

class CCClippingNode : public CCNode
{
public:
    static CCClippingNode* create();
    static CCClippingNode* create(CCNode* pStencil);

    CCClippingNode();
    virtual ~CCClippingNode();

    virtual bool init();
    virtual bool init(CCNode* pStencil);

    // The stencil is no child: it gets the enter and exit calls from here.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void visit();

    CCNode* getStencil() const { return m_pStencil; }
    // The stencil can't be this node or one of its ancestors.
    void setStencil(CCNode* pStencil);
    // Below 1, the stencil writes its bit only where its texture's alpha exceeds this value.
    GLfloat getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(GLfloat fAlphaThreshold) { m_fAlphaThreshold = fAlphaThreshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool bInverted) { m_bInverted = bInverted; }

    // The stencil bits of the GL surface, read by the first init of the process; -1 before.
    static int getStencilBits();

protected:
    // Entering, leaving or drawing the stencil goes on below this node's level; false (with a
    // line, once) when that would take the walk deeper than a tree may be.
    bool beginStencilCrossing(unsigned int& levelsBefore);
    void endStencilCrossing(unsigned int levelsBefore);

    CCNode* m_pStencil;
    GLfloat m_fAlphaThreshold;
    bool m_bInverted;
    bool m_bStencilTooDeepWarned;
};

NS_FN_END

#endif
