// Frame drivers, their deferred deletion and the main run loop.
#include "platform_linux/frame/FrameDriver.h"

#include <algorithm>
#include <thread>

#include "platform/ios/EAGLView.h"
#include "platform_linux/frame/CCDirectorCaller.h"

namespace fennec {

// Drivers whose deletion waits for the tick in progress to end.
static std::vector<FrameDriver*> s_retired;
// Counts nested fire() calls across all drivers, so a driver retired inside an inner tick waits
// for the outermost one.
static int s_nTickDepth = 0;

FrameDriver::FrameDriver(int interval, Tick tick)
: m_nInterval(interval)
, m_tick(tick)
, m_bValid(true)
{
}

FrameDriver::~FrameDriver()
{
}

void FrameDriver::invalidate()
{
    m_bValid = false;
}

bool FrameDriver::isTicking()
{
    return s_nTickDepth > 0;
}

// Takes over the driver: the caller must drop its pointer, since deletion happens here or at the
// end of the outermost tick. Invalidating first means a queued driver no longer runs its tick.
void FrameDriver::retire(FrameDriver* driver)
{
    if (driver == NULL) {
        return;
    }
    driver->invalidate();
    if (s_nTickDepth > 0) {
        s_retired.push_back(driver);
        return;
    }
    delete driver;
}

void FrameDriver::fire()
{
    if (!m_bValid) {
        return;
    }
    // The tick may retire this very driver (a purge, a new interval): it stays
    // alive until the outermost tick has returned.
    ++s_nTickDepth;
    m_tick();
    --s_nTickDepth;
    // With nested ticks the count goes from 2 to 1 here, and the outer tick may still be running
    // inside a retired driver.
    if (s_nTickDepth > 0) {
        return;
    }
    std::vector<FrameDriver*> retired;
    // The shared list is emptied before anything is deleted, so a destructor that retires another
    // driver cannot disturb the loop.
    retired.swap(s_retired);
    for (FrameDriver* driver : retired) {
        // This may delete the object whose fire() is running, so no member may be touched from
        // here on.
        delete driver;
    }
}

// ---------------------------------------------------------------- real time

RealTimeFrameDriver::RealTimeFrameDriver(int interval, Tick tick)
: FrameDriver(interval, tick)
{
    // The first tick comes one full period after creation, not at once.
    m_deadline = std::chrono::steady_clock::now() + period();
    MainRunLoop::shared()->addDriver(this);
}

RealTimeFrameDriver::~RealTimeFrameDriver()
{
    MainRunLoop::shared()->removeDriver(this);
}

void RealTimeFrameDriver::invalidate()
{
    FrameDriver::invalidate();
    // Leaving the loop at once, even when deletion is deferred, keeps run() from waiting on a dead
    // driver; the destructor's second removal then finds nothing.
    MainRunLoop::shared()->removeDriver(this);
}

std::chrono::steady_clock::duration RealTimeFrameDriver::period() const
{
    // A display link asked for 0 refreshes (an interval below 1/60 s) ticks every refresh.
    const int refreshes = std::max(1, interval());
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(refreshes) / kRefreshesPerSecond));
}

void RealTimeFrameDriver::fireAndReschedule()
{
    // The next deadline is set first: the tick may retire this driver.
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // Counting from the old deadline keeps small delays from adding up, and a driver over one
    // period late drops the missed ticks. With a period of 16 ms and a deadline of 100, firing at
    // 105 sets 116; firing at 150 finds 116 already past and sets 166.
    m_deadline += period();
    if (m_deadline < now) {
        m_deadline = now + period();
    }
    fire();
}

FrameDriver* RealTimeFrameDriverFactory::createDriver(int interval, FrameDriver::Tick tick)
{
    return new RealTimeFrameDriver(interval, tick);
}

RealTimeFrameDriverFactory* RealTimeFrameDriverFactory::shared()
{
    static RealTimeFrameDriverFactory factory;
    return &factory;
}

MainRunLoop* MainRunLoop::shared()
{
    static MainRunLoop loop;
    return &loop;
}

void MainRunLoop::addDriver(RealTimeFrameDriver* driver)
{
    if (std::find(m_drivers.begin(), m_drivers.end(), driver) == m_drivers.end()) {
        m_drivers.push_back(driver);
    }
}

void MainRunLoop::removeDriver(RealTimeFrameDriver* driver)
{
    m_drivers.erase(std::remove(m_drivers.begin(), m_drivers.end(), driver), m_drivers.end());
}

RealTimeFrameDriver* MainRunLoop::earliestDriver() const
{
    RealTimeFrameDriver* earliest = NULL;
    for (RealTimeFrameDriver* driver : m_drivers) {
        // The strict comparison lets the driver added first win a tie.
        if (earliest == NULL || driver->deadline() < earliest->deadline()) {
            earliest = driver;
        }
    }
    return earliest;
}

void MainRunLoop::run()
{
    // The loop has no stop flag: it ends once the last driver is invalidated or deleted, for
    // instance when a tick destroys the director caller.
    while (!m_drivers.empty()) {
        // The platform lays the view out on the run loop, between frames, when its
        // size changed; that layout draws a frame of its own.
        if (EAGLView* view = EAGLView::sharedEGLView()) {
            view->layoutIfNeeded();
        }
        if (m_eventPump) {
            m_eventPump();
        }
        // Chosen only after the layout and the event pump, since either may replace or retire
        // drivers; the list can even be empty by now, hence the null check.
        RealTimeFrameDriver* driver = earliestDriver();
        if (driver == NULL) {
            break;
        }
        // Returns immediately when the deadline has already passed.
        std::this_thread::sleep_until(driver->deadline());
        driver->fireAndReschedule();
    }
}

// ---------------------------------------------------------------- manual

static ManualFrameSource* s_pManualSource = NULL;

ManualFrameDriver::ManualFrameDriver(int interval, Tick tick)
: FrameDriver(interval, tick)
{
}

ManualFrameDriver::~ManualFrameDriver()
{
    // A driver may outlive its source, whose destructor clears this pointer.
    if (s_pManualSource != NULL) {
        s_pManualSource->forget(this);
    }
}

ManualFrameSource::ManualFrameSource()
: m_pPreviousClock(FrameClock::source())
, m_pPreviousFactory(CCDirectorCaller::driverFactory())
, m_nCreated(0)
{
    // The previous clock and factory were saved in the initializer list, before these calls
    // replace them, so the destructor can put them back.
    s_pManualSource = this;
    FrameClock::setSource(&m_clock);
    CCDirectorCaller::setDriverFactory(this);
}

ManualFrameSource::~ManualFrameSource()
{
    CCDirectorCaller::setDriverFactory(m_pPreviousFactory);
    FrameClock::setSource(m_pPreviousClock);
    s_pManualSource = NULL;
}

FrameDriver* ManualFrameSource::createDriver(int interval, FrameDriver::Tick tick)
{
    ManualFrameDriver* driver = new ManualFrameDriver(interval, tick);
    // The list only observes: retire() deletes the driver, whose destructor then removes it
    // through forget().
    m_drivers.push_back(driver);
    ++m_nCreated;
    return driver;
}

void ManualFrameSource::forget(ManualFrameDriver* driver)
{
    m_drivers.erase(std::remove(m_drivers.begin(), m_drivers.end(), driver), m_drivers.end());
}

ManualFrameDriver* ManualFrameSource::liveDriver() const
{
    for (ManualFrameDriver* driver : m_drivers) {
        // After an interval change inside a tick, the old driver is still listed but invalid, so
        // it is passed over for its replacement.
        if (driver->isValid()) {
            return driver;
        }
    }
    return NULL;
}

void ManualFrameSource::tick()
{
    tick(1.0 / 60.0);
}

void ManualFrameSource::tick(double seconds)
{
    // Time moves before the tick so that the frame sees the new stamp, and it moves even when no
    // driver is live.
    m_clock.advance(seconds);
    ManualFrameDriver* driver = liveDriver();
    if (driver != NULL) {
        driver->tick();
    }
}

void ManualFrameSource::tick(const std::vector<double>& deltas)
{
    for (double delta : deltas) {
        // The live driver is looked up again for each delta, so one created during a tick receives
        // the next.
        tick(delta);
    }
}

} // namespace fennec
