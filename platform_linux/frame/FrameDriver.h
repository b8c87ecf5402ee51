// The display-link stand-in: a frame driver calls its tick once every `interval` display
// refreshes until it is invalidated. Two kinds exist: a real-time driver paced by a timer
// on the main run loop, and a manual driver that tests tick with a controlled clock.
#ifndef PLATFORM_LINUX_FRAME_FRAMEDRIVER_H
#define PLATFORM_LINUX_FRAME_FRAMEDRIVER_H

#include <chrono>
#include <functional>
#include <vector>

#include "platform_linux/frame/FrameClock.h"

namespace fennec {

class FrameDriver
{
public:
    typedef std::function<void()> Tick;

    virtual ~FrameDriver();

    // No tick is delivered after this, also not the rest of a pending one.
    virtual void invalidate();
    bool isValid() const { return m_bValid; }
    // Display refreshes between ticks, as the director asked for (0 is kept as asked).
    int interval() const { return m_nInterval; }

    // Deletes the driver now, or at the end of the tick in progress when called from
    // inside one (the director's purge ends the driver that is calling it).
    static void retire(FrameDriver* driver);
    // True while some driver's tick is running.
    static bool isTicking();

protected:
    FrameDriver(int interval, Tick tick);
    // Calls the tick when still valid; drivers retired meanwhile go once the tick ends.
    void fire();

private:
    int m_nInterval;
    Tick m_tick;
    bool m_bValid;
};

// What the next display link is made of; the caller asks it on every (re)start.
class FrameDriverFactory
{
public:
    virtual ~FrameDriverFactory() {}
    virtual FrameDriver* createDriver(int interval, FrameDriver::Tick tick) = 0;
};

// Ticks on the main run loop at interval x the display refresh period, on time or as
// soon after as the previous frame allows (late frames are not caught up).
class RealTimeFrameDriver : public FrameDriver
{
public:
    static const int kRefreshesPerSecond = 60;

    RealTimeFrameDriver(int interval, Tick tick);
    virtual ~RealTimeFrameDriver();
    virtual void invalidate();

    std::chrono::steady_clock::time_point deadline() const { return m_deadline; }
    // Fires and sets the next deadline.
    void fireAndReschedule();

private:
    std::chrono::steady_clock::duration period() const;
    std::chrono::steady_clock::time_point m_deadline;
};

class RealTimeFrameDriverFactory : public FrameDriverFactory
{
public:
    virtual FrameDriver* createDriver(int interval, FrameDriver::Tick tick);
    static RealTimeFrameDriverFactory* shared();
};

// The main thread's run loop: it delivers the real-time drivers' ticks and runs the
// platform's event pump between them, until no live driver is left.
class MainRunLoop
{
public:
    static MainRunLoop* shared();

    // Returns when the last real-time driver was invalidated (the director ended).
    void run();
    // Called once per loop pass, after the view's layout and before waiting for the
    // next tick (input events).
    void setEventPump(std::function<void()> pump) { m_eventPump = pump; }

    void addDriver(RealTimeFrameDriver* driver);
    void removeDriver(RealTimeFrameDriver* driver);
    bool hasDrivers() const { return !m_drivers.empty(); }

private:
    RealTimeFrameDriver* earliestDriver() const;

    std::vector<RealTimeFrameDriver*> m_drivers;
    std::function<void()> m_eventPump;
};

class ManualFrameDriver : public FrameDriver
{
public:
    ManualFrameDriver(int interval, Tick tick);
    virtual ~ManualFrameDriver();
    void tick() { fire(); }
};

// A test's display refresh: while it lives, every display link the director makes is a
// manual driver, and the director's clock moves only when this source ticks. Each tick
// advances the clock by the given delta and then delivers one tick to the live driver.
class ManualFrameSource : public FrameDriverFactory
{
public:
    ManualFrameSource();
    virtual ~ManualFrameSource();

    virtual FrameDriver* createDriver(int interval, FrameDriver::Tick tick);

    // One frame after 1/60 s, or after the given seconds.
    void tick();
    void tick(double seconds);
    // One frame per delta, in order.
    void tick(const std::vector<double>& deltas);

    ManualFrameClock& clock() { return m_clock; }
    // The driver that ticks would reach (NULL before the first start or after the end).
    ManualFrameDriver* liveDriver() const;
    // Display links made so far: one per start of the animation or interval change.
    int driversCreated() const { return m_nCreated; }

    // Called by a manual driver as it goes.
    void forget(ManualFrameDriver* driver);

private:
    ManualFrameClock m_clock;
    FrameClockSource* m_pPreviousClock;
    FrameDriverFactory* m_pPreviousFactory;
    std::vector<ManualFrameDriver*> m_drivers;
    int m_nCreated;
};

} // namespace fennec

#endif
