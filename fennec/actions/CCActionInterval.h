// Actions that run over a duration, and the containers that compose them: sequences,
// spawns, repeats, delays, time reversal and actions aimed at another node.
#ifndef FENNEC_ACTIONS_CCACTIONINTERVAL_H
#define FENNEC_ACTIONS_CCACTIONINTERVAL_H

#include <cstdarg>

#include "actions/CCAction.h"

NS_FN_BEGIN

class CCArray;

// Turns the frame times handed to step into a progress from 0 to 1 for update. The first
// step after a start always shows 0: the frame time of that frame is dropped.
class CCActionInterval : public CCFiniteTimeAction
{
public:
    CCActionInterval();
    virtual ~CCActionInterval();

    static CCActionInterval* create(float d);
    // A duration of exactly 0 becomes FLT_EPSILON, so progress never divides by zero.
    bool initWithDuration(float d);

    float getElapsed(void) { return m_elapsed; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual bool isDone(void) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void step(float dt) override;
    virtual CCActionInterval* reverse(void) override;

    // Only the grid effects have an amplitude to scale.
    virtual void setAmplitudeRate(float amp);
    // Whether setAmplitudeRate scales something (the amplitude modifiers accept only these).
    virtual bool hasAmplitudeRate() { return false; }

protected:
    float m_elapsed;
    bool m_bFirstTick;
};

// A finite action that does nothing: fills the second place of a sequence or spawn built
// from a single action.
class ExtraAction : public CCFiniteTimeAction
{
public:
    static ExtraAction* create();

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual ExtraAction* reverse(void) override;
    virtual void update(float time) override;
    virtual void step(float dt) override;
};

// Runs its first action, then its second. Longer lists fold into nested pairs.
class CCSequence : public CCActionInterval
{
public:
    CCSequence();
    virtual ~CCSequence();

    // The list ends with NULL; NULL when the first action is NULL.
    static CCSequence* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSequence* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    // NULL for an empty array or one holding anything but finite-time actions.
    static CCSequence* create(CCArray* arrayOfActions);
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    bool initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float t) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    CCFiniteTimeAction* m_pActions[2];
    // The first action's share of the sequence's progress.
    float m_split;
    // The child updated last; -1 before any.
    int m_last;
};

// Runs its inner action a number of times, one run after another.
class CCRepeat : public CCActionInterval
{
public:
    CCRepeat();
    virtual ~CCRepeat();

    static CCRepeat* create(CCFiniteTimeAction* pAction, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* pAction, unsigned int times);

    void setInnerAction(CCFiniteTimeAction* pAction);
    CCFiniteTimeAction* getInnerAction() { return m_pInnerAction; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float dt) override;
    virtual bool isDone(void) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    unsigned int m_uTimes;
    unsigned int m_uTotal;
    // Progress at which the current run ends.
    float m_fNextDt;
    bool m_bActionInstant;
    CCFiniteTimeAction* m_pInnerAction;
};

// Runs its inner action again and again; the manager never removes it by itself.
class CCRepeatForever : public CCActionInterval
{
public:
    CCRepeatForever();
    virtual ~CCRepeatForever();

    static CCRepeatForever* create(CCActionInterval* pAction);
    bool initWithAction(CCActionInterval* pAction);

    void setInnerAction(CCActionInterval* pAction);
    CCActionInterval* getInnerAction() { return m_pInnerAction; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void step(float dt) override;
    virtual bool isDone(void) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    CCActionInterval* m_pInnerAction;
};

// Runs two actions side by side; the shorter one is padded with a delay.
class CCSpawn : public CCActionInterval
{
public:
    CCSpawn();
    virtual ~CCSpawn();

    static CCSpawn* create(CCFiniteTimeAction* pAction1, ...) __attribute__((sentinel));
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* pAction1, va_list args);
    static CCSpawn* create(CCArray* arrayOfActions);
    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    bool initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;

protected:
    CCFiniteTimeAction* m_pOne;
    CCFiniteTimeAction* m_pTwo;
};

class CCDelayTime : public CCActionInterval
{
public:
    static CCDelayTime* create(float d);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
};

// Plays its inner action backwards: progress t reaches it as 1 - t.
class CCReverseTime : public CCActionInterval
{
public:
    CCReverseTime();
    virtual ~CCReverseTime();

    static CCReverseTime* create(CCFiniteTimeAction* pAction);
    bool initWithAction(CCFiniteTimeAction* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float time) override;
    virtual CCActionInterval* reverse(void) override;
    // A reversed grid effect keeps its amplitude: the rate goes to the inner effect.
    virtual void setAmplitudeRate(float amp) override;
    virtual bool hasAmplitudeRate() override;

protected:
    CCFiniteTimeAction* m_pOther;
};

// Runs its inner action on a node other than the one it was run on.
class CCTargetedAction : public CCActionInterval
{
public:
    CCTargetedAction();
    virtual ~CCTargetedAction();

    // A NULL target node stays NULL (the inner action then runs on no node).
    static CCTargetedAction* create(CCNode* pTarget, CCFiniteTimeAction* pAction);
    bool initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction);

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop(void) override;
    virtual void update(float time) override;

    virtual CCNode* getForcedTarget();
    virtual void setForcedTarget(CCNode* pForcedTarget);

protected:
    CCNode* m_pForcedTarget;
    CCFiniteTimeAction* m_pAction;
};

NS_FN_END

#endif
