// Named notifications delivered to native selectors and script handlers.
#include "support/CCNotificationCenter.h"

#include "script_support/CCScriptSupport.h"

#include <cstring>

// Keeps a list of observers, each pairing a target and a notification name with either a native
// selector or a script handler number. Posting walks a snapshot of that list and calls the
// matching observers in turn, directly or through the script engine. The engine is handed only the
// centre and the name, so the centre marks the observer being served and getObserverHandlerByName
// reads that mark to find the right handler. Scope objects restore the mark and the nesting depth
// even when a call throws.
NS_FN_BEGIN

namespace {

CCNotificationCenter* s_sharedNotifCenter = nullptr;

// Marks the observer whose script handler runs, restoring the outer one of a nested post.
class NotifyingScope
{
public:
    // m_outer must save the slot before the body overwrites it. If the handler of A posts B, the
    // slot goes from A to B and back to A, so A's handler can still be looked up afterwards.
    NotifyingScope(CCNotificationObserver*& slot, CCNotificationObserver* observer)
        : m_slot(slot), m_outer(slot)
    {
        m_slot = observer;
    }
    ~NotifyingScope() { m_slot = m_outer; }

private:
    CCNotificationObserver*& m_slot;
    CCNotificationObserver* m_outer;
};

// An observer that posts what it observes would recurse until the C stack runs out. Real
// games nest a few posts at most; past this depth a post is a misuse.
const int kDeepestPostNesting = 100;
int s_nPostDepth = 0;

class PostDepthScope
{
public:
    PostDepthScope() { ++s_nPostDepth; }
    ~PostDepthScope() { --s_nPostDepth; }
};

// A null name matches nothing, not even another null.
bool sameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

} // namespace

// The name must not be null; both registering methods check that first. It is copied, but no
// reference is taken to the target or the object, so a target has to be removed before it is
// destroyed.
CCNotificationObserver::CCNotificationObserver(CCObject* target, SEL_CallFuncO selector,
                                               const char* name, CCObject* obj)
    : m_target(target), m_selector(selector), m_name(nullptr), m_object(obj), m_nHandler(0)
{
    const size_t length = strlen(name);
    // The parentheses zero the buffer, which supplies the terminator: "tick" copies 4 bytes into 5
    // and the last stays 0.
    m_name = new char[length + 1]();
    memcpy(m_name, name, length);
}

CCNotificationObserver::~CCNotificationObserver()
{
    delete[] m_name;
}

void CCNotificationObserver::performSelector(CCObject* obj)
{
    // Script observers are built without a selector and end here if they are ever called this way.
    if (m_target == nullptr || m_selector == nullptr) {
        return;
    }
    (m_target->*m_selector)(obj != nullptr ? obj : m_object);
}

CCNotificationCenter::CCNotificationCenter()
    : m_observers(CCArray::createWithCapacity(3)), m_pNotifyingObserver(nullptr)
{
    // createWithCapacity returns an autoreleased array, which would be gone later without this
    // reference.
    m_observers->retain();
}

CCNotificationCenter::~CCNotificationCenter()
{
    m_observers->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter()
{
    if (s_sharedNotifCenter == nullptr) {
        s_sharedNotifCenter = new CCNotificationCenter();
    }
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter()
{
    CC_SAFE_RELEASE_NULL(s_sharedNotifCenter);
}

// Target and name alone identify an observer. A second registration with another selector, handler
// or object is therefore ignored, not merged.
bool CCNotificationCenter::observerExisted(CCObject* target, const char* name)
{
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (sameName(observer->getName(), name) && observer->getTarget() == target) {
            return true;
        }
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* obj)
{
    if (name == nullptr || observerExisted(target, name)) {
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, selector, name, obj);
    keepObserver(observer);
}

// Takes over the caller's reference: afterwards the list holds the observer, and the caller must
// not rely on its pointer.
void CCNotificationCenter::keepObserver(CCNotificationObserver* observer)
{
    // An observer the list has no room for is dropped, not leaked.
    try {
        m_observers->addObject(observer);
    } catch (...) {
        observer->release();
        throw;
    }
    observer->release();
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name)
{
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (sameName(observer->getName(), name) && observer->getTarget() == target) {
            m_observers->removeObject(observer);
            // Leaving at once avoids walking on through a changed list, and one removal is enough
            // because registration refuses duplicates.
            return;
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target)
{
    // Matches are collected first so that the list does not change under the walk; their number is
    // the result.
    CCArray* toRemove = CCArray::create();
    CCObject* obj = nullptr;
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (observer->getTarget() == target) {
            toRemove->addObject(observer);
        }
    }
    m_observers->removeObjectsInArray(toRemove);
    return static_cast<int>(toRemove->count());
}

void CCNotificationCenter::registerScriptObserver(CCObject* target, int handler, const char* name)
{
    if (name == nullptr || observerExisted(target, name)) {
        return;
    }
    CCNotificationObserver* observer = new CCNotificationObserver(target, nullptr, name, nullptr);
    // The handler should not be 0, since posting takes 0 to mean a native observer.
    observer->setHandler(handler);
    keepObserver(observer);
}

void CCNotificationCenter::unregisterScriptObserver(CCObject* target, const char* name)
{
    removeObserver(target, name);
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object)
{
    if (name == nullptr) {
        return;
    }
    // Checked before the depth is raised: depths 0 to 99 pass, so 100 posts can be nested and the
    // next one fails.
    CCAssert(s_nPostDepth < kDeepestPostNesting,
             "postNotification: notifications posted from their own observers nest too deeply");
    PostDepthScope depth;
    // Handlers may add or remove observers: walk a copy, which also keeps an observer
    // removed meanwhile alive until its turn.
    CCArray* observers = CCArray::createWithCapacity(m_observers->count());
    observers->addObjectsFromArray(m_observers);
    // A handler may purge the centre; it stays alive until the walk ends.
    retain();

    CCObject* obj = nullptr;
    CCARRAY_FOREACH(observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (!sameName(name, observer->getName())) {
            continue;
        }
        // The object filters only when both sides name one. An observer registered for A receives
        // posts with A or with null, but not with B; one registered with null receives them all.
        if (observer->getObject() != object && observer->getObject() != nullptr && object != nullptr) {
            continue;
        }
        if (observer->getHandler() == 0) {
            observer->performSelector(object);
            continue;
        }
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (engine == nullptr) {
            continue;
        }
        // Several observers may share this name. Without the mark, each would be answered with the
        // handler of the first in the list.
        NotifyingScope scope(m_pNotifyingObserver, observer);
        engine->executeNotificationEvent(this, name);
    }
    // This may destroy the centre if a handler purged it, so no member may be touched after it.
    release();
}

void CCNotificationCenter::postNotification(const char* name)
{
    postNotification(name, nullptr);
}

int CCNotificationCenter::getObserverHandlerByName(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    // During a post the marked observer answers even if its handler has already removed it from
    // the list.
    if (m_pNotifyingObserver != nullptr && sameName(m_pNotifyingObserver->getName(), name)) {
        return m_pNotifyingObserver->getHandler();
    }
    CCObject* obj = nullptr;
    // Outside a matching post, the earliest registered observer of that name answers, and a native
    // one yields 0.
    CCARRAY_FOREACH(m_observers, obj) {
        CCNotificationObserver* observer = static_cast<CCNotificationObserver*>(obj);
        if (sameName(observer->getName(), name)) {
            return observer->getHandler();
        }
    }
    return -1;
}

NS_FN_END
