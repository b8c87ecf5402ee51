// Time stamps of the frame clock.
#ifndef FENNEC_PLATFORM_CCTIME_H
#define FENNEC_PLATFORM_CCTIME_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

struct cc_timeval
{
    int tv_sec;
    int tv_usec;
};

class CCTime
{
public:
    // Fills the stamp with the time of day; the zone is ignored. Always 0.
    static int gettimeofdayFennec(struct cc_timeval* tp, void* tzp);
    // end - start in milliseconds; 0 when either stamp is missing.
    static double timersubFennec(struct cc_timeval* start, struct cc_timeval* end);
};

NS_FN_END

#endif
