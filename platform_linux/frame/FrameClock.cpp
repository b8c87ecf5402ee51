// The frame clock: the time of day, or a test's manual clock.
#include "platform_linux/frame/FrameClock.h"

#include <cmath>

namespace fennec {

static FrameClockSource* s_pSource = NULL;

int FrameClock::gettimeofday(cc_timeval* stamp)
{
    if (s_pSource != NULL) {
        return s_pSource->now(stamp);
    }
    return CCTime::gettimeofdayFennec(stamp, NULL);
}

void FrameClock::setSource(FrameClockSource* source)
{
    s_pSource = source;
}

FrameClockSource* FrameClock::source()
{
    return s_pSource;
}

// Far from zero, so that a stamp of {0, 0} is never mistaken for "now".
static const long long kManualClockStart = 1000000LL * 1000000LL;

ManualFrameClock::ManualFrameClock()
: m_llMicroseconds(kManualClockStart)
, m_bFailing(false)
{
}

int ManualFrameClock::now(cc_timeval* stamp)
{
    if (m_bFailing) {
        return -1;
    }
    stamp->tv_sec = static_cast<int>(m_llMicroseconds / 1000000LL);
    stamp->tv_usec = static_cast<int>(m_llMicroseconds % 1000000LL);
    return 0;
}

void ManualFrameClock::advance(double seconds)
{
    m_llMicroseconds += static_cast<long long>(std::llround(seconds * 1000000.0));
}

void ManualFrameClock::set(int seconds, int microseconds)
{
    m_llMicroseconds = static_cast<long long>(seconds) * 1000000LL + microseconds;
}

} // namespace fennec
