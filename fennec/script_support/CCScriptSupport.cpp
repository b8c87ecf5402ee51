// The script engine manager and the handler-id records native objects keep.
#include "script_support/CCScriptSupport.h"

#if __has_include("CCTimer.h")
#include "CCTimer.h"
#define FENNEC_HAS_TIMER 1
#endif

NS_FN_BEGIN

static CCScriptEngineManager* s_pSharedScriptEngineManager = NULL;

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
#ifdef FENNEC_HAS_TIMER
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_pTimer->autorelease();
    m_pTimer->retain();
#else
    CC_UNUSED_PARAM(fInterval);
    CCAssert(0, "script timers need CCTimer");
#endif
    m_bPaused = bPaused;
    return true;
}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry()
{
#ifdef FENNEC_HAS_TIMER
    CC_SAFE_RELEASE(m_pTimer);
#endif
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
    if (!s_pSharedScriptEngineManager)
        s_pSharedScriptEngineManager = new CCScriptEngineManager();
    return s_pSharedScriptEngineManager;
}

void CCScriptEngineManager::purgeSharedManager()
{
    CC_SAFE_DELETE(s_pSharedScriptEngineManager);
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
    CC_SAFE_DELETE(m_pScriptEngine);
}

bool cc_assert_script_compatible(const char* msg)
{
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    return pEngine && pEngine->handleAssert(msg);
}

NS_FN_END
