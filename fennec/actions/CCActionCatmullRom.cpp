// The cardinal spline curve and the actions that move a node along it.
#include "actions/CCActionCatmullRom.h"

#include <algorithm>

#include "actions/ActionCopy.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCPointArray.h"
#include "support/CCPointExtension.h"

NS_FN_BEGIN

namespace {

const char* const kNoControlPoint = "Invalid configuration. It must at least have one control point";
const float kCatmullRomTension = 0.5f;

template <class Action, class... Args>
Action* createAction(Args... args)
{
    // Autoreleased before the initialiser runs, so that a failed misuse check that unwinds
    // to a script leaves nothing behind.
    Action* pRet = new Action();
    pRet->autorelease();
    return pRet->initWithDuration(args...) ? pRet : NULL;
}

// The copy of a Catmull-Rom action keeps its class, its duration and the shared points.
template <class Action>
CCObject* copyCatmullRom(Action* source, CCZone* pZone)
{
    ActionCopy<Action> copy(pZone);
    source->CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(source->getDuration(), source->getPoints());
    return copy.get();
}

} // namespace

CCPoint ccCardinalSplineAt(const CCPoint& p0, const CCPoint& p1, const CCPoint& p2, const CCPoint& p3,
                           float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;

    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);

    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

// ---------------------------------------------------------------------------------------
// Cardinal spline to

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension)
{
    return createAction<CCCardinalSplineTo>(duration, points, tension);
}

CCCardinalSplineTo::CCCardinalSplineTo()
: m_pPoints(NULL)
, m_fDeltaT(0)
, m_fTension(0)
{
}

CCCardinalSplineTo::~CCCardinalSplineTo()
{
    CC_SAFE_RELEASE(m_pPoints);
}

bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension)
{
    CCAssert(points && points->count() > 0, kNoControlPoint);
    if (!CCActionInterval::initWithDuration(duration))
        return false;
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points)
{
    CC_SAFE_RETAIN(points);
    CC_SAFE_RELEASE(m_pPoints);
    m_pPoints = points;
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCCardinalSplineTo> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return copy.get();
}

void CCCardinalSplineTo::startWithTarget(CCNode* pTarget)
{
    CCActionInterval::startWithTarget(pTarget);
    const unsigned int count = m_pPoints ? m_pPoints->count() : 0;
    m_fDeltaT = count > 1 ? 1.0f / (count - 1) : 0;
    m_previousPosition = pTarget->getPosition();
    m_accumulatedDiff = CCPointZero;
}

void CCCardinalSplineTo::update(float time)
{
    // Scripts share the array and may empty it while the action runs: then there is no
    // point to go to, and the node stays where it is.
    if (!m_pTarget || !m_pPoints || m_pPoints->count() == 0)
        return;

    CCPoint newPosition;
    if (m_fDeltaT == 0) {
        // One control point has no segment: the node is held on it.
        newPosition = m_pPoints->get(0);
    } else {
        int p;
        float lt;
        if (time == 1) {
            p = static_cast<int>(m_pPoints->count()) - 1;
            lt = 1;
        } else {
            // Eases can push the progress outside 0..1; the clamped reads of the array cover
            // any segment index, so only the conversion itself needs bounds.
            const float segments = std::min(std::max(-1.0f, time / m_fDeltaT),
                                            static_cast<float>(m_pPoints->count()));
            p = static_cast<int>(segments);
            lt = (time - m_fDeltaT * p) / m_fDeltaT;
        }
        newPosition = ccCardinalSplineAt(m_pPoints->get(p - 1), m_pPoints->get(p), m_pPoints->get(p + 1),
                                         m_pPoints->get(p + 2), m_fTension, lt);
    }

    const CCPoint diff = ccpSub(m_pTarget->getPosition(), m_previousPosition);
    if (diff.x != 0 || diff.y != 0)
        m_accumulatedDiff = ccpAdd(m_accumulatedDiff, diff);
    newPosition = ccpAdd(newPosition, m_accumulatedDiff);
    updatePosition(newPosition);
}

void CCCardinalSplineTo::updatePosition(CCPoint& newPosition)
{
    m_pTarget->setPosition(newPosition);
    m_previousPosition = newPosition;
}

CCActionInterval* CCCardinalSplineTo::reverse()
{
    return CCCardinalSplineTo::create(m_fDuration, m_pPoints->reverse(), m_fTension);
}

// ---------------------------------------------------------------------------------------
// Cardinal spline by

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension)
{
    return createAction<CCCardinalSplineBy>(duration, points, tension);
}

CCCardinalSplineBy::CCCardinalSplineBy()
: m_startPosition(CCPointZero)
{
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* pZone)
{
    ActionCopy<CCCardinalSplineBy> copy(pZone);
    CCActionInterval::copyWithZone(copy.zone());
    copy->initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return copy.get();
}

void CCCardinalSplineBy::startWithTarget(CCNode* pTarget)
{
    CCCardinalSplineTo::startWithTarget(pTarget);
    m_startPosition = pTarget->getPosition();
}

CCActionInterval* CCCardinalSplineBy::reverse()
{
    // Point k of the reverse is P[n-1-k] - P[n-1] - P[0]: the forward path seen from its
    // end, shifted so that the reverse finishes where the forward action started.
    const unsigned int n = m_pPoints->count();
    const CCPoint first = m_pPoints->get(0);
    const CCPoint last = m_pPoints->get(static_cast<int>(n) - 1);
    CCPointArray* reversed = CCPointArray::create(n);
    for (unsigned int k = 0; k < n; ++k) {
        const CCPoint p = m_pPoints->get(static_cast<int>(n - 1 - k));
        reversed->add(ccpSub(ccpSub(p, last), first));
    }
    return CCCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

void CCCardinalSplineBy::updatePosition(CCPoint& newPosition)
{
    const CCPoint p = ccpAdd(newPosition, m_startPosition);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

// ---------------------------------------------------------------------------------------
// Catmull-Rom

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points)
{
    return createAction<CCCatmullRomTo>(dt, points);
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points)
{
    return CCCardinalSplineTo::initWithDuration(dt, points, kCatmullRomTension);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* pZone)
{
    return copyCatmullRom(this, pZone);
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points)
{
    return createAction<CCCatmullRomBy>(dt, points);
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points)
{
    return CCCardinalSplineTo::initWithDuration(dt, points, kCatmullRomTension);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* pZone)
{
    return copyCatmullRom(this, pZone);
}

NS_FN_END
