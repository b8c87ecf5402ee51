// Ease actions: each wraps one interval action, runs it over the same duration and hands
// it a reshaped progress f(t) instead of t, so motion accelerates, decelerates,
// overshoots, springs or bounces. Elastic and back curves leave 0..1 on purpose.
#ifndef FENNEC_ACTIONS_CCACTIONEASE_H
#define FENNEC_ACTIONS_CCACTIONEASE_H

#include "actions/CCActionInterval.h"

// Declares the ease wrappers in layers, all rooted in a base that holds one inner interval action.
// Two middle layers each add a tunable float, a rate or a period, and a third adds a curve
// function shared by its subclasses. The concrete eases below them supply update for the curve,
// reverse for the opposite action and copyWithZone for a copy of their own class. The middle
// layers declare no update, so an instance made directly from one of them runs the base version.
NS_FN_BEGIN

class CCActionEase : public CCActionInterval
{
public:
    CCActionEase();
    virtual ~CCActionEase();

    // Static and therefore not virtual: each subclass declares its own create to return its own
    // type. A new ease that left it out would still compile, but its create would build and return
    // the base class.
    static CCActionEase* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    // Overridden again in every subclass, because only the concrete class can name the type to
    // allocate. The result comes back as CCObject*, so callers cast it to the ease they copied.
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCActionInterval* getInnerAction();

protected:
    // Protected so that the update of a subclass can pass its reshaped progress straight to the
    // inner action. It is a raw pointer, which a plain C++ member copy would merely duplicate;
    // copies go through copyWithZone instead.
    CCActionInterval* m_pInner;
};

// Shared state for the eases with an adjustable rate. It overrides copyWithZone and reverse but
// not update, so the rate shapes nothing until a subclass uses it in a curve.
class CCEaseRateAction : public CCActionEase
{
public:
    static CCEaseRateAction* create(CCActionInterval* pAction, float fRate);
    // Hides the one-argument initWithAction of the base: through this type, a call without a rate
    // does not compile.
    bool initWithAction(CCActionInterval* pAction, float fRate);

    float getRate(void) { return m_fRate; }
    // A plain store with no range check, so zero and negative rates are accepted as given. The
    // inner action is not touched.
    void setRate(float rate) { m_fRate = rate; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    // Holds 0 from construction until a rate is stored, so an object made with new has no usable
    // default of its own.
    float m_fRate = 0.0f;
};

class CCEaseIn : public CCEaseRateAction
{
public:
    static CCEaseIn* create(CCActionInterval* pAction, float fRate);

    virtual void update(float time) override;
    // Typed as the general interval action in every ease, which leaves an override free to return
    // a different class. Code that wants to adjust the rate of the result has to cast first.
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseOut : public CCEaseRateAction
{
public:
    static CCEaseOut* create(CCActionInterval* pAction, float fRate);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseInOut : public CCEaseRateAction
{
public:
    static CCEaseInOut* create(CCActionInterval* pAction, float fRate);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Takes no parameter and adds no field, so it derives directly from CCActionEase and the inherited
// one-argument initWithAction is enough to set it up. The other exponential eases and the sine
// eases are built the same way.
class CCEaseExponentialIn : public CCActionEase
{
public:
    static CCEaseExponentialIn* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseExponentialOut : public CCActionEase
{
public:
    static CCEaseExponentialOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseExponentialInOut : public CCActionEase
{
public:
    static CCEaseExponentialInOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseSineIn : public CCActionEase
{
public:
    static CCEaseSineIn* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseSineOut : public CCActionEase
{
public:
    static CCEaseSineOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseSineInOut : public CCActionEase
{
public:
    static CCEaseSineInOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Shared state for the elastic eases: the period, its accessors and the initialiser. Like the rate
// layer, it leaves update to its subclasses.
class CCEaseElastic : public CCActionEase
{
public:
    static CCEaseElastic* create(CCActionInterval* pAction);
    static CCEaseElastic* create(CCActionInterval* pAction, float fPeriod);
    // The default argument keeps a one-argument call working even though this declaration hides
    // the base initialiser. Such a call uses a period of 0.3, not the 0 that the field holds
    // before initialisation.
    bool initWithAction(CCActionInterval* pAction, float fPeriod = 0.3f);

    float getPeriod(void) { return m_fPeriod; }
    // Stores the value unchecked; a curve that divides by the period needs it to be non-zero.
    void setPeriod(float fPeriod) { m_fPeriod = fPeriod; }

    // The plain elastic has no curve to mirror.
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

protected:
    float m_fPeriod = 0.0f;
};

// Both create overloads are declared again because a single one would hide the other. With only
// the one-argument form here, CCEaseElasticIn::create(action, 0.5f) would not compile.
class CCEaseElasticIn : public CCEaseElastic
{
public:
    static CCEaseElasticIn* create(CCActionInterval* pAction);
    static CCEaseElasticIn* create(CCActionInterval* pAction, float fPeriod);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseElasticOut : public CCEaseElastic
{
public:
    static CCEaseElasticOut* create(CCActionInterval* pAction);
    static CCEaseElasticOut* create(CCActionInterval* pAction, float fPeriod);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseElasticInOut : public CCEaseElastic
{
public:
    static CCEaseElasticInOut* create(CCActionInterval* pAction);
    static CCEaseElasticInOut* create(CCActionInterval* pAction, float fPeriod);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Gives its three subclasses one common curve function. Since bounceTime is not virtual, they all
// share the same body, and a change to it alters every bounce ease at once.
class CCEaseBounce : public CCActionEase
{
public:
    static CCEaseBounce* create(CCActionInterval* pAction);

    // The bounce-out curve the three bounce eases are made of.
    float bounceTime(float time);

    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseBounceIn : public CCEaseBounce
{
public:
    static CCEaseBounceIn* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseBounceOut : public CCEaseBounce
{
public:
    static CCEaseBounceOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseBounceInOut : public CCEaseBounce
{
public:
    static CCEaseBounceInOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// The back eases have no field or setter for the size of the overshoot, so it cannot be tuned per
// instance as a rate or period can.
class CCEaseBackIn : public CCActionEase
{
public:
    static CCEaseBackIn* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseBackOut : public CCActionEase
{
public:
    static CCEaseBackOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCEaseBackInOut : public CCActionEase
{
public:
    static CCEaseBackInOut* create(CCActionInterval* pAction);

    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

NS_FN_END

#endif
