// The tween action: hands the delegate to − (to − from) × (1 − t), which is exactly
// `from` at the start and exactly `to` at the end.
#include "actions/CCActionTween.h"

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"

// Steps a float between two values and passes each one, with its key, to the target.
// initWithDuration stores both ends and startWithTarget derives the difference that update works
// with, so the action must be started before its first update. Copies and reversed actions go
// through the same init and carry over no progress.
NS_FN_BEGIN

CCActionTween* CCActionTween::create(float aDuration, const char* key, float from, float to)
{
    CCActionTween* pRet = new CCActionTween();
    pRet->autorelease();
    // Already in the autorelease pool, so a failed init needs no delete here.
    return pRet->initWithDuration(aDuration, key, from, to) ? pRet : NULL;
}

bool CCActionTween::initWithDuration(float aDuration, const char* key, float from, float to)
{
    if (!CCActionInterval::initWithDuration(aDuration))
        return false;
    // Building a std::string from a null pointer is undefined behaviour.
    m_strKey = key ? key : "";
    m_fFrom = from;
    m_fTo = to;
    return true;
}

CCObject* CCActionTween::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCActionTween> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo);
    return copy.get();
}

void CCActionTween::startWithTarget(CCNode* pTarget)
{
    CCAssert(dynamic_cast<CCActionTweenDelegate*>(pTarget), "target must implement CCActionTweenDelegate");
    CCActionInterval::startWithTarget(pTarget);
    m_fDelta = m_fTo - m_fFrom;
}

void CCActionTween::update(float dt)
{
    // From 10 to 20 at dt = 0.25 this gives 20 - 10 × 0.75 = 12.5.
    dynamic_cast<CCActionTweenDelegate*>(m_pTarget)->updateTweenAction(m_fTo - m_fDelta * (1 - dt), m_strKey.c_str());
}

CCActionInterval* CCActionTween::reverse()
{
    return CCActionTween::create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom);
}

NS_FN_END
