// The display link's owner: one live frame driver at a time, re-created on every start
// and interval change, whose ticks become the director's main loop.
#include "platform_linux/frame/CCDirectorCaller.h"

#include "CCDirector.h"

#include <cmath>
#include <limits>

namespace fennec {

static CCDirectorCaller* s_pSharedDirectorCaller = NULL;
static FrameDriverFactory* s_pDriverFactory = NULL;

CCDirectorCaller::CCDirectorCaller()
: m_pDisplayLink(NULL)
, m_nInterval(1)
{
}

CCDirectorCaller::~CCDirectorCaller()
{
    FrameDriver::retire(m_pDisplayLink);
    m_pDisplayLink = NULL;
}

CCDirectorCaller* CCDirectorCaller::sharedDirectorCaller()
{
    if (s_pSharedDirectorCaller == NULL) {
        s_pSharedDirectorCaller = new CCDirectorCaller();
    }
    return s_pSharedDirectorCaller;
}

bool CCDirectorCaller::hasSharedDirectorCaller()
{
    return s_pSharedDirectorCaller != NULL;
}

void CCDirectorCaller::destroy()
{
    // Called from inside a tick by the director's purge: the driver is only retired,
    // and goes once that tick has returned.
    delete s_pSharedDirectorCaller;
    s_pSharedDirectorCaller = NULL;
}

void CCDirectorCaller::setDriverFactory(FrameDriverFactory* factory)
{
    s_pDriverFactory = factory;
}

FrameDriverFactory* CCDirectorCaller::driverFactory()
{
    return s_pDriverFactory;
}

void CCDirectorCaller::replaceDisplayLink()
{
    FrameDriver::retire(m_pDisplayLink);
    m_pDisplayLink = NULL;
    FrameDriverFactory* factory = s_pDriverFactory ? s_pDriverFactory : RealTimeFrameDriverFactory::shared();
    // The tick names no caller: the caller may be gone by the time a retired driver's
    // last tick returns.
    m_pDisplayLink = factory->createDriver(m_nInterval, [] {
        if (s_pSharedDirectorCaller != NULL) {
            s_pSharedDirectorCaller->doCaller();
        }
    });
}

void CCDirectorCaller::startMainLoop()
{
    replaceDisplayLink();
}

// 60 x seconds, truncated. Scripts can pass any number: one no int can hold (or NaN) would
// make the conversion undefined, so it is held to the int range (NaN: every refresh).
int CCDirectorCaller::refreshesFor(double seconds)
{
    const double refreshes = 60.0 * seconds;
    if (std::isnan(refreshes)) {
        return 0;
    }
    if (refreshes >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (refreshes <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(refreshes);
}

void CCDirectorCaller::setAnimationInterval(double seconds)
{
    m_nInterval = refreshesFor(seconds);
    replaceDisplayLink();
}

void CCDirectorCaller::doCaller()
{
    CCDirector::sharedDirector()->mainLoop();
}

} // namespace fennec
