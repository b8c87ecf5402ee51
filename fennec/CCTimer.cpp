// Firing rules of one timer: the first tick only arms it, intervals are measured
// from the previous firing without catch-up, a delay is served once with its excess
// kept, and a finite repeat count ends in self-removal.
#include "CCTimer.h"

#include "CCScheduler.h"
#include "script_support/CCScriptSupport.h"

NS_FN_BEGIN

namespace {
const float kUnarmed = -1.0f;
}

CCTimer::CCTimer()
: m_pTarget(NULL)
, m_fElapsed(kUnarmed)
, m_bRunForever(false)
, m_bUseDelay(false)
, m_uTimesExecuted(0)
, m_uRepeat(0)
, m_fDelay(0.0f)
, m_fInterval(0.0f)
, m_pfnSelector(NULL)
, m_nScriptHandler(0)
, m_pScheduler(NULL)
{
}

CCTimer* CCTimer::timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds)
{
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithTarget(pTarget, pfnSelector, fSeconds, kCCRepeatEndless, 0.0f);
    pTimer->autorelease();
    return pTimer;
}

CCTimer* CCTimer::timerWithScriptHandler(int nHandler, float fSeconds)
{
    CCTimer* pTimer = new CCTimer();
    pTimer->initWithScriptHandler(nHandler, fSeconds);
    pTimer->autorelease();
    return pTimer;
}

bool CCTimer::initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds,
                             unsigned int nRepeat, float fDelay)
{
    m_pTarget = pTarget;
    m_pfnSelector = pfnSelector;
    m_fElapsed = kUnarmed;
    m_fInterval = fSeconds;
    m_fDelay = fDelay;
    m_bUseDelay = fDelay > 0.0f;
    m_uRepeat = nRepeat;
    m_bRunForever = nRepeat == kCCRepeatEndless;
    return true;
}

bool CCTimer::initWithScriptHandler(int nHandler, float fSeconds)
{
    m_nScriptHandler = nHandler;
    m_fElapsed = kUnarmed;
    m_fInterval = fSeconds;
    return true;
}

void CCTimer::update(float dt)
{
    if (m_fElapsed == kUnarmed) {
        // The pass that first sees the timer only arms it; its delta is dropped.
        m_fElapsed = 0.0f;
        m_uTimesExecuted = 0;
        return;
    }

    m_fElapsed += dt;
    if (m_bRunForever && !m_bUseDelay) {
        if (m_fElapsed >= m_fInterval) {
            fire(m_fElapsed);
            m_fElapsed = 0.0f;
        }
        return;
    }

    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire(m_fElapsed);
            // The time beyond the delay counts toward the first interval.
            m_fElapsed -= m_fDelay;
            m_uTimesExecuted += 1;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire(m_fElapsed);
        m_fElapsed = 0.0f;
        m_uTimesExecuted += 1;
    }

    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat)
        removeWhenFinished();
}

void CCTimer::fire(float elapsed)
{
    if (m_pTarget && m_pfnSelector)
        (m_pTarget->*m_pfnSelector)(elapsed);

    if (m_nScriptHandler == 0)
        return;
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine)
        pEngine->executeSchedule(m_nScriptHandler, elapsed, NULL);
}

void CCTimer::removeWhenFinished()
{
    // A script timer names no target: it keeps firing until its entry is unscheduled.
    if (!m_pTarget || !m_pfnSelector || !m_pScheduler)
        return;
    m_pScheduler->removeFinishedTimer(this);
}

NS_FN_END
