// The director's one touch dispatcher: the GL view's touch delegate, which hands every
// touch to the targeted handlers (by priority, one touch at a time, claim and swallow)
// and then the rest of the set to the standard handlers. Registrations made during a
// delivery wait until it ends.
#ifndef FENNEC_TOUCH_DISPATCHER_CCTOUCHDISPATCHER_H
#define FENNEC_TOUCH_DISPATCHER_CCTOUCHDISPATCHER_H

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "platform/CCEGLViewProtocol.h"
#include "support/data_support/ccCArray.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

NS_FN_BEGIN

class CCTouchHandler;
class CCSet;
class CCEvent;

// How a layer takes touches when no script handler says otherwise.
typedef enum {
    kCCTouchesAllAtOnce,
    kCCTouchesOneByOne,
} ccTouchesMode;

enum {
    CCTOUCHBEGAN,
    CCTOUCHMOVED,
    CCTOUCHENDED,
    CCTOUCHCANCELLED,

    ccTouchMax,
};

struct ccTouchHandlerHelperData
{
    // The phase's own index (began 0 ... cancelled 3).
    int m_type;
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate
{
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher();

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

    // Whole touch sets of every phase, after the targeted handlers had their turn.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    // One touch at a time; a delegate that claims a touch at its beginning gets its later
    // phases, and a swallowing one hides it from every later handler.
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates();
    // Lower priorities are served first; at equal priority the newest registration first.
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);

    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);

    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent);
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent);
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent);
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent);

    CCTouchHandler* findHandler(CCTouchDelegate* pDelegate);

    // Read access for the script side and tests.
    CCArray* getTargetedHandlers() const { return m_pTargetedHandlers; }
    CCArray* getStandardHandlers() const { return m_pStandardHandlers; }

protected:
    void forceRemoveDelegate(CCTouchDelegate* pDelegate);
    void forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void forceRemoveAllDelegates();
    void rearrangeHandlers(CCArray* pArray);
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);
    void addHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void deliverTargeted(CCSet* pTouches, CCSet* pMutableTouches, CCEvent* pEvent,
                         unsigned int uIndex);
    void deliverStandard(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);
    void applyDeferredChanges();

protected:
    CCArray* m_pTargetedHandlers;
    CCArray* m_pStandardHandlers;

    bool m_bLocked;
    bool m_bToAdd;
    bool m_bToRemove;
    CCArray* m_pHandlersToAdd;
    struct _ccCArray* m_pHandlersToRemove;
    bool m_bToQuit;
    bool m_bDispatchEvents;

    struct ccTouchHandlerHelperData m_sHandlerHelperData[ccTouchMax];
};

NS_FN_END

#endif
