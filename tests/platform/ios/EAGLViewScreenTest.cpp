// The platform view tells the device facts about the screen it was made on.
#include <cstdlib>

#include "platform/CCDevice.h"
#include "platform/ios/EAGLView.h"
#include "support/FrameFixture.h"

namespace {

using EAGLViewScreenTest = fennec_test::HeadlessViewTest;

TEST_F(EAGLViewScreenTest, ADesktopScreenHas160DotsPerScaleUnit)
{
    // A fresh process, whose view was made before the first question.
    EXPECT_EXIT(
        {
            const float scale = fennec::EAGLView::sharedEGLView()->getContentScaleFactor();
            exit(fennec::CCDevice::getDPI() == static_cast<int>(160 * scale) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
