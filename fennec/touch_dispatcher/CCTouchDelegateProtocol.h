// What a touch receiver implements: single touches for targeted handlers, touch sets for
// standard ones. A registered delegate must also be a CCObject: its handler retains it.
#ifndef FENNEC_TOUCH_DISPATCHER_CCTOUCHDELEGATEPROTOCOL_H
#define FENNEC_TOUCH_DISPATCHER_CCTOUCHDELEGATEPROTOCOL_H

#include "platform/CCPlatformMacros.h"

NS_FN_BEGIN

class CCTouch;
class CCEvent;
class CCSet;

class CCTouchDelegate
{
public:
    CCTouchDelegate() {}
    virtual ~CCTouchDelegate() {}

    // Answering true claims the touch: its later phases come to this delegate.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent)
    {
        (void)pTouch;
        (void)pEvent;
        return false;
    }
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) { (void)pTouch; (void)pEvent; }
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) { (void)pTouch; (void)pEvent; }
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) { (void)pTouch; (void)pEvent; }

    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) { (void)pTouches; (void)pEvent; }
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) { (void)pTouches; (void)pEvent; }
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) { (void)pTouches; (void)pEvent; }
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) { (void)pTouches; (void)pEvent; }
};

NS_FN_END

#endif
