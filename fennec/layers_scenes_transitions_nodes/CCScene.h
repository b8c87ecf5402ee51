// The root of every tree the director shows; it restarts the draw-order count each frame.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCSCENE_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCSCENE_H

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
};

NS_FN_END

#endif
