// The view controller that hosts the GL view: it keeps the game in portrait and the status
// bar hidden. On Linux it only holds the view and answers as the phone's would.
#ifndef FENNEC_IOS_ROOTVIEWCONTROLLER_H
#define FENNEC_IOS_ROOTVIEWCONTROLLER_H

#include "platform/ios/EAGLView.h"

enum UIInterfaceOrientation
{
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// The mask of the portrait orientation alone.
const unsigned int UIInterfaceOrientationMaskPortrait = 2;

class RootViewController
{
public:
    RootViewController();
    ~RootViewController();

    // The view is retained for as long as the controller shows it.
    void setView(fennec::EAGLView* view);
    fennec::EAGLView* view() const { return m_pView; }
    void setWantsFullScreenLayout(bool fullScreen) { m_bFullScreenLayout = fullScreen; }
    bool wantsFullScreenLayout() const { return m_bFullScreenLayout; }

    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    unsigned int supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskPortrait; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }

private:
    fennec::EAGLView* m_pView;
    bool m_bFullScreenLayout;
};

#endif
