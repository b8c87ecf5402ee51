// Dictionary over a uthash table whose application-order list is the insertion order.
// A table that cannot grow leaves the element out and says so (uthash's default would end the
// process): the dictionary throws std::bad_alloc as a new element would, and stays as it was.
#define HASH_NONFATAL_OOM 1
#include "cocoa/CCDictionary.h"

#include "ccMacros.h"
#include "cocoa/CCCopyingScope.h"
#include "cocoa/CCDataVisitor.h"
#include "cocoa/CCInteger.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// A table starts at kDictInitialBuckets buckets, not uthash's 32.
#undef HASH_INITIAL_NUM_BUCKETS
#undef HASH_INITIAL_NUM_BUCKETS_LOG2
#define HASH_INITIAL_NUM_BUCKETS 8U
#define HASH_INITIAL_NUM_BUCKETS_LOG2 3U
static_assert(HASH_INITIAL_NUM_BUCKETS == fennec::kDictInitialBuckets &&
                  (1U << HASH_INITIAL_NUM_BUCKETS_LOG2) == HASH_INITIAL_NUM_BUCKETS,
              "the table's first size is the one the header states");
#undef uthash_malloc
#define uthash_malloc(size) tableAllocation(size)

NS_FN_BEGIN

namespace {

void* allocateTable(size_t size)
{
    return malloc(size);
}

// Read at each table's making and growth alone; only tests change it.
std::atomic<CCDictTableAllocator> s_tableAllocator{ allocateTable };

void* tableAllocation(size_t size)
{
    return s_tableAllocator.load(std::memory_order_relaxed)(size);
}

// The text a key is kept under: its last kMaxDictKeyLen bytes. Stores and lookups both
// go through here, so a long key finds again what it stored.
const char* keptKeyText(const char* pszKey)
{
    const size_t length = strlen(pszKey);
    return length > static_cast<size_t>(kMaxDictKeyLen) ? pszKey + (length - kMaxDictKeyLen) : pszKey;
}

} // namespace

CCDictTableAllocator setDictTableAllocatorForTesting(CCDictTableAllocator allocator)
{
    return s_tableAllocator.exchange(allocator != nullptr ? allocator : allocateTable);
}

CCDictElement::CCDictElement(const char* pszKey, CCObject* pObject)
    : m_iKey(0), m_pObject(pObject)
{
    memset(&hh, 0, sizeof(hh));
    strcpy(keyText(), keptKeyText(pszKey));
}

CCDictElement::CCDictElement(intptr_t iKey, CCObject* pObject)
    : m_iKey(iKey), m_pObject(pObject)
{
    keyText()[0] = '\0';
    memset(&hh, 0, sizeof(hh));
}

CCDictElement* CCDictElement::create(const char* pszKey, CCObject* pObject)
{
    CCAssert(pszKey && strlen(pszKey) > 0, "Invalid key value.");
    return new (strlen(keptKeyText(pszKey)) + 1) CCDictElement(pszKey, pObject);
}

CCDictElement* CCDictElement::create(intptr_t iKey, CCObject* pObject)
{
    return new (size_t(1)) CCDictElement(iKey, pObject);
}

void* CCDictElement::operator new(size_t size, size_t keyBytes)
{
    return ::operator new(size + keyBytes);
}

void CCDictElement::operator delete(void* pElement)
{
    ::operator delete(pElement);
}

CCDictElement::~CCDictElement() {}

const char* CCDictElement::getStrKey() const
{
    CCAssert(keyText()[0] != '\0', "Should not call this function for integer dictionary");
    return keyText();
}

intptr_t CCDictElement::getIntKey() const
{
    CCAssert(keyText()[0] == '\0', "Should not call this function for string dictionary");
    return m_iKey;
}

CCDictionary::CCDictionary() : m_pElements(nullptr), m_eDictType(kCCDictUnknown), m_bCopying(false) {}

CCDictionary::~CCDictionary()
{
    removeAllObjects();
}

unsigned int CCDictionary::count()
{
    return HASH_COUNT(m_pElements);
}

CCArray* CCDictionary::keysOfElementsHolding(CCObject* object)
{
    CCArray* pArray = CCArray::createWithCapacity(count());
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    HASH_ITER(hh, m_pElements, pElement, pTmp) {
        if (object != nullptr && pElement->m_pObject != object) {
            continue;
        }
        CCObject* pKey = nullptr;
        if (m_eDictType == kCCDictStr) {
            pKey = new CCString(pElement->keyText());
        } else {
            pKey = new CCInteger(static_cast<int>(pElement->m_iKey));
        }
        pArray->addObject(pKey);
        pKey->release();
    }
    return pArray;
}

CCArray* CCDictionary::allKeys()
{
    if (count() == 0) {
        return nullptr;
    }
    return keysOfElementsHolding(nullptr);
}

CCArray* CCDictionary::allKeysForObject(CCObject* object)
{
    if (count() == 0) {
        return nullptr;
    }
    // A NULL object is never a value, so it matches no key.
    if (object == nullptr) {
        return CCArray::create();
    }
    return keysOfElementsHolding(object);
}

CCDictElement* CCDictionary::findElement(const char* pszKey)
{
    const char* pszKept = keptKeyText(pszKey);
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElements, pszKept, static_cast<unsigned>(strlen(pszKept)), pElement);
    return pElement;
}

CCDictElement* CCDictionary::findElement(intptr_t iKey)
{
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElements, &iKey, sizeof(iKey), pElement);
    return pElement;
}

CCObject* CCDictionary::objectForKey(const std::string& key)
{
    if (m_eDictType == kCCDictUnknown) {
        return nullptr;
    }
    CCAssert(m_eDictType == kCCDictStr, "this dictionary does not use string as key.");
    CCDictElement* pElement = findElement(key.c_str());
    return pElement ? pElement->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(intptr_t key)
{
    if (m_eDictType == kCCDictUnknown) {
        return nullptr;
    }
    CCAssert(m_eDictType == kCCDictInt, "this dictionary does not use integer as key.");
    CCDictElement* pElement = findElement(key);
    return pElement ? pElement->m_pObject : nullptr;
}

const CCString* CCDictionary::valueForKey(const std::string& key)
{
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    return pStr ? pStr : CCString::create("");
}

const CCString* CCDictionary::valueForKey(intptr_t key)
{
    CCString* pStr = dynamic_cast<CCString*>(objectForKey(key));
    return pStr ? pStr : CCString::create("");
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key)
{
    CCAssert(key.length() > 0 && pObject != NULL, "Invalid Argument!");
    if (m_eDictType == kCCDictUnknown) {
        m_eDictType = kCCDictStr;
    }
    CCAssert(m_eDictType == kCCDictStr, "this dictionary doesn't use string as key.");

    CCDictElement* pElement = findElement(key.c_str());
    if (pElement == nullptr) {
        setObjectUnSafe(pObject, key);
        return;
    }
    if (pElement->m_pObject == pObject) {
        return;
    }
    // The old value may be all that keeps the new one alive: hold it until the new
    // element is in.
    CCObject* pOld = pElement->m_pObject;
    pOld->retain();
    removeObjectForElememt(pElement);
    try {
        setObjectUnSafe(pObject, key);
    } catch (...) {
        pOld->release();
        throw;
    }
    pOld->release();
}

void CCDictionary::setObject(CCObject* pObject, intptr_t key)
{
    CCAssert(pObject != NULL, "Invalid Argument!");
    if (m_eDictType == kCCDictUnknown) {
        m_eDictType = kCCDictInt;
    }
    CCAssert(m_eDictType == kCCDictInt, "this dictionary doesn't use integer as key.");

    CCDictElement* pElement = findElement(key);
    if (pElement == nullptr) {
        setObjectUnSafe(pObject, key);
        return;
    }
    if (pElement->m_pObject == pObject) {
        return;
    }
    CCObject* pOld = pElement->m_pObject;
    pOld->retain();
    removeObjectForElememt(pElement);
    try {
        setObjectUnSafe(pObject, key);
    } catch (...) {
        pOld->release();
        throw;
    }
    pOld->release();
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key)
{
    CCDictElement* pElement = CCDictElement::create(key.c_str(), pObject);
    pObject->retain();
    HASH_ADD_KEYPTR(hh, m_pElements, pElement->keyText(),
                    static_cast<unsigned>(strlen(pElement->keyText())), pElement);
    keepOrRefuse(pElement);
}

void CCDictionary::keepOrRefuse(CCDictElement* pElement)
{
    // uthash leaves an element it had no memory for outside the table, with no table of its own.
    if (pElement->hh.tbl == nullptr) {
        CCObject* pObject = pElement->m_pObject;
        delete pElement;
        pObject->release();
        throw std::bad_alloc();
    }
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, intptr_t key)
{
    CCDictElement* pElement = CCDictElement::create(key, pObject);
    pObject->retain();
    HASH_ADD(hh, m_pElements, m_iKey, sizeof(pElement->m_iKey), pElement);
    keepOrRefuse(pElement);
}

void CCDictionary::removeObjectForKey(const std::string& key)
{
    if (m_eDictType == kCCDictUnknown) {
        return;
    }
    CCAssert(m_eDictType == kCCDictStr, "this dictionary doesn't use string as its key");
    CCAssert(key.length() > 0, "Invalid Argument!");
    removeObjectForElememt(findElement(key.c_str()));
}

void CCDictionary::removeObjectForKey(intptr_t key)
{
    if (m_eDictType == kCCDictUnknown) {
        return;
    }
    CCAssert(m_eDictType == kCCDictInt, "this dictionary doesn't use integer as its key");
    removeObjectForElememt(findElement(key));
}

void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray)
{
    if (pKeyArray == nullptr || pKeyArray->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < pKeyArray->count(); ++i) {
        // Keys are strings; anything else in the array names no key.
        CCString* pKey = dynamic_cast<CCString*>(pKeyArray->objectAtIndex(i));
        if (pKey != nullptr) {
            removeObjectForKey(pKey->m_sString);
        }
    }
}

void CCDictionary::removeObjectForElememt(CCDictElement* pElement)
{
    if (pElement == nullptr) {
        return;
    }
    HASH_DEL(m_pElements, pElement);
    // Unlink first: releasing the value may run code that walks this dictionary.
    CCObject* pObject = pElement->m_pObject;
    delete pElement;
    pObject->release();
}

void CCDictionary::removeAllObjects()
{
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    HASH_ITER(hh, m_pElements, pElement, pTmp) {
        removeObjectForElememt(pElement);
    }
}

CCObject* CCDictionary::randomObject()
{
    if (m_eDictType == kCCDictUnknown) {
        return nullptr;
    }
    const unsigned int nCount = count();
    if (nCount == 0) {
        return nullptr;
    }
    // The same draw as CCArray::randomObject over the keys in insertion order, taken
    // straight from the element list so that wide integer keys are not narrowed.
    float r = static_cast<float>(rand()) / 2147483648.0f;
    if (r == 1.0f) {
        r = 0.0f;
    }
    unsigned int index = static_cast<unsigned int>(static_cast<float>(nCount) * r);
    if (index >= nCount) {
        index = nCount - 1;
    }
    CCDictElement* pElement = m_pElements;
    for (unsigned int i = 0; i < index; ++i) {
        pElement = static_cast<CCDictElement*>(pElement->hh.next);
    }
    return pElement->m_pObject;
}

CCObject* CCDictionary::copyWithZone(CCZone* pZone)
{
    CCAssert(pZone == NULL, "CCDictionary should not be inherited.");
    // Scripts can put a dictionary into itself, directly or through another container:
    // copying it would recurse until the stack runs out.
    CCAssert(!m_bCopying, "CCDictionary::copyWithZone - the dictionary contains itself");
    detail::CopyingScope copying(m_bCopying);

    // Owned until complete, so a check that unwinds a value's copy frees it.
    std::unique_ptr<CCDictionary, detail::ReleaseObject> pNewDict(new CCDictionary());

    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    HASH_ITER(hh, m_pElements, pElement, pTmp) {
        CCObject* pCopy = pElement->m_pObject->copy();
        if (m_eDictType == kCCDictInt) {
            pNewDict->setObject(pCopy, pElement->m_iKey);
        } else {
            pNewDict->setObject(pCopy, pElement->keyText());
        }
        pCopy->release();
    }
    return pNewDict.release();
}

void CCDictionary::acceptVisitor(CCDataVisitor& visitor)
{
    visitor.visit(this);
}

CCDictionary* CCDictionary::create()
{
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict)
{
    if (srcDict == nullptr) {
        return nullptr;
    }
    CCDictionary* pNewDict = static_cast<CCDictionary*>(srcDict->copy());
    pNewDict->autorelease();
    return pNewDict;
}

NS_FN_END
