// A registration with the touch dispatcher: the delegate (retained) and its priority.
// Standard handlers receive whole touch sets; targeted handlers receive one touch at a
// time and keep the touches their delegate claimed at their beginning.
#ifndef FENNEC_TOUCH_DISPATCHER_CCTOUCHHANDLER_H
#define FENNEC_TOUCH_DISPATCHER_CCTOUCHHANDLER_H

#include "cocoa/CCObject.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

NS_FN_BEGIN

class CCTouchHandler : public CCObject
{
public:
    CCTouchHandler() : m_pDelegate(nullptr), m_nPriority(0) {}
    virtual ~CCTouchHandler();

    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    CCTouchDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCTouchDelegate* pDelegate);
    int getPriority() const { return m_nPriority; }
    void setPriority(int nPriority) { m_nPriority = nPriority; }

protected:
    CCTouchDelegate* m_pDelegate;
    int m_nPriority;
};

class CCStandardTouchHandler : public CCTouchHandler
{
public:
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
};

class CCTargetedTouchHandler : public CCTouchHandler
{
public:
    CCTargetedTouchHandler() : m_bSwallowsTouches(false), m_pClaimedTouches(nullptr) {}
    virtual ~CCTargetedTouchHandler();

    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                       bool bSwallow);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }
    // The touches claimed at their beginning that have not ended or been cancelled yet.
    CCSet* getClaimedTouches() const { return m_pClaimedTouches; }

protected:
    bool m_bSwallowsTouches;
    CCSet* m_pClaimedTouches;
};

NS_FN_END

#endif
