// The node that takes input from the platform dispatchers: touches from the touch
// dispatcher (targeted or standard), acceleration and the back and menu keys, each handed
// to the script engine. Window-sized and positioned by its origin.
#ifndef FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYER_H
#define FENNEC_LAYERS_SCENES_TRANSITIONS_NODES_CCLAYER_H

#include "base_nodes/CCNode.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "platform/CCAccelerometerDelegate.h"

NS_FN_BEGIN

class CCLayer : public CCNode, public CCAccelerometerDelegate, public CCKeypadDelegate
{
public:
    CCLayer();
    virtual ~CCLayer();

    static CCLayer* create();

    virtual bool init();

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();

    // With a script touch handler its options decide; otherwise the touch mode: one by
    // one registers targeted at the touch priority, swallowing; all at once standard at 0.
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();

    virtual void didAccelerate(CCAcceleration* pAccelerationValue);
    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);
    virtual void keyBackClicked();
    virtual void keyMenuClicked();

    void registerScriptKeypadHandler(int nHandler);
    void unregisterScriptKeypadHandler();
    CCScriptHandlerEntry* getScriptKeypadHandlerEntry() { return m_pScriptKeypadHandlerEntry; }
    void registerScriptAccelerateHandler(int nHandler);
    void unregisterScriptAccelerateHandler();
    CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() { return m_pScriptAccelerateHandlerEntry; }

protected:
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;

private:
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;
};

NS_FN_END

#endif
