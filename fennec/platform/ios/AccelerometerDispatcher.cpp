// Device samples turned to the interface orientation.
#include "platform/ios/AccelerometerDispatcher.h"

#include "platform/ios/CCInterfaceOrientation.h"

// A sample enters at injectSample, goes to the dispatcher registered with the shared device, is
// turned to the interface orientation in m_pAcceleration and ends at the receiver's didAccelerate.
// addDelegate makes both links, receiver to dispatcher and dispatcher to device, so samples
// injected before it are dropped.
NS_FN_BEGIN

namespace {
AccelerometerDispatcher* s_pAccelerometerDispatcher = nullptr;
}

UIAccelerometer* UIAccelerometer::sharedAccelerometer()
{
    static UIAccelerometer s_accelerometer;
    return &s_accelerometer;
}

void UIAccelerometer::injectSample(const UIAcceleration& sample)
{
    if (m_pDelegate) {
        m_pDelegate->accelerometerDidAccelerate(this, sample);
    }
}

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather()
{
    if (!s_pAccelerometerDispatcher) {
        s_pAccelerometerDispatcher = new AccelerometerDispatcher();
    }
    return s_pAccelerometerDispatcher;
}

AccelerometerDispatcher::AccelerometerDispatcher()
    : m_pDelegate(nullptr), m_pAcceleration(new CCAcceleration())
{
}

AccelerometerDispatcher::~AccelerometerDispatcher()
{
    // Clearing the shared pointer lets the next sharedAccelerometerDispather call build a new
    // object instead of returning a deleted one.
    if (s_pAccelerometerDispatcher == this) {
        s_pAccelerometerDispatcher = nullptr;
    }
    // The device holds a plain pointer, so it must let go of this object or the next sample would
    // call into freed memory.
    if (UIAccelerometer::sharedAccelerometer()->getDelegate() == this) {
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }
    m_pDelegate = nullptr;
    delete m_pAcceleration;
}

void AccelerometerDispatcher::addDelegate(CCAccelerometerDelegate* pDelegate)
{
    m_pDelegate = pDelegate;
    UIAccelerometer::sharedAccelerometer()->setDelegate(pDelegate ? this : nullptr);
}

void AccelerometerDispatcher::setAccelerometerInterval(float interval)
{
    UIAccelerometer::sharedAccelerometer()->setUpdateInterval(interval);
}

void AccelerometerDispatcher::accelerometerDidAccelerate(UIAccelerometer* accelerometer,
                                                         const UIAcceleration& sample)
{
    (void)accelerometer;
    if (!m_pDelegate) {
        return;
    }
    // The same record is overwritten by the next sample, so a receiver that needs older values has
    // to copy them.
    m_pAcceleration->x = sample.x;
    m_pAcceleration->y = sample.y;
    m_pAcceleration->z = sample.z;
    m_pAcceleration->timestamp = sample.timestamp;

    // The receiver wants axes aligned with the interface: each landscape turns them a
    // quarter turn, upside down a half turn (a rotation, not a reflection).
    const double tx = m_pAcceleration->x;
    // tx keeps the original x because x is overwritten first. A sample of (0.5, 0.25) becomes
    // (-0.25, 0.5) for landscape right, (0.25, -0.5) for landscape left and (-0.5, -0.25) upside
    // down; z does not change.
    switch (ccStatusBarOrientation()) {
    case UIInterfaceOrientationLandscapeRight:
        m_pAcceleration->x = -m_pAcceleration->y;
        m_pAcceleration->y = tx;
        break;
    case UIInterfaceOrientationLandscapeLeft:
        m_pAcceleration->x = m_pAcceleration->y;
        m_pAcceleration->y = -tx;
        break;
    case UIInterfaceOrientationPortraitUpsideDown:
        m_pAcceleration->x = -m_pAcceleration->x;
        m_pAcceleration->y = -m_pAcceleration->y;
        break;
    default:
        break;
    }
    m_pDelegate->didAccelerate(m_pAcceleration);
}

NS_FN_END
