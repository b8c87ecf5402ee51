// The engine-side GL view over the platform view.
#include "platform/ios/CCEGLView.h"

#include "platform/CCDirectorHooks.h"
#include "platform/ios/EAGLView.h"

#include <cstdio>
#include <cstdlib>

// Stands between the engine and EAGLView, which is looked up again at each call instead of being
// stored. The engine's view can therefore outlive the platform view or come before it: calls that
// need the missing view skip that part.
NS_FN_BEGIN

CCEGLView::CCEGLView()
{
    // Without a platform view yet the sizes stay zero until one is made.
    if (EAGLView* platformView = EAGLView::sharedEGLView()) {
        m_obScreenSize.width = m_obDesignResolutionSize.width = static_cast<float>(platformView->getWidth());
        m_obScreenSize.height = m_obDesignResolutionSize.height = static_cast<float>(platformView->getHeight());
    }
}

CCEGLView::~CCEGLView() {}

CCEGLView* CCEGLView::sharedOpenGLView()
{
    // Built on the first call, so the sizes read by the constructor are those of the platform view
    // at that moment.
    static CCEGLView instance;
    return &instance;
}

bool CCEGLView::isOpenGLReady()
{
    return EAGLView::sharedEGLView() != nullptr;
}

bool CCEGLView::setContentScaleFactor(float contentScaleFactor)
{
    // A plain check, not offered to the script engine.
    if (m_eResolutionPolicy != kResolutionUnKnown) {
        fprintf(stderr, "fennec/platform/ios/CCEGLView:%d: %s: Assertion `%s' failed.\n", __LINE__,
                __PRETTY_FUNCTION__, "m_eResolutionPolicy == kResolutionUnKnown");
        fflush(stderr);
        abort();
    }
    // The scales are stored even without a platform view; only the new layout is skipped, and the
    // result is still true.
    m_fScaleX = m_fScaleY = contentScaleFactor;
    if (EAGLView* platformView = EAGLView::sharedEGLView()) {
        platformView->setNeedsLayout();
    }
    return true;
}

void CCEGLView::end()
{
    // The hook may be unset, hence the test. The frame driver is destroyed before the view leaves
    // its parent.
    if (ccDirectorHooks().destroyFrameDriver) {
        ccDirectorHooks().destroyFrameDriver();
    }
    if (EAGLView* platformView = EAGLView::sharedEGLView()) {
        platformView->removeFromSuperview();
    }
}

void CCEGLView::swapBuffers()
{
    if (EAGLView* platformView = EAGLView::sharedEGLView()) {
        platformView->swapBuffers();
    }
}

void CCEGLView::setIMEKeyboardState(bool bOpen)
{
    EAGLView* platformView = EAGLView::sharedEGLView();
    if (!platformView) {
        return;
    }
    if (bOpen) {
        platformView->becomeFirstResponder();
    } else {
        platformView->resignFirstResponder();
    }
}

NS_FN_END
