// The base action contract: target bookkeeping, the tag and the copy of the base fields.
#include "actions/CCAction.h"

#include "CCDirector.h"
#include "actions/ActionCopy.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "support/CCPointExtension.h"

// Besides the base action, this code holds two actions that lean on another object they retain.
// One wraps an interval action and forwards start, step, stop and the done question to it, scaling
// only the frame time. The other computes its target's position from a second node on each step.
// Both override step(), so the logging step of the base is not reached through them. They use
// their target and their retained object unchecked, so creation and startWithTarget() must come
// before the first step.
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

// A subclass's copy arrives with its object already in the zone, and only the tag is written to
// it; with no such object a plain CCAction is made. The result is not autoreleased, so the caller
// owns it.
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

CCSpeed::CCSpeed()
: m_fSpeed(0.0f)
, m_pInnerAction(NULL)
{
}

CCSpeed::~CCSpeed()
{
    CC_SAFE_RELEASE(m_pInnerAction);
}

CCSpeed* CCSpeed::create(CCActionInterval* pAction, float fSpeed)
{
    CCAssert(pAction != __null, "CCSpeed::create: the inner action must not be nil");
    // Autoreleased before the check, so a check that unwinds into a script leaks nothing.
    CCSpeed* pRet = new CCSpeed();
    pRet->autorelease();
    return pRet->initWithAction(pAction, fSpeed) ? pRet : NULL;
}

bool CCSpeed::initWithAction(CCActionInterval* pAction, float fSpeed)
{
    CCAssert(pAction != __null, "");
    setInnerAction(pAction);
    m_fSpeed = fSpeed;
    return true;
}

void CCSpeed::setInnerAction(CCActionInterval* pAction)
{
    // Setting the same action again must not touch its count. For a new one the retain comes
    // before the release, since releasing the old action could free objects it holds. An action
    // set during a run is not started here; only startWithTarget() does that.
    if (m_pInnerAction == pAction)
        return;
    CC_SAFE_RETAIN(pAction);
    CC_SAFE_RELEASE(m_pInnerAction);
    m_pInnerAction = pAction;
}

CCObject* CCSpeed::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSpeed> copy(pZone);
    CCAction::copyWithZone(copy.zone());
    // The inner action is copied, not shared, so that two copies can run at once without mixing
    // their progress. initWithAction() retains the autoreleased copy.
    copy->initWithAction(ccAutoreleasedCopy(m_pInnerAction), m_fSpeed);
    return copy.get();
}

void CCSpeed::startWithTarget(CCNode* pTarget)
{
    CCAction::startWithTarget(pTarget);
    m_pInnerAction->startWithTarget(pTarget);
}

void CCSpeed::stop()
{
    m_pInnerAction->stop();
    CCAction::stop();
}

// At speed 2 a frame of 0.02 s reaches the inner action as 0.04 s; at speed 0 it gets steps of no
// length and stands still.
void CCSpeed::step(float dt)
{
    // The inner action measures the scaled time itself, so its first-tick rule still holds.
    m_pInnerAction->step(dt * m_fSpeed);
}

bool CCSpeed::isDone()
{
    return m_pInnerAction->isDone();
}

CCSpeed* CCSpeed::reverse()
{
    // The rate is kept, not negated, because the inner action already runs backwards. It must have
    // a reverse, since create() requires an action.
    return CCSpeed::create(static_cast<CCActionInterval*>(m_pInnerAction->reverse()), m_fSpeed);
}

CCFollow::CCFollow()
: m_pobFollowedNode(NULL)
, m_bBoundarySet(false)
, m_bBoundaryFullyCovered(false)
, m_obHalfScreenSize(CCPointZero)
, m_obFullScreenSize(CCPointZero)
, m_fLeftBoundary(0.0f)
, m_fRightBoundary(0.0f)
, m_fTopBoundary(0.0f)
, m_fBottomBoundary(0.0f)
{
}

CCFollow::~CCFollow()
{
    CC_SAFE_RELEASE(m_pobFollowedNode);
}

CCFollow* CCFollow::create(CCNode* pFollowedNode, const CCRect& rect)
{
    CCAssert(pFollowedNode != __null, "CCFollow::create: the followed node must not be nil");
    CCFollow* pRet = new CCFollow();
    pRet->autorelease();
    return pRet->initWithTarget(pFollowedNode, rect) ? pRet : NULL;
}

bool CCFollow::initWithTarget(CCNode* pFollowedNode, const CCRect& rect)
{
    CCAssert(pFollowedNode != __null, "");

    // Retained before the old node is released, so initialising again with the same node cannot
    // free it.
    pFollowedNode->retain();
    CC_SAFE_RELEASE(m_pobFollowedNode);
    m_pobFollowedNode = pFollowedNode;
    m_bBoundarySet = !rect.equals(CCRectZero);
    // The code below only ever raises this flag, so a second initialisation has to clear it first.
    m_bBoundaryFullyCovered = false;

    // The window size is read once, here; a later change does not move the limits.
    CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPointMake(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);

    if (!m_bBoundarySet)
        return true;

    // The limits apply to the target's position, not the world's, hence the minus signs. With a
    // 480 wide screen and a world from 0 to 1000, left is -(1000 - 480) = -520 and right is 0.
    m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
    m_fRightBoundary = -rect.origin.x;
    m_fTopBoundary = -rect.origin.y;
    m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);

    // A world narrower (or lower) than the screen is centred instead of clamped.
    if (m_fRightBoundary < m_fLeftBoundary)
        m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
    // For a world 200 high on a 320 high screen, bottom is 120 and top is 0, so both become 60,
    // leaving equal margins.
    if (m_fTopBoundary < m_fBottomBoundary)
        m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;

    // This has to follow the two merges above, which make the limits of a small world equal. A
    // world of exactly the screen's size passes too.
    if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary)
        m_bBoundaryFullyCovered = true;
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCFollow> copy(pZone);
    CCAction::copyWithZone(copy.zone());
    CCFollow* pCopy = copy.get();
    // The followed node is shared and retained, unlike the inner action of CCSpeed. The limits are
    // copied as they stand, not computed again from the current window.
    m_pobFollowedNode->retain();
    CC_SAFE_RELEASE(pCopy->m_pobFollowedNode);
    pCopy->m_pobFollowedNode = m_pobFollowedNode;
    pCopy->m_bBoundarySet = m_bBoundarySet;
    pCopy->m_bBoundaryFullyCovered = m_bBoundaryFullyCovered;
    pCopy->m_obHalfScreenSize = m_obHalfScreenSize;
    pCopy->m_obFullScreenSize = m_obFullScreenSize;
    pCopy->m_fLeftBoundary = m_fLeftBoundary;
    pCopy->m_fRightBoundary = m_fRightBoundary;
    pCopy->m_fTopBoundary = m_fTopBoundary;
    pCopy->m_fBottomBoundary = m_fBottomBoundary;
    return pCopy;
}

void CCFollow::step(float dt)
{
    CC_UNUSED_PARAM(dt);
    if (m_bBoundarySet && m_bBoundaryFullyCovered)
        return;

    // With a half screen of (240, 160) and the node at (300, 200), the target goes to (-60, -40).
    // A node that is a child of an unscaled target then shows at the centre.
    CCPoint centred = ccpSub(m_obHalfScreenSize, m_pobFollowedNode->getPosition());
    if (!m_bBoundarySet) {
        m_pTarget->setPosition(centred);
        return;
    }
    // With horizontal limits of -520 and 0, a node at x 100 asks for 140 and gets 0, so the
    // world's left edge stays at the screen's edge.
    m_pTarget->setPosition(ccp(clampf(centred.x, m_fLeftBoundary, m_fRightBoundary),
                               clampf(centred.y, m_fBottomBoundary, m_fTopBoundary)));
}

bool CCFollow::isDone()
{
    // There is no duration: the action lasts while the followed node is running. The retain keeps
    // that node valid to ask even after its parent lets it go.
    return !m_pobFollowedNode->isRunning();
}

void CCFollow::stop()
{
    m_pTarget = NULL;
    CCAction::stop();
}

NS_FN_END
