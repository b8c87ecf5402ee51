// Interval actions that change how the target looks rather than where it is: blinking,
// fading and tinting. Opacity and colour are the node's own, so any node can be faded.
#ifndef FENNEC_ACTIONS_CCACTIONAPPEARANCE_H
#define FENNEC_ACTIONS_CCACTIONAPPEARANCE_H

#include "actions/CCActionInterval.h"
#include "ccTypes.h"

NS_FN_BEGIN

// Each blink is an invisible half followed by a visible half; the node gets back the
// visibility it had at the start when the blink stops.
class CCBlink : public CCActionInterval
{
public:
    static CCBlink* create(float duration, unsigned int uBlinks);
    bool initWithDuration(float duration, unsigned int uBlinks);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop() override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    unsigned int m_nTimes = 0;
    bool m_bOriginalState = false;
};

NS_FN_END

#endif
