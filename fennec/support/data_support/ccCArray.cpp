// Growable pointer arrays. Every removal keeps the array consistent before it
// releases anything, because a release may destroy an object whose destructor
// reaches back into arrays.
#include "support/data_support/ccCArray.h"

#include <climits>
#include <cstdlib>
#include <cstring>

NS_FN_BEGIN

namespace {

// Doubles a slot array; returns NULL when the size would overflow or memory runs out.
template <typename Slot>
Slot* doubledSlots(Slot* slots, unsigned int& max)
{
    if (max > UINT_MAX / 2)
        return NULL;
    Slot* grown = static_cast<Slot*>(realloc(slots, sizeof(Slot) * static_cast<size_t>(max) * 2));
    if (grown)
        max *= 2;
    return grown;
}

} // namespace

ccArray* ccArrayNew(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;

    // Scripts may ask for any capacity; an array without its slots would write through NULL.
    CCObject** slots = static_cast<CCObject**>(calloc(capacity, sizeof(CCObject*)));
    CCAssert(slots != NULL, "ccArrayNew failed. Not enough memory");
    ccArray* arr = static_cast<ccArray*>(malloc(sizeof(ccArray)));
    CCAssert(arr != NULL, "ccArrayNew failed. Not enough memory");
    arr->num = 0;
    arr->max = capacity;
    arr->arr = slots;
    return arr;
}

void ccArrayFree(ccArray*& arr)
{
    if (arr == NULL)
        return;
    ccArrayRemoveAllObjects(arr);
    free(arr->arr);
    free(arr);
    arr = NULL;
}

void ccArrayDoubleCapacity(ccArray* arr)
{
    CCObject** newArr = doubledSlots(arr->arr, arr->max);
    CCAssert(newArr != 0, "ccArrayDoubleCapacity failed. Not enough memory");
    arr->arr = newArr;
}

void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra)
{
    while (static_cast<unsigned long long>(arr->max) < static_cast<unsigned long long>(arr->num) + extra)
        ccArrayDoubleCapacity(arr);
}

void ccArrayShrink(ccArray* arr)
{
    if (arr->max <= arr->num || (arr->num == 0 && arr->max == 1))
        return;

    unsigned int newSize = arr->num > 0 ? arr->num : 1;
    CCObject** shrunk = static_cast<CCObject**>(realloc(arr->arr, newSize * sizeof(CCObject*)));
    CCAssert(shrunk != NULL, "could not reallocate the memory");
    arr->arr = shrunk;
    arr->max = newSize;
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object)
{
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object)
{
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

void ccArrayAppendObject(ccArray* arr, CCObject* object)
{
    CCAssert(object != NULL, "Invalid parameter!");
    // Callers make room first; growing here only guards against one that did not.
    if (arr->num >= arr->max)
        ccArrayDoubleCapacity(arr);
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    // Appending an array to itself must stop at its original length.
    const unsigned int count = plusArr->num;
    for (unsigned int i = 0; i < count; ++i)
        ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index)
{
    CCAssert(index <= arr->num, "Invalid index. Out of bounds");
    CCAssert(object != NULL, "Invalid parameter!");

    ccArrayEnsureExtraCapacity(arr, 1);

    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * remaining);

    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2)
{
    CCAssert(index1 < arr->num, "(1) Invalid index. Out of bounds");
    CCAssert(index2 < arr->num, "(2) Invalid index. Out of bounds");

    CCObject* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

void ccArrayRemoveAllObjects(ccArray* arr)
{
    while (arr->num > 0) {
        arr->num--;
        arr->arr[arr->num]->release();
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj)
{
    CCAssert(arr && arr->num > 0 && index < arr->num, "Invalid index. Out of bounds");

    CCObject* removed = arr->arr[index];
    arr->num--;
    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));

    if (bReleaseObj)
        removed->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index)
{
    CCAssert(arr && index < arr->num, "Invalid index. Out of bounds");

    CCObject* removed = arr->arr[index];
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
    removed->release();
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
        ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // Removing an array from itself empties it; walking it while it shrinks would skip half.
    if (arr == minusArr) {
        ccArrayRemoveAllObjects(arr);
        return;
    }
    for (unsigned int i = 0; i < minusArr->num; ++i)
        ccArrayRemoveObject(arr, minusArr->arr[i], true);
}

ccCArray* ccCArrayNew(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;

    void** slots = static_cast<void**>(malloc(capacity * sizeof(void*)));
    CCAssert(slots != NULL, "ccCArrayNew failed. Not enough memory");
    ccCArray* arr = static_cast<ccCArray*>(malloc(sizeof(ccCArray)));
    CCAssert(arr != NULL, "ccCArrayNew failed. Not enough memory");
    arr->num = 0;
    arr->max = capacity;
    arr->arr = slots;
    return arr;
}

void ccCArrayFree(ccCArray* arr)
{
    if (arr == NULL)
        return;
    ccCArrayRemoveAllValues(arr);
    free(arr->arr);
    free(arr);
}

void ccCArrayDoubleCapacity(ccCArray* arr)
{
    void** newArr = doubledSlots(arr->arr, arr->max);
    CCAssert(newArr != 0, "ccArrayDoubleCapacity failed. Not enough memory");
    arr->arr = newArr;
}

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value)
{
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccCArrayContainsValue(ccCArray* arr, void* value)
{
    return ccCArrayGetIndexOfValue(arr, value) != CC_INVALID_INDEX;
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index)
{
    // An index past num would leave an uninitialised slot inside the array.
    CCAssert(index < arr->max && index <= arr->num, "ccCArrayInsertValueAtIndex: invalid index");

    if (arr->num + 1 == arr->max)
        ccCArrayDoubleCapacity(arr);

    unsigned int remaining = arr->num - index;
    if (remaining > 0)
        memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * remaining);

    arr->arr[index] = value;
    arr->num++;
}

void ccCArrayAppendValue(ccCArray* arr, void* value)
{
    // Keeps one free slot after the value. The array grows before the value goes in: a growth
    // that fails (a script error when a script called) leaves the array as it was, not full.
    if (arr->num + 1 >= arr->max)
        ccCArrayDoubleCapacity(arr);
    arr->arr[arr->num] = value;
    arr->num++;
}

void ccCArrayRemoveAllValues(ccCArray* arr)
{
    arr->num = 0;
}

void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index)
{
    CCAssert(index < arr->num, "Invalid index. Out of bounds");

    arr->num--;
    for (unsigned int i = index; i < arr->num; ++i)
        arr->arr[i] = arr->arr[i + 1];
}

void ccCArrayRemoveValue(ccCArray* arr, void* value)
{
    unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != CC_INVALID_INDEX)
        ccCArrayRemoveValueAtIndex(arr, index);
}

NS_FN_END
