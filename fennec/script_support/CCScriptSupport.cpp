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

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler)
{
    CCScriptHandlerEntry* entry = new CCScriptHandlerEntry(nHandler);
    entry->autorelease();
    return entry;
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
    CCSchedulerScriptHandlerEntry* pEntry = new CCSchedulerScriptHandlerEntry(nHandler);
    pEntry->init(fInterval, bPaused);
    pEntry->autorelease();
    return pEntry;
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
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_pTimer->autorelease();
    m_pTimer->retain();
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
    CCTouchScriptHandlerEntry* pEntry = new CCTouchScriptHandlerEntry(nHandler);
    pEntry->init(bIsMultiTouches, nPriority, bSwallowsTouches);
    pEntry->autorelease();
    return pEntry;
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
