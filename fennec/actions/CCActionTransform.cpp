// Move, rotate, scale, skew, jump and Bezier actions.
#include "actions/CCActionTransform.h"

#include <cmath>

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "support/CCPointExtension.h"

// Changes a node's position, rotation, scale or skew as a progress value runs to 1. Parameters are
// stored by initWithDuration, the node's current values are read by startWithTarget, and update
// combines the two, so an action has to be started before its updates mean anything. Position
// actions share stackablePositionUpdate and can therefore run together on one node, while
// rotation, scale and skew are set outright and overwrite what others did since the last update. A
// reversed action is a new one built from the stored parameters, not from the progress made.
NS_FN_BEGIN

namespace {

// Every create goes through here, so each returns an autoreleased object that the caller must
// retain to keep, or NULL when initWithDuration fails. The arguments also select the
// initWithDuration overload, so their number and types matter.
template <class Action, class... Args>
Action* createAction(Args... args)
{
    // Autoreleased before it is initialised, so a failed initWithDuration can simply return NULL
    // and leave the object to the pool.
    Action* pRet = new Action();
    pRet->autorelease();
    return pRet->initWithDuration(args...) ? pRet : NULL;
}

// Moves the node to start + offset while keeping whatever others did to its position
// since this action last set it: the start follows those changes.
void stackablePositionUpdate(CCNode* pTarget, CCPoint& start, CCPoint& previous, const CCPoint& offset)
{
    // With start 0, previous 10 and the node now at 13, something else has moved it by 3. The
    // start becomes 3, and an offset of 20 puts the node at 23 rather than 20.
    const CCPoint current = pTarget->getPosition();
    start = ccpAdd(start, ccpSub(current, previous));
    const CCPoint newPosition = ccpAdd(start, offset);
    pTarget->setPosition(newPosition);
    // Must hold exactly what was just set, or the next call would take this action's own step for
    // an outside change and add it to the start.
    previous = newPosition;
}

// Brings an angle into (-modulus, modulus), keeping its sign.
float reduceAngle(float angle, float modulus)
{
    // The result of fmodf has the sign of its first argument: with modulus 360, 450 gives 90 and
    // -450 gives -90.
    return angle > 0 ? fmodf(angle, modulus) : fmodf(angle, -modulus);
}

// The shortest way from start to destination, in -180..180 (one wrap each way).
float shortestDifference(float destination, float start)
{
    // From 350 to 10 the plain difference is -340, which wraps to 20. A single wrap is enough only
    // while the two angles are at most 540 apart; a difference of exactly 180 or -180 is left as
    // it is.
    float difference = destination - start;
    if (difference > 180)
        difference -= 360;
    if (difference < -180)
        difference += 360;
    return difference;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Move

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition)
{
    return createAction<CCMoveBy>(duration, deltaPosition);
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_positionDelta = deltaPosition;
    return true;
}

// Hands over the duration and the offset only. The start and previous positions belong to a run
// and are read again when the copy is started.
CCObject* CCMoveBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCMoveBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_positionDelta);
    return copy.get();
}

void CCMoveBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    // Both begin equal, so the first update sees an outside change only if the node has been moved
    // since this point.
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

CCActionInterval* CCMoveBy::reverse(void)
{
    return CCMoveBy::create(m_fDuration, ccp(-m_positionDelta.x, -m_positionDelta.y));
}

void CCMoveBy::update(float t)
{
    // The offset is a share of the whole delta, not a step since the last frame: a delta of (100,
    // 0) at t = 0.25 asks for start + (25, 0), however many updates came before.
    if (m_pTarget)
        stackablePositionUpdate(m_pTarget, m_startPosition, m_previousPosition, ccpMult(m_positionDelta, t));
}

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position)
{
    return createAction<CCMoveTo>(duration, position);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCMoveTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_endPosition);
    return copy.get();
}

// Turns the absolute end point into the offset that the inherited update needs: from (30, 0) to
// (100, 0) the delta is (70, 0). It is worked out at each start, so the action can be run again
// from another place. If something else shifts the node during the run, the end point shifts by
// the same amount.
void CCMoveTo::startWithTarget(CCNode* pTarget)
{
    CCMoveBy::startWithTarget(pTarget);
    m_positionDelta = ccpSub(m_endPosition, pTarget->getPosition());
}

// ---------------------------------------------------------------------------------------
// Rotate

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngle)
{
    return createAction<CCRotateTo>(fDuration, fDeltaAngle);
}

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    return createAction<CCRotateTo>(fDuration, fDeltaAngleX, fDeltaAngleY);
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngle)
{
    if (!CCActionInterval::initWithDuration(fDuration))
        return false;
    m_fDstAngleX = m_fDstAngleY = fDeltaAngle;
    return true;
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    if (!CCActionInterval::initWithDuration(fDuration))
        return false;
    m_fDstAngleX = fDeltaAngleX;
    m_fDstAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCRotateTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return copy.get();
}

// Fixes the direction of the turn for the whole run, separately for X and Y. A node at 450 is
// first reduced to 90, so a destination of 10 gives a turn of -80.
void CCRotateTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);

    m_fStartAngleX = reduceAngle(pTarget->getRotationX(), 360.0f);
    m_fDiffAngleX = shortestDifference(m_fDstAngleX, m_fStartAngleX);

    m_fStartAngleY = reduceAngle(pTarget->getRotationY(), 360.0f);
    m_fDiffAngleY = shortestDifference(m_fDstAngleY, m_fStartAngleY);
}

// The final angle may differ from the destination by a whole turn: starting at 350 with a
// destination of 10, the difference is 20 and the node ends at 370, which looks the same.
void CCRotateTo::update(float time)
{
    if (!m_pTarget)
        return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * time);
    m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * time);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle)
{
    return createAction<CCRotateBy>(fDuration, fDeltaAngle);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    return createAction<CCRotateBy>(fDuration, fDeltaAngleX, fDeltaAngleY);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngle)
{
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY)
{
    if (!CCActionInterval::initWithDuration(fDuration))
        return false;
    m_fAngleX = fDeltaAngleX;
    m_fAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCRotateBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return copy.get();
}

// The angles are taken unreduced and the deltas are not wrapped, unlike in CCRotateTo, so a delta
// of 720 really makes two full turns.
void CCRotateBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

// Works from the angles at the start, so rotation that other code applies between updates is lost.
void CCRotateBy::update(float time)
{
    if (!m_pTarget)
        return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
    m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
}

CCActionInterval* CCRotateBy::reverse(void)
{
    return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY);
}

// ---------------------------------------------------------------------------------------
// Scale

CCScaleTo* CCScaleTo::create(float duration, float s)
{
    return createAction<CCScaleTo>(duration, s);
}

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy)
{
    return createAction<CCScaleTo>(duration, sx, sy);
}

bool CCScaleTo::initWithDuration(float duration, float s)
{
    return initWithDuration(duration, s, s);
}

bool CCScaleTo::initWithDuration(float duration, float sx, float sy)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCScaleTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return copy.get();
}

// The deltas are differences, so the scale changes linearly: from 1 to 3 it is 2 at half time.
// CCScaleBy replaces the deltas but keeps the start scales read here.
void CCScaleTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time)
{
    if (!m_pTarget)
        return;
    m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
    m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
}

CCScaleBy* CCScaleBy::create(float duration, float s)
{
    return createAction<CCScaleBy>(duration, s, s);
}

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy)
{
    return createAction<CCScaleBy>(duration, sx, sy);
}

// The end scales hold the factors given at creation, and starting the action does not change them,
// so they can be passed on even from a running action.
CCObject* CCScaleBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCScaleBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return copy.get();
}

void CCScaleBy::startWithTarget(CCNode* pTarget)
{
    CCScaleTo::startWithTarget(pTarget);
    // Here the end scales are factors, so the differences CCScaleTo has just computed are
    // replaced. A start of 2 with a factor of 3 gives a delta of 4 and ends at 6.
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

// Undoes the scaling by the inverse factors: 4 takes a scale of 2 to 8, and 0.25 brings it back to
// 2. Neither factor may be zero here, as each is a divisor.
CCActionInterval* CCScaleBy::reverse(void)
{
    return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

// ---------------------------------------------------------------------------------------
// Skew

CCSkewTo::CCSkewTo()
: m_fSkewX(0.0f)
, m_fSkewY(0.0f)
, m_fStartSkewX(0.0f)
, m_fStartSkewY(0.0f)
, m_fEndSkewX(0.0f)
, m_fEndSkewY(0.0f)
, m_fDeltaX(0.0f)
, m_fDeltaY(0.0f)
{
}

CCSkewTo* CCSkewTo::create(float t, float sx, float sy)
{
    return createAction<CCSkewTo>(t, sx, sy);
}

bool CCSkewTo::initWithDuration(float t, float sx, float sy)
{
    if (!CCActionInterval::initWithDuration(t))
        return false;
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCSkewTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    return copy.get();
}

void CCSkewTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);

    // X reduces by half a turn, Y by a whole one: skews repeat every 180 degrees on X
    // as far as scripts written for this rule are concerned.
    m_fStartSkewX = reduceAngle(pTarget->getSkewX(), 180.0f);
    // The difference still wraps by 360, although the start was reduced by 180: a start of -170
    // and an end of 170 give 340, which becomes -20.
    m_fDeltaX = shortestDifference(m_fEndSkewX, m_fStartSkewX);

    m_fStartSkewY = reduceAngle(pTarget->getSkewY(), 360.0f);
    m_fDeltaY = shortestDifference(m_fEndSkewY, m_fStartSkewY);
}

void CCSkewTo::update(float t)
{
    if (!m_pTarget)
        return;
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
}

CCSkewBy* CCSkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return createAction<CCSkewBy>(t, deltaSkewX, deltaSkewY);
}

// The deltas are kept twice: the base puts them in the end skews, which startWithTarget
// overwrites, while these fields stay unchanged for later starts, copies and reverse.
bool CCSkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY)
{
    if (!CCSkewTo::initWithDuration(t, deltaSkewX, deltaSkewY))
        return false;
    m_fSkewX = deltaSkewX;
    m_fSkewY = deltaSkewY;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* pZone)
{
    // The end skews change at each start; the deltas are what it was created with.
    ActionCopy<CCSkewBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    return copy.get();
}

// The base call is needed for the reduced start skews, but its deltas take the shortest way and
// must be replaced. Starting at 10 with a delta of 200, the base would wrap 190 to -170; here the
// skew goes the full 200 and ends at 210.
void CCSkewBy::startWithTarget(CCNode* pTarget)
{
    CCSkewTo::startWithTarget(pTarget);
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCActionInterval* CCSkewBy::reverse(void)
{
    return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY);
}

// ---------------------------------------------------------------------------------------
// Jump

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    return createAction<CCJumpBy>(duration, position, height, jumps);
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps)
{
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCJumpBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return copy.get();
}

void CCJumpBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_previousPos = m_startPosition = pTarget->getPosition();
}

void CCJumpBy::update(float t)
{
    if (!m_pTarget)
        return;
    // Each jump is a parabola of the given height over its share of the time.
    const float frac = fmodf(t * m_nJumps, 1.0f);
    // The factor 4 makes the peak equal to the height, since frac * (1 - frac) is at most 0.25.
    // With 2 jumps and a height of 50, t = 0.25 gives frac 0.5 and a rise of 50. At t = 1 frac is
    // 0, so the node ends exactly on the delta; with 0 jumps it moves in a straight line.
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    const float x = m_delta.x * t;
    stackablePositionUpdate(m_pTarget, m_startPosition, m_previousPos, ccp(x, y));
}

// Only the travel is negated. The height keeps its sign, so the way back also jumps upwards.
CCActionInterval* CCJumpBy::reverse(void)
{
    return CCJumpBy::create(m_fDuration, ccp(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, int jumps)
{
    // The cast gives createAction the unsigned type that initWithDuration takes, so the count must
    // not be negative. The point is first stored as the delta, and is kept in m_destination as
    // well because each start rewrites the delta.
    CCJumpTo* pRet = createAction<CCJumpTo>(duration, position, height, static_cast<unsigned int>(jumps));
    if (pRet)
        pRet->m_destination = position;
    return pRet;
}

CCObject* CCJumpTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCJumpTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    // Passes the destination rather than m_delta, which after a start holds the distance from that
    // start. The destination is then set separately, as in create.
    copy->initWithDuration(m_fDuration, m_destination, m_height, m_nJumps);
    copy->m_destination = m_destination;
    return copy.get();
}

void CCJumpTo::startWithTarget(CCNode* pTarget)
{
    CCJumpBy::startWithTarget(pTarget);
    // Needs the start position that the base call has just read. From (20, 0) to (100, 30) the
    // delta is (80, 30), and the inherited update adds the jumps on top.
    m_delta = ccp(m_destination.x - m_startPosition.x, m_destination.y - m_startPosition.y);
}

// ---------------------------------------------------------------------------------------
// Bezier

float bezierat(float a, float b, float c, float d, float t)
{
    return powf(1 - t, 3) * a + 3 * t * powf(1 - t, 2) * b + 3 * powf(t, 2) * (1 - t) * c + powf(t, 3) * d;
}

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c)
{
    return createAction<CCBezierBy>(t, c);
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c)
{
    if (!CCActionInterval::initWithDuration(t))
        return false;
    m_sConfig = c;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBezierBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_sConfig);
    return copy.get();
}

void CCBezierBy::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    m_previousPosition = m_startPosition = pTarget->getPosition();
}

void CCBezierBy::update(float time)
{
    if (!m_pTarget)
        return;
    // The curve starts at 0 because its points are offsets from the start position, which
    // stackablePositionUpdate adds.
    const float x = bezierat(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, time);
    const float y = bezierat(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, time);
    stackablePositionUpdate(m_pTarget, m_startPosition, m_previousPosition, ccp(x, y));
}

CCActionInterval* CCBezierBy::reverse(void)
{
    // The same curve walked from its end: the controls swap and everything is seen
    // from the end point.
    ccBezierConfig r;
    // On one axis, controls 10 and 20 with end 30 become controls -10 and -20 with end -30, which
    // leads from the old end back to the old start.
    r.endPosition = ccpNeg(m_sConfig.endPosition);
    r.controlPoint_1 = ccpAdd(m_sConfig.controlPoint_2, ccpNeg(m_sConfig.endPosition));
    r.controlPoint_2 = ccpAdd(m_sConfig.controlPoint_1, ccpNeg(m_sConfig.endPosition));
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c)
{
    return createAction<CCBezierTo>(t, c);
}

// Only the absolute points are stored here. The relative ones in m_sConfig, which update reads,
// are filled in by startWithTarget.
bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c)
{
    if (!CCActionInterval::initWithDuration(t))
        return false;
    m_sToConfig = c;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCBezierTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_sToConfig);
    return copy.get();
}

// Converts the absolute points to offsets from the start position, so the base has to read that
// position first. Starting at (100, 50), an end of (300, 50) becomes (200, 0). The absolute points
// are left untouched, so a later start from elsewhere still aims at the same end.
void CCBezierTo::startWithTarget(CCNode* pTarget)
{
    CCBezierBy::startWithTarget(pTarget);
    m_sConfig.controlPoint_1 = ccpSub(m_sToConfig.controlPoint_1, m_startPosition);
    m_sConfig.controlPoint_2 = ccpSub(m_sToConfig.controlPoint_2, m_startPosition);
    m_sConfig.endPosition = ccpSub(m_sToConfig.endPosition, m_startPosition);
}

NS_FN_END
