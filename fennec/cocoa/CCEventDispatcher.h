// Script listeners attached to an object for numbered events, on top of the single
// script handler a node may carry. The base of every node.
#ifndef FENNEC_COCOA_CCEVENTDISPATCHER_H
#define FENNEC_COCOA_CCEVENTDISPATCHER_H

#include "cocoa/CCObject.h"

#include <map>

NS_FN_BEGIN

// The events a node delivers to its listeners; the dispatcher itself accepts any number.
enum
{
    ENTER_SCENE_EVENT = 1,
    EXIT_SCENE_EVENT = 2,
    ENTER_TRANSITION_DID_FINISH_EVENT = 3,
    EXIT_TRANSITION_DID_START_EVENT = 4,
    CLEANUP_EVENT = 5,
    ENTER_FRAME_EVENT = 6,
};

// Listener id to script handler id, in ascending listener id (the order of adding).
typedef std::map<int, int> CCScriptEventListenerMap;

class CCEventDispatcher : public CCObject
{
public:
    CCEventDispatcher();
    // Releases every handler still held through the script engine.
    virtual ~CCEventDispatcher();

    // Returns the new listener id, taken from one counter shared by every dispatcher.
    int addScriptEventListener(int event, int handler);
    void removeScriptEventListener(int event, int listenerId);
    void removeAllScriptEventListenersForEvent(int event);
    void removeAllScriptEventListeners();
    // True while the event has an entry, also one emptied by removeScriptEventListener.
    bool hasScriptEventListener(int event);
    CCScriptEventListenerMap& getScriptEventListenerForEvent(int event);

    // Called each time an ENTER_FRAME_EVENT listener is added.
    virtual void scheduleUpdateForNodeEvent() = 0;

protected:
    // Made with the first listener: most objects never get one.
    std::map<int, CCScriptEventListenerMap>* m_pMap;

private:
    void releaseHandlers(const CCScriptEventListenerMap& listeners);

    static int s_nextid;
};

NS_FN_END

#endif
