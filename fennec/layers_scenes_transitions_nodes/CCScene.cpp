// Scenes: window-sized, centred, the first node stamped in every frame, and the hit test
// of their touch-enabled nodes.
#include "layers_scenes_transitions_nodes/CCScene.h"

#include "CCDirector.h"
#include "touch_dispatcher/CCTouch.h"

NS_FN_BEGIN

CCScene::CCScene() : m_pTouchableNodes(NULL), m_pTouchTargets(NULL)
{
    m_pTouchableNodes = CCArray::createWithCapacity(100);
    m_pTouchableNodes->retain();
    m_pTouchTargets = new CCDictionary();
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCScene::~CCScene()
{
    CC_SAFE_RELEASE(m_pTouchableNodes);
    CC_SAFE_RELEASE(m_pTouchTargets);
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

void CCScene::addTouchableNode(CCNode* node)
{
    if (!node || m_pTouchableNodes->containsObject(node)) {
        return;
    }
    m_pTouchableNodes->addObject(node);
    if (!m_bTouchEnabled) {
        setTouchEnabled(true);
    }
}

void CCScene::removeTouchableNode(CCNode* node)
{
    m_pTouchableNodes->removeObject(node);
    if (m_pTouchableNodes->count() == 0 && m_bTouchEnabled) {
        setTouchEnabled(false);
    }
}

void CCScene::sortAllTouchableNodes()
{
    // Insertion sort, stable, highest draw order first: the array is nearly sorted from
    // one touch to the next.
    ccArray* arr = m_pTouchableNodes->data;
    for (unsigned int i = 1; i < arr->num; ++i) {
        CCObject* moving = arr->arr[i];
        const unsigned int order = static_cast<CCNode*>(moving)->getDrawOrder();
        int j = static_cast<int>(i) - 1;
        while (j >= 0 && static_cast<CCNode*>(arr->arr[j])->getDrawOrder() < order) {
            arr->arr[j + 1] = arr->arr[j];
            --j;
        }
        arr->arr[j + 1] = moving;
    }
}

bool CCScene::isVisibleUpToRoot(CCNode* node)
{
    for (CCNode* n = node; n != NULL; n = n->getParent()) {
        if (!n->isVisible()) {
            return false;
        }
    }
    return true;
}

CCNode* CCScene::getTouchTarget(int touchId)
{
    return static_cast<CCNode*>(m_pTouchTargets->objectForKey(touchId));
}

void CCScene::clearTouchTarget(int touchId)
{
    m_pTouchTargets->removeObjectForKey(touchId);
}

bool CCScene::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    const int touchId = pTouch->getID();
    clearTouchTarget(touchId);

    const CCPoint location = pTouch->getLocation();
    sortAllTouchableNodes();

    // A began handler may add or remove touchable nodes: the walk goes over a copy.
    CCArray* candidates = CCArray::createWithCapacity(m_pTouchableNodes->count());
    candidates->addObjectsFromArray(m_pTouchableNodes);
    CCObject* obj = NULL;
    CCARRAY_FOREACH(candidates, obj)
    {
        CCNode* node = static_cast<CCNode*>(obj);
        if (!isVisibleUpToRoot(node)) {
            continue;
        }
        if (!node->getCascadeBoundingBox(true).containsPoint(location)) {
            continue;
        }
        node->retain();
        const bool accepted = node->ccTouchBegan(pTouch, pEvent);
        // A node that left the stage in its own began handler keeps the claim for the
        // scene but gets no later phases.
        if (accepted && node->isRunning()) {
            m_pTouchTargets->setObject(node, touchId);
        }
        node->release();
        if (accepted) {
            return true;
        }
    }
    return false;
}

void CCScene::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CCNode* target = getTouchTarget(pTouch->getID());
    if (!target) {
        return;
    }
    if (!target->isRunning()) {
        clearTouchTarget(pTouch->getID());
        return;
    }
    target->ccTouchMoved(pTouch, pEvent);
}

void CCScene::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CCNode* target = getTouchTarget(pTouch->getID());
    if (!target) {
        return;
    }
    // Kept alive through its handler, which may remove it from the tree.
    target->retain();
    clearTouchTarget(pTouch->getID());
    target->ccTouchEnded(pTouch, pEvent);
    target->release();
}

void CCScene::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CCNode* target = getTouchTarget(pTouch->getID());
    if (!target) {
        return;
    }
    target->retain();
    clearTouchTarget(pTouch->getID());
    target->ccTouchCancelled(pTouch, pEvent);
    target->release();
}

NS_FN_END
