// The overlay hooked into the GL view's present, the message box and the back key.
#include "platform_linux/native/NativeOverlayView.h"

#include "external/extra/native/NativeOverlay.h"
#include "platform/CCCommon.h"
#include "platform/ios/EAGLView.h"

namespace fennec {
namespace platform {

namespace {

bool s_bInstalled = false;

void drawOverlay()
{
    extra::NativeOverlay::shared()->draw();
}

void showMessageBox(const char* message, const char* title)
{
    extra::NativeOverlay::shared()->showMessageBox(message, title);
}

} // namespace

void installNativeOverlay()
{
    EAGLView::setOverlayDrawer(drawOverlay);
    CCSetMessageBoxHandler(showMessageBox);
    s_bInstalled = true;
}

void removeNativeOverlay()
{
    EAGLView::setOverlayDrawer(nullptr);
    CCSetMessageBoxHandler(nullptr);
    extra::NativeOverlay::shared()->releaseNodes();
    s_bInstalled = false;
}

bool nativeOverlayTakesBackKey()
{
    return s_bInstalled && extra::NativeOverlay::shared()->pressBack();
}

} // namespace platform
} // namespace fennec
