// Address-ordered set of retained objects.
#include "cocoa/CCSet.h"

#include "cocoa/CCDataVisitor.h"

NS_FN_BEGIN

CCSet::CCSet() : m_pSet(new std::set<CCObject*>) {}

CCSet::CCSet(const CCSet& rSetObject) : CCObject(), m_pSet(new std::set<CCObject*>(*rSetObject.m_pSet))
{
    for (CCObject* pObject : *m_pSet) {
        pObject->retain();
    }
}

CCSet::~CCSet()
{
    removeAllObjects();
    delete m_pSet;
}

CCSet* CCSet::create()
{
    CCSet* pRet = new CCSet();
    pRet->autorelease();
    return pRet;
}

CCSet* CCSet::copy()
{
    return new CCSet(*this);
}

CCSet* CCSet::mutableCopy()
{
    return copy();
}

int CCSet::count()
{
    return static_cast<int>(m_pSet->size());
}

void CCSet::addObject(CCObject* pObject)
{
    // Scripts may pass nil; a set never holds NULL.
    if (pObject == nullptr) {
        return;
    }
    if (m_pSet->insert(pObject).second) {
        pObject->retain();
    }
}

void CCSet::removeObject(CCObject* pObject)
{
    if (m_pSet->erase(pObject) > 0) {
        pObject->release();
    }
}

void CCSet::removeAllObjects()
{
    // Empty the set before releasing, so a member whose destruction reaches back into
    // this set finds it consistent.
    std::set<CCObject*> members;
    members.swap(*m_pSet);
    for (CCObject* pObject : members) {
        pObject->release();
    }
}

bool CCSet::containsObject(CCObject* pObject)
{
    return m_pSet->find(pObject) != m_pSet->end();
}

CCObject* CCSet::anyObject()
{
    return m_pSet->empty() ? nullptr : *m_pSet->begin();
}

CCSetIterator CCSet::begin()
{
    return m_pSet->begin();
}

CCSetIterator CCSet::end()
{
    return m_pSet->end();
}

void CCSet::acceptVisitor(CCDataVisitor& visitor)
{
    visitor.visit(this);
}

NS_FN_END
