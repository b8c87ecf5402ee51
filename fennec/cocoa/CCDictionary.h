// Maps string keys or integer keys (never both: the first insertion decides) to
// retained objects. Elements sit in a hash table for lookup and, at the same time, in
// a list in insertion order, which is the order of every walk, of allKeys and of copies.
#ifndef FENNEC_COCOA_CCDICTIONARY_H
#define FENNEC_COCOA_CCDICTIONARY_H

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCString.h"

#include <uthash.h>

#include <cstdint>
#include <string>

NS_FN_BEGIN

class CCDictionary;

// Longest key text kept: a longer key keeps its last kMaxDictKeyLen bytes, both when it
// is stored and when it is looked up, replaced or removed.
const int kMaxDictKeyLen = 256;

// Buckets a dictionary's hash table starts with; it doubles as entries fill it. Most
// dictionaries (a sprite sheet's frames, a particle file) hold a handful of entries, and
// uthash's 32 would make the buckets the larger part of their memory.
const unsigned kDictInitialBuckets = 8;

// Allocates every dictionary's hash table and buckets: malloc, unless a test puts in one that
// fails, as a table that cannot grow does once memory runs out. Returns the one it replaces.
typedef void* (*CCDictTableAllocator)(size_t size);
CCDictTableAllocator setDictTableAllocatorForTesting(CCDictTableAllocator allocator);

class CCDictElement
{
private:
    CCDictElement(const char* pszKey, CCObject* pObject);
    CCDictElement(intptr_t iKey, CCObject* pObject);

    // An element is allocated with room after it for its own key text and terminator alone:
    // the 257 bytes a key may take would be most of a small element's memory. The constructors
    // throw nothing, so no placement delete is needed.
    static CCDictElement* create(const char* pszKey, CCObject* pObject);
    static CCDictElement* create(intptr_t iKey, CCObject* pObject);
    static void* operator new(size_t size, size_t keyBytes);
    // The key text (up to kMaxDictKeyLen bytes, then its terminator), empty for integer keys.
    char* keyText() { return reinterpret_cast<char*>(this + 1); }
    const char* keyText() const { return reinterpret_cast<const char*>(this + 1); }

public:
    ~CCDictElement();
    static void operator delete(void* pElement);

    const char* getStrKey() const;
    intptr_t getIntKey() const;
    CCObject* getObject() const { return m_pObject; }

private:
    intptr_t m_iKey;                  // 0 for string keys
    CCObject* m_pObject;

public:
    UT_hash_handle hh;

    friend class CCDictionary;
};

// Walks the dictionary in insertion order. The next element is fetched before the body
// runs, so the body may remove the current element.
#define CCDICT_FOREACH(__dict__, __el__)                                     \
    ::fennec::CCDictElement* pTmp##__dict__##__el__ = nullptr;               \
    if (__dict__)                                                            \
    HASH_ITER(hh, (__dict__)->m_pElements, __el__, pTmp##__dict__##__el__)

class CCDictionary : public CCObject
{
public:
    CCDictionary();
    virtual ~CCDictionary();

    unsigned int count();

    // NULL when empty; otherwise an autoreleased array of CCString (string keys) or
    // CCInteger (integer keys) in insertion order.
    CCArray* allKeys();
    CCArray* allKeysForObject(CCObject* object);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(intptr_t key);

    // The value when it is a CCString, otherwise an empty autoreleased one; never NULL.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(intptr_t key);

    // Re-setting a key with another object moves the key to the end of the order.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeObjectsForKeys(CCArray* pKeyArray);
    void removeObjectForElememt(CCDictElement* pElement);
    void removeAllObjects();

    CCObject* randomObject();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void acceptVisitor(CCDataVisitor& visitor);

    static CCDictionary* create();
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);

    // Property-list files, read and written through the file service.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    // Reference count 1 and not autoreleased, for worker threads.
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);
    bool writeToFile(const char* fullPath);

    CCDictElement* m_pElements;

    enum CCDictType
    {
        kCCDictUnknown = 0,
        kCCDictStr,
        kCCDictInt
    };
    CCDictType m_eDictType;

private:
    // Set while this dictionary copies its values: meeting it again means it holds itself.
    bool m_bCopying;

    CCDictElement* findElement(const char* pszKey);
    CCDictElement* findElement(intptr_t iKey);
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, intptr_t key);
    // Throws std::bad_alloc, with the element deleted and its value released, when the table
    // had no memory to take it.
    void keepOrRefuse(CCDictElement* pElement);
    CCArray* keysOfElementsHolding(CCObject* object);

    CCDictionary(const CCDictionary&) = delete;
    CCDictionary& operator=(const CCDictionary&) = delete;
};

NS_FN_END

#endif
