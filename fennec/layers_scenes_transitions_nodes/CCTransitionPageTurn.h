// The transition that turns the outgoing scene away like a page, or (backwards) turns the
// incoming scene in over it.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITIONPAGETURN_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCTRANSITIONPAGETURN_H

#include "layers_scenes_transitions_nodes/CCTransition.h"

NS_FN_BEGIN

class CCTransitionPageTurn : public CCTransitionScene
{
public:
    CCTransitionPageTurn();
    virtual ~CCTransitionPageTurn();

    static CCTransitionPageTurn* create(float t, CCScene* scene, bool backwards);

    using CCTransitionScene::initWithDuration;
    // The flag is stored before the base initialiser, whose scene order reads it.
    virtual bool initWithDuration(float t, CCScene* scene, bool backwards);

    CCActionInterval* actionWithSize(const CCSize& vector);
    virtual void onEnter();

    // 16 x 12 in a landscape window, 12 x 16 otherwise.
    static CCSize gridSizeForWindow();

protected:
    virtual void sceneOrder();

    bool m_bBack;
};

NS_FN_END

#endif
