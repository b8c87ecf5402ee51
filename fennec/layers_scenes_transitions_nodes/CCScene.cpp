// Scenes: window-sized, centred, and the first node stamped in every frame.
#include "layers_scenes_transitions_nodes/CCScene.h"

#include "CCDirector.h"

NS_FN_BEGIN

CCScene::CCScene()
{
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCScene::~CCScene()
{
}

CCScene* CCScene::create()
{
    CCScene* scene = new CCScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    CC_SAFE_DELETE(scene);
    return NULL;
}

bool CCScene::init()
{
    CCDirector* director = CCDirector::sharedDirector();
    if (director == NULL) {
        return false;
    }
    setContentSize(director->getWinSize());
    return true;
}

void CCScene::visit()
{
    // Draw orders are per frame: the scene is 1 and everything after it counts on.
    g_drawOrder = 0;
    CCNode::visit();
}

NS_FN_END
