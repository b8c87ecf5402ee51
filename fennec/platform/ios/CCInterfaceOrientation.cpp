// The process-wide interface orientation.
#include "platform/ios/CCInterfaceOrientation.h"

// Keeps one orientation value for the whole process: portrait until the setter replaces it with
// the int given.
NS_FN_BEGIN

namespace {
int s_statusBarOrientation = UIInterfaceOrientationPortrait;
}

int ccStatusBarOrientation()
{
    return s_statusBarOrientation;
}

void ccSetStatusBarOrientation(int orientation)
{
    s_statusBarOrientation = orientation;
}

NS_FN_END
