// A table view whose data source and delegate are one script event handler, with an optional
// scroll bar, a track behind it and a scroll node that follow the scroll position. It tells
// the handler which cell a touch began on, tapped or ended on, with the touch itself.
#ifndef FENNEC_EXTERNAL_LUAPROXY_UI_LUATABLEVIEW_H
#define FENNEC_EXTERNAL_LUAPROXY_UI_LUATABLEVIEW_H

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"

NS_FN_BEGIN

class LuaEventHandler;

class LuaTableView : public extension::CCTableView
{
public:
    // Loaded at once: the handler is asked for the count and the cells before this returns.
    // NULL without a handler, which the view needs for everything it shows.
    static LuaTableView* createWithHandler(LuaEventHandler* handler, CCSize size, CCNode* container = NULL);

    LuaTableView();
    virtual ~LuaTableView();

    // The table's reload, then the bar and track laid out again for the new content.
    void reloadData();

    // Each replaces the element before it, which stays in the container emptied of its own
    // children; the new one goes into the container above the cells. Laid out at the next
    // reloadData.
    void setScrollNode(CCNode* node);
    void setScrollBar(extension::CCScale9Sprite* bar);
    void setScrollTrack(extension::CCScale9Sprite* track);
    // How far beyond the view's edge the bar and track stand.
    void setScrollOffset(float offset) { m_fScrollOffset = offset; }

    CCNode* getScrollNode() const { return m_pScrollNode; }
    extension::CCScale9Sprite* getScrollBar() const { return m_pScrollBar; }
    extension::CCScale9Sprite* getScrollTrack() const { return m_pScrollTrack; }
    float getScrollOffset() const { return m_fScrollOffset; }
    float getBarMargin() const { return m_fBarMargin; }

    // The visible cell under the touch, or NULL.
    extension::CCTableViewCell* cellForTouch(CCTouch* touch);
    extension::CCTableViewDelegate* getTableViewDelegate() { return getDelegate(); }

    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) override;
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) override;
    virtual void scrollViewDidScroll(extension::CCScrollView* view) override;
    virtual void scrollViewDidZoom(extension::CCScrollView* view) override;

private:
    bool isVertical() { return getDirection() == extension::kCCScrollViewDirectionVertical; }
    // Shows or hides bar and track for the content and sizes them for the view.
    void resetScroll();
    // Moves bar, track and scroll node with the content offset.
    void updateScroll();
    // Empties the element that is being replaced and keeps the new one.
    template <class T>
    void replaceElement(T*& slot, T* element, int zOrder);

    LuaEventHandler* m_pHandler;
    // Retained as well as kept by the container, so that a script that takes one out of the
    // container cannot leave the view moving a freed node.
    CCNode* m_pScrollNode;
    extension::CCScale9Sprite* m_pScrollBar;
    extension::CCScale9Sprite* m_pScrollTrack;
    float m_fScrollOffset;
    float m_fBarMargin;
};

NS_FN_END

#endif
