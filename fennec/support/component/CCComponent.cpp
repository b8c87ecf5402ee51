// The base component: an empty name and hooks that derived components fill in.
#include "support/component/CCComponent.h"

// Supplies neutral defaults for a component: init succeeds, and the update, enter, exit and
// serialize hooks do nothing. Setters store only the enabled flag and the owner.
NS_FN_BEGIN

CCComponent::CCComponent()
: m_pOwner(NULL)
, m_bEnabled(true)
{
}

CCComponent::~CCComponent()
{
}

CCComponent* CCComponent::create()
{
    CCComponent* component = new CCComponent();
    if (component->init()) {
        // The caller gets no reference of its own and must retain the component to keep it beyond
        // the autorelease pool.
        component->autorelease();
        return component;
    }
    CC_SAFE_DELETE(component);
    return NULL;
}

bool CCComponent::init()
{
    return true;
}

void CCComponent::update(float delta)
{
    CC_UNUSED_PARAM(delta);
}

void CCComponent::onEnter()
{
}

void CCComponent::onExit()
{
}

void CCComponent::serialize(void* r)
{
    CC_UNUSED_PARAM(r);
}

bool CCComponent::isEnabled() const
{
    return m_bEnabled;
}

void CCComponent::setEnabled(bool b)
{
    m_bEnabled = b;
}

CCNode* CCComponent::getNode()
{
    return NULL;
}

void CCComponent::setNode(CCNode* pNode)
{
    CC_UNUSED_PARAM(pNode);
}

const char* CCComponent::getName() const
{
    return m_strName.c_str();
}

void CCComponent::setOwner(CCNode* pOwner)
{
    // Stored without a retain, so the component does not keep its owner alive.
    m_pOwner = pOwner;
}

CCNode* CCComponent::getOwner() const
{
    return m_pOwner;
}

NS_FN_END
