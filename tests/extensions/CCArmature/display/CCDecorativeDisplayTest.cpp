// A bone's display holds its node and its record for as long as it has them.
#include "extensions/CCArmature/display/CCDecorativeDisplay.h"

#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"

using namespace fennec;
using namespace fennec::extension;

TEST(CCDecorativeDisplayTest, HoldsItsNodeAndRecordAndLetsTheOldOnesGo)
{
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_NE(CCDecorativeDisplay::create(), nullptr);
    // Held by the test alone, not by the pool, so that release() near the end destroys it and its
    // effect on the counts can be read.
    CCDecorativeDisplay* display = new CCDecorativeDisplay();
    ASSERT_TRUE(display->init());
    EXPECT_EQ(display->getDisplay(), nullptr);
    EXPECT_EQ(display->getDisplayData(), nullptr);

    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    CCSpriteDisplayData* record = CCSpriteDisplayData::create();
    // The baseline with no display involved. Setting the same node twice must leave exactly one
    // reference above it, and replacing the node must bring the count back here.
    const unsigned int alone = first->retainCount();
    display->setDisplay(first);
    display->setDisplay(first);
    EXPECT_EQ(first->retainCount(), alone + 1);
    display->setDisplay(second);
    EXPECT_EQ(first->retainCount(), alone);
    EXPECT_EQ(display->getDisplay(), second);
    display->setDisplayData(record);
    EXPECT_EQ(display->getDisplayData(), record);

    // Released with the display.
    second->retain();
    record->retain();
    const unsigned int secondHeld = second->retainCount();
    const unsigned int recordHeld = record->retainCount();
    display->release();
    EXPECT_EQ(second->retainCount(), secondHeld - 1);
    EXPECT_EQ(record->retainCount(), recordHeld - 1);
    second->release();
    record->release();
    CCPoolManager::sharedPoolManager()->pop();
}
