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

static const unsigned int kNotFound = 0xFFFFFFFF;

unsigned int CCComponentContainer::indexOf(const char* pName) const
{
    if (m_pComponents == NULL) {
        return kNotFound;
    }
    ccArray* components = m_pComponents->data;
    for (unsigned int i = 0; i < components->num; i++) {
        if (strcmp(static_cast<CCComponent*>(components->arr[i])->getName(), pName) == 0) {
            return i;
        }
    }
    return kNotFound;
}

CCComponent* CCComponentContainer::get(const char* pName) const
{
    CCAssert(pName != NULL, "Argument must be non-nil");
    const unsigned int index = indexOf(pName);
    if (index == kNotFound) {
        return NULL;
    }
    return static_cast<CCComponent*>(m_pComponents->objectAtIndex(index));
}

bool CCComponentContainer::add(CCComponent* pCom)
{
    CCAssert(pCom != NULL, "Argument must be non-nil");
    CCAssert(pCom->getOwner() == NULL, "Component already added. It can't be added again");

    if (m_pComponents == NULL) {
        m_pComponents = CCArray::createWithCapacity(4);
        m_pComponents->retain();
    }
    CCAssert(indexOf(pCom->getName()) == kNotFound, "Component already added. It can't be added again");

    // The update runs exactly while components are held; removeAll stops it, so the
    // first component after an empty spell has to start it again.
    if (m_pComponents->count() == 0) {
        m_pOwner->scheduleUpdate();
    }
    pCom->setOwner(m_pOwner);
    m_pComponents->addObject(pCom);
    pCom->onEnter();
    return true;
}

bool CCComponentContainer::remove(const char* pName)
{
    CCAssert(pName != NULL, "Argument must be non-nil");
    const unsigned int index = indexOf(pName);
    if (index == kNotFound) {
        return false;
    }
    CCComponent* com = static_cast<CCComponent*>(m_pComponents->objectAtIndex(index));
    // Held across the removal: the array may hold the last reference.
    com->retain();
    com->onExit();
    com->setOwner(NULL);
    m_pComponents->removeObjectAtIndex(index);
    com->release();
    return true;
}

void CCComponentContainer::removeAll()
{
    if (m_pComponents == NULL) {
        return;
    }
    while (m_pComponents->count() > 0) {
        CCComponent* com = static_cast<CCComponent*>(m_pComponents->objectAtIndex(0));
        com->retain();
        m_pComponents->removeObjectAtIndex(0);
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
    // By index and re-checked each time: an update may remove components.
    for (unsigned int i = 0; i < m_pComponents->count(); i++) {
        static_cast<CCComponent*>(m_pComponents->data->arr[i])->update(fDelta);
    }
}

bool CCComponentContainer::isEmpty() const
{
    return m_pComponents == NULL || m_pComponents->count() == 0;
}

NS_FN_END
