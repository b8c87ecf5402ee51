// Actions that do one thing at once: show, hide or toggle a node, remove it, place it,
// or call a native member function or a script function.
#ifndef FENNEC_ACTIONS_CCACTIONINSTANT_H
#define FENNEC_ACTIONS_CCACTIONINSTANT_H

#include "actions/CCAction.h"
#include "platform/TypeInfo.h"

NS_FN_BEGIN

typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);

#define callfunc_selector(_SELECTOR) static_cast<::fennec::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<::fennec::SEL_CallFuncN>(&_SELECTOR)

// Duration 0: run directly, it acts on its first step and is done on that same frame.
class CCActionInstant : public CCFiniteTimeAction
{
public:
    CCActionInstant();
    virtual ~CCActionInstant() {}

    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual bool isDone(void) override;
    virtual void step(float dt) override;
    virtual void update(float time) override;
    // A copy, autoreleased.
    virtual CCFiniteTimeAction* reverse(void) override;
};

class CCShow : public CCActionInstant
{
public:
    static CCShow* create();

    virtual void update(float time) override;
    virtual CCFiniteTimeAction* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCHide : public CCActionInstant
{
public:
    static CCHide* create();

    virtual void update(float time) override;
    virtual CCFiniteTimeAction* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

class CCToggleVisibility : public CCActionInstant
{
public:
    static CCToggleVisibility* create();

    virtual void update(float time) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
};

// Removes the target from its parent; with cleanup its actions and timers stop too.
class CCRemoveSelf : public CCActionInstant
{
public:
    CCRemoveSelf();

    static CCRemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);

    virtual void update(float time) override;
    virtual CCFiniteTimeAction* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bIsNeedCleanUp;
};

// The flips act on sprites only.
class CCFlipX : public CCActionInstant
{
public:
    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);

    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCFiniteTimeAction* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bFlipX = false;
};

class CCFlipY : public CCActionInstant
{
public:
    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);

    virtual void startWithTarget(CCNode* pTarget) override;
    virtual void update(float time) override;
    virtual CCFiniteTimeAction* reverse(void) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

protected:
    bool m_bFlipY = false;
};

class CCPlace : public CCActionInstant
{
public:
    static CCPlace* create(const CCPoint& pos);
    bool initWithPosition(const CCPoint& pos);

    virtual void update(float time) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

protected:
    CCPoint m_tPosition;
};

// Calls a member function of a retained object, or a script function held by its
// handler id (the action owns the id and releases it when it dies).
class CCCallFunc : public CCActionInstant
{
public:
    CCCallFunc();
    virtual ~CCCallFunc();

    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    static CCCallFunc* create(int nHandler);

    virtual bool initWithTarget(CCObject* pSelectorTarget);
    virtual void execute();

    virtual void update(float time) override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;

    CCObject* getTargetCallback() { return m_pSelectorTarget; }
    void setTargetCallback(CCObject* pSel);
    int getScriptHandler() { return m_nScriptHandler; }

protected:
    CCObject* m_pSelectorTarget;
    int m_nScriptHandler;
    SEL_CallFunc m_pCallFunc;
    // Set only by CCCallFuncN, which calls with its target node.
    SEL_CallFuncN m_pCallFuncN;
};

// Like CCCallFunc, but the callee receives the action's target node.
class CCCallFuncN : public CCCallFunc, public TypeInfo
{
public:
    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    static CCCallFuncN* create(int nHandler);

    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    using CCCallFunc::initWithTarget;

    virtual void execute() override;
    virtual CCObject* copyWithZone(CCZone* pZone) override;
    virtual int getClassTypeInfo() override;
};

NS_FN_END

#endif
