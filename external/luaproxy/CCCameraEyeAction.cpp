// The camera eye action.
#include "external/luaproxy/CCCameraEyeAction.h"

#include "CCCamera.h"
#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"

// Moves a camera eye in steps. startWithTarget fixes the movement and notes the current eye; each
// update then places the eye at start plus movement times progress, and remembers what it set so
// the next update can detect outside changes.
NS_FN_BEGIN

namespace {

ccVertex3F eyeOf(CCNode* node)
{
    ccVertex3F eye;
    node->getCamera()->getEyeXYZ(&eye.x, &eye.y, &eye.z);
    return eye;
}

} // namespace

CCCameraEyeAction* CCCameraEyeAction::create(float duration, bool relative, const ccVertex3F& vector)
{
    CCCameraEyeAction* action = new CCCameraEyeAction();
    action->autorelease();
    return action->initWithDuration(duration, relative, vector) ? action : NULL;
}

CCCameraEyeAction::CCCameraEyeAction()
: m_vector{0, 0, 0}
, m_movement{0, 0, 0}
, m_start{0, 0, 0}
, m_previous{0, 0, 0}
, m_bRelative(true)
, m_bStartGiven(false)
{
}

bool CCCameraEyeAction::initWithDuration(float duration, bool relative, const ccVertex3F& vector)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_vector = vector;
    m_bRelative = relative;
    return true;
}

void CCCameraEyeAction::setStart(const ccVertex3F& start)
{
    m_start = start;
    m_bStartGiven = true;
}

// m_movement and m_previous are left out because startWithTarget sets both anew.
CCObject* CCCameraEyeAction::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCCameraEyeAction> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_bRelative, m_vector);
    copy->m_start = m_start;
    copy->m_bStartGiven = m_bStartGiven;
    return copy.get();
}

void CCCameraEyeAction::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    const ccVertex3F eye = eyeOf(pTarget);
    m_movement = m_bRelative ? m_vector : ccV3Add(m_vector, eye);
    // The baseline is the real eye even when a start was given, so the jump to that start is not
    // mistaken for an outside move.
    m_previous = eye;
    if (!m_bStartGiven)
        m_start = eye;
}

void CCCameraEyeAction::update(float time)
{
    if (!m_pTarget)
        return;
    // Whatever moved the eye since this action last set it stays in effect.
    m_start = ccV3Add(m_start, ccV3Sub(eyeOf(m_pTarget), m_previous));
    // With start 0 and movement 10, time 0.5 sets 5. If something else then moves the eye to 7,
    // start becomes 2 and time 1 sets 12.
    const ccVertex3F eye = ccV3Add(m_start, ccV3Mult(m_movement, time));
    m_pTarget->getCamera()->setEyeXYZ(eye.x, eye.y, eye.z);
    m_previous = eye;
}

NS_FN_END
