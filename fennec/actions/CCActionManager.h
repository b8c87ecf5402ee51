// Runs every action of every target once per frame, in the order targets got their
// first action, and keeps that safe while actions remove themselves or others.
#ifndef FENNEC_ACTIONS_CCACTIONMANAGER_H
#define FENNEC_ACTIONS_CCACTIONMANAGER_H

#include "actions/CCAction.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

class CCSet;
struct _hashElement;

class CCActionManager : public CCObject
{
public:
    CCActionManager();
    virtual ~CCActionManager();

    // Starts the action on the target. A target seen for the first time gets the
    // paused flag given here; a known one keeps its own. When the action cannot be kept
    // or its start throws, the exception goes to the caller and the manager is as before.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(CCObject* pTarget);
    void removeAction(CCAction* pAction);
    // Removes only the first action of the target with the tag.
    void removeActionByTag(unsigned int tag, CCObject* pTarget);

    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);

    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);
    // Pauses every running target; the autoreleased set holds exactly those, for resumeTargets.
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targetsToResume);

    // One step of every action that is not paused.
    virtual void update(float dt) override;

private:
    _hashElement* findElement(CCObject* pTarget);
    void removeActionAtIndex(unsigned int uIndex, _hashElement* pElement);
    // Takes back an action added a moment ago, whatever its start did meanwhile.
    void withdrawAction(CCAction* pAction, CCObject* pTarget);
    void deleteHashElement(_hashElement* pElement);
    void stepActionsOf(_hashElement* pElement, float dt);

protected:
    _hashElement* m_pTargets;
    _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
};

NS_FN_END

#endif
