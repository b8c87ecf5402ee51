// A window-sized layer of menu items. It claims a single touch that begins on one of its
// enabled, visible items, keeps the item under the finger highlighted while the touch
// moves and activates the item under the finger when it ends. It also lays its items out
// in a column, a row or a grid.
#ifndef FENNEC_MENU_NODES_CCMENU_H
#define FENNEC_MENU_NODES_CCMENU_H

#include <cstdarg>

#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "menu_nodes/CCMenuItem.h"

NS_FN_BEGIN

typedef enum {
    kCCMenuStateWaiting,
    kCCMenuStateTrackingTouch,
} tCCMenuState;

// Menus are served before the usual handlers.
enum {
    kCCMenuHandlerPriority = -128,
};

class CCMenu : public CCLayer
{
public:
    CCMenu();
    virtual ~CCMenu();

    static CCMenu* create();
    // The items up to the first NULL.
    static CCMenu* create(CCMenuItem* item, ...);
    static CCMenu* createWithArray(CCArray* pArrayOfItems);
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithItems(CCMenuItem* firstItem, va_list args);

    virtual bool init();
    bool initWithArray(CCArray* pArrayOfItems);

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // The number of items in each row, from the top.
    void alignItemsInColumnsWithArray(CCArray* rows);
    // The number of items in each column, from the left.
    void alignItemsInRowsWithArray(CCArray* columns);

    // Moves the running menu's handler among the others.
    void setHandlerPriority(int newPriority);

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void removeChild(CCNode* child, bool cleanup);
    using CCNode::removeChild;

    virtual void onExit();
    virtual void registerWithTouchDispatcher();

    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event);
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event);
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event);
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event);

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }

    tCCMenuState getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() const { return m_pSelectedItem; }

protected:
    CCMenuItem* itemForTouch(CCTouch* touch);

    bool m_bEnabled;
    tCCMenuState m_eState;
    CCMenuItem* m_pSelectedItem;
};

NS_FN_END

#endif
