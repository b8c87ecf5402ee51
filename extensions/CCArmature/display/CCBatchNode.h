// Holds top-level armatures and draws the last run of all of them together, so armatures that
// share an atlas cost one draw call between them.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCBATCHNODE_H
#define FENNEC_EXTENSIONS_CCARMATURE_DISPLAY_CCBATCHNODE_H

#include "base_nodes/CCNode.h"

NS_FN_BEGIN
class CCTextureAtlas;
NS_FN_END

NS_FN_EXT_BEGIN

class CCBatchNode : public CCNode
{
public:
    static CCBatchNode* create();

    CCBatchNode();

    virtual bool init();
    using CCNode::addChild;
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void visit();
    virtual void draw();

protected:
    CCTextureAtlas* m_pAtlas;
};

NS_FN_EXT_END

#endif
