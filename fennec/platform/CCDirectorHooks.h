// The few calls that go from the GL view and the GL programs up to the director. The
// director installs them when it attaches itself; until then they do nothing (a layout
// draws no frame, time uniforms read time 0).
#ifndef FENNEC_PLATFORM_CCDIRECTORHOOKS_H
#define FENNEC_PLATFORM_CCDIRECTORHOOKS_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

struct CCDirectorHooks
{
    // Draws one frame at once, outside the frame loop and without draining the pool.
    void (*drawScene)() = nullptr;
    // The design resolution changed: the window size becomes the view's design size, the
    // statistics labels are rebuilt and the GL defaults applied again.
    void (*designResolutionChanged)() = nullptr;
    // Frames drawn since start, and the frame interval in seconds (for time uniforms).
    unsigned int (*getTotalFrames)() = nullptr;
    double (*getAnimationInterval)() = nullptr;
    // Destroys the frame driver (the display-link caller) when the view ends.
    void (*destroyFrameDriver)() = nullptr;
};

// The hooks in effect; the director fills them in.
CCDirectorHooks& ccDirectorHooks();

NS_FN_END

#endif
