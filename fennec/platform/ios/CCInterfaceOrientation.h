// The interface orientation the status bar reports. A desktop has no rotation: the
// orientation is fixed at start-up (portrait unless the game's configuration says otherwise).
#ifndef FENNEC_PLATFORM_IOS_CCINTERFACEORIENTATION_H
#define FENNEC_PLATFORM_IOS_CCINTERFACEORIENTATION_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

enum UIInterfaceOrientation
{
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// Any int is accepted: values outside 1 to 4 behave as "no rotation" everywhere.
int ccStatusBarOrientation();
void ccSetStatusBarOrientation(int orientation);

NS_FN_END

#endif
