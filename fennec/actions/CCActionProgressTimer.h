// Actions that move a progress timer's percentage over their duration.
#ifndef FENNEC_ACTIONS_CCACTIONPROGRESSTIMER_H
#define FENNEC_ACTIONS_CCACTIONPROGRESSTIMER_H

#include "actions/CCActionInterval.h"

NS_FN_BEGIN

// From the timer's percentage at the start (0 when it was full) to the given one.
class CCProgressTo : public CCActionInterval
{
public:
    static CCProgressTo* create(float duration, float fPercent);
    bool initWithDuration(float duration, float fPercent);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
};

class CCProgressFromTo : public CCActionInterval
{
public:
    static CCProgressFromTo* create(float duration, float fFromPercentage, float fToPercentage);
    bool initWithDuration(float duration, float fFromPercentage, float fToPercentage);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCActionInterval* reverse() override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fTo = 0;
    float m_fFrom = 0;
};

NS_FN_END

#endif
