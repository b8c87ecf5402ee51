/*
 * Shows a long row or column of cells while keeping only those in the view window as nodes, and
 * recycles the rest. Cell sizes from the data source become running positions, which give the
 * content size, the place of a cell and, by binary search, the indices in view. A scroll moves
 * cells outside that range to the freed list and asks the data source for the missing ones. The
 * used list, sorted by index, and the index set have to describe the same cells. A recycle
 * callback may reload the table, so code that recycles a cell checks for that before going on.
 */
#include "extensions/GUI/CCScrollView/CCTableView.h"

#include <cstdio>

#include "CCDirector.h"
#include "ccMacros.h"
#include "platform/CCCommon.h"
#include "script_support/CCScriptSupport.h"
#include "support/CCPointExtension.h"
#include "touch_dispatcher/CCTouch.h"

NS_FN_EXT_BEGIN

using namespace fennec;

namespace {

// A reload's recycling of the cells it took out of use, ended however the handlers leave it:
// a refused nested handler call unwinds through here as a Lua error.
class ReloadRecycling
{
public:
    // The flag is held by reference but the list pointer is copied, so the table can point
    // m_pCellsUsed at a new list and the old one is still released here.
    ReloadRecycling(bool& recycling, CCArrayForObjectSorting* cells) : m_recycling(recycling), m_cells(cells)
    {
        m_recycling = true;
    }
    ~ReloadRecycling()
    {
        m_recycling = false;
        m_cells->release();
    }

private:
    bool& m_recycling;
    CCArrayForObjectSorting* m_cells;
};

} // namespace

CCTableViewCell* CCTableViewCell::create()
{
    CCTableViewCell* cell = new CCTableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size)
{
    return CCTableView::create(dataSource, size, NULL);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize size, CCNode* container)
{
    CCTableView* table = new CCTableView();
    table->initWithViewSize(size, container);
    table->autorelease();
    // The data source comes first because the next two steps ask it for the count and sizes. The
    // positions come before the content size, which is read from their last entry.
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container)
{
    if (!CCScrollView::initWithViewSize(size, container)) {
        return false;
    }
    // A repeated initialisation drops the earlier lists. On a new table the pointers are NULL from
    // the constructor, and the releases and the delete do nothing.
    CC_SAFE_RELEASE(m_pCellsUsed);
    CC_SAFE_RELEASE(m_pCellsFreed);
    delete m_pIndices;
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsUsed->init();
    m_pCellsFreed = new CCArrayForObjectSorting();
    m_pCellsFreed->init();
    m_pIndices = new std::set<unsigned int>();
    m_eVordering = kCCTableViewFillBottomUp;
    setDirection(kCCScrollViewDirectionVertical);
    // The table is its own scroll delegate in the base class, which brings scrolling to
    // scrollViewDidScroll below; that method passes it on to m_pTableViewDelegate.
    CCScrollView::setDelegate(this);
    return true;
}

CCTableView::CCTableView()
    : m_pTouchedCell(NULL), m_eVordering(kCCTableViewFillBottomUp), m_pIndices(NULL), m_pCellsUsed(NULL),
      m_pCellsFreed(NULL), m_pDataSource(NULL), m_pTableViewDelegate(NULL),
      m_eOldDirection(kCCScrollViewDirectionNone), m_uLoggedCellCount(0), m_uReloads(0),
      m_bRecyclingForReload(false)
{
}

CCTableView::~CCTableView()
{
    delete m_pIndices;
    CC_SAFE_RELEASE(m_pTouchedCell);
    CC_SAFE_RELEASE(m_pCellsFreed);
    CC_SAFE_RELEASE(m_pCellsUsed);
    // The upper bound is included, so the handler for kNumberOfCellsInTableView is dropped too.
    for (int kind = kTableCellTouched; kind <= kNumberOfCellsInTableView; ++kind)
        unregisterScriptHandler(kind);
}

void CCTableView::checkCellLists(const char* function) const
{
    if (hasCellLists()) {
        return;
    }
    char reason[160];
    snprintf(reason, sizeof(reason), "%s: not initialised; make it with create or initWithViewSize first", function);
    CCAssert(hasCellLists(), reason);
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder fillOrder)
{
    if (m_eVordering != fillOrder) {
        m_eVordering = fillOrder;
        // With no cells in use there is nothing to lay out again, and the new order applies when
        // cells are next placed.
        if (hasCellLists() && m_pCellsUsed->count() > 0) {
            reloadData();
        }
    }
}

void CCTableView::reloadData()
{
    // A recycle handler that reloads asks for the reload under way: each nested reload would
    // recycle the cells the one before it laid out, without end.
    if (m_bRecyclingForReload) {
        return;
    }
    checkCellLists("CCTableView::reloadData");
    // Forgetting the direction makes _updateContentSize put the offset back to its start, so a
    // reload does not keep the scroll position.
    m_eOldDirection = kCCScrollViewDirectionNone;
    // _moveCellOutOfSight compares this number before and after its recycle callback to learn
    // whether a reload happened in between.
    ++m_uReloads;
    // The cells in use are taken out before any recycle handler runs, so that no handler can
    // change or free the list walked here.
    {
        ReloadRecycling recycling(m_bRecyclingForReload, m_pCellsUsed);
        CCArrayForObjectSorting* recycled = m_pCellsUsed;
        m_pCellsUsed = new CCArrayForObjectSorting();
        m_pCellsUsed->init();
        m_pIndices->clear();
        for (unsigned int i = 0; i < recycled->count(); ++i) {
            CCTableViewCell* cell = static_cast<CCTableViewCell*>(recycled->objectAtIndex(i));
            if (m_pTableViewDelegate != NULL) {
                m_pTableViewDelegate->tableCellWillRecycle(this, cell);
            }
            // The freed list takes its own reference here, which keeps the cell alive once the
            // container and the old list let go of it.
            m_pCellsFreed->addObject(cell);
            cell->reset();
            if (cell->getParent() == getContainer()) {
                getContainer()->removeChild(cell, true);
            }
        }
    }

    _updateCellPositions();
    _updateContentSize();
    if (cellCount() > 0) {
        // Fills the emptied window at once instead of waiting for the next scroll.
        scrollViewDidScroll(this);
    }
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx)
{
    checkCellLists("CCTableView::cellAtIndex");
    // The index set answers first, so a cell that is not in use gives NULL without a scan of the
    // used list.
    if (m_pIndices->find(idx) != m_pIndices->end()) {
        return static_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
    }
    return NULL;
}

bool CCTableView::isIndexInTable(unsigned int idx)
{
    if (idx == CC_INVALID_INDEX || !m_pDataSource) {
        return false;
    }
    const unsigned int uCountOfItems = cellCount();
    // The count is tested first because 0 - 1 wraps round to the largest unsigned value, which
    // would let any index through.
    return uCountOfItems > 0 && idx <= uCountOfItems - 1;
}

unsigned int CCTableView::cellCount()
{
    if (m_pDataSource == NULL) {
        return 0;
    }
    const unsigned int count = m_pDataSource->numberOfCellsInTableView(this);
    if (count <= kCCTableViewMaxCells) {
        return count;
    }
    char reason[160];
    snprintf(reason, sizeof(reason), "CCTableView: %u cells are more than the %d a table view holds",
             count, static_cast<int>(kCCTableViewMaxCells));
    // The count is asked for several times during one scroll, so a number that was just reported
    // is not logged again. Returning 0 makes the rest of the table behave as if it were empty, and
    // the position array is never sized by the refused count.
    if (!cc_assert_script_compatible(reason) && count != m_uLoggedCellCount) {
        CCLog("fennec: %s (the table shows none)", reason);
    }
    m_uLoggedCellCount = count;
    return 0;
}

void CCTableView::updateCellAtIndex(unsigned int idx)
{
    checkCellLists("CCTableView::updateCellAtIndex");
    if (!isIndexInTable(idx)) {
        return;
    }
    CCTableViewCell* cell = cellAtIndex(idx);
    // The old cell is recycled before the data source is asked, so dequeueCell can hand it
    // straight back. A false result means a reload has already laid the table out, and adding a
    // cell now could put a second one at this index.
    if (cell && !_moveCellOutOfSight(cell)) {
        return;
    }
    cell = m_pDataSource->tableCellAtIndex(this, idx);
    // A data source may have nothing for an index: the place stays empty.
    if (cell == NULL) {
        CCLog("CCTableView: the data source gave no cell for index %u", idx);
        return;
    }
    // The index has to be set first, because _addCellIfNecessary records the cell in the index set
    // under it.
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
}

void CCTableView::insertCellAtIndex(unsigned int idx)
{
    checkCellLists("CCTableView::insertCellAtIndex");
    if (!isIndexInTable(idx)) {
        return;
    }
    CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
    if (cell) {
        // The used cells from this slot on move up by one, which leaves their order intact.
        // Inserting at 3 with 2, 3 and 4 in use turns them into 2, 4 and 5, and the new cell then
        // goes into slot 1.
        const unsigned int newIdx = m_pCellsUsed->indexOfSortedObject(cell);
        for (unsigned int i = newIdx; i < m_pCellsUsed->count(); i++) {
            cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
            _setIndexForCell(cell->getIdx() + 1, cell);
        }
        // The shifted cells keep their slots; their index set follows them.
        std::set<unsigned int> shifted;
        for (unsigned int i = 0; i < m_pCellsUsed->count(); i++)
            shifted.insert(static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i))->getIdx());
        m_pIndices->swap(shifted);
    }
    cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (cell != NULL) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    } else {
        CCLog("CCTableView: the data source gave no cell for index %u", idx);
    }
    _updateCellPositions();
    _updateContentSize();
}

void CCTableView::removeCellAtIndex(unsigned int idx)
{
    checkCellLists("CCTableView::removeCellAtIndex");
    if (!isIndexInTable(idx)) {
        return;
    }
    CCTableViewCell* cell = cellAtIndex(idx);
    if (!cell) {
        return;
    }
    // The slot is taken while the cell is still listed; after the removal it belongs to the next
    // higher cell in use.
    const unsigned int newIdx = m_pCellsUsed->indexOfSortedObject(cell);
    if (!_moveCellOutOfSight(cell)) {
        return;
    }
    m_pIndices->erase(idx);
    // The loop below places cells by these positions, so they have to match the data source's new
    // sizes first.
    _updateCellPositions();
    // Going upwards, each erase frees the index that the following cell takes. With 3, 4 and 5 in
    // use and 3 removed, 4 becomes 3 and then 5 becomes 4, leaving 3 and 4 in the set; going
    // downwards, the erase for 4 would drop the entry just made for the old 5.
    for (unsigned int i = newIdx; i < m_pCellsUsed->count(); i++) {
        cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(i));
        m_pIndices->erase(cell->getIdx());
        _setIndexForCell(cell->getIdx() - 1, cell);
        m_pIndices->insert(cell->getIdx());
    }
    _updateContentSize();
}

CCTableViewCell* CCTableView::dequeueCell()
{
    checkCellLists("CCTableView::dequeueCell");
    if (m_pCellsFreed->count() == 0) {
        return NULL;
    }
    CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsFreed->objectAtIndex(0));
    // Removal gives up the array's reference, so one is taken beforehand and handed to the
    // autorelease pool. A caller that wants to keep the cell has to retain it or add it to a
    // parent.
    cell->retain();
    m_pCellsFreed->removeObjectAtIndex(0);
    cell->autorelease();
    return cell;
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell)
{
    // The data source may return a cell that already hangs in the container, and a node must not
    // be added to a parent twice.
    if (cell->getParent() != getContainer()) {
        getContainer()->addChild(cell);
    }
    m_pCellsUsed->insertSortedObject(cell);
    m_pIndices->insert(cell->getIdx());
}

void CCTableView::_updateContentSize()
{
    CCSize size = CCSizeZero;
    const unsigned int cellsCount = cellCount();
    // The total is the entry one past the last cell. If the data source's count has grown since
    // the positions were computed, that entry does not exist and the size stays zero.
    if (cellsCount > 0 && m_vCellsPositions.size() > cellsCount) {
        const float maxPosition = m_vCellsPositions[cellsCount];
        if (getDirection() == kCCScrollViewDirectionHorizontal) {
            size = CCSizeMake(maxPosition, m_tViewSize.height);
        } else {
            size = CCSizeMake(m_tViewSize.width, maxPosition);
        }
    }
    setContentSize(size);
    // The offset is reset only after a reload or a change of direction, so this step leaves the
    // scroll position alone when a cell is inserted or removed.
    if (m_eOldDirection != m_eDirection) {
        if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            setContentOffset(ccp(0, 0));
        } else {
            setContentOffset(ccp(0, minContainerOffset().y));
        }
        m_eOldDirection = m_eDirection;
    }
}

CCPoint CCTableView::_offsetFromIndex(unsigned int index)
{
    CCPoint offset = __offsetFromIndex(index);
    const CCSize cellSize = m_pDataSource->tableCellSizeForIndex(this, index);
    // Positions run from the first cell onwards while y grows upwards, so filling from the top
    // mirrors them. In content 500 high with cells of 50, cell 0 lies at y 450 and cell 1 at 400.
    if (m_eVordering == kCCTableViewFillTopDown) {
        offset.y = getContainer()->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

CCPoint CCTableView::__offsetFromIndex(unsigned int index)
{
    const float position = index < m_vCellsPositions.size() ? m_vCellsPositions[index] : 0.0f;
    if (getDirection() == kCCScrollViewDirectionHorizontal) {
        return ccp(position, 0.0f);
    }
    return ccp(0.0f, position);
}

unsigned int CCTableView::_indexFromOffset(CCPoint offset)
{
    // Callers make sure there is at least one cell, since 0 - 1 would wrap here.
    const unsigned int maxIdx = cellCount() - 1;
    if (m_eVordering == kCCTableViewFillTopDown) {
        // This mirrors a point and not a box, so no cell height is subtracted as it is in
        // _offsetFromIndex.
        offset.y = getContainer()->getContentSize().height - offset.y;
    }
    long index = __indexFromOffset(offset);
    if (index != -1) {
        index = std::max(0L, index);
        if (index > long(maxIdx)) {
            index = -1;
        }
    }
    return index == -1 ? CC_INVALID_INDEX : static_cast<unsigned int>(index);
}

// A binary search over the positions. Three cells of 50 give 0, 50, 100 and 150: a search for 120
// tries cell 1, moves up and returns 2, while 170 runs off the end and returns -1.
long CCTableView::__indexFromOffset(CCPoint offset)
{
    long low = 0;
    long high = long(cellCount()) - 1;
    const float search = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    // The positions hold one entry per cell and one past the end; a stale count must not read
    // past them.
    high = std::min(high, long(m_vCellsPositions.size()) - 2);
    while (high >= low) {
        const long index = low + (high - low) / 2;
        const float cellStart = m_vCellsPositions[size_t(index)];
        const float cellEnd = m_vCellsPositions[size_t(index) + 1];
        // Both ends count as inside, so a point on a shared border belongs to whichever of the two
        // cells is tried first.
        if (search >= cellStart && search <= cellEnd) {
            return index;
        } else if (search < cellStart) {
            high = index - 1;
        } else {
            low = index + 1;
        }
    }
    // The search ends with low at 0 when the point lies before the first cell, and that is
    // answered with cell 0. Only a point past the end gives -1.
    if (low <= 0) {
        return 0;
    }
    return -1;
}

bool CCTableView::_moveCellOutOfSight(CCTableViewCell* cell)
{
    if (m_pTableViewDelegate != NULL) {
        // The callback can run any code, including reloadData, so the reload number is kept to
        // compare afterwards.
        const unsigned int reloads = m_uReloads;
        m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        // A recycle handler that reloaded the table has recycled this cell already, and the
        // reload may have given it out again.
        if (reloads != m_uReloads) {
            return false;
        }
    }
    // Added to the freed list before it leaves the used one, so that a reference to the cell is
    // held throughout.
    m_pCellsFreed->addObject(cell);
    m_pCellsUsed->removeSortedObject(cell);
    m_pIndices->erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == getContainer()) {
        getContainer()->removeChild(cell, true);
    }
    return true;
}

void CCTableView::_setIndexForCell(unsigned int index, CCTableViewCell* cell)
{
    // With the anchor at the lower left corner, the position is the corner that _offsetFromIndex
    // computes.
    cell->setAnchorPoint(ccp(0.0f, 0.0f));
    cell->setPosition(_offsetFromIndex(index));
    cell->setIdx(index);
}

void CCTableView::_updateCellPositions()
{
    const unsigned int cellsCount = cellCount();
    // One entry more than there are cells: heights of 40, 60 and 50 give 0, 40, 100 and 150, where
    // the last is both the end of the last cell and the total length.
    m_vCellsPositions.resize(size_t(cellsCount) + 1, 0.0f);
    if (cellsCount > 0) {
        float currentPos = 0;
        for (unsigned int i = 0; i < cellsCount; i++) {
            m_vCellsPositions[i] = currentPos;
            const CCSize cellSize = m_pDataSource->tableCellSizeForIndex(this, i);
            currentPos += getDirection() == kCCScrollViewDirectionHorizontal ? cellSize.width : cellSize.height;
        }
        m_vCellsPositions[cellsCount] = currentPos;
    }
}

void CCTableView::scrollViewDidScroll(CCScrollView* view)
{
    (void)view;
    if (!hasCellLists()) {
        return;
    }
    const unsigned int uCountOfItems = cellCount();
    if (0 == uCountOfItems) {
        return;
    }
    if (m_pTableViewDelegate != NULL) {
        // The offset is read after this call, so a delegate that moves the container here has its
        // change laid out.
        m_pTableViewDelegate->scrollViewDidScroll(this);
    }

    // The negated offset is the window's lower left corner in the container. Filling from the top,
    // with content 500 high, cells of 50, a window of 100 and an offset of -400, the corner is at
    // 400 and the upper edge at 500. Mirrored, these become 0 and 100, which give cells 0 and 1.
    CCPoint offset = ccpMult(getContentOffset(), -1);
    const unsigned int maxIdx = uCountOfItems - 1;
    if (m_eVordering == kCCTableViewFillTopDown) {
        // The window's size is divided by the scale because the positions are in the container's
        // own units: zoomed to 2, a window of 100 covers only 50 of them.
        offset.y += m_tViewSize.height / getContainer()->getScaleY();
    }
    unsigned int startIdx = _indexFromOffset(offset);
    // A window edge past the last cell, as when the content is pulled beyond its limit, has no
    // index, so the last cell stands in.
    if (startIdx == CC_INVALID_INDEX) {
        startIdx = maxIdx;
    }
    if (m_eVordering == kCCTableViewFillTopDown) {
        offset.y -= m_tViewSize.height / getContainer()->getScaleY();
    } else {
        offset.y += m_tViewSize.height / getContainer()->getScaleY();
    }
    offset.x += m_tViewSize.width / getContainer()->getScaleX();
    unsigned int endIdx = _indexFromOffset(offset);
    if (endIdx == CC_INVALID_INDEX) {
        endIdx = maxIdx;
    }

    // The used list is sorted, so cells that left the range at the low end are at its front and
    // those at the high end at its back. Each loop stops at the first cell it has to keep.
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->objectAtIndex(0));
        if (cell->getIdx() >= startIdx) {
            break;
        }
        // A recycle handler that reloaded the table laid it out for the offset it has now.
        if (!_moveCellOutOfSight(cell)) {
            return;
        }
    }
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = static_cast<CCTableViewCell*>(m_pCellsUsed->lastObject());
        const unsigned int idx = cell->getIdx();
        if (!(idx <= maxIdx && idx > endIdx)) {
            break;
        }
        if (!_moveCellOutOfSight(cell)) {
            return;
        }
    }
    for (unsigned int i = startIdx; i <= endIdx; i++) {
        // Cells that stayed in range are kept as they are, and the data source is asked only for
        // indices that have none.
        if (m_pIndices->find(i) != m_pIndices->end()) {
            continue;
        }
        updateCellAtIndex(i);
    }
}

void CCTableView::forgetTouchedCell()
{
    if (m_pTouchedCell) {
        // The delegate is told before the release, while the reference still keeps the cell alive.
        if (m_pTableViewDelegate != NULL) {
            m_pTableViewDelegate->tableCellUnhighlight(this, m_pTouchedCell);
        }
        CC_SAFE_RELEASE_NULL(m_pTouchedCell);
    }
}

bool CCTableView::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
{
    if (!isVisible() || !isInitialised() || !hasCellLists()) {
        return false;
    }
    const bool touchResult = CCScrollView::ccTouchBegan(pTouch, pEvent);
    // The base class handles the touch first, and the number of touches is read afterwards. Any
    // number but one, such as a second finger for zooming, drops the touched cell.
    if (m_pTouches->count() == 1) {
        CC_SAFE_RELEASE_NULL(m_pTouchedCell);
        const CCPoint point = getContainer()->convertTouchToNodeSpace(pTouch);
        // An empty table is kept away from the search, which works with the count less one.
        const unsigned int index = cellCount() > 0
                                       ? _indexFromOffset(point)
                                       : CC_INVALID_INDEX;
        CCTableViewCell* cell = index == CC_INVALID_INDEX ? NULL : cellAtIndex(index);
        if (cell) {
            m_pTouchedCell = cell;
            // The table keeps its own reference while the finger is down, because a reload or a
            // scroll can recycle the cell in the meantime.
            m_pTouchedCell->retain();
            if (m_pTableViewDelegate != NULL) {
                m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
            }
        }
    } else {
        forgetTouchedCell();
    }
    return touchResult;
}

void CCTableView::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent)
{
    CCScrollView::ccTouchMoved(pTouch, pEvent);
    // Once the touch has become a drag it no longer selects a cell, so the highlight goes before
    // the finger is lifted.
    if (m_pTouchedCell && isTouchMoved()) {
        forgetTouchedCell();
    }
}

void CCTableView::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent)
{
    if (!isVisible()) {
        return;
    }
    if (m_pTouchedCell) {
        CCRect bb = boundingBox();
        // The box is in the parent's space and the touch location in world space, so the origin is
        // converted before the two are compared.
        bb.origin = m_pParent ? m_pParent->convertToWorldSpace(bb.origin) : bb.origin;
        // Held through the calls: a delegate may reload the table.
        CCTableViewCell* cell = m_pTouchedCell;
        // The member's reference passes to the local variable and is released below. With the
        // member cleared first, a callback that reaches forgetTouchedCell finds nothing to release
        // a second time.
        m_pTouchedCell = NULL;
        if (bb.containsPoint(pTouch->getLocation()) && m_pTableViewDelegate != NULL) {
            m_pTableViewDelegate->tableCellUnhighlight(this, cell);
            m_pTableViewDelegate->tableCellTouched(this, cell);
        }
        cell->release();
    }
    CCScrollView::ccTouchEnded(pTouch, pEvent);
}

void CCTableView::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent)
{
    CCScrollView::ccTouchCancelled(pTouch, pEvent);
    // A cancelled touch ends the highlight without reporting the cell as touched.
    forgetTouchedCell();
}

NS_FN_EXT_END
