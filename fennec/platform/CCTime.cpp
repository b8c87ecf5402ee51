// Time stamps of the frame clock, from the system's time of day.
#include "platform/CCTime.h"

#include <sys/time.h>

#include <cstddef>

// Takes wall-clock stamps and subtracts them; if the system clock is set back between two stamps,
// the difference comes out negative.
NS_FN_BEGIN

int CCTime::gettimeofdayFennec(struct cc_timeval* tp, void* tzp)
{
    (void)tzp;
    if (tp == NULL)
        return 0;

    struct timeval now;
    gettimeofday(&now, NULL);
    tp->tv_sec = static_cast<int>(now.tv_sec);
    tp->tv_usec = static_cast<int>(now.tv_usec);
    return 0;
}

double CCTime::timersubFennec(struct cc_timeval* start, struct cc_timeval* end)
{
    if (start == NULL || end == NULL)
        return 0.0;

    // Works in double: 2 s 500 us minus 1 s 0 us is 2000.5 - 1000.0 = 1000.5.
    return (end->tv_sec * 1000.0 + end->tv_usec / 1000.0) - (start->tv_sec * 1000.0 + start->tv_usec / 1000.0);
}

NS_FN_END
