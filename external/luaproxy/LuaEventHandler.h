// One native object holding one script function that stands in for every delegate a script
// needs: keys, table view data source and delegate, scroll and zoom, control targets and menu
// selectors. One function receives all the table events, so each table call starts with an
// event name ("numberOfCells", "cellSize", "cellAtIndex", "cellTouched", ...).
#ifndef FENNEC_EXTERNAL_LUAPROXY_LUAEVENTHANDLER_H
#define FENNEC_EXTERNAL_LUAPROXY_LUAEVENTHANDLER_H

#include <string>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "external/luaproxy/LuaHandlerCalls.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

struct lua_State;

NS_FN_BEGIN

class CCTouch;

class LuaEventHandler : public CCLayer,
                        public LuaHandlerCalls,
                        public extension::CCBAnimationManagerDelegate,
                        public extension::CCTableViewDelegate,
                        public extension::CCTableViewDataSource
{
public:
    // The application handler: made by the first createAppHandler and kept for the process.
    static LuaEventHandler* app;

    // A new autoreleased handler on the state, or on the engine's when L is NULL.
    static LuaEventHandler* create(lua_State* L = NULL);
    // Binds the id to the one application handler, which keeps the function registered.
    static LuaEventHandler* createAppHandler(lua_State* L, int handler);

    LuaEventHandler();
    virtual ~LuaEventHandler();

    // Releases the id held before, then keeps this one (the handler owns it from now on).
    LuaEventHandler* handle(int handler, bool multiTouches = false, int priority = 0, bool swallowTouches = false);
    // Binds the id (when above 0) and becomes the manager's delegate: the function hears of
    // every completed sequence as (manager, name, handler).
    LuaEventHandler* handle(extension::CCBAnimationManager* manager, int handler);
    void unhandle();
    int getHandler() const { return m_nHandler; }
    lua_State* getLuaState() const { return m_pLuaState; }
    // The script type under which control and menu senders are handed over; empty gives the
    // generic "CCControl" or "CCObject".
    LuaEventHandler* setTypename(const char* name);
    const std::string& getTypename() const { return m_typeName; }

    virtual void keyBackClicked() override;
    virtual void keyMenuClicked() override;
    virtual void completedAnimationSequenceNamed(const char* name) override;

    virtual CCSize tableCellSizeForIndex(extension::CCTableView* table, unsigned int idx) override;
    virtual CCSize cellSizeForTable(extension::CCTableView* table) override;
    virtual extension::CCTableViewCell* tableCellAtIndex(extension::CCTableView* table, unsigned int idx) override;
    virtual unsigned int numberOfCellsInTableView(extension::CCTableView* table) override;
    virtual void tableCellTouched(extension::CCTableView* table, extension::CCTableViewCell* cell) override;
    virtual void tableCellTouched(extension::CCTableView* table, extension::CCTableViewCell* cell, CCTouch* touch);
    virtual void tableCellTouchBegan(extension::CCTableView* table, extension::CCTableViewCell* cell, CCTouch* touch);
    virtual void tableCellTouchEnded(extension::CCTableView* table, extension::CCTableViewCell* cell, CCTouch* touch);
    virtual void tableCellHighlight(extension::CCTableView* table, extension::CCTableViewCell* cell) override;
    virtual void tableCellUnhighlight(extension::CCTableView* table, extension::CCTableViewCell* cell) override;
    virtual void tableCellWillRecycle(extension::CCTableView* table, extension::CCTableViewCell* cell) override;
    virtual void scrollViewDidScroll(extension::CCScrollView* view) override;
    virtual void scrollViewDidZoom(extension::CCScrollView* view) override;

    // A control target action: (sender, event bits).
    void controlAction(CCObject* sender, extension::CCControlEvent event);
    // A menu selector: (sender).
    void action(CCObject* sender);

private:
    // The four arguments of every table cell event, then the call; the result is not used.
    void cellEvent(const char* name, extension::CCTableView* table, extension::CCTableViewCell* cell, CCTouch* touch);
    void scrollEvent(const char* name, extension::CCScrollView* view);
    void pushSender(CCObject* sender, const char* fallbackType);

    lua_State* m_pLuaState;
    // The engine's state when the id was bound, which a script's coroutine is not.
    lua_State* m_pHandlerState;
    int m_nHandler;
    bool m_bMultiTouches;
    int m_nPriority;
    bool m_bSwallowTouches;
    std::string m_typeName;
    // Not retained: the manager keeps this handler as its delegate, not the other way round.
    extension::CCBAnimationManager* m_pAnimationManager;
};

NS_FN_END

#endif
