// Menus: touch tracking over the items, and the column, row and grid layouts.
#include "menu_nodes/CCMenu.h"

#include <cmath>
#include <vector>

#include "CCDirector.h"
#include "cocoa/CCInteger.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Follows one touch at a time over a set of item children and positions those children in lines or
// grids. ccTouchBegan() moves the state from waiting to tracking, ccTouchMoved() changes the
// selected item, and ending or cancelling the touch returns the state to waiting; only an ended
// touch activates an item. The state and m_pSelectedItem are shared by these handlers, onExit()
// and removeChild(), and must stay in step. Layouts place the present children around the menu's
// origin, which initWithArray() puts at the window's centre, so items added later need another
// layout call.
NS_FN_BEGIN

namespace {

const float kDefaultPadding = 5.0f;
// The gaps of the grid layouts: between rows (and between the items of a column), and
// between columns.
const int kItemGap = 5;
const int kColumnGap = 10;

// A grid's counts, each checked to be a number before it is trusted.
std::vector<unsigned int> readCounts(CCArray* counts)
{
    std::vector<unsigned int> result;
    CCObject* obj = NULL;
    CCARRAY_FOREACH(counts, obj)
    {
        CCInteger* count = dynamic_cast<CCInteger*>(obj);
        CCAssert(count != NULL, "Menu layout counts must be CCInteger values");
        // A negative value turns into a huge count, so its row or column never fills and the check
        // after the measuring pass fails.
        result.push_back(static_cast<unsigned int>(count->getValue()));
    }
    return result;
}

// The larger of the running maximum and a new extent, truncated; NaN never wins.
unsigned int raiseMaximum(unsigned int current, float extent)
{
    // A negative extent loses as well, since the maximum is never below 0, so the cast only sees
    // values above it. With a maximum of 20, an extent of 30.9 gives 30.
    return (std::isnan(extent) || static_cast<float>(current) >= extent) ? current
                                                                         : static_cast<unsigned int>(extent);
}

// Scaled extent of a child along the line: its height for a column, its width for a row.
float extentAlong(CCNode* child, bool vertical)
{
    // Scale counts here, whereas the two grid layouts measure the unscaled content size.
    return vertical ? child->getContentSize().height * child->getScaleY()
                    : child->getContentSize().width * child->getScaleX();
}

// Puts the children one after the other along a line centred on the origin: a column
// from the top down, or a row from the left.
void lineUp(CCArray* children, float padding, bool vertical)
{
    // Starts one padding short because the loop adds one after every child, including the last.
    // Heights 40 and 60 with padding 5 give -5 + 45 + 65 = 105. The column then starts at 52.5,
    // its centres fall at 32.5 and -22.5, and it ends at -52.5.
    float length = -padding;
    CCObject* obj = NULL;
    CCARRAY_FOREACH(children, obj)
    {
        length += extentAlong(static_cast<CCNode*>(obj), vertical) + padding;
    }
    float at = vertical ? length / 2.0f : -length / 2.0f;
    CCARRAY_FOREACH(children, obj)
    {
        CCNode* child = static_cast<CCNode*>(obj);
        const float extent = extentAlong(child, vertical);
        if (vertical) {
            child->setPosition(ccp(0, at - extent / 2.0f));
            at -= extent + padding;
        } else {
            child->setPosition(ccp(at + extent / 2.0f, 0));
            at += extent + padding;
        }
    }
}

} // namespace

CCMenu::CCMenu() : m_bEnabled(false), m_eState(kCCMenuStateWaiting), m_pSelectedItem(NULL) {}

CCMenu::~CCMenu() {}

CCMenu* CCMenu::create()
{
    return CCMenu::create(NULL, NULL);
}

CCMenu* CCMenu::create(CCMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::createWithItems(CCMenuItem* firstItem, va_list args)
{
    // Stays NULL when there is no first item, which makes an empty menu.
    CCArray* items = NULL;
    if (firstItem) {
        items = CCArray::create(firstItem, NULL);
        // Reading stops at the first NULL, so a caller's list must end with one; without it va_arg
        // would read past the arguments.
        while (CCMenuItem* item = va_arg(args, CCMenuItem*)) {
            items->addObject(item);
        }
    }
    return createWithArray(items);
}

// The caller gets an autoreleased menu and must retain it to keep it. If initialisation fails, the
// menu is deleted and NULL is returned.
CCMenu* CCMenu::createWithArray(CCArray* pArrayOfItems)
{
    CCMenu* menu = new CCMenu();
    if (menu->initWithArray(pArrayOfItems)) {
        menu->autorelease();
        return menu;
    }
    CC_SAFE_DELETE(menu);
    return NULL;
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item)
{
    return CCMenu::create(item, NULL);
}

bool CCMenu::init()
{
    return initWithArray(NULL);
}

bool CCMenu::initWithArray(CCArray* pArrayOfItems)
{
    if (!CCLayer::init()) {
        return false;
    }
    // Set before touch is enabled, as registerWithTouchDispatcher() reads the priority when it
    // registers the menu.
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    // With the anchor ignored, the menu's own origin sits at its position. In a 480 x 320 window a
    // child at (0, 0) therefore appears at (240, 160), which all the layouts count on.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(ccp(winSize.width / 2, winSize.height / 2));

    int z = 0;
    CCObject* obj = NULL;
    // A NULL array adds nothing; init() and the empty create() depend on this. Rising z values
    // draw later items above earlier ones.
    CCARRAY_FOREACH(pArrayOfItems, obj)
    {
        addChild(static_cast<CCNode*>(obj), z);
        ++z;
    }

    m_pSelectedItem = NULL;
    m_eState = kCCMenuStateWaiting;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// ---------------------------------------------------------------- children

void CCMenu::addChild(CCNode* child)
{
    CCLayer::addChild(child);
}

void CCMenu::addChild(CCNode* child, int zOrder)
{
    CCLayer::addChild(child, zOrder);
}

void CCMenu::addChild(CCNode* child, int zOrder, int tag)
{
    // A NULL child fails this check too, because the cast then gives NULL.
    CCAssert(dynamic_cast<CCMenuItem*>(child) != NULL, "Menu only supports MenuItem objects as children");
    CCLayer::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup)
{
    CCMenuItem* item = dynamic_cast<CCMenuItem*>(child);
    CCAssert(item != NULL, "Menu only supports MenuItem objects as children");
    // Dropped so that later touch events don't reach a removed item. The state is left alone: a
    // touch in progress can still select another item by moving, and ending it with nothing
    // selected activates nothing.
    if (m_pSelectedItem == item) {
        m_pSelectedItem = NULL;
    }
    CCLayer::removeChild(child, cleanup);
}

// ---------------------------------------------------------------- touch

void CCMenu::onExit()
{
    // Leaving in mid-touch drops the selection without activating it. If the state stayed at
    // tracking, ccTouchBegan() would refuse every touch once the menu was entered again.
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pSelectedItem) {
            m_pSelectedItem->unselected();
            m_pSelectedItem = NULL;
        }
        m_eState = kCCMenuStateWaiting;
    }
    CCLayer::onExit();
}

void CCMenu::registerWithTouchDispatcher()
{
    // The last argument makes the dispatcher swallow a touch that the menu claims, so that
    // delegates after it don't receive it.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCMenu::setHandlerPriority(int newPriority)
{
    // Changes only the dispatcher's entry; the next registration takes its priority from
    // getTouchPriority() again.
    CCDirector::sharedDirector()->getTouchDispatcher()->setPriority(newPriority, this);
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    // A second finger is refused while the first is tracked, because the state is no longer
    // waiting.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) {
        return false;
    }
    // A hidden ancestor hides the menu without changing the menu's own visible flag, so the whole
    // chain of parents is walked.
    for (CCNode* ancestor = m_pParent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    m_pSelectedItem = itemForTouch(touch);
    if (!m_pSelectedItem) {
        return false;
    }
    m_eState = kCCMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchMoved] -- invalid state");
    // NULL when the finger is off all items; the old item is then unselected, and sliding back on
    // selects it again.
    CCMenuItem* current = itemForTouch(touch);
    if (current == m_pSelectedItem) {
        return;
    }
    if (m_pSelectedItem) {
        m_pSelectedItem->unselected();
    }
    m_pSelectedItem = current;
    if (m_pSelectedItem) {
        m_pSelectedItem->selected();
    }
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchEnded] -- invalid state");
    // The state goes back first: a callback that removes or replaces the menu finds it idle.
    m_eState = kCCMenuStateWaiting;
    // The member keeps its value after the touch; the next ccTouchBegan() overwrites it.
    if (m_pSelectedItem) {
        // Kept alive through a callback that removes it from the menu.
        CCMenuItem* item = m_pSelectedItem;
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event)
{
    CC_UNUSED_PARAM(touch);
    CC_UNUSED_PARAM(event);
    CCAssert(m_eState == kCCMenuStateTrackingTouch, "[Menu ccTouchCancelled] -- invalid state");
    if (m_pSelectedItem) {
        m_pSelectedItem->unselected();
    }
    m_eState = kCCMenuStateWaiting;
}

// Returns the first match in child order, so where items overlap the earlier child gets the touch.
// Hidden and disabled items are passed over and don't block those behind them.
CCMenuItem* CCMenu::itemForTouch(CCTouch* touch)
{
    const CCPoint location = touch->getLocation();
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(obj);
        if (!item || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const CCPoint local = item->convertToNodeSpace(location);
        CCRect r = item->rect();
        // The touch is already in the item's own space, whose origin is the item's corner, so only
        // the size of the rectangle matters. For a 100 x 40 item, local (30, 10) hits and (120,
        // 10) misses.
        r.origin = CCPointZero;
        if (r.containsPoint(local)) {
            return item;
        }
    }
    return NULL;
}

// ---------------------------------------------------------------- layouts

void CCMenu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void CCMenu::alignItemsVerticallyWithPadding(float padding)
{
    lineUp(m_pChildren, padding, true);
}

void CCMenu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void CCMenu::alignItemsHorizontallyWithPadding(float padding)
{
    lineUp(m_pChildren, padding, false);
}

// The array holds the number of items in each row, top row first. One pass measures the total
// height and a second places the items. With counts 2 and 1 and heights 40, 30 and 20, the total
// is -5 + 45 + 25 = 65, so the first row's top lies at 65 / 2 = 32 and the second's at 32 - 45 =
// -13.
void CCMenu::alignItemsInColumnsWithArray(CCArray* rows)
{
    const std::vector<unsigned int> counts = readCounts(rows);

    int height = -kItemGap;
    unsigned int row = 0;
    unsigned int rowHeight = 0;
    unsigned int occupied = 0;
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        CCNode* child = static_cast<CCNode*>(obj);
        // Fails when there are more children than the counts provide for.
        CCAssert(row < counts.size(), "");
        const unsigned int rowColumns = counts[row];
        CCAssert(rowColumns != 0, "");
        rowHeight = raiseMaximum(rowHeight, child->getContentSize().height);
        ++occupied;
        if (occupied >= rowColumns) {
            height += static_cast<int>(rowHeight) + kItemGap;
            occupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    // The last row used must be full. Spare counts after it are not examined.
    CCAssert(occupied == 0, "");

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float w = 0.0f;
    float x = 0.0f;
    float y = static_cast<float>(height / 2);
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        CCNode* child = static_cast<CCNode*>(obj);
        // Zero marks the start of a row, as the measuring pass has ruled out rows of zero items.
        if (rowColumns == 0) {
            rowColumns = counts[row];
            // The n items of a row sit at n dividing points of the window's width. In a 480 wide
            // window two items get x 160 and 320, which become -80 and 80 around the menu's
            // origin.
            w = winSize.width / (rowColumns + 1);
            x = w;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = raiseMaximum(rowHeight, childHeight);
        // Half the child's own height is taken off, so items of different heights line up at the
        // top of their row.
        child->setPosition(ccp(x - winSize.width / 2, y - childHeight / 2));
        x += w;
        ++occupied;
        if (occupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + kItemGap);
            occupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// The array holds the number of items in each column, left column first. The first pass also
// stores every column's width and height, because the second needs them before it has visited the
// column's items.
void CCMenu::alignItemsInRowsWithArray(CCArray* columns)
{
    const std::vector<unsigned int> counts = readCounts(columns);
    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;

    int width = -kColumnGap;
    int columnHeight = -kItemGap;
    unsigned int column = 0;
    unsigned int columnWidth = 0;
    unsigned int occupied = 0;
    CCObject* obj = NULL;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        CCNode* child = static_cast<CCNode*>(obj);
        CCAssert(column < counts.size(), "");
        const unsigned int columnRows = counts[column];
        CCAssert(columnRows != 0, "");
        const CCSize& size = child->getContentSize();
        columnWidth = raiseMaximum(columnWidth, size.width);
        // The sum is cut to a whole number after each item, so fractions of the heights don't
        // build up.
        columnHeight = static_cast<int>(columnHeight + size.height + kItemGap);
        ++occupied;
        if (occupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + kColumnGap;
            occupied = 0;
            columnWidth = 0;
            columnHeight = -kItemGap;
            ++column;
        }
    }
    // Guarantees that each column in use has stored its width and height, which the placing pass
    // looks up by index.
    CCAssert(occupied == 0, "");

    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    // The columns are centred as a block. Widths 100 and 60 give -10 + 110 + 70 = 170, so x starts
    // at -85, the column centres are -35 and 55, and the right edge is 85.
    float x = static_cast<float>(-width / 2);
    float y = 0.0f;
    CCARRAY_FOREACH(m_pChildren, obj)
    {
        CCNode* child = static_cast<CCNode*>(obj);
        if (columnRows == 0) {
            columnRows = counts[column];
            y = static_cast<float>(columnHeights[column]);
        }
        const CCSize& size = child->getContentSize();
        columnWidth = raiseMaximum(columnWidth, size.width);
        // Uses the stored width, not the running columnWidth, which is complete only after the
        // column's last item; otherwise items of one column could get different centres.
        child->setPosition(ccp(x + static_cast<float>(columnWidths[column] / 2), y - winSize.height / 2));
        y -= size.height + kItemGap;
        ++occupied;
        if (occupied >= columnRows) {
            // By now the running maximum has seen the whole column and equals the stored width.
            x += static_cast<float>(columnWidth + kColumnGap);
            occupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

NS_FN_END
