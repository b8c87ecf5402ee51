// The cardinal spline curve shared by the spline drawing primitive and the spline actions,
// and the actions that move a node along such a curve through a list of control points.
#ifndef FENNEC_ACTIONS_CCACTIONCATMULLROM_H
#define FENNEC_ACTIONS_CCACTIONCATMULLROM_H

#include "actions/CCActionInterval.h"
#include "cocoa/CCGeometry.h"

NS_FN_BEGIN

class CCPointArray;

// The point of the curve segment from p1 to p2 at t (0..1): p1 at 0, p2 at 1. Tension 0.5 is
// the Catmull-Rom curve, tension 1 blends p1 and p2 with zero tangents.
CCPoint ccCardinalSplineAt(const CCPoint& p0, const CCPoint& p1, const CCPoint& p2, const CCPoint& p3,
                           float tension, float t);

// Moves its target through absolute control points. The point array is shared with whoever
// made it, not copied. Stackable: moves that others make while it runs stay in effect.
class CCCardinalSplineTo : public CCActionInterval
{
public:
    // NULL when the interval base refuses the duration; an empty or NULL array is a misuse check.
    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);

    CCCardinalSplineTo();
    virtual ~CCCardinalSplineTo();

    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCPointArray* getPoints() { return m_pPoints; }
    void setPoints(CCPointArray* points);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse() override;

    virtual void updatePosition(CCPoint& newPosition);

protected:
    CCPointArray* m_pPoints;
    // The share of the progress one segment takes, fixed when the action starts; 0 when the
    // array then held a single point, which has no segment to run along.
    float m_fDeltaT;
    float m_fTension;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;
};

// The control points are offsets from where the target stood when the action started.
class CCCardinalSplineBy : public CCCardinalSplineTo
{
public:
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    CCCardinalSplineBy();

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    // Runs the same path backwards and ends where this action started.
    virtual CCActionInterval* reverse() override;
    virtual void updatePosition(CCPoint& newPosition) override;

protected:
    CCPoint m_startPosition;
};

// A cardinal spline with the tension fixed at 0.5.
class CCCatmullRomTo : public CCCardinalSplineTo
{
public:
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// A relative cardinal spline with the tension fixed at 0.5.
class CCCatmullRomBy : public CCCardinalSplineBy
{
public:
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    bool initWithDuration(float dt, CCPointArray* points);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

NS_FN_END

#endif
