// The script engine manager and the handler-id records native objects keep.
#include "script_support/CCScriptSupport.h"

#include <atomic>
#include <mutex>

#include "CCTimer.h"

NS_FN_BEGIN

static std::atomic<CCScriptEngineManager*> s_pSharedScriptEngineManager(nullptr);

// Entry ids of every kind share one counter, so an id names one entry.
static int newEntryId = 0;

static void releaseScriptHandler(int nHandler)
{
    if (nHandler == 0)
        return;
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine)
        pEngine->removeScriptHandler(nHandler);
}

// An entry owns its handler from its creation on: an entry that cannot be made hands the
// handler back, and one that cannot be finished is released, which hands it back.
template <typename Entry, typename Make, typename Finish>
static Entry* entryOwning(int nHandler, Make make, Finish finish)
{
    Entry* pEntry = NULL;
    try {
        pEntry = make();
    } catch (...) {
        releaseScriptHandler(nHandler);
        throw;
    }
    try {
        finish(pEntry);
        pEntry->autorelease();
    } catch (...) {
        pEntry->release();
        throw;
    }
    return pEntry;
}

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler)
{
    return entryOwning<CCScriptHandlerEntry>(
        nHandler, [nHandler] { return new CCScriptHandlerEntry(nHandler); }, [](CCScriptHandlerEntry*) {});
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler)
    : m_nHandler(nHandler)
{
    m_nEntryId = ++newEntryId;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry()
{
    releaseScriptHandler(m_nHandler);
}

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval, bool bPaused)
{
    return entryOwning<CCSchedulerScriptHandlerEntry>(
        nHandler, [nHandler] { return new CCSchedulerScriptHandlerEntry(nHandler); },
        [fInterval, bPaused](CCSchedulerScriptHandlerEntry* pEntry) { pEntry->init(fInterval, bPaused); });
}

CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler)
    , m_pTimer(NULL)
    , m_bPaused(false)
    , m_bMarkedForDeletion(false)
{
}

bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused)
{
    // The entry holds the timer's first reference.
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_bPaused = bPaused;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry()
{
    CC_SAFE_RELEASE(m_pTimer);
}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches, int nPriority,
                                                             bool bSwallowsTouches)
{
    return entryOwning<CCTouchScriptHandlerEntry>(
        nHandler, [nHandler] { return new CCTouchScriptHandlerEntry(nHandler); },
        [=](CCTouchScriptHandlerEntry* pEntry) { pEntry->init(bIsMultiTouches, nPriority, bSwallowsTouches); });
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler)
    , m_bIsMultiTouches(false)
    , m_nPriority(0)
    , m_bSwallowsTouches(false)
{
}

CCTouchScriptHandlerEntry::~CCTouchScriptHandlerEntry()
{
    releaseScriptHandler(m_nHandler);
    // The base destructor must not hand the id back a second time.
    m_nHandler = 0;
}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches)
{
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    return true;
}

CCScriptEngineManager* CCScriptEngineManager::sharedManager()
{
    // Objects die on worker threads too (the ThreadSafe factories), and their
    // destructors ask for the manager: the first creation must not race.
    static std::mutex creationLock;
    CCScriptEngineManager* manager = s_pSharedScriptEngineManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    std::lock_guard<std::mutex> guard(creationLock);
    manager = s_pSharedScriptEngineManager.load(std::memory_order_relaxed);
    if (!manager)
    {
        manager = new CCScriptEngineManager();
        s_pSharedScriptEngineManager.store(manager, std::memory_order_release);
    }
    return manager;
}

void CCScriptEngineManager::purgeSharedManager()
{
    CCScriptEngineManager* manager = s_pSharedScriptEngineManager.load(std::memory_order_acquire);
    if (!manager)
        return;
    // The engine ends while this manager still stands and holds it: the collectors its
    // scripts run at their end reach it through the manager.
    manager->removeScriptEngine();
    delete s_pSharedScriptEngineManager.exchange(nullptr);
}

CCScriptEngineManager::~CCScriptEngineManager()
{
    removeScriptEngine();
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine)
{
    if (pScriptEngine == m_pScriptEngine)
        return;
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine()
{
    // Installed until deleted: a failed misuse check in a collector that runs as the
    // engine ends must find it to become a script error.
    CC_SAFE_DELETE(m_pScriptEngine);
}

bool cc_assert_script_compatible(const char* msg)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return pEngine && pEngine->handleAssert(msg);
}

NS_FN_END
