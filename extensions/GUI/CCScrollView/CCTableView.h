// A scroll view over a long row or column of cells that keeps only the visible cells alive:
// cells that leave the view wait in a free list for the data source to reuse them.
#ifndef FENNEC_EXTENSIONS_GUI_CCTABLEVIEW_H
#define FENNEC_EXTENSIONS_GUI_CCTABLEVIEW_H

#include <set>
#include <vector>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "extensions/GUI/CCScrollView/CCTableViewCell.h"

NS_FN_EXT_BEGIN

class CCTableView;

typedef enum {
    kCCTableViewFillTopDown,
    kCCTableViewFillBottomUp
} CCTableViewVerticalFillOrder;

enum {
    kTableViewScroll = kScrollViewScroll,
    kTableViewZoom = kScrollViewZoom,
    kTableCellTouched,
    kTableCellHighLight,
    kTableCellUnhighLight,
    kTableCellWillRecycle,
    kTableCellSizeForIndex,
    kTableCellSizeAtIndex,
    kNumberOfCellsInTableView,
};

class CCTableViewDelegate : public CCScrollViewDelegate
{
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) { (void)table; (void)cell; }
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) { (void)table; (void)cell; }
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) { (void)table; (void)cell; }
};

class CCTableViewDataSource
{
public:
    virtual ~CCTableViewDataSource() {}
    virtual fennec::CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx)
    {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual fennec::CCSize cellSizeForTable(CCTableView* table)
    {
        (void)table;
        return fennec::CCSizeZero;
    }
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

// The most cells a table view holds. Every layout asks the data source for each cell's size
// and keeps one position per cell; a count past this is refused (the table shows no cells)
// before anything is asked or allocated.
enum {
    kCCTableViewMaxCells = 1000000,
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate
{
public:
    CCTableView();
    virtual ~CCTableView();

    static CCTableView* create(CCTableViewDataSource* dataSource, fennec::CCSize size);
    static CCTableView* create(CCTableViewDataSource* dataSource, fennec::CCSize size, fennec::CCNode* container);

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getDelegate() { return m_pTableViewDelegate; }
    void setDelegate(CCTableViewDelegate* pDelegate) { m_pTableViewDelegate = pDelegate; }

    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() { return m_eVordering; }

    bool initWithViewSize(fennec::CCSize size, fennec::CCNode* container = NULL);

    void updateCellAtIndex(unsigned int idx);
    void insertCellAtIndex(unsigned int idx);
    void removeCellAtIndex(unsigned int idx);
    void reloadData();
    CCTableViewCell* dequeueCell();
    CCTableViewCell* cellAtIndex(unsigned int idx);

    virtual void scrollViewDidScroll(CCScrollView* view) override;
    virtual void scrollViewDidZoom(CCScrollView* view) override { (void)view; }

    virtual bool ccTouchBegan(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchMoved(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchEnded(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;
    virtual void ccTouchCancelled(fennec::CCTouch* pTouch, fennec::CCEvent* pEvent) override;

protected:
    // A table made with new has no cell lists until initWithViewSize gives it them (the scroll
    // view's own initialiser does not).
    bool hasCellLists() const { return m_pCellsUsed != NULL; }
    void checkCellLists(const char* function) const;
    long __indexFromOffset(fennec::CCPoint offset);
    unsigned int _indexFromOffset(fennec::CCPoint offset);
    fennec::CCPoint __offsetFromIndex(unsigned int index);
    fennec::CCPoint _offsetFromIndex(unsigned int index);
    // False when a recycle handler reloaded the table meanwhile: the reload has dealt with the
    // cell, and the caller's view of the cells is out of date.
    bool _moveCellOutOfSight(CCTableViewCell* cell);
    void _setIndexForCell(unsigned int index, CCTableViewCell* cell);
    void _addCellIfNecessary(CCTableViewCell* cell);
    void _updateCellPositions();
    void _updateContentSize();
    void forgetTouchedCell();
    // Not the "no index" value and below the data source's count.
    bool isIndexInTable(unsigned int idx);
    // The data source's count, or 0 for a count past kCCTableViewMaxCells (reported as a
    // script error inside a script call, otherwise logged once per count).
    unsigned int cellCount();

    CCTableViewCell* m_pTouchedCell;
    CCTableViewVerticalFillOrder m_eVordering;
    std::set<unsigned int>* m_pIndices;
    std::vector<float> m_vCellsPositions;
    CCArrayForObjectSorting* m_pCellsUsed;
    CCArrayForObjectSorting* m_pCellsFreed;
    CCTableViewDataSource* m_pDataSource;
    CCTableViewDelegate* m_pTableViewDelegate;
    CCScrollViewDirection m_eOldDirection;
    unsigned int m_uLoggedCellCount;
    // Counts reloads, so that an operation can tell that a handler it called reloaded the table.
    unsigned int m_uReloads;
    bool m_bRecyclingForReload;
};

NS_FN_EXT_END

#endif
