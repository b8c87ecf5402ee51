// The root of every tree the director shows. It restarts the draw-order count each frame
// and hit-tests new touches against its touch-enabled nodes, topmost drawn first.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCSCENE_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCSCENE_H

#include "cocoa/CCDictionary.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_FN_BEGIN

class CCScene : public CCLayer
{
public:
    CCScene();
    virtual ~CCScene();

    static CCScene* create();

    virtual bool init();
    virtual void visit();

    // The scene takes touches (as one targeted, swallowing handler) exactly while it has
    // touchable nodes.
    void addTouchableNode(CCNode* node);
    void removeTouchableNode(CCNode* node);
    // Highest draw order first; equal draw orders keep their order.
    void sortAllTouchableNodes();
    CCArray* getTouchableNodes() { return m_pTouchableNodes; }
    // The node that took the touch with this id at its beginning and still gets its phases.
    CCNode* getTouchTarget(int touchId);

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

private:
    static bool isVisibleUpToRoot(CCNode* node);
    void clearTouchTarget(int touchId);

    CCArray* m_pTouchableNodes;
    // One target per touch id: a second finger must not take the first one's node, which
    // would then never see its touch end.
    CCDictionary* m_pTouchTargets;
};

NS_FN_END

#endif
