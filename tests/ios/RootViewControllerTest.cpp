// The root view controller keeps the game in portrait with the status bar hidden.
#include <gtest/gtest.h>

#include "ios/RootViewController.h"

namespace {

TEST(RootViewControllerTest, PortraitOnly)
{
    RootViewController controller;
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
    // The mask names portrait alone: upside down is accepted only by the first answer.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}

} // namespace
