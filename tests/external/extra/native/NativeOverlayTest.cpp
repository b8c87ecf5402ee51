// The alert's layout: every part inside the visible area for any number of buttons, any
// message and any window, and the buttons found again where they are laid out; the bound on
// waiting message boxes, and alert texts cut in the log.
#include <gtest/gtest.h>

#include <string>

#include "external/extra/native/NativeOverlay.h"

using fennec::CCPointMake;
using fennec::CCRect;
using fennec::CCRectMake;
using fennec::extra::AlertLayout;
using fennec::extra::CCNativeIOS;
using fennec::extra::NativeOverlay;
using fennec::extra::alertTextForLog;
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

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// 64 message boxes wait; the 65th is refused with its line, and answering the boxes takes
// exactly 64 presses of the back key.
TEST(NativeOverlayTest, SixtyFourMessageBoxesWaitAndTheNextIsRefused)
{
    NativeOverlay* overlay = NativeOverlay::shared();
    ASSERT_FALSE(overlay->isShowingAlert());
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 65; ++i)
        overlay->showMessageBox(("box " + std::to_string(i)).c_str(), "Saved");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "CCMessageBox: 64 alerts wait already; this one is not shown"), 1u) << out;
    EXPECT_GT(out.find("CCMessageBox: 64 alerts"), out.find("Saved: box 65")) << out;
    int presses = 0;
    while (overlay->isShowingAlert() && presses < 100) {
        overlay->pressBack();
        ++presses;
    }
    EXPECT_EQ(presses, static_cast<int>(NativeOverlay::kMaxWaitingAlerts));
}

// A script's alert of a megabyte logged the whole text on every line that names it.
TEST(NativeOverlayTest, AlertTextsAreCutInTheLog)
{
    const std::string at256(256, 'a');
    const std::string at257 = at256 + "b";
    // "x" and 200 two-byte characters: the cut at byte 256 falls inside the 128th.
    std::string wide = "x";
    for (int i = 0; i < 200; ++i)
        wide += "\xC3\xA9";
    struct Case
    {
        const char* name;
        const char* text;
        std::string logged;
    } cases[] = {
        {"none", nullptr, ""},
        {"short", "Leave the game?", "Leave the game?"},
        {"exactly the bound", at256.c_str(), at256},
        {"one byte more", at257.c_str(), at256 + "... (257 bytes)"},
        {"cut inside a character", wide.c_str(), wide.substr(0, 255) + "... (401 bytes)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alertTextForLog(c.text), c.logged) << c.name;

    const std::string huge(1 << 20, 'w');
    testing::internal::CaptureStdout();
    CCNativeIOS::sharedInstance()->createAlertView(huge.c_str(), huge.c_str(), huge.c_str());
    CCNativeIOS::sharedInstance()->addAlertButton(huge.c_str());
    CCNativeIOS::sharedInstance()->removeAlertView();
    NativeOverlay::shared()->showMessageBox(huge.c_str(), huge.c_str());
    NativeOverlay::shared()->pressBack();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, std::string(256, 'w') + "... (1048576 bytes)"), 6u) << out.substr(0, 2000);
    EXPECT_LT(out.size(), 4000u);
}
