// An array kept in ascending order of a numeric id: the table view's cells on show and its
// recycled ones.
#ifndef FENNEC_EXTENSIONS_GUI_CCSORTING_H
#define FENNEC_EXTENSIONS_GUI_CCSORTING_H

#include "cocoa/CCArray.h"

NS_FN_EXT_BEGIN

class CCSortableObject
{
public:
    virtual ~CCSortableObject() {}
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

// The smallest sortable object, holding nothing but its ID; objectWithObjectID uses one as a
// search key.
class CCSortedObject : public fennec::CCObject, public CCSortableObject
{
public:
    CCSortedObject() : m_uObjectID(0) {}
    virtual void setObjectID(unsigned int objectID) override { m_uObjectID = objectID; }
    virtual unsigned int getObjectID() override { return m_uObjectID; }

private:
    unsigned int m_uObjectID;
};

// The order holds only for objects added with insertSortedObject. The inherited addObject appends
// whatever the ID, which suits a list that is not searched by ID.
class CCArrayForObjectSorting : public fennec::CCArray
{
public:
    CCArrayForObjectSorting() : CCArray() {}

    void insertSortedObject(CCSortableObject* object);
    void removeSortedObject(CCSortableObject* object);
    void setObjectID_ofSortedObject(unsigned int tag, CCSortableObject* object);
    CCSortableObject* objectWithObjectID(unsigned int tag);
    // Returns the insertion slot when the ID is absent, so a valid index alone does not mean the
    // object was found.
    unsigned int indexOfSortedObject(CCSortableObject* obj);
};

NS_FN_EXT_END

#endif
