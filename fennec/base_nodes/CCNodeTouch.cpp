// Node touch: registration with the scene's touchable nodes and the hand-over of every
// touch phase to the node's script touch handler.
#include "base_nodes/CCNode.h"

#include "ccMacros.h"
#include "layers_scenes_transitions_nodes/CCScene.h"

// Puts a node on its scene's list of touchable nodes and forwards touches to the script engine.
// The list is changed only while the node runs under a scene; otherwise setTouchEnabled just
// records the flag. Mode, priority and the script handler entry live in the optional extras, and
// getters fall back to defaults when there are none. The touch callbacks choose by m_eScriptType
// whether a script is called, and an engine that is absent answers 0.
NS_FN_BEGIN

CCScene* CCNode::getScene()
{
    // The climb starts at the parent, so a node without one, a root scene included, gets NULL.
    if (!m_bRunning || !m_pParent) {
        return NULL;
    }
    CCNode* root = m_pParent;
    while (root->m_pParent) {
        root = root->m_pParent;
    }
    // NULL as well when the topmost node is not a scene, which makes registration a no-op.
    return dynamic_cast<CCScene*>(root);
}

void CCNode::registerWithTouchDispatcher()
{
    if (CCScene* scene = getScene()) {
        scene->addTouchableNode(this);
    }
}

void CCNode::unregisterWithTouchDispatcher()
{
    if (CCScene* scene = getScene()) {
        scene->removeTouchableNode(this);
    }
}

// Replaces an earlier handler. This stores the entry only; whether the node receives touches is
// still up to setTouchEnabled.
void CCNode::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority,
                                        bool bSwallowsTouches)
{
    unregisterScriptTouchHandler();
    CCTouchScriptHandlerEntry* entry =
        CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    // This reference is the one unregisterScriptTouchHandler releases.
    entry->retain();
    extras().scriptTouchHandlerEntry = entry;
}

void CCNode::unregisterScriptTouchHandler()
{
    if (m_pExtras) {
        // The pointer is also set to NULL, so a second call does nothing.
        CC_SAFE_RELEASE_NULL(m_pExtras->scriptTouchHandlerEntry);
    }
}

void CCNode::setTouchEnabled(bool enabled)
{
    // Stops a repeated call from adding the node to the scene twice.
    if (m_bTouchEnabled == enabled) {
        return;
    }
    m_bTouchEnabled = enabled;
    if (!m_bRunning) {
        return;
    }
    if (enabled) {
        registerWithTouchDispatcher();
    } else {
        unregisterWithTouchDispatcher();
    }
}

void CCNode::setTouchMode(ccTouchesMode mode)
{
    // The getter's default counts too: choosing kCCTouchesOneByOne on a node without extras
    // returns here and creates none.
    if (getTouchMode() == mode) {
        return;
    }
    extras().touchMode = mode;
    // Registered again under the new mode.
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCNode::getTouchMode()
{
    return m_pExtras ? m_pExtras->touchMode : kCCTouchesOneByOne;
}

void CCNode::setTouchPriority(int priority)
{
    if (getTouchPriority() == priority) {
        return;
    }
    extras().touchPriority = priority;
    if (m_bTouchEnabled) {
        // Off and on again, because setTouchEnabled(true) alone would return early on an unchanged
        // flag. On a node that is not running this only flips the flag twice.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCNode::getTouchPriority()
{
    return m_pExtras ? m_pExtras->touchPriority : 0;
}

int CCNode::excuteScriptTouchHandler(int nEventType, CCTouch* pTouch)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return engine ? engine->executeNodeTouchEvent(this, nEventType, pTouch) : 0;
}

int CCNode::excuteScriptTouchHandler(int nEventType, CCSet* pTouches)
{
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return engine ? engine->executeNodeTouchesEvent(this, nEventType, pTouches) : 0;
}

// The script's answer becomes the result: nonzero is true, while 0, also given when there is no
// engine, is false. A node without a script type must override this, or the check below fails and
// does not return.
bool CCNode::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        return excuteScriptTouchHandler(kScriptTouchBegan, pTouch) != 0;
    }
    CCAssert(false, "Layer#ccTouchBegan override me");
    return true;
}

// Optional, unlike ccTouchBegan: without a script type it does nothing, and the script's answer is
// dropped.
void CCNode::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchMoved, pTouch);
    }
}

void CCNode::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchEnded, pTouch);
    }
}

void CCNode::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchCancelled, pTouch);
    }
}

// The CCSet argument selects the overload that calls executeNodeTouchesEvent; the event codes are
// the same as for single touches.
void CCNode::ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchBegan, pTouches);
    }
}

void CCNode::ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchMoved, pTouches);
    }
}

void CCNode::ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchEnded, pTouches);
    }
}

void CCNode::ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent)
{
    CC_UNUSED_PARAM(pEvent);
    if (m_eScriptType != kScriptEngineNone) {
        excuteScriptTouchHandler(kScriptTouchCancelled, pTouches);
    }
}

NS_FN_END
