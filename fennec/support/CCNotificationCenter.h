// The process-wide board of named notifications: native and script observers register
// for a name, anybody posts it (optionally with a sender) and every matching observer
// is told, in registration order.
#ifndef FENNEC_SUPPORT_CCNOTIFICATIONCENTER_H
#define FENNEC_SUPPORT_CCNOTIFICATIONCENTER_H

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"

NS_FN_BEGIN

// Native callback of an observer: a member function of the target taking the sender.
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);
#ifndef callfuncO_selector
#define callfuncO_selector(_SELECTOR) (::fennec::SEL_CallFuncO)(&_SELECTOR)
#endif

class CCNotificationObserver : public CCObject
{
public:
    // The name is copied; target and filter object are not retained.
    CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    ~CCNotificationObserver();

    // Calls the target's selector with the sender, or with the filter object when
    // the post had no sender.
    void performSelector(CCObject* obj);

    virtual CCObject* getTarget() { return m_target; }
    virtual SEL_CallFuncO getSelector() { return m_selector; }
    virtual char* getName() { return m_name; }
    virtual CCObject* getObject() { return m_object; }
    virtual int getHandler() { return m_nHandler; }
    virtual void setHandler(int var) { m_nHandler = var; }

private:
    CCObject* m_target;
    SEL_CallFuncO m_selector;
    char* m_name;
    CCObject* m_object;
    int m_nHandler;
};

class CCNotificationCenter : public CCObject
{
public:
    CCNotificationCenter();
    ~CCNotificationCenter();

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    // A native observer; nothing when this target already observes the name. `obj`
    // filters: when set, only posts from that sender (or without sender) reach it.
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    void removeObserver(CCObject* target, const char* name);
    // Returns the number of observers removed.
    int removeAllObservers(CCObject* target);

    // A script observer; nothing when this target already observes the name.
    void registerScriptObserver(CCObject* target, int handler, const char* name);
    void unregisterScriptObserver(CCObject* target, const char* name);

    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);

    // The script handler the engine calls for a posted name: the handler of the
    // observer being notified, so that each observer of a name runs its own; outside a
    // post, that of the first observer with the name (0 when it has none). -1 for a
    // NULL or empty name or when no observer has it.
    int getObserverHandlerByName(const char* name);

    bool observerExisted(CCObject* target, const char* name);

private:
    // Hands the new observer's one reference to the list.
    void keepObserver(CCNotificationObserver* observer);

    CCArray* m_observers;
    // The script observer whose handler is running, for getObserverHandlerByName.
    CCNotificationObserver* m_pNotifyingObserver;
};

NS_FN_END

#endif
