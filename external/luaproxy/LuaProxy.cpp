// The scene-file owner proxy.
#include "external/luaproxy/LuaProxy.h"

#include "CCDirector.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "external/luaproxy/LuaEventHandler.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/CCCommon.h"

// Reads scene files with the proxy as their owner, and keeps what the file and the script attach
// to it. Reading a file calls back into assignMember for named nodes and into the resolver methods
// for callbacks; a tap or control event then goes through the selector handler to the script.
// Handlers for keys, timelines and controls are held by one list, while the control and keypad
// records hold plain pointers to them. A handler must therefore leave those records before it
// leaves the list, and releaseMembers and removeHandler both keep that order.
NS_FN_BEGIN

using extension::CCBAnimationManager;
using extension::CCBReader;
using extension::CCControl;
using extension::CCControlEvent;

LuaProxy* LuaProxy::create()
{
    LuaProxy* proxy = new LuaProxy();
    if (!proxy->init()) {
        delete proxy;
        return NULL;
    }
    proxy->autorelease();
    return proxy;
}

LuaProxy::LuaProxy()
: m_pLuaState(NULL)
, m_pSelectorHandler(NULL)
, m_pMemberVariables(new CCDictionary())
, m_pHandlers(CCArray::create())
{
    // The array comes from create() and would go with the autorelease pool, so it needs a retain;
    // the dictionary made with new is already owned.
    m_pHandlers->retain();
}

LuaProxy::~LuaProxy()
{
    // Must run before the containers are released, since it walks the attachments and empties both
    // containers.
    releaseMembers();
    CC_SAFE_RELEASE_NULL(m_pMemberVariables);
    CC_SAFE_RELEASE_NULL(m_pHandlers);
    CC_SAFE_RELEASE_NULL(m_pSelectorHandler);
}

CCNode* LuaProxy::readCCBFromFile(const char* fileName)
{
    if (fileName == NULL || fileName[0] == '\0')
        return NULL;
    CCBReader* reader =
        new CCBReader(extension::CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary(), NULL, NULL, NULL);
    reader->autorelease();
    CCNode* root = reader->readNodeGraphFromFile(fileName, this);
    // The reader is only autoreleased, so the root is what carries the timeline manager on to the
    // caller.
    if (root)
        root->setUserObject(reader->getAnimationManager());
    return root;
}

SEL_MenuHandler LuaProxy::onResolveCCBCCMenuItemSelector(CCObject*, const char*)
{
    return menu_selector(LuaProxy::menuItemCallback);
}

// Call-function names in a file get no callback from this proxy, unlike menu items and controls.
SEL_CallFuncN LuaProxy::onResolveCCBCCCallFuncSelector(CCObject*, const char*)
{
    return NULL;
}

extension::SEL_CCControlHandler LuaProxy::onResolveCCBCCControlSelector(CCObject*, const char*)
{
    return cccontrol_selector(LuaProxy::controlCallback);
}

bool LuaProxy::onAssignCCBMemberVariable(CCObject*, const char* name, CCNode* node)
{
    return assignMember(name, node);
}

bool LuaProxy::onAssignCCBCustomProperty(CCObject*, const char*, extension::CCBValue*)
{
    return false;
}

void LuaProxy::onNodeLoaded(CCNode*, extension::CCNodeLoader*)
{
}

// The new proxy shares nothing with this one: it starts without a Lua state, members or selector
// handler, so its callbacks do nothing until a selector handler is set.
extension::CCBSelectorResolver* LuaProxy::createNew()
{
    LuaProxy* proxy = new LuaProxy();
    proxy->autorelease();
    return proxy;
}

bool LuaProxy::assignMember(const char* name, CCNode* node)
{
    if (node && name && name[0]) {
        if (m_pMemberVariables->objectForKey(name))
            CCLog("LuaProxy.onAssignCCBMemberVariable() node name %s was exists.\n", name);
        m_pMemberVariables->setObject(node, name);
    } else {
        CCLog("LuaProxy.onAssignCCBMemberVariable() node (%s:%p) didn't saved.\n", name ? name : "",
              static_cast<void*>(node));
    }
    return true;
}

void LuaProxy::menuItemCallback(CCObject* sender)
{
    // Without a selector handler the tap is dropped silently.
    if (m_pSelectorHandler)
        m_pSelectorHandler->action(sender);
}

void LuaProxy::controlCallback(CCObject* sender, CCControlEvent event)
{
    if (m_pSelectorHandler)
        m_pSelectorHandler->controlAction(sender, event);
}

LuaEventHandler* LuaProxy::handleSelector(int handler)
{
    // For example, 0 drops the current handler and returns NULL, while 7 makes a new handler bound
    // to function 7 and replaces the current one.
    if (handler < 1) {
        setSelectorHandler(NULL);
        return NULL;
    }
    LuaEventHandler* selector = LuaEventHandler::create(m_pLuaState);
    selector->handle(handler);
    // The selector handler is held by its own reference and is not put on the handler list, so
    // getHandler does not find it.
    setSelectorHandler(selector);
    return selector;
}

void LuaProxy::setSelectorHandler(LuaEventHandler* handler)
{
    // Retaining before releasing keeps the handler alive when the one already set is passed in
    // again. NULL is accepted and clears the field.
    CC_SAFE_RETAIN(handler);
    CC_SAFE_RELEASE(m_pSelectorHandler);
    m_pSelectorHandler = handler;
}

LuaEventHandler* LuaProxy::addHandler(int handler, bool multiTouches)
{
    LuaEventHandler* added = LuaEventHandler::create(m_pLuaState);
    added->handle(handler, multiTouches, 0, false);
    // The list's reference keeps the handler alive for the control and keypad records, which store
    // it without retaining.
    m_pHandlers->addObject(added);
    return added;
}

// A linear search that returns the first match, or NULL when no listed handler has the id.
LuaEventHandler* LuaProxy::getHandler(int handler)
{
    for (unsigned int i = 0; i < m_pHandlers->count(); ++i) {
        LuaEventHandler* listed = static_cast<LuaEventHandler*>(m_pHandlers->objectAtIndex(i));
        if (listed->getHandler() == handler)
            return listed;
    }
    return NULL;
}

// NULL detaches every listed handler from its controls; otherwise only the records of the given
// one go.
void LuaProxy::detachFromControls(LuaEventHandler* handler)
{
    for (size_t i = 0; i < m_controlTargets.size();) {
        ControlTarget& target = m_controlTargets[i];
        if (handler == NULL || target.handler == handler) {
            // The record's own handler is passed, as the argument may be NULL, with the same event
            // bits that were used when it was attached.
            target.control->removeTargetWithActionForControlEvents(
                target.handler, cccontrol_selector(LuaEventHandler::controlAction), target.events);
            // Balances the retain in handleEvent, which kept the control valid up to this point.
            target.control->release();
            // The index stays put after an erase because the next record moves into its place.
            // With records for A, B, A and A removed, index 0 is erased, B is passed over at 0,
            // and the last A is erased at 1.
            m_controlTargets.erase(m_controlTargets.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void LuaProxy::detachFromKeypad(LuaEventHandler* handler)
{
    // After the director's end there is no dispatcher left to call anyone.
    CCKeypadDispatcher* keypad =
        CCDirector::hasSharedDirector() ? CCDirector::sharedDirector()->getKeypadDispatcher() : NULL;
    for (size_t i = 0; i < m_keypadHandlers.size();) {
        if (handler == NULL || m_keypadHandlers[i] == handler) {
            if (keypad)
                keypad->removeDelegate(m_keypadHandlers[i]);
            m_keypadHandlers.erase(m_keypadHandlers.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

LuaEventHandler* LuaProxy::removeHandler(LuaEventHandler* handler)
{
    // A handler that is not on the list is handed back untouched, and so is NULL, which lets
    // removeFunction pass on a failed search.
    if (handler == NULL || !m_pHandlers->containsObject(handler))
        return handler;
    detachFromControls(handler);
    detachFromKeypad(handler);
    // Returned to the caller: kept alive past the removal that releases it.
    handler->retain();
    handler->autorelease();
    m_pHandlers->removeObject(handler);
    return handler;
}

LuaEventHandler* LuaProxy::removeFunction(int handler)
{
    return removeHandler(getHandler(handler));
}

LuaEventHandler* LuaProxy::removeKeypadHandler(int handler)
{
    return removeFunction(handler);
}

LuaEventHandler* LuaProxy::handleKeypad(int handler)
{
    LuaEventHandler* added = addHandler(handler, false);
    // Each call makes a new handler; it is listed first and recorded afterwards so that
    // detachFromKeypad can find it.
    CCDirector::sharedDirector()->getKeypadDispatcher()->addDelegate(added);
    m_keypadHandlers.push_back(added);
    return added;
}

LuaEventHandler* LuaProxy::handleEvent(CCBAnimationManager* manager, int handler)
{
    LuaEventHandler* added = addHandler(handler, false);
    added->handle(manager, 0);
    return added;
}

LuaEventHandler* LuaProxy::handleEvent(CCControl* control, int handler, bool multiTouches, CCControlEvent events)
{
    // An id already listed reuses its handler, and multiTouches then has no effect. One id on two
    // controls gives one handler and two records.
    LuaEventHandler* target = getHandler(handler);
    if (target == NULL) {
        target = addHandler(handler, multiTouches);
        target->setTypename("CCControlButton");
    }
    if (control) {
        control->addTargetWithActionForControlEvents(target, cccontrol_selector(LuaEventHandler::controlAction),
                                                     events);
        control->retain();
        m_controlTargets.push_back({control, target, events});
    }
    return target;
}

CCNode* LuaProxy::getNode(const char* name)
{
    if (name == NULL || name[0] == '\0')
        return NULL;
    // An unknown name yields NULL, and so does a stored object that is not a node.
    return dynamic_cast<CCNode*>(m_pMemberVariables->objectForKey(name));
}

std::string LuaProxy::getMemberName(CCObject* object)
{
    if (object == NULL)
        return "";
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pMemberVariables, element)
    {
        if (element->getObject() == object)
            return element->getStrKey();
    }
    return "";
}

void LuaProxy::releaseMembers()
{
    // Attachments go first, while the list still keeps the handlers alive. The selector handler is
    // left in place.
    detachFromControls(NULL);
    detachFromKeypad(NULL);
    m_pMemberVariables->removeAllObjects();
    m_pHandlers->removeAllObjects();
}

void LuaProxy::deliverChildren(CCNode* source, CCNode* target)
{
    if (source == NULL || target == NULL || source->getChildrenCount() == 0)
        return;
    // Walks from the target up to its root, so it catches the source itself as well as any node
    // below it.
    for (CCNode* above = target; above; above = above->getParent())
        CCAssert(above != source, "LuaProxy.deliverChildren: the children cannot go under themselves");
    // A copy: the source's own list changes as each child leaves it.
    CCArray* children = CCArray::createWithCapacity(source->getChildrenCount());
    // The array also holds a reference to each child, so a child survives the moment between
    // leaving the source and joining the target.
    children->addObjectsFromArray(source->getChildren());
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        // Removal with cleanup stops the child's running actions and scheduled callbacks; its z
        // order and tag are passed on when it is added again.
        source->removeChild(child, true);
        target->addChild(child, child->getZOrder(), child->getTag());
    }
}

NS_FN_END
