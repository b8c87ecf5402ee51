// The node that takes input from the platform dispatchers. Here it is the window-sized,
// centred base of scenes; touch, keypad and accelerometer input come with the input layer.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYER_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYER_H

#include "base_nodes/CCNode.h"

NS_FN_BEGIN

class CCLayer : public CCNode
{
public:
    CCLayer();
    virtual ~CCLayer();

    static CCLayer* create();

    virtual bool init();
};

NS_FN_END

#endif
