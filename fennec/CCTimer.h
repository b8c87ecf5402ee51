// One scheduled callback: a target's member function or a script function, fired by
// the scheduler's pass at an interval, a number of times, after a delay.
#ifndef FENNEC_CCTIMER_H
#define FENNEC_CCTIMER_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCScheduler;

// A timer callback: a member function of a CCObject taking the elapsed seconds.
typedef void (CCObject::*SEL_SCHEDULE)(float);
#ifndef schedule_selector
#define schedule_selector(_SELECTOR) static_cast<::fennec::SEL_SCHEDULE>(&_SELECTOR)
#endif

// A timer that repeats until it is unscheduled.
static const unsigned int kCCRepeatEndless = 0xFFFFFFFE;

class CCTimer : public CCObject
{
public:
    CCTimer();

    // A selector timer. The target is not retained: the scheduler's entry for it is.
    static CCTimer* timerWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds = 0.0f);
    // A script timer: fires the handler through the script engine at every interval.
    static CCTimer* timerWithScriptHandler(int nHandler, float fSeconds);

    bool initWithTarget(CCObject* pTarget, SEL_SCHEDULE pfnSelector, float fSeconds = 0.0f,
                        unsigned int nRepeat = kCCRepeatEndless, float fDelay = 0.0f);
    bool initWithScriptHandler(int nHandler, float fSeconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float fInterval) { m_fInterval = fInterval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    CCObject* getTarget() const { return m_pTarget; }
    int getScriptHandler() const { return m_nScriptHandler; }

    // Arms on the first call; afterwards fires at most once per call.
    virtual void update(float dt) override;

private:
    friend class CCScheduler;

    void fire(float elapsed);
    void removeWhenFinished();

    CCObject* m_pTarget;
    float m_fElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;
    // The scheduler that holds this timer (not retained); a finished timer removes
    // itself there, never from some other scheduler.
    CCScheduler* m_pScheduler;
};

NS_FN_END

#endif
