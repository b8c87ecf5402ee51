/*
 * Keeps the state flags of a touch control and delivers its events. Registrations live in
 * m_pDispatchTable, one list of invocations per event bit, and script handlers in a map with one
 * id per event. sendActionsForControlEvents splits a mask into its bits and, for each, calls the
 * native targets first and the script handler second. The state setters store a flag and call the
 * virtual needsLayout, through which a subclass redraws itself. init must have run before events
 * are registered or sent, because it creates the table.
 */
#include "extensions/GUI/CCControlExtension/CCControl.h"

#include "script_support/CCScriptSupport.h"
#include "touch_dispatcher/CCTouch.h"

NS_FN_EXT_BEGIN

using namespace fennec;

CCControl* CCControl::create()
{
    CCControl* control = new CCControl();
    control->autorelease();
    return control->init() ? control : NULL;
}

CCControl::CCControl()
    : m_eState(CCControlStateNormal), m_bEnabled(false), m_bSelected(false), m_bHighlighted(false),
      m_pDispatchTable(NULL)
{
}

CCControl::~CCControl()
{
    CC_SAFE_RELEASE(m_pDispatchTable);
}

bool CCControl::init()
{
    if (!CCNode::init()) {
        return false;
    }
    m_eState = CCControlStateNormal;
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    // These setters are virtual, so a subclass's overrides and its needsLayout run here, before
    // the subclass has finished its own init.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    // Lets init run again without leaking the old table. The new one keeps the reference from new,
    // which the destructor releases.
    CC_SAFE_RELEASE(m_pDispatchTable);
    m_pDispatchTable = new CCDictionary();
    m_mapHandleOfControlEvent.clear();
    return true;
}

void CCControl::onEnter()
{
    CCNode::onEnter();
}

void CCControl::onExit()
{
    CCNode::onExit();
}

// Bits are handled from low to high: TouchDown | TouchUpInside is 1 + 32 = 33, so passes 0 and 5
// send. Bits above the ninth are ignored. A registration removed during its own event is still
// called in that round.
void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents)
{
    // Kept alive through the calls: a target may remove the control from the tree.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        const CCControlEvent event = 1u << i;
        if ((controlEvents & event) == 0) {
            continue;
        }
        // A copy: an invocation may add or remove registrations of this event.
        CCArray* list = dispatchListforControlEvent(event);
        CCArray* invocations = CCArray::createWithCapacity(list->count());
        invocations->addObjectsFromArray(list);
        CCObject* obj = NULL;
        CCARRAY_FOREACH(invocations, obj)
        {
            static_cast<CCInvocation*>(obj)->invoke(this);
        }
        if (m_eScriptType == kScriptEngineNone) {
            continue;
        }
        const int handler = getHandleOfControlEvent(event);
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        // -1 is the value getHandleOfControlEvent gives when no handler is stored.
        if (handler != -1 && engine) {
            engine->executeEvent(handler, "", this, NULL);
        }
    }
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if (controlEvents & (1u << i)) {
            addTargetWithActionForControlEvent(target, action, 1u << i);
        }
    }
}

// Duplicates are not filtered: the same target and action added twice are called twice.
void CCControl::addTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                   CCControlEvent controlEvent)
{
    dispatchListforControlEvent(controlEvent)
        ->addObject(invocationWithTargetAndActionForControlEvent(target, action, controlEvent));
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if (controlEvents & (1u << i)) {
            removeTargetWithActionForControlEvent(target, action, 1u << i);
        }
    }
}

void CCControl::removeTargetWithActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                      CCControlEvent controlEvent)
{
    CCArray* list = dispatchListforControlEvent(controlEvent);
    // With both arguments NULL the whole list goes. With one NULL, that argument matches any
    // registration and the other decides.
    if (!target && !action) {
        list->removeAllObjects();
        return;
    }
    // Runs backwards so that a removal shifts only entries already visited.
    for (int i = static_cast<int>(list->count()) - 1; i >= 0; --i) {
        CCInvocation* invocation = static_cast<CCInvocation*>(list->objectAtIndex(i));
        bool matches = !target || target == invocation->getTarget();
        if (action) {
            matches = matches && action == invocation->getAction();
        }
        if (matches) {
            list->removeObjectAtIndex(i);
        }
    }
}

CCInvocation* CCControl::invocationWithTargetAndActionForControlEvent(CCObject* target, SEL_CCControlHandler action,
                                                                      CCControlEvent controlEvent)
{
    return CCInvocation::create(target, action, controlEvent);
}

// Creates the list on first use, so callers never get NULL. The key is the event bit itself, for
// example 32 for TouchUpInside, and the table's reference keeps the list alive.
CCArray* CCControl::dispatchListforControlEvent(CCControlEvent controlEvent)
{
    CCArray* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<intptr_t>(controlEvent)));
    if (!list) {
        list = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(list, static_cast<intptr_t>(controlEvent));
    }
    return list;
}

void CCControl::setEnabled(bool bEnabled)
{
    // Enabling puts m_eState back to Normal, while the selected and highlighted flags keep their
    // values.
    m_bEnabled = bEnabled;
    m_eState = bEnabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

bool CCControl::isEnabled()
{
    return m_bEnabled;
}

void CCControl::setSelected(bool bSelected)
{
    m_bSelected = bSelected;
    needsLayout();
}

bool CCControl::isSelected()
{
    return m_bSelected;
}

void CCControl::setHighlighted(bool bHighlighted)
{
    m_bHighlighted = bHighlighted;
    needsLayout();
}

bool CCControl::isHighlighted()
{
    return m_bHighlighted;
}

// Looks at the ancestors only; the control's own visibility is left to the caller.
bool CCControl::hasVisibleParents()
{
    for (CCNode* parent = getParent(); parent != NULL; parent = parent->getParent()) {
        if (!parent->isVisible()) {
            return false;
        }
    }
    return true;
}

// Hook for subclasses; the setters above call it after each change.
void CCControl::needsLayout() {}

CCPoint CCControl::getTouchLocation(CCTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool CCControl::isTouchInside(CCTouch* touch)
{
    // boundingBox is in the parent's coordinates, so the touch is converted to that space. Without
    // a parent the location is used as it is.
    CCPoint location = touch->getLocation();
    if (getParent()) {
        location = getParent()->convertToNodeSpace(location);
    }
    return boundingBox().containsPoint(location);
}

// Pass a single event bit, since sending looks handlers up bit by bit. A second handler for the
// same event replaces the first.
void CCControl::addHandleOfControlEvent(int nFunID, CCControlEvent controlEvent)
{
    m_mapHandleOfControlEvent[static_cast<int>(controlEvent)] = nFunID;
}

void CCControl::removeHandleOfControlEvent(CCControlEvent controlEvent)
{
    m_mapHandleOfControlEvent.erase(static_cast<int>(controlEvent));
}

int CCControl::getHandleOfControlEvent(CCControlEvent controlEvent)
{
    std::map<int, int>::const_iterator it = m_mapHandleOfControlEvent.find(static_cast<int>(controlEvent));
    return it == m_mapHandleOfControlEvent.end() ? -1 : it->second;
}

NS_FN_EXT_END
