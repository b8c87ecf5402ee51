// The base action contract: target bookkeeping, the tag and the copy of the base fields.
#include "actions/CCAction.h"

#include "platform/CCCommon.h"

NS_FN_BEGIN

CCAction::CCAction()
: m_pOriginalTarget(NULL)
, m_pTarget(NULL)
, m_nTag(kCCActionTagInvalid)
{
}

CCAction::~CCAction()
{
}

CCAction* CCAction::create()
{
    CCAction* pRet = new CCAction();
    pRet->autorelease();
    return pRet;
}

CCObject* CCAction::copyWithZone(CCZone* pZone)
{
    CCZone* pNewZone = NULL;
    CCAction* pRet = NULL;
    if (pZone && pZone->m_pCopyObject) {
        pRet = static_cast<CCAction*>(pZone->m_pCopyObject);
    } else {
        pRet = new CCAction();
        pNewZone = new CCZone(pRet);
    }

    // The copy has not run: only the label goes with it.
    pRet->m_nTag = m_nTag;
    CC_SAFE_DELETE(pNewZone);
    return pRet;
}

bool CCAction::isDone()
{
    return true;
}

void CCAction::startWithTarget(CCNode* aTarget)
{
    m_pOriginalTarget = m_pTarget = aTarget;
}

void CCAction::stop()
{
    m_pTarget = NULL;
}

void CCAction::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    CCLog("[Action step]. override me");
}

void CCAction::update(float time)
{
    CC_UNUSED_PARAM(time);
    CCLog("[Action update]. override me");
}

CCFiniteTimeAction::CCFiniteTimeAction()
: m_fDuration(0.0f)
{
}

CCFiniteTimeAction::~CCFiniteTimeAction()
{
}

CCFiniteTimeAction* CCFiniteTimeAction::reverse()
{
    CCLog("fennec: FiniteTimeAction#reverse: Implement me");
    return NULL;
}

NS_FN_END
