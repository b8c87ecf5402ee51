// The device accelerometer and the dispatcher that turns its samples to the interface
// orientation for the engine's one receiver. On a desktop the device produces no samples
// of its own: they are injected (tests, scripted events) through UIAccelerometer.
#ifndef FENNEC_PLATFORM_IOS_ACCELEROMETERDISPATCHER_H
#define FENNEC_PLATFORM_IOS_ACCELEROMETERDISPATCHER_H

#include "platform/CCAccelerometerDelegate.h"

NS_FN_BEGIN

class AccelerometerDispatcher;

// A raw device sample, axes as the device sees them.
struct UIAcceleration
{
    double x;
    double y;
    double z;
    double timestamp;
};

class UIAccelerometer
{
public:
    static UIAccelerometer* sharedAccelerometer();

    // NULL stops the samples.
    void setDelegate(AccelerometerDispatcher* pDelegate) { m_pDelegate = pDelegate; }
    AccelerometerDispatcher* getDelegate() const { return m_pDelegate; }
    void setUpdateInterval(double seconds) { m_dUpdateInterval = seconds; }
    double getUpdateInterval() const { return m_dUpdateInterval; }

    // Hands a sample to the delegate as the device would; nothing without one.
    void injectSample(const UIAcceleration& sample);

private:
    AccelerometerDispatcher* m_pDelegate = nullptr;
    double m_dUpdateInterval = 0.0;
};

class AccelerometerDispatcher
{
public:
    // Spelled this way by the engine that calls it.
    static AccelerometerDispatcher* sharedAccelerometerDispather();

    AccelerometerDispatcher();
    ~AccelerometerDispatcher();

    // A receiver switches the device's samples on; NULL switches them off.
    void addDelegate(CCAccelerometerDelegate* pDelegate);
    CCAccelerometerDelegate* delegate_() const { return m_pDelegate; }
    void setAccelerometerInterval(float interval);

    // The device's callback, once per sample.
    void accelerometerDidAccelerate(UIAccelerometer* accelerometer, const UIAcceleration& sample);

private:
    CCAccelerometerDelegate* m_pDelegate;
    // One record for every sample, handed to the receiver each time.
    CCAcceleration* m_pAcceleration;
};

NS_FN_END

#endif
