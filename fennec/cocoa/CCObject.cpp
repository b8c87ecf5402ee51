// Reference counting and the end of an object's life: leaving the pools and the script side.
#include "cocoa/CCObject.h"

#include "cocoa/CCAutoreleasePool.h"
#include "script_support/CCScriptSupport.h"

#include "cocoa/CCDataVisitor.h"

NS_FN_BEGIN

std::atomic<unsigned int> CCObject::uObjectCount(0);

CCZone::CCZone(CCObject* pObject)
    : m_pCopyObject(pObject)
{
}

CCObject* CCCopying::copyWithZone(CCZone* pZone)
{
    CC_UNUSED_PARAM(pZone);
    CCAssert(0, "not implement");
    return NULL;
}

CCObject::CCObject()
    : m_uID(++uObjectCount)
    , m_nLuaID(0)
    , m_uReference(1)
    , m_uAutoReleaseCount(0)
{
}

CCObject::~CCObject()
{
    // Deleted directly while a pool still holds entries (a factory dropping an
    // object it could not finish): those entries must go, or the drain would
    // release freed memory.
    if (m_uAutoReleaseCount > 0)
        CCPoolManager::sharedPoolManager()->removeObject(this);

    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (m_nLuaID) {
        if (pEngine)
            pEngine->removeScriptObjectByCCObject(this);
        return;
    }
    // A JavaScript engine wants to hear of every object that dies; Lua only of those it saw.
    if (pEngine && pEngine->getScriptType() == kScriptEngineJavaScript)
        pEngine->removeScriptObjectByCCObject(this);
}

unsigned int CCObject::lastObjectId()
{
    return uObjectCount.load();
}

CCObject* CCObject::copy()
{
    return copyWithZone(NULL);
}

void CCObject::release()
{
    CCAssert(m_uReference > 0, "reference count should greater than 0");
    --m_uReference;
    if (m_uReference == 0)
        delete this;
}

void CCObject::retain()
{
    CCAssert(m_uReference > 0, "reference count should greater than 0");
    ++m_uReference;
}

CCObject* CCObject::autorelease()
{
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

bool CCObject::isSingleReference() const
{
    return m_uReference == 1;
}

unsigned int CCObject::retainCount() const
{
    return m_uReference;
}

bool CCObject::isEqual(const CCObject* pObject)
{
    return this == pObject;
}

void CCObject::acceptVisitor(CCDataVisitor& visitor)
{
    visitor.visitObject(this);
}

NS_FN_END
