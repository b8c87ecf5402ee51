// The owner a script hands to the scene-file reader: it keeps the file's named members for
// lookup by name, routes the menu and control callbacks the file binds to its owner into one
// script function (the selector handler), and keeps alive the handlers a script attaches to
// keys, timelines and controls.
#ifndef FENNEC_EXTERNAL_LUAPROXY_LUAPROXY_H
#define FENNEC_EXTERNAL_LUAPROXY_LUAPROXY_H

#include <string>
#include <vector>

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "extensions/CCBReader/CCBOwnerProtocols.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

struct lua_State;

NS_FN_BEGIN

class LuaEventHandler;

namespace extension {
class CCBAnimationManager;
class CCControl;
}

class LuaProxy : public CCLayer,
                 public extension::CCBScriptOwnerProtocol,
                 public extension::CCBSelectorResolver,
                 public extension::CCBMemberVariableAssigner,
                 public extension::CCNodeLoaderListener
{
public:
    static LuaProxy* create();
    LuaProxy();
    virtual ~LuaProxy();

    void initProxy(lua_State* L) { m_pLuaState = L; }
    lua_State* getLuaState() const { return m_pLuaState; }

    // Reads the file with this proxy as owner; the root carries the file's timeline manager
    // as its user object. NULL when the file yields no root.
    CCNode* readCCBFromFile(const char* fileName);

    // Every owner-bound menu item and control gets the one callback, whatever its name.
    virtual SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject* target, const char* name) override;
    virtual SEL_CallFuncN onResolveCCBCCCallFuncSelector(CCObject* target, const char* name) override;
    virtual extension::SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject* target,
                                                                          const char* name) override;
    virtual bool onAssignCCBMemberVariable(CCObject* target, const char* name, CCNode* node) override;
    virtual bool onAssignCCBCustomProperty(CCObject* target, const char* name, extension::CCBValue* value) override;
    virtual void onNodeLoaded(CCNode* node, extension::CCNodeLoader* loader) override;
    virtual extension::CCBSelectorResolver* createNew() override;

    // Stores the node under the name, replacing (and logging) one stored before; a missing
    // node or an empty name is logged and not stored. Always true: the name was handled.
    bool assignMember(const char* name, CCNode* node);

    // The actions a scene file's owner-bound menu items and controls are given.
    void menuItemCallback(CCObject* sender);
    void controlCallback(CCObject* sender, extension::CCControlEvent event);

    // An id below 1 clears the selector handler; otherwise a new one is bound to it.
    LuaEventHandler* handleSelector(int handler);
    void setSelectorHandler(LuaEventHandler* handler);
    LuaEventHandler* getSelectorHandler() const { return m_pSelectorHandler; }

    LuaEventHandler* addHandler(int handler, bool multiTouches);
    LuaEventHandler* getHandler(int handler);
    // The listed handlers, in order of creation.
    CCArray* getHandlers() const { return m_pHandlers; }
    // Takes the handler off the list, its controls and the keypad.
    LuaEventHandler* removeHandler(LuaEventHandler* handler);
    LuaEventHandler* removeFunction(int handler);
    LuaEventHandler* removeKeypadHandler(int handler);
    // The handler receives 1 for the back key and 2 for the menu key.
    LuaEventHandler* handleKeypad(int handler);
    // The handler becomes the manager's delegate: (manager, name, handler) per completed sequence.
    LuaEventHandler* handleEvent(extension::CCBAnimationManager* manager, int handler);
    // The control calls the listed handler with this id (or a new one) for the event bits.
    LuaEventHandler* handleEvent(extension::CCControl* control, int handler, bool multiTouches,
                                 extension::CCControlEvent events);

    CCNode* getNode(const char* name);
    CCDictionary* getMemberVariables() const { return m_pMemberVariables; }
    // The first name, in order of assignment, under which the object is stored; "" for none.
    std::string getMemberName(CCObject* object);
    void releaseMembers();

    // Moves every child the source has now, in order, under the target.
    static void deliverChildren(CCNode* source, CCNode* target);

protected:
    // A control told to call one of the listed handlers. Controls do not keep their targets,
    // so a handler that leaves the list is taken off its controls first.
    struct ControlTarget
    {
        extension::CCControl* control;
        LuaEventHandler* handler;
        extension::CCControlEvent events;
    };
    void detachFromControls(LuaEventHandler* handler);
    // The keypad dispatcher keeps its delegates alive and calls them until they are removed,
    // so a handler that leaves the list (NULL: every one) is taken off the keypad too.
    void detachFromKeypad(LuaEventHandler* handler);

    lua_State* m_pLuaState;
    std::vector<ControlTarget> m_controlTargets;
    std::vector<LuaEventHandler*> m_keypadHandlers;
    LuaEventHandler* m_pSelectorHandler;
    CCDictionary* m_pMemberVariables;
    CCArray* m_pHandlers;
};

NS_FN_END

#endif
