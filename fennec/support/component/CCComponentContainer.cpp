// A node's components: adding the first one starts the node's per-frame update,
// removing them all stops it.
#include "support/component/CCComponentContainer.h"

#include "base_nodes/CCNode.h"
#include "support/component/CCComponent.h"

NS_FN_BEGIN

CCComponentContainer::CCComponentContainer(CCNode* pNode)
: m_pComponents(NULL)
, m_pOwner(pNode)
{
}

CCComponentContainer::~CCComponentContainer()
{
    CC_SAFE_RELEASE(m_pComponents);
}

CCComponent* CCComponentContainer::get(const char* pName) const
{
    CCAssert(pName != NULL, "Argument must be non-nil");
    if (m_pComponents == NULL) {
        return NULL;
    }
    return static_cast<CCComponent*>(m_pComponents->objectForKey(pName));
}

bool CCComponentContainer::add(CCComponent* pCom)
{
    CCAssert(pCom != NULL, "Argument must be non-nil");
    CCAssert(pCom->getOwner() == NULL, "Component already added. It can't be added again");

    if (m_pComponents == NULL) {
        m_pComponents = CCDictionary::create();
        m_pComponents->retain();
    }
    CCAssert(m_pComponents->objectForKey(pCom->getName()) == NULL,
             "Component already added. It can't be added again");

    // The update runs exactly while components are held; removeAll stops it, so the
    // first component after an empty spell has to start it again.
    if (m_pComponents->count() == 0) {
        m_pOwner->scheduleUpdate();
    }
    pCom->setOwner(m_pOwner);
    m_pComponents->setObject(pCom, pCom->getName());
    pCom->onEnter();
    return true;
}

bool CCComponentContainer::remove(const char* pName)
{
    CCAssert(pName != NULL, "Argument must be non-nil");
    if (m_pComponents == NULL) {
        return false;
    }
    CCComponent* com = static_cast<CCComponent*>(m_pComponents->objectForKey(pName));
    if (com == NULL) {
        return false;
    }
    // Held across the removal: the dictionary may hold the last reference.
    com->retain();
    com->onExit();
    com->setOwner(NULL);
    m_pComponents->removeObjectForKey(pName);
    com->release();
    return true;
}

void CCComponentContainer::removeAll()
{
    if (m_pComponents == NULL) {
        return;
    }
    CCDictElement* element = NULL;
    // The walk has fetched the next element before the body runs, so the current one may go.
    CCDICT_FOREACH(m_pComponents, element)
    {
        CCComponent* com = static_cast<CCComponent*>(element->getObject());
        com->retain();
        m_pComponents->removeObjectForElememt(element);
        com->onExit();
        com->setOwner(NULL);
        com->release();
    }
    m_pOwner->unscheduleUpdate();
}

void CCComponentContainer::visit(float fDelta)
{
    if (m_pComponents == NULL) {
        return;
    }
    CCDictElement* element = NULL;
    CCDICT_FOREACH(m_pComponents, element)
    {
        static_cast<CCComponent*>(element->getObject())->update(fDelta);
    }
}

bool CCComponentContainer::isEmpty() const
{
    return m_pComponents == NULL || m_pComponents->count() == 0;
}

NS_FN_END
