// The engine-side accelerometer forwards to the platform dispatcher.
#include "platform/ios/CCAccelerometer.h"

#include "platform/ios/AccelerometerDispatcher.h"

// Keeps no state of its own: both calls go to the shared dispatcher, so all CCAccelerometer
// objects act on one receiver and one interval.
NS_FN_BEGIN

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* pDelegate)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(pDelegate);
}

void CCAccelerometer::setAccelerometerInterval(float interval)
{
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

NS_FN_END
