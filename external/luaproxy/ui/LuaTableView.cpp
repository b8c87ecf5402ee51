// The script-driven table view.
#include "external/luaproxy/ui/LuaTableView.h"

#include <cmath>

#include "external/luaproxy/LuaEventHandler.h"
#include "platform/CCCommon.h"
#include "touch_dispatcher/CCTouch.h"

// Runs a table view from one script handler, which serves as data source and delegate and is
// retained for the view's lifetime. Touches are turned into a visible cell through the container's
// space and reported to the delegate, with the touch itself added when that delegate is a script
// handler. Bar, track and scroll node are children of the scrolling container and would drift away
// with the cells, so a reload sizes them for the new content and each scroll moves them back into
// place.
NS_FN_BEGIN

using extension::CCScale9Sprite;
using extension::CCScrollView;
using extension::CCTableViewCell;

namespace {

// Bar and scroll node above the cells, the track just under the bar.
const int kScrollElementZOrder = 255;
const int kScrollTrackZOrder = 254;

} // namespace

// The handler becomes the data source before init, and the delegate only once init has succeeded.
// On failure the release runs the destructor, which gives back the handler's retain. The reload
// comes last because it already calls into the handler.
LuaTableView* LuaTableView::createWithHandler(LuaEventHandler* handler, CCSize size, CCNode* container)
{
    if (handler == NULL)
        return NULL;
    LuaTableView* view = new LuaTableView();
    view->m_pHandler = handler;
    handler->retain();
    view->setDataSource(handler);
    if (!view->initWithViewSize(size, container)) {
        view->release();
        return NULL;
    }
    view->setDelegate(handler);
    view->autorelease();
    view->reloadData();
    return view;
}

LuaTableView::LuaTableView()
: m_pHandler(NULL)
, m_pScrollNode(NULL)
, m_pScrollBar(NULL)
, m_pScrollTrack(NULL)
, m_fScrollOffset(0)
, m_fBarMargin(0)
{
}

LuaTableView::~LuaTableView()
{
    setScrollNode(NULL);
    setScrollBar(NULL);
    setScrollTrack(NULL);
    // The table's own teardown must not call into a handler that is gone.
    setDataSource(NULL);
    setDelegate(NULL);
    // Released last, when neither table pointer refers to it any more.
    CC_SAFE_RELEASE_NULL(m_pHandler);
}

void LuaTableView::reloadData()
{
    CCTableView::reloadData();
    resetScroll();
}

template <class T>
void LuaTableView::replaceElement(T*& slot, T* element, int zOrder)
{
    // Retained before the old one is released, so setting the element already held goes from one
    // reference to two and back to one instead of freeing it. Its children are removed in that
    // case too.
    CC_SAFE_RETAIN(element);
    if (slot) {
        slot->removeAllChildrenWithCleanup(true);
        slot->release();
    }
    slot = element;
    // An element that is already in the container is not added again, since a node with a parent
    // may not be added a second time; it then keeps the z order it has.
    if (element && element->getParent() != getContainer())
        addChild(element, zOrder);
}

void LuaTableView::setScrollNode(CCNode* node)
{
    replaceElement(m_pScrollNode, node, kScrollElementZOrder);
}

void LuaTableView::setScrollBar(CCScale9Sprite* bar)
{
    replaceElement(m_pScrollBar, bar, kScrollElementZOrder);
}

void LuaTableView::setScrollTrack(CCScale9Sprite* track)
{
    replaceElement(m_pScrollTrack, track, kScrollTrackZOrder);
}

CCTableViewCell* LuaTableView::cellForTouch(CCTouch* touch)
{
    if (touch == NULL || getContainer() == NULL || m_pDataSource == NULL)
        return NULL;
    const CCPoint point = getContainer()->convertTouchToNodeSpace(touch);
    const unsigned int index = _indexFromOffset(point);
    // An index alone is not enough: a cell that is scrolled out of view has no node, and
    // cellAtIndex then gives NULL.
    return index == CC_INVALID_INDEX ? NULL : cellAtIndex(index);
}

bool LuaTableView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    const bool claimed = CCTableView::ccTouchBegan(pTouch, pEvent);
    if (claimed) {
        // The delegate can be set to something other than a script handler, which has no call for
        // the start of a touch; such a delegate is passed over.
        LuaEventHandler* handler = dynamic_cast<LuaEventHandler*>(getDelegate());
        CCTableViewCell* cell = handler ? cellForTouch(pTouch) : NULL;
        if (cell)
            handler->tableCellTouchBegan(this, cell, pTouch);
    }
    return claimed;
}

void LuaTableView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    if (!isVisible())
        return;
    // The table's own end of touch is replaced by the events below; the cell it kept for it
    // is let go quietly.
    CC_SAFE_RELEASE_NULL(m_pTouchedCell);
    CCTableViewCell* cell = cellForTouch(pTouch);
    if (cell == NULL) {
        const CCPoint location = pTouch->getLocation();
        CCLog("LuaTableView.touchEnded cell is null %f,%f", location.x, location.y);
    } else {
        // Held through the calls: a script may reload the table from any of them.
        cell->retain();
        extension::CCTableViewDelegate* delegate = getDelegate();
        LuaEventHandler* handler = dynamic_cast<LuaEventHandler*>(delegate);
        // A tap is a lone finger that did not move. A drag, or one of two fingers lifting, goes to
        // tableCellTouchEnded instead, and only for a script handler. This has to be tested before
        // the scroll view's own end of touch below, which takes the touch out of m_pTouches.
        if (m_pTouches->count() == 1 && !isTouchMoved()) {
            if (handler)
                handler->tableCellTouched(this, cell, pTouch);
            else if (delegate)
                delegate->tableCellTouched(this, cell);
            // Asked for again, as the tap call may have changed or cleared the delegate.
            if (getDelegate())
                getDelegate()->tableCellUnhighlight(this, cell);
        } else if (handler) {
            handler->tableCellTouchEnded(this, cell, pTouch);
        }
        cell->release();
    }
    CCScrollView::ccTouchEnded(pTouch, pEvent);
}

void LuaTableView::scrollViewDidScroll(CCScrollView* view)
{
    // The table's pass tells its delegate of the scroll itself; the handler hears of it once,
    // below, whether or not the table has cells.
    extension::CCTableViewDelegate* delegate = m_pTableViewDelegate;
    m_pTableViewDelegate = NULL;
    CCTableView::scrollViewDidScroll(view);
    // Put back before the handler is called, so a script that looks at the delegate from its
    // scroll callback finds it set.
    m_pTableViewDelegate = delegate;
    if (m_pHandler)
        m_pHandler->scrollViewDidScroll(this);
    updateScroll();
}

void LuaTableView::scrollViewDidZoom(CCScrollView* view)
{
    CCTableView::scrollViewDidZoom(view);
    if (m_pHandler)
        m_pHandler->scrollViewDidZoom(this);
}

void LuaTableView::resetScroll()
{
    if (m_pScrollBar == NULL)
        return;
    const CCSize view = getViewSize();
    const CCSize content = getContentSize();
    const bool vertical = isVertical();
    // Content that exactly fits the view counts as not scrollable and hides the bar.
    const bool shown = vertical ? view.height < content.height : view.width < content.width;

    m_pScrollBar->setVisible(shown);
    const CCPoint anchor = vertical ? ccp(1, 0) : ccp(0, 0);
    CCPoint position = CCPointZero;
    if (shown) {
        CCSize bar = m_pScrollBar->getPreferredSize();
        const CCSize track = m_pScrollTrack ? m_pScrollTrack->getPreferredSize() : CCSizeZero;
        if (vertical) {
            // With vertical scrolling the anchor is the lower right corner. For a track 12 wide
            // and a bar 8 wide this is 2, which puts the bar's right edge 2 inside the track's and
            // leaves 2 on the left as well.
            const float centring = track.width > 0 ? (track.width - bar.width) / 2 : 0;
            position.x = view.width + m_fScrollOffset - centring;
            m_fBarMargin = track.height > 0 ? (track.height - bar.height) / 2 : 0;
            // The bar takes the same share of the view as the view takes of the content. Without a
            // track the margin is 0, so a view 200 high over content 800 high gives 200 / 800 *
            // 200 = 50.
            bar.height = view.height / content.height * view.height - 2 * m_fBarMargin;
        } else {
            const float centring = track.height > 0 ? (track.height - bar.height) / 2 : 0;
            position.y = view.height + m_fScrollOffset - centring;
            m_fBarMargin = track.width > 0 ? (track.width - bar.width) / 2 : 0;
            bar.width = view.width / content.width * view.width - 2 * m_fBarMargin;
        }
        m_pScrollBar->setAnchorPoint(anchor);
        m_pScrollBar->setPreferredSize(bar);
        m_pScrollBar->setPosition(position);
    }

    if (m_pScrollTrack) {
        m_pScrollTrack->setVisible(shown);
        if (shown) {
            CCSize track = m_pScrollTrack->getPreferredSize();
            CCPoint trackPosition = CCPointZero;
            if (vertical) {
                trackPosition.x = view.width + m_fScrollOffset;
                track.height = view.height;
            } else {
                trackPosition.y = view.height + m_fScrollOffset;
                track.width = view.width;
            }
            m_pScrollTrack->setAnchorPoint(anchor);
            m_pScrollTrack->setPreferredSize(track);
            m_pScrollTrack->setPosition(trackPosition);
        }
    }
    updateScroll();
}

void LuaTableView::updateScroll()
{
    // The track waits on this test as well: it follows the scroll only while both bar and scroll
    // node are set and visible.
    if (m_pScrollBar == NULL || !m_pScrollBar->isVisible() || m_pScrollNode == NULL || !m_pScrollNode->isVisible())
        return;
    const CCSize view = getViewSize();
    const CCSize content = getContentSize();
    const CCPoint offset = getContentOffset();
    const bool vertical = isVertical();
    // The content may have shrunk to the view since the bar was shown.
    const float range = vertical ? content.height - view.height : content.width - view.width;
    if (range <= 0)
        return;
    // In a vertical table the offset runs from -range at the top to 0 at the bottom. With content
    // 800, view 200, bar 50 and no margin, -600 gives q = 0 and a bar at 750, the top of the
    // content; -300 gives q = 0.5 and 375; 0 gives q = 1 and 0.
    const float r = (vertical ? std::fabs(offset.y) : std::fabs(offset.x)) / range;
    const float q = 1 - r;

    const CCSize bar = m_pScrollBar->getPreferredSize();
    CCPoint barPosition = m_pScrollBar->getPosition();
    CCPoint nodePosition = m_pScrollNode->getPosition();
    if (vertical) {
        barPosition.y = content.height - (content.height - bar.height) * q - bar.height - m_fBarMargin;
        nodePosition.y = offset.y + view.height * q;
    } else {
        barPosition.x = content.width - (content.width - bar.width) * q - bar.width - m_fBarMargin;
        nodePosition.x = offset.x + view.width * q;
    }
    m_pScrollBar->setPosition(barPosition);
    m_pScrollNode->setPosition(nodePosition);

    if (m_pScrollTrack) {
        // Within the scroll range, the offset without its sign is where the visible part begins in
        // the container: at -600 the view shows 600 to 800, so the track starts at 600.
        CCPoint trackPosition = m_pScrollTrack->getPosition();
        if (vertical)
            trackPosition.y = std::fabs(offset.y);
        else
            trackPosition.x = std::fabs(offset.x);
        m_pScrollTrack->setPosition(trackPosition);
    }
}

NS_FN_END
