// The roots of every action: CCAction, which the action manager starts, steps and
// stops on one node, and CCFiniteTimeAction, the base of every action with a duration.
#ifndef FENNEC_ACTIONS_CCACTION_H
#define FENNEC_ACTIONS_CCACTION_H

#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCNode;
class CCActionInterval;

enum {
    // The tag of an action nobody labelled.
    kCCActionTagInvalid = -1,
};

class CCAction : public CCObject
{
public:
    CCAction();
    virtual ~CCAction();

    static CCAction* create();

    // Copies the tag; subclasses fill their own fields through the zone.
    virtual CCObject* copyWithZone(CCZone* pZone) override;

    // Asked by the action manager after every step; the base action is done at once.
    virtual bool isDone(void);
    // Called once when the action manager takes the action.
    virtual void startWithTarget(CCNode* pTarget);
    // Ends the run: the target is forgotten, the original target is kept.
    virtual void stop(void);
    // Called once per frame with the frame time in seconds.
    virtual void step(float dt);
    // Applies a progress from 0 to 1.
    virtual void update(float time) override;

    CCNode* getTarget(void) { return m_pTarget; }
    // The action manager sets this only while it starts or stops the action.
    void setTarget(CCNode* pTarget) { m_pTarget = pTarget; }

    // The node the action was started on; kept after stop so that the action manager
    // can find the action's entry by it.
    CCNode* getOriginalTarget(void) { return m_pOriginalTarget; }
    void setOriginalTarget(CCNode* pOriginalTarget) { m_pOriginalTarget = pOriginalTarget; }

    int getTag(void) { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }

protected:
    CCNode* m_pOriginalTarget;
    CCNode* m_pTarget;
    int m_nTag;
};

class CCFiniteTimeAction : public CCAction
{
public:
    CCFiniteTimeAction();
    virtual ~CCFiniteTimeAction();

    float getDuration(void) { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

    // A new autoreleased action that plays this one backwards; NULL where no reverse exists.
    virtual CCFiniteTimeAction* reverse(void);

protected:
    // Seconds.
    float m_fDuration;
};

// Runs an interval action at another rate; the rate may change while it runs.
class CCSpeed : public CCAction
{
public:
    CCSpeed();
    virtual ~CCSpeed();

    static CCSpeed* create(CCActionInterval* pAction, float fSpeed);
    bool initWithAction(CCActionInterval* pAction, float fSpeed);

    float getSpeed(void) { return m_fSpeed; }
    void setSpeed(float fSpeed) { m_fSpeed = fSpeed; }

    void setInnerAction(CCActionInterval* pAction);
    CCActionInterval* getInnerAction() { return m_pInnerAction; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual bool isDone(void) override;
    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void stop() override;
    virtual void step(float dt) override;
    virtual CCSpeed* reverse(void);

protected:
    float m_fSpeed;
    CCActionInterval* m_pInnerAction;
};

// Keeps the followed node at the centre of the screen by moving the target (a layer
// that scrolls with a player), optionally without showing anything outside a world
// rectangle.
class CCFollow : public CCAction
{
public:
    CCFollow();
    virtual ~CCFollow();

    // CCRectZero means no limits.
    static CCFollow* create(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);
    bool initWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);

    bool isBoundarySet(void) { return m_bBoundarySet; }
    // Only the flag changes: limits computed at initialisation stay as they are.
    void setBoudarySet(bool bValue) { m_bBoundarySet = bValue; }

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual void step(float dt) override;
    virtual bool isDone(void) override;
    virtual void stop(void) override;

protected:
    CCNode* m_pobFollowedNode;
    bool m_bBoundarySet;
    // The world fits the screen both ways, so the target never has to move.
    bool m_bBoundaryFullyCovered;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
};

NS_FN_END

#endif
