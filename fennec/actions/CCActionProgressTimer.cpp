/*
 * Moves a CCProgressTimer's percentage in a straight line while an interval action runs. The start
 * step checks the node's type, and the update steps then cast without checking, so a start must
 * come before the first update. One action takes its starting percentage from the timer as it
 * starts, while the other is given both ends up front and can therefore be reversed.
 */
#include "actions/CCActionProgressTimer.h"

#include "actions/ActionCopy.h"
#include "misc_nodes/CCProgressTimer.h"

NS_FN_BEGIN

static CCProgressTimer* progressTimerOf(CCNode* pTarget)
{
    CCProgressTimer* timer = dynamic_cast<CCProgressTimer*>(pTarget);
    CCAssert(timer, "the target of a progress action must be a CCProgressTimer");
    return timer;
}

CCProgressTo* CCProgressTo::create(float duration, float fPercent)
{
    CCProgressTo* pRet = new CCProgressTo();
    pRet->initWithDuration(duration, fPercent);
    pRet->autorelease();
    return pRet;
}

bool CCProgressTo::initWithDuration(float duration, float fPercent)
{
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fTo = fPercent;
    return true;
}

CCObject* CCProgressTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCProgressTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // Only the duration and the goal are handed on; the starting percentage is found afresh when
    // the copy itself starts.
    copy->initWithDuration(m_fDuration, m_fTo);
    return copy.get();
}

void CCProgressTo::startWithTarget(CCNode* pTarget)
{
    // The type check comes before the base start, so a node of another type is reported before the
    // action takes it on.
    CCProgressTimer* timer = progressTimerOf(pTarget);
    CCActionInterval::startWithTarget(pTarget);
    m_fFrom = timer->getPercentage();
    // A full timer starts over rather than staying full.
    if (m_fFrom == 100) {
        m_fFrom = 0;
    }
}

void CCProgressTo::update(float time)
{
    // Going from 20 to 80, time 0.5 gives 20 + 60 * 0.5 = 50.
    static_cast<CCProgressTimer*>(m_pTarget)->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

CCProgressFromTo* CCProgressFromTo::create(float duration, float fFromPercentage, float fToPercentage)
{
    CCProgressFromTo* pRet = new CCProgressFromTo();
    pRet->initWithDuration(duration, fFromPercentage, fToPercentage);
    pRet->autorelease();
    return pRet;
}

bool CCProgressFromTo::initWithDuration(float duration, float fFromPercentage, float fToPercentage)
{
    if (!CCActionInterval::initWithDuration(duration)) {
        return false;
    }
    m_fFrom = fFromPercentage;
    m_fTo = fToPercentage;
    return true;
}

CCObject* CCProgressFromTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCProgressFromTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fFrom, m_fTo);
    return copy.get();
}

CCActionInterval* CCProgressFromTo::reverse()
{
    // Swapping the ends gives the way back: 10 to 70 becomes 70 to 10 over the same duration.
    return CCProgressFromTo::create(m_fDuration, m_fTo, m_fFrom);
}

void CCProgressFromTo::startWithTarget(CCNode* pTarget)
{
    progressTimerOf(pTarget);
    CCActionInterval::startWithTarget(pTarget);
}

void CCProgressFromTo::update(float time)
{
    static_cast<CCProgressTimer*>(m_pTarget)->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

NS_FN_END
