// The components of one node, by name, in the order they were added.
#ifndef FENNEC_SUPPORT_COMPONENT_CCCOMPONENTCONTAINER_H
#define FENNEC_SUPPORT_COMPONENT_CCCOMPONENTCONTAINER_H

#include <cstring>

#include "cocoa/CCArray.h"

NS_FN_BEGIN

class CCComponent;
class CCNode;

class CCComponentContainer
{
public:
    explicit CCComponentContainer(CCNode* pNode);
    virtual ~CCComponentContainer();

    CCComponentContainer(const CCComponentContainer&) = delete;
    CCComponentContainer& operator=(const CCComponentContainer&) = delete;

    virtual CCComponent* get(const char* pName) const;
    virtual bool add(CCComponent* pCom);
    virtual bool remove(const char* pName);
    virtual void removeAll();
    virtual void visit(float fDelta);

    bool isEmpty() const;

private:
    unsigned int indexOf(const char* pName) const;

    // In insertion order. An array rather than a dictionary: the base component's name
    // is empty, which is a valid name here but no dictionary key.
    CCArray* m_pComponents;
    CCNode* m_pOwner;
};

NS_FN_END

#endif
