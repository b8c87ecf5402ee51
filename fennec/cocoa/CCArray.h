// The ordered container of retained objects, a CCObject around one ccArray.
#ifndef FENNEC_COCOA_CCARRAY_H
#define FENNEC_COCOA_CCARRAY_H

#include "support/data_support/ccCArray.h"

NS_FN_BEGIN

class CCArray : public CCObject
{
public:
    ~CCArray();

    static CCArray* create();
    // The objects up to the NULL terminator; a NULL first object gives NULL.
    static CCArray* create(CCObject* pObject, ...) __attribute__((sentinel));
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    static CCArray* createWithArray(CCArray* otherArray);
    // Property-list arrays; the file service defines these two.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    // Reference count 1 and not autoreleased, so worker threads can call it.
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);

    bool init();
    bool initWithObject(CCObject* pObject);
    bool initWithObjects(CCObject* pObject, ...) __attribute__((sentinel));
    bool initWithCapacity(unsigned int capacity);
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const;
    unsigned int capacity() const;
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    CCObject* randomObject();
    bool containsObject(CCObject* object) const;
    bool isEqualToArray(CCArray* pOtherArray);

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    virtual CCObject* copyWithZone(CCZone* pZone);
    virtual void acceptVisitor(CCDataVisitor& visitor);

public:
    ccArray* data;

    CCArray();
    CCArray(unsigned int capacity);

private:
    // Set while this array copies its elements: meeting it again means it holds itself.
    bool m_bCopying;
};

// Slots of a walk: NULL for a NULL or empty array, so the loop body never runs.
inline CCObject** ccArrayWalkFirst(const CCArray* pArray)
{
    return (pArray && pArray->data->num > 0) ? pArray->data->arr : NULL;
}

inline CCObject** ccArrayWalkLast(const CCArray* pArray)
{
    return (pArray && pArray->data->num > 0) ? pArray->data->arr + pArray->data->num - 1 : NULL;
}

NS_FN_END

// Walks an array in index order; the walk must not add or remove elements.
// The first and last slots are read once, and a NULL slot ends the walk.
#define CCARRAY_FOREACH(__array__, __object__)                                              \
    for (::fennec::CCObject **__arr__ = ::fennec::ccArrayWalkFirst(__array__),              \
                            **__end__ = ::fennec::ccArrayWalkLast(__array__);               \
         __arr__ && __arr__ <= __end__ && (((__object__) = *__arr__) != NULL);              \
         ++__arr__)

// The cursor stays one past the slot it reads so it never points before the first slot.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                      \
    for (::fennec::CCObject **__end__ = ::fennec::ccArrayWalkFirst(__array__),              \
                            **__arr__ = __end__ ? ::fennec::ccArrayWalkLast(__array__) + 1 : NULL; \
         __arr__ && __arr__ > __end__ && (((__object__) = *(__arr__ - 1)) != NULL);         \
         --__arr__)

#endif
