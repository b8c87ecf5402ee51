// The frame driver's owner: holds the one live display link and has it call the
// director's main loop on every tick.
#ifndef PLATFORM_LINUX_FRAME_CCDIRECTORCALLER_H
#define PLATFORM_LINUX_FRAME_CCDIRECTORCALLER_H

#include "platform_linux/frame/FrameDriver.h"

namespace fennec {

class CCDirectorCaller
{
public:
    static CCDirectorCaller* sharedDirectorCaller();
    // Ends the display link (no further tick arrives) and forgets the shared caller.
    static void destroy();
    // Whether a caller exists (between its first use and destroy).
    static bool hasSharedDirectorCaller();

    // What display links are made of: real time unless a test installed its source.
    static void setDriverFactory(FrameDriverFactory* factory);
    static FrameDriverFactory* driverFactory();

    // Replaces the display link by a new one with the stored interval.
    void startMainLoop();
    // Interval = truncate(60 x seconds) display refreshes, then a new display link.
    void setAnimationInterval(double seconds);
    void doCaller();

    int getInterval() const { return m_nInterval; }
    void setInterval(int interval) { m_nInterval = interval; }
    FrameDriver* displayLink() const { return m_pDisplayLink; }

private:
    static int refreshesFor(double seconds);
    CCDirectorCaller();
    ~CCDirectorCaller();
    void replaceDisplayLink();

    FrameDriver* m_pDisplayLink;
    int m_nInterval;
};

} // namespace fennec

#endif
