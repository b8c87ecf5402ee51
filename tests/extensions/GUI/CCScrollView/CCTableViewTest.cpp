/*
 * Checks how a table view places its cells, recycles them while scrolling, follows inserts and
 * removals and turns touches into cell events, and also tests the id-sorted array. HeightsSource
 * answers from a vector that tests change at will and logs the requests, while TableLog records
 * the events. The table is not told when the vector changes, so a test edits it first and then
 * calls reload, insert or remove, or skips that to get a stale table. A view edge exactly on a
 * cell boundary can count for either neighbour, and the expected ranges depend on the search's
 * pick.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extensions/GUI/CCControlExtension/ControlTestSupport.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "support/CCPointExtension.h"

using namespace fennec;
using namespace fennec::extension;

namespace {

// Cells of the given heights (all 50 wide); reuses freed cells and remembers what it made.
class HeightsSource : public CCTableViewDataSource
{
public:
    CCSize tableCellSizeForIndex(CCTableView*, unsigned int idx) override
    {
        // A table with a stale count may ask past the end. It then gets height 0 instead of a read
        // outside the vector.
        return CCSizeMake(50, idx < heights.size() ? heights[idx] : 0);
    }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override
    {
        // A missing cell returns before anything is logged or dequeued, so it leaves no entry in
        // either list.
        if (idx == missing)
            return NULL;
        CCTableViewCell* cell = reuse ? table->dequeueCell() : NULL;
        // Logged before a new cell is made, so NULL marks a request with no freed cell to hand
        // back. Entry i here belongs to entry i of asked.
        reused.push_back(cell);
        if (!cell)
            cell = CCTableViewCell::create();
        asked.push_back(idx);
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return unsigned(heights.size()); }

    std::vector<float> heights;
    std::vector<unsigned int> asked;
    std::vector<CCTableViewCell*> reused;
    // No test index reaches this value, so by default no cell is missing.
    unsigned int missing = 0xFFFFFFFF;
    bool reuse = true;
};

class TableLog : public CCTableViewDelegate
{
public:
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { add("touched", cell); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override { add("highlight", cell); }
    void tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) override { add("unhighlight", cell); }
    void tableCellWillRecycle(CCTableView*, CCTableViewCell* cell) override { recycled.push_back(cell); }
    // The index is turned into text at once, because the same cell may carry another index later.
    void add(const char* what, CCTableViewCell* cell) { events.push_back(what + std::string(" ") + std::to_string(cell->getIdx())); }

    std::vector<std::string> events;
    // Kept for comparing identities only; the list holds no reference to the cells.
    std::vector<CCTableViewCell*> recycled;
};

// The used cells' indices, in the table's order.
std::vector<unsigned int> shown(CCTableView* table, unsigned int upTo)
{
    // Asks the table index by index, with upTo itself excluded, so a hole or a cell off show is
    // simply left out.
    std::vector<unsigned int> indices;
    for (unsigned int i = 0; i < upTo; ++i)
        if (table->cellAtIndex(i))
            indices.push_back(i);
    return indices;
}

// Both ends are included: range(0, 5) gives six indices.
std::vector<unsigned int> range(unsigned int from, unsigned int to)
{
    std::vector<unsigned int> r;
    for (unsigned int i = from; i <= to; ++i)
        r.push_back(i);
    return r;
}

class TableViewTest : public fennec_test::ControlTest
{
protected:
    // The fill order is set before the reload, so the cells are placed by it. Tables made in one
    // test share the source and the delegate, so their log entries mix unless a test clears them.
    CCTableView* table(float w, float h, CCTableViewVerticalFillOrder order = kCCTableViewFillBottomUp)
    {
        CCTableView* t = CCTableView::create(&source, CCSizeMake(w, h));
        t->setDelegate(&delegate);
        t->setVerticalFillOrder(order);
        t->reloadData();
        return t;
    }
    HeightsSource source;
    TableLog delegate;
};

TEST_F(TableViewTest, CellsArePlacedByTheirHeightsInEitherFillOrder)
{
    // Bottom-up the cells start at 0, 50 and 110, for a total of 180. The content is as wide as
    // the view, 100, and not as the 50 wide cells.
    source.heights = {50, 60, 70};
    CCTableView* bottomUp = table(100, 200);
    EXPECT_EQ(bottomUp->getContentSize().height, 180);
    EXPECT_EQ(bottomUp->getContentSize().width, 100);
    ASSERT_NE(bottomUp->cellAtIndex(0), nullptr);
    EXPECT_EQ(bottomUp->cellAtIndex(0)->getPositionY(), 0);
    EXPECT_EQ(bottomUp->cellAtIndex(2)->getPositionY(), 110);
    // The container's top edge sits on the view's top edge.
    EXPECT_TRUE(bottomUp->getContentOffset().equals(ccp(0, 20)));

    CCTableView* topDown = table(100, 200, kCCTableViewFillTopDown);
    ASSERT_NE(topDown->cellAtIndex(0), nullptr);
    // Filling from the top, cell 0 starts at 180 - 50 = 130, cell 1 at 70 and cell 2 at 0.
    EXPECT_EQ(topDown->cellAtIndex(0)->getPositionY(), 130);
    topDown->setContentOffset(ccp(0, 0));
    ASSERT_NE(topDown->cellAtIndex(2), nullptr);
    EXPECT_EQ(topDown->cellAtIndex(2)->getPositionY(), 0);
    EXPECT_EQ(topDown->cellAtIndex(2)->getIdx(), 2u);

    // The offset 50 lies on the boundary of cells 0 and 1: the search lands on 1 first.
    topDown->setVerticalFillOrder(kCCTableViewFillBottomUp);
    // The view now shows container heights 50 to 250. Cell 0 ends at 50 and is left out, and the
    // upper edge lies beyond the content, so the range stops at the last cell.
    topDown->setContentOffset(ccp(0, -50));
    EXPECT_EQ(shown(topDown, 3), range(1, 2));
}

TEST_F(TableViewTest, AHundredCellsShowOnlyTheVisibleOnesAndRecycleWhileScrolling)
{
    source.heights.assign(100, 50);
    CCTableView* bottomUp = table(300, 300);
    // 100 cells of 50 make 5000, and 300 - 5000 = -4700 puts the top edges together. The lower
    // edge at 4700 is the boundary of cells 93 and 94, and here the search answers 93, hence seven
    // cells and not six.
    EXPECT_TRUE(bottomUp->getContentOffset().equals(ccp(0, -4700)));
    EXPECT_EQ(shown(bottomUp, 100), range(93, 99));

    // With reuse off, freed cells pile up in the table's list, where the test can dequeue them
    // itself and compare them with the order of the recycle calls.
    source.reuse = false;
    delegate.recycled.clear();
    CCTableView* topDown = table(300, 300, kCCTableViewFillTopDown);
    EXPECT_EQ(shown(topDown, 100), range(0, 5));

    // Mid-cell offsets: cells 0 and 1 leave at the top, 6 to 8 come in at the bottom (the
    // bottom edge on the 7/8 boundary counts for 8).
    topDown->setContentOffset(ccp(0, -4590));
    // Measured from the top of the content, the view spans 110 to 410. Cell 2 covers 100 to 150
    // and cell 8 covers 400 to 450.
    EXPECT_EQ(shown(topDown, 100), range(2, 8));
    // Stops the test here if too few cells were recycled, since the loop below indexes the first
    // three.
    ASSERT_GE(delegate.recycled.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(topDown->dequeueCell(), delegate.recycled[i]) << "the longest-waiting cell first, " << i;
    // Asking for a cell never makes one: an index off show gives null.
    EXPECT_EQ(topDown->cellAtIndex(50), nullptr) << "not on show";
}

// Scrolling alone keeps the cell nodes in circulation: the data source is handed back exactly
// the cells that just left the view, the longest-waiting first.
TEST_F(TableViewTest, CellsScrolledOutAreHandedBackForTheCellsScrollingIn)
{
    source.heights.assign(100, 50);
    CCTableView* t = table(300, 300, kCCTableViewFillTopDown);
    ASSERT_EQ(shown(t, 100), range(0, 5));
    // Each call takes one cell out of the list, so the loop ends when the list is empty.
    while (t->dequeueCell() != NULL) {
        // Drop the cells that the reloads freed: only scrolling may refill the list.
    }
    struct Step
    {
        float offsetY;
        unsigned int first, last; // on show after the step
        std::vector<unsigned int> asked;
        // These are indices into the snapshot taken before the step. In the first step two cells
        // leave but three come in, so the third request gets none.
        std::vector<int> reusedFrom; // the index each handed-back cell had, -1 for none
    };
    const Step steps[] = {
        // Down: cells 0 and 1 leave at the top, 6 to 8 come in at the bottom.
        {-4590, 2, 8, {6, 7, 8}, {0, 1, -1}},
        // Back up: 8, 7 and 6 leave at the bottom (last first); 0 and 1 take 8 and 7.
        {-4700, 0, 5, {0, 1}, {8, 7}},
    };
    std::vector<CCTableViewCell*> before(100, NULL);
    // A snapshot is needed before scrolling, because a cell that has left can no longer be found
    // by its index. The match also shows that cells are freed before new ones are requested.
    for (const Step& step : steps) {
        for (unsigned int i = 0; i < before.size(); ++i)
            before[i] = t->cellAtIndex(i);
        // Both logs are cleared together to keep their entries paired.
        source.asked.clear();
        source.reused.clear();
        t->setContentOffset(ccp(0, step.offsetY));
        ASSERT_EQ(shown(t, 100), range(step.first, step.last)) << step.offsetY;
        EXPECT_EQ(source.asked, step.asked) << step.offsetY;
        std::vector<CCTableViewCell*> expected;
        for (int from : step.reusedFrom)
            expected.push_back(from < 0 ? NULL : before[from]);
        EXPECT_EQ(source.reused, expected) << step.offsetY;
    }
    // Cell 6 left too and still waits.
    EXPECT_EQ(t->dequeueCell(), before[6]);
    EXPECT_EQ(t->dequeueCell(), nullptr);
}

TEST_F(TableViewTest, InsertingAndRemovingShiftTheCellsAfter)
{
    source.heights.assign(20, 50);
    CCTableView* t = table(300, 300, kCCTableViewFillTopDown);
    // The bottom edge lies on the 5/6 boundary; the search answers 6.
    ASSERT_EQ(shown(t, 20), range(0, 6));
    // The node pointers are kept so that the checks can tell cells that were moved to a new index
    // from cells that were made anew.
    CCTableViewCell* six = t->cellAtIndex(6);
    CCTableViewCell* two = t->cellAtIndex(2);
    // The source is changed before the table is told, because the table asks it for the count and
    // the sizes during the call.
    source.heights.push_back(50);
    t->insertCellAtIndex(2);
    EXPECT_EQ(shown(t, 21), range(0, 7));
    EXPECT_EQ(t->cellAtIndex(7), six);
    EXPECT_EQ(t->cellAtIndex(3), two);
    EXPECT_EQ(six->getIdx(), 7u);

    source.heights.pop_back();
    t->removeCellAtIndex(2);
    EXPECT_EQ(shown(t, 21), range(0, 6));
    EXPECT_EQ(t->cellAtIndex(6), six);
    EXPECT_EQ(t->cellAtIndex(2), two);
    EXPECT_EQ(t->getContentSize().height, 1000);

    // Out-of-range and "no index" are ignored.
    t->insertCellAtIndex(0xFFFFFFFF);
    // The table has 20 cells at this point, so 40 is out of range for inserting and for removing.
    t->insertCellAtIndex(40);
    t->removeCellAtIndex(40);
    t->updateCellAtIndex(0xFFFFFFFF);
    EXPECT_EQ(shown(t, 21), range(0, 6));

    source.heights = {50};
    t->reloadData();
    ASSERT_EQ(shown(t, 21), range(0, 0));
    source.heights.clear();
    // The index is checked against the source's count at the time of the call. With none counted,
    // cell 0 stays; with one counted, the same call removes it.
    t->removeCellAtIndex(0);
    EXPECT_EQ(shown(t, 21), range(0, 0)) << "the source counts none: nothing to remove";
    source.heights = {50};
    t->removeCellAtIndex(0);
    EXPECT_TRUE(shown(t, 21).empty());

    source.heights.clear();
    t->reloadData();
    // An empty table drops its width too, although a filled one takes the width of the view.
    EXPECT_EQ(t->getContentSize().width, 0);
    EXPECT_EQ(t->getContentSize().height, 0);
}

TEST_F(TableViewTest, AMissingCellOrAStaleCountLeavesAHoleWithoutACrash)
{
    source.heights.assign(10, 50);
    source.missing = 3;
    CCTableView* t = table(300, 300, kCCTableViewFillTopDown);
    EXPECT_EQ(t->cellAtIndex(3), nullptr);
    EXPECT_NE(t->cellAtIndex(4), nullptr);

    // The count grows and shrinks without a reload: stale cells until the next one.
    source.heights.assign(2, 50);
    // The scroll runs with positions laid out for 10 cells while the source counts 2, and the next
    // one while it counts 40.
    t->setContentOffset(ccp(0, -100));
    source.heights.assign(40, 50);
    t->setContentOffset(ccp(0, -150));
    t->reloadData();
    // The reload lays out 40 cells and shows the top again. Index 3 is still missing, and the
    // lower edge on the 5/6 boundary counts for 6.
    EXPECT_EQ(shown(t, 40), std::vector<unsigned int>({0, 1, 2, 4, 5, 6}));
}

TEST_F(TableViewTest, TouchesHighlightThenReportTheCellUnlessTheFingerMoves)
{
    source.heights.assign(10, 64);
    CCTableView* t = table(256, 256, kCCTableViewFillTopDown);
    scene->addChild(t);
    // Cell 0 is the top one: 192..256.
    down(100, 220);
    up(100, 220);
    // The highlight is taken back before the touch is reported, and the delegate must see them in
    // that order.
    EXPECT_EQ(delegate.events, std::vector<std::string>({"highlight 0", "unhighlight 0", "touched 0"}));

    delegate.events.clear();
    // Cell 2 covers 64 to 128. The 60 point move makes this a drag, so the highlight ends without
    // a touch report, and cell 1 under the released finger gets no event.
    down(100, 100);
    move(100, 100 + 60);
    up(100, 160);
    EXPECT_EQ(delegate.events, std::vector<std::string>({"highlight 2", "unhighlight 2"}));

    delegate.events.clear();
    down(100, 100);
    cancel(100, 100);
    EXPECT_EQ(delegate.events, std::vector<std::string>({"highlight 2", "unhighlight 2"}));
}

TEST(SortedArrayTest, KeepsIdsInOrderAndFindsThem)
{
    CCArrayForObjectSorting* list = new CCArrayForObjectSorting();
    list->init();
    const unsigned int ids[] = {5, 1, 9, 3};
    for (unsigned int id : ids) {
        CCSortedObject* o = new CCSortedObject();
        o->setObjectID(id);
        list->insertSortedObject(o);
        // The list retains what it holds, so the test gives up its own reference here.
        o->release();
    }
    std::vector<unsigned int> order;
    // objectAtIndex returns the base type, so a dynamic_cast is needed to reach the id.
    for (unsigned int i = 0; i < list->count(); ++i)
        order.push_back(dynamic_cast<CCSortableObject*>(list->objectAtIndex(i))->getObjectID());
    EXPECT_EQ(order, std::vector<unsigned int>({1, 3, 5, 9}));
    ASSERT_NE(list->objectWithObjectID(5), nullptr);
    EXPECT_EQ(list->objectWithObjectID(4), nullptr);
    list->removeSortedObject(list->objectWithObjectID(3));
    EXPECT_EQ(list->count(), 3u);
    // 0xFFFFFFFF is the answer for "not found", and a null object gets it too.
    EXPECT_EQ(list->indexOfSortedObject(NULL), 0xFFFFFFFFu);
    // The list was never autoreleased, so the test has to release it.
    list->release();
}

} // namespace
