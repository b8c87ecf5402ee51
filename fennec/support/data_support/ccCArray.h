// Plain growable pointer arrays: ccArray retains the CCObjects it holds, ccCArray
// holds raw values. Both grow only by doubling so appends stay amortised O(1).
#ifndef FENNEC_SUPPORT_DATA_SUPPORT_CCCARRAY_H
#define FENNEC_SUPPORT_DATA_SUPPORT_CCCARRAY_H

#include "cocoa/CCObject.h"

NS_FN_BEGIN

// "Not found" in unsigned index results.
#define CC_INVALID_INDEX 0xffffffffu

typedef struct _ccArray {
    unsigned int num, max;
    CCObject** arr;
} ccArray;

typedef struct _ccCArray {
    unsigned int num, max;
    void** arr;
} ccCArray;

ccArray* ccArrayNew(unsigned int capacity);
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);

ccCArray* ccCArrayNew(unsigned int capacity);
void ccCArrayFree(ccCArray* arr);
void ccCArrayDoubleCapacity(ccCArray* arr);
unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value);
bool ccCArrayContainsValue(ccCArray* arr, void* value);
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index);
void ccCArrayAppendValue(ccCArray* arr, void* value);
void ccCArrayRemoveAllValues(ccCArray* arr);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(ccCArray* arr, void* value);

NS_FN_END

#endif
