// The alert's layout: every part inside the visible area for any number of buttons, any
// message and any window, and the buttons found again where they are laid out.
#include <gtest/gtest.h>

#include "external/extra/native/NativeOverlay.h"

using fennec::CCPointMake;
using fennec::CCRect;
using fennec::CCRectMake;
using fennec::extra::AlertLayout;
using fennec::extra::layOutAlert;

namespace {

bool inside(const CCRect& inner, const CCRect& outer)
{
    const float slack = 1e-3f * (outer.size.width + outer.size.height);
    return inner.getMinX() >= outer.getMinX() - slack && inner.getMaxX() <= outer.getMaxX() + slack &&
           inner.getMinY() >= outer.getMinY() - slack && inner.getMaxY() <= outer.getMaxY() + slack;
}

TEST(AlertLayoutTest, EveryPartStaysInsideTheVisibleAreaAndButtonsAreFoundWhereTheyAre)
{
    const CCRect windows[] = { CCRectMake(0, 0, 960, 640), CCRectMake(0, 0, 320, 480), CCRectMake(-40, 10, 100, 60),
                               CCRectMake(0, 0, 2000, 200), CCRectMake(0, 0, 1, 1) };
    const float messages[] = { 0.0f, 40.0f, 1.0e7f };
    const int buttonCounts[] = { 0, 1, 2, 3, 1000 };
    for (const CCRect& window : windows) {
        for (float message : messages) {
            for (int count : buttonCounts) {
                SCOPED_TRACE(std::to_string(window.size.width) + "x" + std::to_string(window.size.height) + " message " +
                             std::to_string(message) + ", " + std::to_string(count) + " buttons");
                const AlertLayout layout = layOutAlert(window, message, count);
                EXPECT_TRUE(inside(layout.panel, window));
                EXPECT_TRUE(inside(layout.title, layout.panel));
                EXPECT_TRUE(inside(layout.message, layout.panel));
                EXPECT_TRUE(inside(layout.buttons, layout.panel));
                EXPECT_LE(layout.message.size.height, message + 1e-3f);
                EXPECT_GE(layout.message.getMinY(), layout.buttons.getMaxY() - 1e-3f) << "message over the buttons";
                EXPECT_EQ(layout.buttonCount, count);
                if (count == 0) {
                    EXPECT_EQ(layout.visibleRows, 0);
                    EXPECT_EQ(layout.buttonAt(CCPointMake(layout.panel.getMidX(), layout.panel.getMinY() + 1), 0), -1);
                    continue;
                }
                EXPECT_GE(layout.visibleRows, 1);
                EXPECT_LE(layout.visibleRows, layout.rows);
                EXPECT_EQ(layout.columns * layout.rows, count);
                // The column scrolled to each end: the buttons in sight are inside the button
                // area and found again under their middles; the others have no place.
                for (int firstRow : { 0, layout.lastFirstRow() }) {
                    for (int index : { 0, 1, firstRow, firstRow + layout.visibleRows - 1, count - 1 }) {
                        if (index >= count)
                            continue;
                        const CCRect rect = layout.buttonRect(index, firstRow);
                        const bool inSight = layout.columns > 1 || (index >= firstRow && index < firstRow + layout.visibleRows);
                        ASSERT_EQ(rect.size.width > 0, inSight) << "button " << index << " from row " << firstRow;
                        if (!inSight)
                            continue;
                        EXPECT_TRUE(inside(rect, layout.buttons)) << "button " << index;
                        EXPECT_EQ(layout.buttonAt(CCPointMake(rect.getMidX(), rect.getMidY()), firstRow), index);
                    }
                }
                EXPECT_EQ(layout.buttonAt(CCPointMake(layout.panel.getMidX(), layout.panel.getMaxY() + 1), 0), -1);
            }
        }
    }
}

TEST(AlertLayoutTest, OneOrTwoButtonsSitSideBySideAndMoreStandInAColumn)
{
    const struct {
        int buttons;
        int columns;
        int rows;
    } cases[] = { { 1, 1, 1 }, { 2, 2, 1 }, { 3, 1, 3 }, { 1000, 1, 1000 } };
    for (const auto& c : cases) {
        const AlertLayout layout = layOutAlert(CCRectMake(0, 0, 960, 640), 0.0f, c.buttons);
        EXPECT_EQ(layout.columns, c.columns) << c.buttons;
        EXPECT_EQ(layout.rows, c.rows) << c.buttons;
    }
    // Side by side the cancel button (the first) is on the left.
    const AlertLayout two = layOutAlert(CCRectMake(0, 0, 960, 640), 0.0f, 2);
    EXPECT_LT(two.buttonRect(0, 0).getMaxX(), two.buttonRect(1, 0).getMidX());
    EXPECT_FLOAT_EQ(two.buttonRect(0, 0).getMinY(), two.buttonRect(1, 0).getMinY());
}

} // namespace
