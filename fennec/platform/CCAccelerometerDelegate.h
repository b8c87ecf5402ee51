// One accelerometer sample and the interface of its one receiver.
#ifndef FENNEC_PLATFORM_CCACCELEROMETERDELEGATE_H
#define FENNEC_PLATFORM_CCACCELEROMETERDELEGATE_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

// Acceleration along the axes in units of gravity, and the platform's time stamp in seconds.
class CCAcceleration
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class CCAccelerometerDelegate
{
public:
    // The same record comes back with every sample: copy what must be kept.
    virtual void didAccelerate(CCAcceleration* pAccelerationValue) { (void)pAccelerationValue; }
};

NS_FN_END

#endif
