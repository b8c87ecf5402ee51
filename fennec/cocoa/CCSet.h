// A set of retained objects kept in ascending address order, which is the order of
// every walk (the touch sets handed from the view to the touch dispatcher).
#ifndef FENNEC_COCOA_CCSET_H
#define FENNEC_COCOA_CCSET_H

#include "cocoa/CCObject.h"

#include <set>

NS_FN_BEGIN

typedef std::set<CCObject*>::iterator CCSetIterator;

class CCSet : public CCObject
{
public:
    CCSet();
    CCSet(const CCSet& rSetObject);
    virtual ~CCSet();

    static CCSet* create();

    // A new set (not autoreleased) holding the same members, each retained once more.
    // Not an override of CCObject::copy: copying a set through CCObject ends in the
    // "not implement" check.
    CCSet* copy();
    CCSet* mutableCopy();

    int count();
    // The set holds one reference per member: adding a member again, or NULL, changes nothing.
    void addObject(CCObject* pObject);
    // Releases the object only when it was a member.
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject);
    // The member with the lowest address, NULL when empty.
    CCObject* anyObject();

    CCSetIterator begin();
    CCSetIterator end();

    virtual void acceptVisitor(CCDataVisitor& visitor);

private:
    CCSet& operator=(const CCSet&) = delete;

    std::set<CCObject*>* m_pSet;
};

NS_FN_END

#endif
