// Accelerometer samples turned to the interface orientation, delivered to one receiver.
#include "platform/ios/AccelerometerDispatcher.h"

#include <gtest/gtest.h>

#include "platform/ios/CCAccelerometer.h"
#include "platform/ios/CCInterfaceOrientation.h"

using namespace fennec;

namespace {

// Injects samples into the shared accelerometer and checks what reaches the receiver after
// rotation. The recorder keeps a call count, a copy of the latest sample and the address it
// arrived at, so values and storage can be checked apart. The fixture detaches the receiver and
// restores portrait after each test, because the accelerometer and the orientation are shared
// between tests.
class SampleRecorder : public CCAccelerometerDelegate
{
public:
    void didAccelerate(CCAcceleration* p) override
    {
        ++count;
        last = *p;
        record = p;
    }
    int count = 0;
    CCAcceleration last;
    CCAcceleration* record = nullptr;
};

class AccelerometerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The receiver is declared last and so destroyed first; detaching here ends delivery while
        // both objects still exist.
        accelerometer.setDelegate(NULL);
        ccSetStatusBarOrientation(UIInterfaceOrientationPortrait);
    }
    void inject(double x, double y, double z, double t)
    {
        UIAccelerometer::sharedAccelerometer()->injectSample(UIAcceleration{ x, y, z, t });
    }

    CCAccelerometer accelerometer;
    SampleRecorder receiver;
};

TEST_F(AccelerometerTest, SamplesAreTurnedToTheInterfaceOrientation)
{
    // x and y are the expected results. Landscape right maps (x, y) to (-y, x), so (0.1, -0.9)
    // becomes (0.9, 0.1). The value 7 matches no named orientation here and must behave like
    // portrait.
    struct Case
    {
        int orientation;
        double x, y;
    };
    // Device sample (0.1, -0.9, 0.2); upside down is a half turn, not a reflection.
    const Case cases[] = {
        { UIInterfaceOrientationPortrait, 0.1, -0.9 },
        { UIInterfaceOrientationLandscapeRight, 0.9, 0.1 },
        { UIInterfaceOrientationLandscapeLeft, -0.9, -0.1 },
        { UIInterfaceOrientationPortraitUpsideDown, -0.1, 0.9 },
        { 7, 0.1, -0.9 },
    };
    accelerometer.setDelegate(&receiver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        ccSetStatusBarOrientation(c.orientation);
        inject(0.1, -0.9, 0.2, 12.5);
        EXPECT_DOUBLE_EQ(receiver.last.x, c.x);
        EXPECT_DOUBLE_EQ(receiver.last.y, c.y);
        EXPECT_DOUBLE_EQ(receiver.last.z, 0.2);
        EXPECT_DOUBLE_EQ(receiver.last.timestamp, 12.5);
    }
}

TEST_F(AccelerometerTest, OneRecordForEverySampleAndNoneAfterTheReceiverLeaves)
{
    accelerometer.setDelegate(&receiver);
    accelerometer.setAccelerometerInterval(0.25f);
    EXPECT_DOUBLE_EQ(UIAccelerometer::sharedAccelerometer()->getUpdateInterval(), 0.25);

    inject(1, 0, 0, 1);
    CCAcceleration* first = receiver.record;
    inject(0, 1, 0, 2);
    // The same record is reused for the next sample, so a receiver that wants to keep values must
    // copy them, as the recorder does.
    EXPECT_EQ(receiver.record, first);

    accelerometer.setDelegate(NULL);
    EXPECT_EQ(UIAccelerometer::sharedAccelerometer()->getDelegate(), nullptr);
    inject(0, 0, 1, 3);
    EXPECT_EQ(receiver.count, 2);

    // A new receiver replaces the previous one.
    SampleRecorder other;
    accelerometer.setDelegate(&receiver);
    accelerometer.setDelegate(&other);
    inject(0, 0, 1, 4);
    EXPECT_EQ(receiver.count, 2);
    EXPECT_EQ(other.count, 1);
}

} // namespace
