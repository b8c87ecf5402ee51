// The engine-side GL view: the one view object, bound to the platform GL view, through
// which the director presents frames, opens and closes the keyboard and ends the view.
#ifndef FENNEC_PLATFORM_IOS_CCEGLVIEW_H
#define FENNEC_PLATFORM_IOS_CCEGLVIEW_H

#include "platform/CCEGLViewProtocol.h"

NS_FN_BEGIN

class CCEGLView : public CCEGLViewProtocol
{
public:
    CCEGLView();
    ~CCEGLView() override;

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool bOpen) override;

    // Only while no design resolution is set: both scales become the factor and the
    // platform view lays itself out again.
    virtual bool setContentScaleFactor(float contentScaleFactor);

    static CCEGLView* sharedOpenGLView();
};

NS_FN_END

#endif
