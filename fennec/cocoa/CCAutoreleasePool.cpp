// Autorelease pools and the process-wide stack of them.
#include "cocoa/CCAutoreleasePool.h"

#include "cocoa/CCArray.h"

NS_FN_BEGIN

static CCPoolManager* s_pPoolManager = NULL;

CCAutoreleasePool::CCAutoreleasePool()
{
    m_pManagedObjectArray = new CCArray(1);
}

CCAutoreleasePool::~CCAutoreleasePool()
{
    CC_SAFE_DELETE(m_pManagedObjectArray);
}

void CCAutoreleasePool::addObject(CCObject* pObject)
{
    m_pManagedObjectArray->addObject(pObject);

    CCAssert(pObject->m_uReference > 1, "reference count should be greater than 1");
    ++(pObject->m_uAutoReleaseCount);
    // The caller's reference now belongs to the pool.
    pObject->release();
}

void CCAutoreleasePool::removeObject(CCObject* pObject)
{
    for (unsigned int i = 0; i < pObject->m_uAutoReleaseCount; ++i) {
        unsigned int index = m_pManagedObjectArray->indexOfObject(pObject);
        if (index == CC_INVALID_INDEX)
            return;
        m_pManagedObjectArray->removeObjectAtIndex(index, false);
    }
}

void CCAutoreleasePool::clear()
{
    ccArray* entries = m_pManagedObjectArray->data;
    if (entries->num == 0)
        return;

    // Every count reaches 0 before anything is released, so a destructor run by
    // the releases below never reaches back into this pool.
    for (unsigned int i = entries->num; i > 0; --i)
        --(entries->arr[i - 1]->m_uAutoReleaseCount);

    // Last autoreleased is released first.
    m_pManagedObjectArray->removeAllObjects();
}

unsigned int CCAutoreleasePool::count() const
{
    return m_pManagedObjectArray->count();
}

CCPoolManager* CCPoolManager::sharedPoolManager()
{
    if (s_pPoolManager == NULL)
        s_pPoolManager = new CCPoolManager();
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager()
{
    CC_SAFE_DELETE(s_pPoolManager);
}

CCPoolManager::CCPoolManager()
    : m_pCurReleasePool(NULL)
{
    m_pReleasePoolStack = new CCArray();
}

CCPoolManager::~CCPoolManager()
{
    finalize();

    m_pCurReleasePool = NULL;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0);
    CC_SAFE_DELETE(m_pReleasePoolStack);
}

void CCPoolManager::finalize()
{
    ccArray* pools = m_pReleasePoolStack->data;
    for (unsigned int i = 0; i < pools->num; ++i)
        static_cast<CCAutoreleasePool*>(pools->arr[i])->clear();
}

void CCPoolManager::push()
{
    CCAutoreleasePool* pPool = new CCAutoreleasePool();
    m_pCurReleasePool = pPool;
    m_pReleasePoolStack->addObject(pPool);
    // The stack now holds the pool's only reference.
    pPool->release();
}

void CCPoolManager::pop()
{
    if (m_pCurReleasePool == NULL)
        return;

    m_pCurReleasePool->clear();

    // The bottom pool is drained but never removed.
    unsigned int poolCount = m_pReleasePoolStack->count();
    if (poolCount <= 1)
        return;

    m_pReleasePoolStack->removeObjectAtIndex(poolCount - 1);
    m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(poolCount - 2));
}

void CCPoolManager::removeObject(CCObject* pObject)
{
    CCAssert(m_pCurReleasePool, "current auto release pool should not be null");

    // Entries may sit in a lower pool too (autoreleased before the pool above
    // was pushed), so every pool gives up its entries of the dying object.
    ccArray* pools = m_pReleasePoolStack->data;
    for (unsigned int i = pools->num; i > 0; --i)
        static_cast<CCAutoreleasePool*>(pools->arr[i - 1])->removeObject(pObject);
}

void CCPoolManager::addObject(CCObject* pObject)
{
    getCurReleasePool()->addObject(pObject);
}

CCAutoreleasePool* CCPoolManager::getCurReleasePool()
{
    if (m_pCurReleasePool == NULL)
        push();

    CCAssert(m_pCurReleasePool, "current auto release pool should not be null");
    return m_pCurReleasePool;
}

unsigned int CCPoolManager::poolCount() const
{
    return m_pReleasePoolStack->count();
}

NS_FN_END
