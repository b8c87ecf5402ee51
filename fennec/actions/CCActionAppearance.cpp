// Blink, fade and tint actions.
#include "actions/CCActionAppearance.h"

#include <cmath>

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"

NS_FN_BEGIN

CCBlink* CCBlink::create(float duration, unsigned int uBlinks)
{
    CCBlink* pRet = new CCBlink();
    pRet->initWithDuration(duration, uBlinks);
    pRet->autorelease();
    return pRet;
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_nTimes = uBlinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBlink> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_nTimes);
    return copy.get();
}

void CCBlink::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_bOriginalState = pTarget->isVisible();
}

void CCBlink::stop()
{
    if (m_pTarget)
        m_pTarget->setVisible(m_bOriginalState);
    CCActionInterval::stop();
}

void CCBlink::update(float time)
{
    // The manager's last step finds the blink done and leaves the node to stop().
    if (!m_pTarget || isDone())
        return;
    // With no blinks the slice is infinite and the node stays hidden until the end.
    const float slice = 1.0f / m_nTimes;
    const float m = fmodf(time, slice);
    m_pTarget->setVisible(m > slice / 2);
}

CCActionInterval* CCBlink::reverse(void)
{
    return CCBlink::create(m_fDuration, m_nTimes);
}

NS_FN_END
