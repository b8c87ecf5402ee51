// Layers: window-sized input receivers that register with the dispatchers while running.
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include "CCDirector.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/ios/CCAccelerometer.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Ties a node to the touch, accelerometer and keypad dispatchers and passes acceleration and key
// events on to the script engine. The enabled flags are kept apart from the registrations: a
// setter reaches its dispatcher only while the layer runs, onEnter() registers what the flags ask
// for, and onExit() withdraws it but leaves the flags set. Script handler entries are held by a
// retain of the layer's own until they are replaced, unregistered or the layer is destroyed.
NS_FN_BEGIN

CCLayer::CCLayer()
    : m_bAccelerometerEnabled(false),
      m_bKeypadEnabled(false),
      m_pScriptKeypadHandlerEntry(NULL),
      m_pScriptAccelerateHandlerEntry(NULL)
{
    // The position places the lower left corner, while the centred anchor still serves as the
    // pivot for scaling and rotation.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCLayer::~CCLayer()
{
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

CCLayer* CCLayer::create()
{
    CCLayer* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    // A layer whose init() failed was never autoreleased, so it is deleted here directly.
    CC_SAFE_DELETE(layer);
    return NULL;
}

bool CCLayer::init()
{
    CCDirector* director = CCDirector::sharedDirector();
    if (director == NULL) {
        return false;
    }
    // This call is virtual: in a CCLayerColor it runs that class's override, which writes the
    // window size into the vertices before the layer's own size is known.
    setContentSize(director->getWinSize());
    // The window rectangle is the layer's own hit area, so a touch-enabled node holding a
    // layer is hit anywhere on the window.
    const CCSize winSize = director->getWinSize();
    setCascadeBoundingBox(CCRectMake(0, 0, winSize.width, winSize.height));
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

// ---------------------------------------------------------------- touch

void CCLayer::registerWithTouchDispatcher()
{
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    CCTouchScriptHandlerEntry* entry = getScriptTouchHandlerEntry();
    if (entry) {
        // A multi-touch entry is added as a standard delegate at 0, so its priority and swallow
        // setting are not used. The return below keeps the layer from registering a second time by
        // its touch mode.
        if (entry->isMultiTouches()) {
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, entry->getPriority(), entry->getSwallowsTouches());
        }
        return;
    }
    if (CCNode::getTouchMode() == kCCTouchesAllAtOnce) {
        dispatcher->addStandardDelegate(this, 0);
    } else {
        dispatcher->addTargetedDelegate(this, CCNode::getTouchPriority(), true);
    }
}

void CCLayer::unregisterWithTouchDispatcher()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

// ---------------------------------------------------------------- accelerometer

bool CCLayer::isAccelerometerEnabled()
{
    return m_bAccelerometerEnabled;
}

void CCLayer::setAccelerometerEnabled(bool enabled)
{
    if (enabled == m_bAccelerometerEnabled) {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    // While the layer is not running only the flag changes; onEnter() acts on it later.
    if (m_bRunning) {
        CCDirector::sharedDirector()->getAccelerometer()->setDelegate(enabled ? this : NULL);
    }
}

void CCLayer::setAccelerometerInterval(double interval)
{
    // The interval is not stored. A call made while the layer is disabled or not running has no
    // effect, so it has to be made again once the layer is running.
    if (m_bAccelerometerEnabled && m_bRunning) {
        CCDirector::sharedDirector()->getAccelerometer()->setAccelerometerInterval(
            static_cast<float>(interval));
    }
}

void CCLayer::didAccelerate(CCAcceleration* pAccelerationValue)
{
    // Only the script type is tested here, not whether an accelerate handler is registered. A
    // native subclass that wants the readings overrides this method.
    if (m_eScriptType == kScriptEngineNone) {
        return;
    }
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->executeAccelerometerEvent(this, pAccelerationValue);
    }
}

void CCLayer::registerScriptAccelerateHandler(int nHandler)
{
    // The old entry is released first, or its retain would be lost when the pointer is
    // overwritten. The retain below keeps the new entry alive beyond the autorelease pool.
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler()
{
    // The pointer is nulled as well as released, so a repeated call, or one with no entry, does
    // nothing.
    CC_SAFE_RELEASE_NULL(m_pScriptAccelerateHandlerEntry);
}

// ---------------------------------------------------------------- keypad

bool CCLayer::isKeypadEnabled()
{
    return m_bKeypadEnabled;
}

void CCLayer::setKeypadEnabled(bool enabled)
{
    // Setting the same value again stops here, so a running layer is not added to or removed from
    // the dispatcher twice in a row.
    if (enabled == m_bKeypadEnabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (!m_bRunning) {
        return;
    }
    CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled) {
        dispatcher->addDelegate(this);
    } else {
        dispatcher->removeDelegate(this);
    }
}

void CCLayer::registerScriptKeypadHandler(int nHandler)
{
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler()
{
    CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry);
}

void CCLayer::keyBackClicked()
{
    // A JavaScript layer gets the back key even with no handler entry; layers of other types need
    // one.
    if (!m_pScriptKeypadHandlerEntry && m_eScriptType != kScriptEngineJavaScript) {
        return;
    }
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->executeLayerKeypadEvent(this, kTypeBackClicked);
    }
}

void CCLayer::keyMenuClicked()
{
    // Unlike the back key, the menu key needs an entry whatever the script type.
    if (!m_pScriptKeypadHandlerEntry) {
        return;
    }
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine()) {
        engine->executeLayerKeypadEvent(this, kTypeMenuClicked);
    }
}

// ---------------------------------------------------------------- lifecycle

void CCLayer::onEnter()
{
    // Touch registration happens inside the node's enter, after the children's.
    CCNode::onEnter();
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bAccelerometerEnabled) {
        director->getAccelerometer()->setDelegate(this);
    }
    if (m_bKeypadEnabled) {
        director->getKeypadDispatcher()->addDelegate(this);
    }
}

void CCLayer::onExit()
{
    CCDirector* director = CCDirector::sharedDirector();
    // The flags themselves stay true, so a layer that is entered again registers again without its
    // setters being called.
    if (m_bAccelerometerEnabled) {
        director->getAccelerometer()->setDelegate(NULL);
    }
    if (m_bKeypadEnabled) {
        director->getKeypadDispatcher()->removeDelegate(this);
    }
    CCNode::onExit();
}

void CCLayer::onEnterTransitionDidFinish()
{
    // The accelerometer takes one delegate, not a list. During a transition the outgoing scene's
    // layer can leave after this one entered and set the delegate to NULL, so it is claimed again
    // here.
    if (m_bAccelerometerEnabled) {
        CCDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
}

NS_FN_END
