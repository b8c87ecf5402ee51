// CCArray: factories, bounds-checked access and one-level deep copies over a ccArray.
// A NULL other array is treated as an empty one, as the walks treat it.
#include "cocoa/CCArray.h"

#include <cstdarg>
#include <cstdlib>
#include <memory>

#include "cocoa/CCCopyingScope.h"
#include "cocoa/CCDataVisitor.h"

NS_FN_BEGIN

CCArray::CCArray()
    : data(NULL), m_bCopying(false)
{
    init();
}

CCArray::CCArray(unsigned int capacity)
    : data(NULL), m_bCopying(false)
{
    initWithCapacity(capacity);
}

CCArray::~CCArray()
{
    ccArrayFree(data);
}

CCArray* CCArray::create()
{
    CCArray* pArray = new CCArray();
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithObject(CCObject* pObject)
{
    // Autoreleased first: a refused object is a script error that unwinds from inside the set-up.
    CCArray* pArray = new CCArray();
    pArray->autorelease();
    pArray->initWithObject(pObject);
    return pArray;
}

CCArray* CCArray::create(CCObject* pObject, ...)
{
    CCArray* pArray = create();
    if (pObject == NULL) {
        // Deleting directly also takes the array's entry out of the pool.
        delete pArray;
        return NULL;
    }

    va_list args;
    va_start(args, pObject);
    pArray->addObject(pObject);
    for (CCObject* pNext = va_arg(args, CCObject*); pNext != NULL; pNext = va_arg(args, CCObject*))
        pArray->addObject(pNext);
    va_end(args);
    return pArray;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity)
{
    CCArray* pArray = new CCArray(capacity);
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithArray(CCArray* otherArray)
{
    CCArray* pArray = otherArray ? static_cast<CCArray*>(otherArray->copy()) : new CCArray();
    pArray->autorelease();
    return pArray;
}

bool CCArray::init()
{
    return initWithCapacity(1);
}

bool CCArray::initWithObject(CCObject* pObject)
{
    initWithCapacity(1);
    addObject(pObject);
    return true;
}

bool CCArray::initWithObjects(CCObject* pObject, ...)
{
    initWithCapacity(1);
    if (pObject == NULL)
        return true;

    va_list args;
    va_start(args, pObject);
    addObject(pObject);
    for (CCObject* pNext = va_arg(args, CCObject*); pNext != NULL; pNext = va_arg(args, CCObject*))
        addObject(pNext);
    va_end(args);
    return true;
}

bool CCArray::initWithCapacity(unsigned int capacity)
{
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray)
{
    // The other array may be this one, so its elements are appended before the old storage goes.
    ccArray* previous = data;
    unsigned int otherCount = otherArray ? otherArray->data->num : 0;
    data = ccArrayNew(otherCount);
    if (otherArray)
        ccArrayAppendArrayWithResize(data, otherArray == this ? previous : otherArray->data);
    ccArrayFree(previous);
    return true;
}

unsigned int CCArray::count() const
{
    return data->num;
}

unsigned int CCArray::capacity() const
{
    return data->max;
}

unsigned int CCArray::indexOfObject(CCObject* object) const
{
    return ccArrayGetIndexOfObject(data, object);
}

CCObject* CCArray::objectAtIndex(unsigned int index)
{
    CCAssert(index < data->num, "index out of range in objectAtIndex()");
    return data->arr[index];
}

CCObject* CCArray::lastObject()
{
    if (data->num == 0)
        return NULL;
    return data->arr[data->num - 1];
}

CCObject* CCArray::randomObject()
{
    if (data->num == 0)
        return NULL;

    // RAND_MAX rounds to 2^31 in single precision, so r may reach 1 exactly.
    float r = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
    if (r == 1.0f)
        r = 0.0f;

    // The single-precision product can round up to the count for large arrays.
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->num) * r);
    if (index >= data->num)
        index = data->num - 1;
    return data->arr[index];
}

bool CCArray::containsObject(CCObject* object) const
{
    return ccArrayContainsObject(data, object);
}

bool CCArray::isEqualToArray(CCArray* pOtherArray)
{
    if (pOtherArray == NULL || pOtherArray->count() != count())
        return false;
    for (unsigned int i = 0; i < count(); ++i) {
        if (!objectAtIndex(i)->isEqual(pOtherArray->objectAtIndex(i)))
            return false;
    }
    return true;
}

void CCArray::addObject(CCObject* object)
{
    CCAssert(object != NULL, "Invalid parameter!");
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::addObjectsFromArray(CCArray* otherArray)
{
    if (otherArray == NULL)
        return;
    ccArrayAppendArrayWithResize(data, otherArray->data);
}

void CCArray::insertObject(CCObject* object, unsigned int index)
{
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeLastObject(bool bReleaseObj)
{
    CCAssert(data->num, "no objects added");
    ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj);
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj)
{
    ccArrayRemoveObject(data, object, bReleaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj)
{
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray)
{
    if (otherArray == NULL)
        return;
    ccArrayRemoveArray(data, otherArray->data);
}

void CCArray::removeAllObjects()
{
    ccArrayRemoveAllObjects(data);
}

void CCArray::fastRemoveObjectAtIndex(unsigned int index)
{
    ccArrayFastRemoveObjectAtIndex(data, index);
}

void CCArray::fastRemoveObject(CCObject* object)
{
    ccArrayFastRemoveObject(data, object);
}

void CCArray::exchangeObject(CCObject* object1, CCObject* object2)
{
    unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    if (index1 == CC_INVALID_INDEX)
        return;
    unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == CC_INVALID_INDEX)
        return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2)
{
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject)
{
    // Checked before the insertion so a bad index leaves the array untouched.
    CCAssert(uIndex < data->num, "Invalid index. Out of bounds");
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1, bReleaseObject);
}

void CCArray::reverseObjects()
{
    if (data->num < 2)
        return;
    unsigned int half = data->num / 2;
    for (unsigned int i = 0; i < half; ++i)
        ccArraySwapObjectsAtIndexes(data, i, data->num - 1 - i);
}

void CCArray::reduceMemoryFootprint()
{
    ccArrayShrink(data);
}

CCObject* CCArray::copyWithZone(CCZone* pZone)
{
    CCAssert(pZone == NULL, "CCArray should not be inherited.");
    // Scripts can put an array into itself, directly or through another container:
    // copying it would recurse until the stack runs out.
    CCAssert(!m_bCopying, "CCArray::copyWithZone - the array contains itself");
    detail::CopyingScope copying(m_bCopying);

    // Owned until complete, so a check that unwinds an element's copy frees it.
    std::unique_ptr<CCArray, detail::ReleaseObject> pArray(new CCArray(data->num > 0 ? data->num : 1));
    for (unsigned int i = 0; i < data->num; ++i) {
        CCObject* pCopy = data->arr[i]->copy();
        pArray->addObject(pCopy);
        pCopy->release();
    }
    return pArray.release();
}

void CCArray::acceptVisitor(CCDataVisitor& visitor)
{
    visitor.visit(this);
}

NS_FN_END
