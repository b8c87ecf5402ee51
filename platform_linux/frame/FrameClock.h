// The clock the director times frames with. It reads the time of day unless a test
// installs a clock of its own, so frame times can be controlled exactly.
#ifndef PLATFORM_LINUX_FRAME_FRAMECLOCK_H
#define PLATFORM_LINUX_FRAME_FRAMECLOCK_H

#include "platform/CCTime.h"

namespace fennec {

class FrameClockSource
{
public:
    virtual ~FrameClockSource() {}
    // 0 and the stamp filled on success; non-zero when the clock cannot be read.
    virtual int now(cc_timeval* stamp) = 0;
};

class FrameClock
{
public:
    // The time of day through the installed source.
    static int gettimeofday(cc_timeval* stamp);
    // NULL restores the time of day. The source is not owned.
    static void setSource(FrameClockSource* source);
    static FrameClockSource* source();
};

// A clock that moves only when told to, starting at an arbitrary fixed stamp.
class ManualFrameClock : public FrameClockSource
{
public:
    ManualFrameClock();
    virtual int now(cc_timeval* stamp);

    void advance(double seconds);
    void set(int seconds, int microseconds);
    // The next reads fail, as a broken time of day would.
    void setFailing(bool failing) { m_bFailing = failing; }

private:
    long long m_llMicroseconds;
    bool m_bFailing;
};

} // namespace fennec

#endif
