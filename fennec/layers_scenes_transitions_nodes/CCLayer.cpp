// Layers cover the window and position themselves by their origin, not their anchor.
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include "CCDirector.h"

NS_FN_BEGIN

CCLayer::CCLayer()
{
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCLayer::~CCLayer()
{
}

CCLayer* CCLayer::create()
{
    CCLayer* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    CC_SAFE_DELETE(layer);
    return NULL;
}

bool CCLayer::init()
{
    CCDirector* director = CCDirector::sharedDirector();
    if (director == NULL) {
        return false;
    }
    setContentSize(director->getWinSize());
    m_bTouchEnabled = false;
    return true;
}

NS_FN_END
