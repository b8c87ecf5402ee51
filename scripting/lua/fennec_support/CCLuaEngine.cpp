// Engine events reaching Lua handlers. Every call leaves the Lua stack as it found it (empty
// between events), so a long-running game never creeps towards a stack overflow.
#include "scripting/lua/fennec_support/CCLuaEngine.h"

#include "base_nodes/CCNode.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCBool.h"
#include "cocoa/CCDouble.h"
#include "cocoa/CCEventDispatcher.h"
#include "cocoa/CCFloat.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "CCDirector.h"
#include "actions/CCActionInstant.h"
#include "cocoa/CCSet.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"
#include "platform/CCAccelerometerDelegate.h"
#include "support/CCNotificationCenter.h"
#include "touch_dispatcher/CCTouch.h"

// Turns engine events into calls of Lua functions named by handler ids, where 0 means no handler.
// The usual path is to find the id, push the arguments on m_stack, run executeFunctionByHandler
// and clean the stack. Paths built on pushHandler instead put the function down first, then its
// arguments, and call from the base it returned. Overloads taking a node, layer, action or menu
// item fetch the id and forward to the one taking an id. Events share the one m_stack, which init
// creates, so init has to run before any event.
NS_FN_BEGIN

namespace {

// The script handler entries that nodes and layers take with their input: the engine reads
// them when the receiving class offers them, so events flow as soon as a class gains input.
template <class T>
auto touchEntryOf(T* node, int) -> decltype(node->getScriptTouchHandlerEntry())
{
    return node->getScriptTouchHandlerEntry();
}
// The fallback of the pair. Callers pass 0, an int, so the overload above wins whenever its return
// type compiles; if the class lacks the getter, that overload drops out and 0 converts to long. T
// is the pointer's static type, so a getter found only in a subclass does not count. The keypad
// and accelerate pairs work the same way.
template <class T>
CCTouchScriptHandlerEntry* touchEntryOf(T*, long)
{
    return nullptr;
}

template <class T>
auto keypadEntryOf(T* layer, int) -> decltype(layer->getScriptKeypadHandlerEntry())
{
    return layer->getScriptKeypadHandlerEntry();
}
template <class T>
CCScriptHandlerEntry* keypadEntryOf(T*, long)
{
    return nullptr;
}

template <class T>
auto accelerateEntryOf(T* layer, int) -> decltype(layer->getScriptAccelerateHandlerEntry())
{
    return layer->getScriptAccelerateHandlerEntry();
}
template <class T>
CCScriptHandlerEntry* accelerateEntryOf(T*, long)
{
    return nullptr;
}

// Maps a missing entry to 0, so the results of the entry lookups above can be passed in unchecked.
int handlerOf(CCScriptHandlerEntry* entry)
{
    return entry ? entry->getHandler() : 0;
}

LuaTouchPoint touchPointOf(CCTouch* touch)
{
    const CCPoint location = CCDirector::sharedDirector()->convertToGL(touch->getLocationInView());
    LuaTouchPoint point = {location.x, location.y, touch->getID()};
    return point;
}

} // namespace

CCLuaEngine* CCLuaEngine::m_defaultEngine = nullptr;

// Also serves as the validity test for touch events: callers drop an event whose type gives
// nullptr.
static const char* touchPhaseName(int eventType)
{
    switch (eventType) {
    case kScriptTouchBegan:
        return "began";
    case kScriptTouchMoved:
        return "moved";
    case kScriptTouchEnded:
        return "ended";
    case kScriptTouchCancelled:
        return "cancelled";
    default:
        return nullptr;
    }
}

// A node event's name with its length: pushed every time a node enters or leaves, it is
// not measured again each time.
struct EventName {
    const char* text;
    int length;
};

// Takes the array itself, so the length is known at compile time. N counts the closing zero:
// "enter" has N = 6 and length 5.
template <size_t N>
static constexpr EventName eventName(const char (&text)[N])
{
    return EventName{text, static_cast<int>(N - 1)};
}

// A null text marks an action without a name, which executeNodeEvent drops. The frame event is not
// listed because it passes a time instead of a name.
static EventName nodeEventName(int nAction)
{
    switch (nAction) {
    case kCCNodeOnEnter:
        return eventName("enter");
    case kCCNodeOnExit:
        return eventName("exit");
    case kCCNodeOnEnterTransitionDidFinish:
        return eventName("enterTransitionFinish");
    case kCCNodeOnExitTransitionDidStart:
        return eventName("exitTransitionStart");
    case kCCNodeOnCleanup:
        return eventName("cleanup");
    default:
        return EventName{nullptr, 0};
    }
}

CCLuaEngine* CCLuaEngine::defaultEngine()
{
    if (m_defaultEngine == nullptr) {
        // The pointer is set before init runs, so a request for the default engine during init
        // gets this object and does not create another.
        m_defaultEngine = new CCLuaEngine();
        m_defaultEngine->init();
    }
    return m_defaultEngine;
}

CCLuaEngine::CCLuaEngine()
    : m_stack(nullptr)
{
}

CCLuaEngine::~CCLuaEngine()
{
    // The scripts end while this engine still serves them: their collectors call into it.
    if (m_stack)
        m_stack->close();
    CC_SAFE_RELEASE(m_stack);
    // Cleared only after the scripts have closed, so a collector asking for the default engine
    // still finds this one. An engine that is not the default leaves the pointer alone.
    if (m_defaultEngine == this)
        m_defaultEngine = nullptr;
}

bool CCLuaEngine::init()
{
    m_stack = CCLuaStack::create();
    // The engine's own reference, given back by the release in the destructor.
    m_stack->retain();
    return true;
}

void CCLuaEngine::removeScriptObjectByCCObject(CCObject* pObj)
{
    m_stack->removeScriptObjectByCCObject(pObj);
}

void CCLuaEngine::removeScriptHandler(int nHandler)
{
    m_stack->removeScriptHandler(nHandler);
}

int CCLuaEngine::reallocateScriptHandler(int nHandler)
{
    const int newHandler = m_stack->reallocateScriptHandler(nHandler);
    m_stack->clean();
    return newHandler;
}

int CCLuaEngine::executeString(const char* codes)
{
    // The result is held in a local, so cleaning can discard whatever the chunk left on the stack.
    const int ret = m_stack->executeString(codes);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeScriptFile(const char* filename)
{
    const int ret = m_stack->executeScriptFile(filename);
    m_stack->clean();
    return ret;
}

// The caller has already pushed the `numArgs` arguments. The clean afterwards empties the whole
// stack, so nothing else should be kept there across this call.
int CCLuaEngine::executeGlobalFunction(const char* functionName, int numArgs)
{
    const int ret = m_stack->executeGlobalFunction(functionName, numArgs);
    m_stack->clean();
    return ret;
}

// Expects the event's value to be alone on the stack, which executeNodeEvent ensures. The handler
// gets a copy because a call consumes its arguments, and the original is needed for the next
// handler. A negative base means there is no function to call.
void CCLuaEngine::callWithTopValue(int nHandler)
{
    const int base = m_stack->pushHandler(nHandler);
    if (base < 0)
        return;
    m_stack->copyValue(1);
    m_stack->callHandler(base, 1);
}

int CCLuaEngine::executeNodeEvent(CCNode* pNode, int nAction, float dt)
{
    // Anything left over would displace the value that callWithTopValue copies from a fixed place.
    m_stack->clean();
    if (nAction == kCCNodeOnEnterFrame) {
        m_stack->pushFloat(dt);
    } else {
        const EventName name = nodeEventName(nAction);
        if (name.text == nullptr)
            return 0;
        m_stack->pushString(name.text, name.length);
    }

    // The node's single handler runs before the listeners, with the same value.
    if (pNode->getScriptHandler() != 0)
        callWithTopValue(pNode->getScriptHandler());

    // A listener may add or remove listeners of this event while it runs: look the next one
    // up afresh after every call, in ascending listener id.
    int lastListenerId = 0;
    while (pNode->hasScriptEventListener(nAction)) {
        CCScriptEventListenerMap& listeners = pNode->getScriptEventListenerForEvent(nAction);
        // With listeners 1, 3 and 5, the search after 1 finds 3. If 1 removed 3, it finds 5; if 1
        // added 7, that one runs in this round too. Starting from 0 means that listener ids have
        // to be positive.
        CCScriptEventListenerMap::iterator it = listeners.upper_bound(lastListenerId);
        if (it == listeners.end())
            break;
        // The id is saved before the call, since the handler may erase the entry `it` points to.
        lastListenerId = it->first;
        callWithTopValue(it->second);
    }

    m_stack->clean();
    return 0;
}

int CCLuaEngine::executeMenuItemEvent(CCMenuItem* pMenuItem)
{
    if (!pMenuItem)
        return 0;
    return executeMenuItemEvent(pMenuItem->getScriptTapHandler(), pMenuItem->getTag(), pMenuItem);
}

int CCLuaEngine::executeMenuItemEvent(int nHandler, int tag, CCObject* pMenuItem)
{
    if (nHandler == 0)
        return 0;
    // The push order is the parameter order in Lua: handler(tag, item).
    m_stack->pushInt(tag);
    m_stack->pushCCObject(pMenuItem, "CCMenuItem");
    const int ret = m_stack->executeFunctionByHandler(nHandler, 2);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeNotificationEvent(CCNotificationCenter* pNotificationCenter, const char* pszName)
{
    // The name selects the observer and is also the handler's only argument.
    const int nHandler = pNotificationCenter->getObserverHandlerByName(pszName);
    if (nHandler == 0)
        return 0;
    m_stack->pushString(pszName);
    const int ret = m_stack->executeFunctionByHandler(nHandler, 1);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget)
{
    return executeCallFuncActionEvent(pAction->getScriptHandler(), pTarget);
}

// `base` comes from pushHandler, and `numArgs` has to equal the values pushed since then. With
// base 0 the call already leaves the stack empty and the clean is skipped; with base 2, two older
// values remain and are cleared.
int CCLuaEngine::finishHandlerCall(int base, int numArgs)
{
    const int ret = m_stack->callHandler(base, numArgs);
    // callHandler went back to the top it found, which is empty between events.
    if (base != 0)
        m_stack->clean();
    return ret;
}

int CCLuaEngine::executeCallFuncActionEvent(int nHandler, CCObject* pTarget)
{
    if (nHandler == 0)
        return 0;
    // With a target the handler receives it as its one argument; without one it is called with
    // none.
    if (pTarget != nullptr)
        return m_stack->callHandlerWithObject(nHandler, pTarget, "CCNode");
    const int base = m_stack->pushHandler(nHandler);
    // No function stands behind the id, so there is nothing to call, and whatever the attempt left
    // is cleared.
    if (base < 0) {
        m_stack->clean();
        return 0;
    }
    return finishHandlerCall(base, 0);
}

int CCLuaEngine::executeSchedule(int nHandler, float dt, CCNode* pNode)
{
    CC_UNUSED_PARAM(pNode);
    if (nHandler == 0)
        return 0;
    return m_stack->callHandlerWithNumber(nHandler, dt);
}

int CCLuaEngine::executeNodeTouchesEvent(CCNode* pNode, int eventType, CCSet* pTouches)
{
    const int nHandler = handlerOf(touchEntryOf(pNode, 0));
    // Both tests come before the touches are converted, so a node without a handler costs no more
    // than the lookup.
    if (nHandler == 0 || touchPhaseName(eventType) == nullptr)
        return 0;
    // At most the view's touch slots: the table is filled straight from the set.
    LuaTouchPoint points[kMaxTouchesInOneEvent];
    int count = 0;
    // Touches beyond kMaxTouchesInOneEvent are left out, which keeps the writes inside `points`.
    // The cast is unchecked, so the set may hold CCTouch objects only.
    for (CCSetIterator it = pTouches->begin(); it != pTouches->end() && count < kMaxTouchesInOneEvent; ++it)
        points[count++] = touchPointOf(static_cast<CCTouch*>(*it));
    return executeTouchesEvent(nHandler, eventType, points, count);
}

int CCLuaEngine::executeNodeTouchEvent(CCNode* pNode, int eventType, CCTouch* pTouch)
{
    const int nHandler = handlerOf(touchEntryOf(pNode, 0));
    if (nHandler == 0 || touchPhaseName(eventType) == nullptr)
        return 0;
    const LuaTouchPoint point = touchPointOf(pTouch);
    // Only the position is passed on; unlike the multi-touch event, this one gives the handler no
    // touch id.
    return executeTouchEvent(nHandler, eventType, point.x, point.y);
}

int CCLuaEngine::executeTouchEvent(int nHandler, int eventType, float x, float y)
{
    const char* phase = touchPhaseName(eventType);
    if (nHandler == 0 || phase == nullptr)
        return 0;
    // The function goes down before its arguments, because callHandler expects it beneath them.
    // The handler sees (phase, x, y).
    const int base = m_stack->pushHandler(nHandler);
    if (base < 0) {
        m_stack->clean();
        return 0;
    }
    m_stack->pushString(phase);
    m_stack->pushFloat(x);
    m_stack->pushFloat(y);
    return finishHandlerCall(base, 3);
}

int CCLuaEngine::executeTouchesEvent(int nHandler, int eventType, const LuaTouchPoint* touches, int count)
{
    const char* phase = touchPhaseName(eventType);
    if (nHandler == 0 || phase == nullptr)
        return 0;
    lua_State* L = m_stack->getLuaState();
    m_stack->pushString(phase);
    // One flat array with three slots per touch, sized in advance. Touches at (10, 20) with id 0
    // and (30, 40) with id 1 become {10, 20, 0, 30, 40, 1}.
    lua_createtable(L, count * 3, 0);
    int index = 1;
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, touches[i].x);
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, touches[i].y);
        lua_rawseti(L, -2, index++);
        lua_pushinteger(L, touches[i].id);
        lua_rawseti(L, -2, index++);
    }
    const int ret = m_stack->executeFunctionByHandler(nHandler, 2);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeLayerKeypadEvent(CCLayer* pLayer, int eventType)
{
    return executeKeypadEvent(handlerOf(keypadEntryOf(pLayer, 0)), eventType);
}

int CCLuaEngine::executeKeypadEvent(int nHandler, int eventType)
{
    if (nHandler == 0)
        return 0;
    // Only types 1 and 2 have a name. Any other returns before anything is pushed, so no cleaning
    // is needed on that path.
    const char* key = nullptr;
    if (eventType == 1)
        key = "back";
    else if (eventType == 2)
        key = "menu";
    else
        return 0;
    m_stack->pushString(key);
    const int ret = m_stack->executeFunctionByHandler(nHandler, 1);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue)
{
    // The acceleration is read before the handler is tested, so it may not be null even for a
    // layer without a handler.
    return executeAccelerometerEvent(handlerOf(accelerateEntryOf(pLayer, 0)), pAccelerationValue->x,
                                     pAccelerationValue->y, pAccelerationValue->z, pAccelerationValue->timestamp);
}

int CCLuaEngine::executeAccelerometerEvent(int nHandler, double x, double y, double z, double timestamp)
{
    if (nHandler == 0)
        return 0;
    // pushFloat takes a float, so the four doubles are narrowed here, the timestamp included.
    m_stack->pushFloat(static_cast<float>(x));
    m_stack->pushFloat(static_cast<float>(y));
    m_stack->pushFloat(static_cast<float>(z));
    m_stack->pushFloat(static_cast<float>(timestamp));
    const int ret = m_stack->executeFunctionByHandler(nHandler, 4);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeTableViewEvent(int nHandler, int nEventType, CCObject* pTableView, void* pValue,
                                       CCArray* pResultArray)
{
    if (pTableView == nullptr || nHandler == 0)
        return 0;

    // The event type decides what `pValue` points to: a cell object for the touch, highlight and
    // recycle events, an int index for the two size events. The casts are unchecked, so a caller
    // that mixes them up has the memory read as the wrong type.
    switch (nEventType) {
    case kTableViewScroll:
    case kTableViewZoom:
        m_stack->pushCCObject(pTableView, "CCTableView");
        return m_stack->executeFunctionByHandler(nHandler, 1);
    case kTableCellTouched:
    case kTableCellHighLight:
    case kTableCellUnhighLight:
    case kTableCellWillRecycle:
        m_stack->pushCCObject(pTableView, "CCTableView");
        m_stack->pushCCObject(static_cast<CCObject*>(pValue), "CCTableViewCell");
        return m_stack->executeFunctionByHandler(nHandler, 2);
    case kTableCellSizeForIndex:
    case kTableCellSizeAtIndex:
        if (pValue == nullptr)
            return 0;
        m_stack->pushCCObject(pTableView, "CCTableView");
        m_stack->pushInt(*static_cast<int*>(pValue));
        // kTableCellSizeForIndex asks the handler for two results and kTableCellSizeAtIndex for
        // one; they are handed back through pResultArray.
        return m_stack->executeFunctionReturnArray(nHandler, 2, nEventType == kTableCellSizeForIndex ? 2 : 1,
                                                   pResultArray);
    case kNumberOfCellsInTableView:
        m_stack->pushCCObject(pTableView, "CCTableView");
        return m_stack->executeFunctionReturnArray(nHandler, 1, 1, pResultArray);
    default:
        return 0;
    }
}

int CCLuaEngine::executeEvent(int nHandler, const char* pEventName, CCObject* pEventSource,
                              const char* pEventSourceClassName)
{
    // 0 names no handler: nothing to call.
    if (nHandler == 0)
        return 0;
    m_stack->pushString(pEventName);
    int numArgs = 1;
    if (pEventSource != nullptr) {
        // Without a class name the source is pushed as a plain CCObject. With no source at all,
        // the handler gets the name alone.
        m_stack->pushCCObject(pEventSource, pEventSourceClassName ? pEventSourceClassName : "CCObject");
        numArgs = 2;
    }
    const int ret = m_stack->executeFunctionByHandler(nHandler, numArgs);
    m_stack->clean();
    return ret;
}

int CCLuaEngine::executeEventWithArgs(int nHandler, CCArray* pArgs)
{
    if (pArgs == nullptr || nHandler == 0)
        return 0;

    int numArgs = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(pArgs, object) {
        // Each element becomes one Lua argument, in array order: a CCInteger 5 and a CCString "hi"
        // call handler(5, "hi"). Boxed values turn into plain Lua values, doubles narrowed to
        // float, and other objects are passed as CCObject.
        if (CCInteger* integer = dynamic_cast<CCInteger*>(object))
            m_stack->pushInt(integer->getValue());
        else if (CCString* string = dynamic_cast<CCString*>(object))
            m_stack->pushString(string->getCString(), static_cast<int>(string->length()));
        else if (CCDouble* number = dynamic_cast<CCDouble*>(object))
            m_stack->pushFloat(static_cast<float>(number->getValue()));
        else if (CCFloat* single = dynamic_cast<CCFloat*>(object))
            m_stack->pushFloat(single->getValue());
        else if (CCBool* boolean = dynamic_cast<CCBool*>(object))
            m_stack->pushBoolean(boolean->getValue());
        else
            m_stack->pushCCObject(object, "CCObject");
        // Counted once per element, whichever branch pushed it, so the count matches the stack. An
        // empty array calls the handler without arguments.
        ++numArgs;
    }
    return m_stack->executeFunctionByHandler(nHandler, numArgs);
}

bool CCLuaEngine::handleAssert(const char* msg)
{
    // The answer is taken before cleaning, which removes whatever reporting the message left on
    // the stack.
    const bool ret = m_stack->handleAssert(msg);
    m_stack->clean();
    return ret;
}

void CCLuaEngine::addSearchPath(const char* path)
{
    m_stack->addSearchPath(path);
}

void CCLuaEngine::addLuaLoader(lua_CFunction func)
{
    m_stack->addLuaLoader(func);
}

NS_FN_END
