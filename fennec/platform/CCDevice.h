// Facts about the device the engine runs on.
#ifndef FENNEC_PLATFORM_CCDEVICE_H
#define FENNEC_PLATFORM_CCDEVICE_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CCDevice
{
public:
    // The kinds of device the DPI rule knows.
    enum Idiom {
        kIdiomPhone = 0,
        kIdiomPad = 1,
        // A desktop screen: 160 dots per scale unit.
        kIdiomDesktop = 2,
    };

    // Screen dots per inch: computed on the first call and then kept.
    static int getDPI();

    // What the platform layer knows of the screen, told before the first getDPI.
    // Without it the screen counts as a phone-class screen of scale 1.
    static void setScreenMetrics(int idiom, float scale);

    // The DPI rule: 132 per scale unit on a pad, 163 on a phone, 160 otherwise.
    static int dpiForScreen(int idiom, float scale);

private:
    CCDevice();
};

NS_FN_END

#endif
