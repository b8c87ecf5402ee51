// The engine-side accelerometer the director owns: it hands the one receiver and the
// update interval to the platform's accelerometer dispatcher.
#ifndef FENNEC_PLATFORM_IOS_CCACCELEROMETER_H
#define FENNEC_PLATFORM_IOS_CCACCELEROMETER_H

#include "platform/CCAccelerometerDelegate.h"

NS_FN_BEGIN

class CCAccelerometer
{
public:
    CCAccelerometer() {}
    ~CCAccelerometer() {}

    // The receiver replaces the previous one; NULL stops the samples.
    void setDelegate(CCAccelerometerDelegate* pDelegate);
    void setAccelerometerInterval(float interval);
};

NS_FN_END

#endif
