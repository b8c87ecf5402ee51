// Interval actions that move, rotate, scale and skew their target. "By" actions take a
// relative change and reverse; "To" actions take an end value measured against the node
// when they start. Move, jump and Bezier are stackable: whatever else moves the node
// while they run stays in effect.
#ifndef FENNEC_ACTIONS_CCACTIONTRANSFORM_H
#define FENNEC_ACTIONS_CCACTIONTRANSFORM_H

#include "actions/CCActionInterval.h"
#include "cocoa/CCGeometry.h"

// Changes a node's position, rotation, scale or skew over time, with one family of classes for
// each kind of motion. A run begins with startWithTarget, where each class measures the node, and
// goes on with update, which turns the elapsed fraction into a new value, so the start fields mean
// nothing before startWithTarget. Within a family the subclass inherits its parent's update and
// changes the start: for move, jump and Bezier the To class derives from the By class, for scale
// and skew it is the other way round. The two rotations each have an update of their own.
NS_FN_BEGIN

class CCMoveBy : public CCActionInterval
{
public:
    static CCMoveBy* create(float duration, const CCPoint& deltaPosition);
    bool initWithDuration(float duration, const CCPoint& deltaPosition);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual CCActionInterval* reverse(void) override;
    virtual void update(float time) override;

protected:
    CCPoint m_positionDelta;
    // Together with m_previousPosition this makes the move stackable. If the action last set x to
    // 40 and finds the node at 45, the extra 5 came from elsewhere and has to carry over into the
    // next position instead of being overwritten.
    CCPoint m_startPosition;
    // The position this action set last; a difference from it was made by someone else.
    CCPoint m_previousPosition;
};

class CCMoveTo : public CCMoveBy
{
public:
    static CCMoveTo* create(float duration, const CCPoint& position);
    // Not virtual: it hides the CCMoveBy version, so a call through a CCMoveBy pointer would take
    // the point as a delta, not as a destination.
    bool initWithDuration(float duration, const CCPoint& position);

    // Overridden again at each level of the hierarchy, because an inherited version would produce
    // an object of the parent class and lose the fields added here.
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;

protected:
    // Kept apart from the inherited delta, which depends on where the node stands at the start: an
    // end of (300, 0) is a delta of (200, 0) from (100, 0), but (-100, 0) from (400, 0).
    CCPoint m_endPosition;
};

// Turns the shortest way to the destination angle.
class CCRotateTo : public CCActionInterval
{
public:
    static CCRotateTo* create(float fDuration, float fDeltaAngle);
    // With different angles for X and Y the node's getRotation asserts afterwards; read
    // getRotationX and getRotationY instead.
    static CCRotateTo* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    bool initWithDuration(float fDuration, float fDeltaAngle);
    virtual bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fDstAngleX = 0;
    float m_fStartAngleX = 0;
    // The signed turn still to make from the start angle, by the shorter way: from 350 to 10
    // degrees it is +20, not -340.
    float m_fDiffAngleX = 0;
    float m_fDstAngleY = 0;
    float m_fStartAngleY = 0;
    float m_fDiffAngleY = 0;
};

class CCRotateBy : public CCActionInterval
{
public:
    static CCRotateBy* create(float fDuration, float fDeltaAngle);
    static CCRotateBy* create(float fDuration, float fDeltaAngleX, float fDeltaAngleY);
    bool initWithDuration(float fDuration, float fDeltaAngle);
    bool initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    float m_fAngleX = 0;
    float m_fStartAngleX = 0;
    float m_fAngleY = 0;
    float m_fStartAngleY = 0;
};

class CCScaleTo : public CCActionInterval
{
public:
    static CCScaleTo* create(float duration, float s);
    // Unequal factors leave the node with two scales, and its getScale then asserts.
    static CCScaleTo* create(float duration, float sx, float sy);
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fStartScaleX = 0;
    float m_fStartScaleY = 0;
    float m_fEndScaleX = 0;
    float m_fEndScaleY = 0;
    // Derived from the start and end scales, so it is valid for one run and must be worked out
    // again at the next start.
    float m_fDeltaX = 0;
    float m_fDeltaY = 0;
};

// The end scales hold the factors.
class CCScaleBy : public CCScaleTo
{
public:
    static CCScaleBy* create(float duration, float s);
    static CCScaleBy* create(float duration, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    // Factors multiply, so undoing one takes its reciprocal and not its negative: a scale of 1.5
    // grown by 2 becomes 3, and 0.5 brings it back.
    virtual CCActionInterval* reverse(void) override;
};

class CCSkewTo : public CCActionInterval
{
public:
    // The floats below have no in-class initialisers, unlike those of the rotate and scale
    // actions, so a field added here needs its first value from this constructor.
    CCSkewTo();

    static CCSkewTo* create(float t, float sx, float sy);
    virtual bool initWithDuration(float t, float sx, float sy);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;

protected:
    float m_fSkewX;
    float m_fSkewY;
    float m_fStartSkewX;
    float m_fStartSkewY;
    float m_fEndSkewX;
    float m_fEndSkewY;
    float m_fDeltaX;
    float m_fDeltaY;
};

class CCSkewBy : public CCSkewTo
{
public:
    static CCSkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    // Overrides a virtual method, so a call through a CCSkewTo pointer also takes the arguments as
    // changes.
    virtual bool initWithDuration(float t, float sx, float sy) override;

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual CCActionInterval* reverse(void) override;
};

class CCJumpBy : public CCActionInterval
{
public:
    static CCJumpBy* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height = 0;
    unsigned int m_nJumps = 0;
    CCPoint m_previousPos;
};

// Declares no init of its own: the duration, height and jump count go through the one in CCJumpBy,
// and the destination has to be stored besides.
class CCJumpTo : public CCJumpBy
{
public:
    static CCJumpTo* create(float duration, const CCPoint& position, float height, int jumps);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;

protected:
    CCPoint m_destination;
};

// Three of the four points of a cubic curve; the first is the node's position when the action
// starts. With x values 0, 0, 100 and 100, the curve at t = 0.5 is at 0.375 × 100 + 0.125 × 100 =
// 50.
typedef struct _ccBezierConfig {
    _ccBezierConfig()
    : endPosition(CCPointZero)
    , controlPoint_1(CCPointZero)
    , controlPoint_2(CCPointZero)
    {
    }

    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
} ccBezierConfig;

// The cubic Bezier polynomial at t, in single precision.
float bezierat(float a, float b, float c, float d, float t);

class CCBezierBy : public CCActionInterval
{
public:
    static CCBezierBy* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    // Relative to the start position.
    ccBezierConfig m_sConfig;
    CCPoint m_startPosition;
    // Serves the same purpose as in CCMoveBy: it separates this action's own movement from that of
    // others.
    CCPoint m_previousPosition;
};

class CCBezierTo : public CCBezierBy
{
public:
    static CCBezierTo* create(float t, const ccBezierConfig& c);
    bool initWithDuration(float t, const ccBezierConfig& c);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;

protected:
    // The points as the caller gave them. The inherited m_sConfig is relative to the start, so it
    // has to be derived from these at each start: an end x of 300 becomes 200 for a node at 100.
    ccBezierConfig m_sToConfig;
};

NS_FN_END

#endif
