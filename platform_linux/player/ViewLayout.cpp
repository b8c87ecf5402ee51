// Laying the view out again after a window resize.
#include "platform_linux/player/ViewLayout.h"

#include "platform/CCCommon.h"
#include "platform/CCDirectorHooks.h"
#include "platform/ios/CCEGLView.h"
#include "platform/ios/EAGLView.h"

namespace fennec {
namespace player {

void layOutViewForDrawableSize(EAGLView* view, int widthInPixels, int heightInPixels)
{
    if (view == nullptr || widthInPixels <= 0 || heightInPixels <= 0) {
        return;
    }
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const float width = static_cast<float>(widthInPixels);
    const float height = static_cast<float>(heightInPixels);
    if (glView->getFrameSize().width == width && glView->getFrameSize().height == height) {
        return;
    }
    CCLog("fennec: window resized to %dx%d", widthInPixels, heightInPixels);
    const float scale = view->getContentScaleFactor();
    view->setFrame(CCRectMake(0, 0, width / scale, height / scale));

    // setFrameSize forgets the design size; the policy in force is applied again to the new
    // frame (the fixed-width and fixed-height policies recompute their free side from it).
    const CCSize design = glView->getDesignResolutionSize();
    const ResolutionPolicy policy = glView->getResolutionPolicy();
    glView->setFrameSize(width, height);
    if (policy != kResolutionUnKnown) {
        glView->setDesignResolutionSize(design.width, design.height, policy);
    } else if (ccDirectorHooks().designResolutionChanged) {
        // Without a policy the design size is the frame: the director takes the new one.
        ccDirectorHooks().designResolutionChanged();
    }
    view->layoutIfNeeded();
}

} // namespace player
} // namespace fennec
