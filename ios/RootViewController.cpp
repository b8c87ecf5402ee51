// The root view controller's answers.
#include "ios/RootViewController.h"

RootViewController::RootViewController()
: m_pView(nullptr)
, m_bFullScreenLayout(false)
{
}

RootViewController::~RootViewController()
{
    CC_SAFE_RELEASE(m_pView);
}

void RootViewController::setView(fennec::EAGLView* view)
{
    // Retaining first keeps the view alive when the one already held is set again; releasing first
    // could destroy it.
    CC_SAFE_RETAIN(view);
    CC_SAFE_RELEASE(m_pView);
    m_pView = view;
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    // Orientations 1 and 2 give true; 3, 4 and unknown values give false.
    return orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
}
