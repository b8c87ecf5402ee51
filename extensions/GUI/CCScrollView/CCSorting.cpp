/*
 * Keeps an array in ascending order of object ID, finding each position by one linear scan.
 * indexOfSortedObject returns either the slot of a match or the slot where such an ID would go, so
 * removal and lookup by ID compare the ID found there before they act, while insertion uses the
 * slot as it is. The scan relies on the order, so an ID has to be changed through the array and
 * not on a stored object directly.
 */
#include "extensions/GUI/CCScrollView/CCSorting.h"

#include "ccMacros.h"

NS_FN_EXT_BEGIN

using namespace fennec;

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object)
{
    CCAssert(object != NULL, "Invalid parameter.");
    if (object == NULL) {
        return;
    }
    // CCSortableObject is not a CCObject itself, and the array stores CCObject pointers, so an
    // object that is not both is left out.
    CCObject* obj = dynamic_cast<CCObject*>(object);
    if (obj == NULL) {
        return;
    }
    insertObject(obj, indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object)
{
    if (count() == 0 || object == NULL) {
        return;
    }
    const unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* foundObj = dynamic_cast<CCSortableObject*>(objectAtIndex(idx));
        // The match is by ID and not by pointer, so another object with the same ID is the one
        // removed.
        if (foundObj && foundObj->getObjectID() == object->getObjectID()) {
            removeObjectAtIndex(idx);
        }
    }
}

void CCArrayForObjectSorting::setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object)
{
    const unsigned int idx = indexOfSortedObject(object);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* foundObj = dynamic_cast<CCSortableObject*>(objectAtIndex(idx));
        CCObject* pObj = dynamic_cast<CCObject*>(foundObj);
        if (foundObj && pObj) {
            // Held across the move: removal would otherwise free it.
            pObj->retain();
            removeObjectAtIndex(idx);
            foundObj->setObjectID(tag);
            insertSortedObject(foundObj);
            pObj->release();
        }
    }
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int tag)
{
    if (count() == 0) {
        return NULL;
    }
    // The scan needs an object to read an ID from, so a temporary one on the stack carries the
    // tag; it is never put into the array.
    CCSortedObject probe;
    probe.setObjectID(tag);
    const unsigned int idx = indexOfSortedObject(&probe);
    if (idx < count() && idx != CC_INVALID_INDEX) {
        CCSortableObject* foundObj = dynamic_cast<CCSortableObject*>(objectAtIndex(idx));
        if (foundObj && foundObj->getObjectID() == tag) {
            return foundObj;
        }
    }
    return NULL;
}

// With IDs 2, 5 and 9 stored, 5 gives slot 1, 7 gives slot 2 and 12 gives 3, which equals the
// count. An empty array gives 0.
unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object)
{
    if (object == NULL) {
        return CC_INVALID_INDEX;
    }
    const unsigned int uOfSortObjectID = object->getObjectID();
    unsigned int idx = 0;
    unsigned int prevObjectID = 0;
    for (unsigned int i = 0; i < count(); ++i) {
        CCSortableObject* pSortableObj = dynamic_cast<CCSortableObject*>(objectAtIndex(i));
        if (pSortableObj == NULL) {
            break;
        }
        const unsigned int curObjectID = pSortableObj->getObjectID();
        if (uOfSortObjectID == curObjectID || (uOfSortObjectID >= prevObjectID && uOfSortObjectID < curObjectID)) {
            return idx;
        }
        prevObjectID = curObjectID;
        idx++;
    }
    return idx;
}

NS_FN_EXT_END
