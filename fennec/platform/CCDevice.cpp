// Screen DPI from the idiom and scale the platform layer reports.
#include "platform/CCDevice.h"

// Turns the stored idiom and scale into a DPI on the first getDPI; later calls reuse that value.
NS_FN_BEGIN

namespace {

int s_idiom = CCDevice::kIdiomPhone;
float s_scale = 1.0f;
int s_dpi = -1;

} // namespace

int CCDevice::dpiForScreen(int idiom, float scale)
{
    float dotsPerScale = 160.0f;
    if (idiom == kIdiomPad)
        dotsPerScale = 132.0f;
    else if (idiom == kIdiomPhone)
        dotsPerScale = 163.0f;
    // The fraction is dropped: a phone at scale 1.5 gives 244, from 244.5.
    return static_cast<int>(dotsPerScale * scale);
}

void CCDevice::setScreenMetrics(int idiom, float scale)
{
    s_idiom = idiom;
    // Zero, negative and NaN scales become 1.
    s_scale = scale > 0.0f ? scale : 1.0f;
}

int CCDevice::getDPI()
{
    if (s_dpi == -1)
        s_dpi = dpiForScreen(s_idiom, s_scale);
    return s_dpi;
}

NS_FN_END
